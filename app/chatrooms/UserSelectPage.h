#pragma once

#include "SelectUsersPage.h"

class UserSelectBrowser;

// The community's member-selection page behind the chooser dialog. The
// page frame reports both a delivered result and a plain close request with
// closeBrowser(); this tells the two apart.
class UserSelectPage final : public SelectUsersPage
{
    Q_OBJECT

public:
    explicit UserSelectPage(QWidget* frameParent);

    QWidget* widget() const override;
    void loadSelectPage(const QString& title, int type, int grpId) override;
    QStringList selectedUserIds() const override;
    QList<SelectTarget> selectedTargets() const override;
    QString selectedTitle() const override;

    UserSelectBrowser* browser() const { return m_browser; }

private:
    void onCloseBrowser();

    UserSelectBrowser* m_browser = nullptr;
    bool m_resultDelivered = false;
};
