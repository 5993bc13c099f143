#pragma once

#include "HVBrowserFrame.h"
#include "SelectTarget.h"

#include <QList>

// The member picker page: the page reports its picks with
// "onGetSelectedUsers", after which the frame emits closeBrowser().
class UserSelectBrowser : public HVBrowserFrame
{
    Q_OBJECT

public:
    explicit UserSelectBrowser(QWidget* parent = nullptr);

    void loadSelectPage(const QString& title, int type, int grpId);
    static QString selectPageUrl(const QString& title, int type, int grpId);

    QList<SelectTarget> selectedTargets() const { return m_pickedTargets; }
    QStringList selectedUserIds() const { return m_pickedUserIds; }
    const QString& selectedTitle() const { return m_pickedTitle; }

protected:
    void handleJsCommand(const QString& type, const QVariantMap& params) override;

private:
    QStringList m_pickedUserIds;
    QList<SelectTarget> m_pickedTargets;
    QString m_pickedTitle;
};
