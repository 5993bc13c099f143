#pragma once

#include "HVBrowserFrame.h"

struct LoginRespBody;

// The organisation profile page of the organisation-completion dialog. When
// the page reports the information complete, the session's login data are
// read again and the dialog is told to close.
class HVWebDlgBrowser : public HVBrowserFrame
{
    Q_OBJECT

public:
    explicit HVWebDlgBrowser(QWidget* parent = nullptr);

    // Reads the login data again in the background and refreshes every copy
    // of the user and the organisation; sgReload() on success.
    void refreshLoginInfo();
    bool isRefreshing() const { return m_refreshing; }

signals:
    void sgReload();

protected:
    void handleJsCommand(const QString& type, const QVariantMap& params) override;

private:
    void onLoginInfoRefreshed(void* data);
    void applyLoginInfo(const LoginRespBody& body);

    bool m_refreshing = false;
};
