#pragma once

#include "HVBrowserFrame.h"

// The mine page: profile, organisation, membership and payments.
class HVMineBrowser : public HVBrowserFrame
{
    Q_OBJECT

public:
    explicit HVMineBrowser(QWidget* parent = nullptr);

    // Asks the page to reload itself at once.
    void reloadPage();

protected:
    void handleJsCommand(const QString& type, const QVariantMap& params) override;

private:
    void updateUserInfo(const QVariantMap& params);
    void updateOrganInfo();
    void onLoadingSuccess();
};
