#pragma once

#include <QColor>
#include <QImage>
#include <QString>

class QModelIndex;

// What a person or organisation row of the contact tables shows beside its
// name: the avatar picture, the colours and the presence badge.
struct UserRowLook
{
    QImage avatar;
    QString badge; // presence overlay picture, empty for none
    QColor nameColor;
    QColor secondColor;

    // withPersonDefault: a person (kind -7) whose picture is missing gets the
    // default person picture.
    static UserRowLook of(const QModelIndex& index, bool showPresence, bool withPersonDefault);
};
