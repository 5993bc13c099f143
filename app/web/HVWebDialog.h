#pragma once

#include "CTKSDialogTemplate.h"

class CLoadingWnd;
class HVWebDlgBrowser;

// A fixed-size dialog with the organisation profile page, where a newly
// registered user completes the organisation's information (mode 0). It
// closes accepted once the page reported the information complete and the
// login data were read again.
class HVWebDialog : public CTKSDialogTemplate<qss_dialog_universal, 0, 0>
{
    Q_OBJECT

public:
    explicit HVWebDialog(int mode, QWidget* parent = nullptr);

    HVWebDlgBrowser* webFrame() const { return m_webFrame; }
    CLoadingWnd* overlay() const { return m_overlay; }
    // The page's address for a mode.
    static QString pageUrl(int mode);

    void showLoading();
    void hideLoading();

public slots:
    void InitWebPage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_mode = 0;
    HVWebDlgBrowser* m_webFrame = nullptr;
    CLoadingWnd* m_overlay = nullptr;
};
