#pragma once

#include <QColor>
#include <QImage>
#include <QString>

class QModelIndex;
class QWidget;

// What a person or organisation row of the contact tables shows beside its
// name: the avatar picture, the colours and the presence badge.
struct UserRowLook
{
    QImage avatar;
    QString badge; // presence overlay picture, empty for none
    QColor nameColor;
    QColor secondColor;

    // withPersonDefault: a person (kind -7) whose picture is missing gets the
    // default person picture. view is repainted when a picture still being
    // decoded is ready.
    static UserRowLook of(const QModelIndex& index, bool showPresence, bool withPersonDefault, QWidget* view);
};
