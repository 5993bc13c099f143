#pragma once

#include "SelectTarget.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

// The member-selection page as the chooser dialog sees it: load it, then
// learn whether it delivered picks or asked to close without any.
class SelectUsersPage : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The widget to embed; owned by the dialog's form once placed there.
    virtual QWidget* widget() const = 0;
    virtual void loadSelectPage(const QString& title, int type, int grpId) = 0;
    virtual QStringList selectedUserIds() const = 0;
    virtual QList<SelectTarget> selectedTargets() const = 0;
    virtual QString selectedTitle() const = 0;

signals:
    // The page delivered its picks and title.
    void resultReady();
    // The page asked to be closed without a result.
    void closeRequested();
};
