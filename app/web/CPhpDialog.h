#pragma once

#include "CTKSDialogTemplate.h"

class CLoadingWnd;
class QCheckBox;
class QVBoxLayout;

// The frameless dialog that shows one embedded page (or any widget) in a
// window of its own, with an optional print bar and a reload overlay.
class CPhpDialog : public CTKSDialogTemplate<qss_dialog_php, 0, 0>
{
    Q_OBJECT

public:
    explicit CPhpDialog(QWidget* parent = nullptr);
    ~CPhpDialog() override;

    // Deleted on close, zoomable, centred at its minimum size; not shown.
    static CPhpDialog* createDialog(int minWidth, int minHeight, QWidget* parent, Qt::WindowModality modality);

    void setPrintVisible(bool visible);
    // Takes ownership of the page, replacing (and deleting) a previous one.
    void setBrowser(QWidget* page);
    QWidget* browser() const { return m_page; }
    void setPageTitle(const QString& title);
    void showLoading();

signals:
    void phpurlreload();

public slots:
    void hideloading();
    void on_webReload();
    void onPrinter();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void removePage();

    QFrame* m_frameContent = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QFrame* m_frameMenu = nullptr;
    QCheckBox* m_checkBoxPrinter = nullptr;
    QWidget* m_page = nullptr;
    CLoadingWnd* m_overlay = nullptr;
};
