#pragma once

#include <QWidget>

class CLoadingWnd;

// The base of a page inside a window: a reload hook and two overlays that cover
// the whole page, a loading overlay and a placeholder for an empty page.
class CWidgetBase : public QWidget
{
    Q_OBJECT

public:
    // Placeholders a page can show while it has nothing to list.
    enum NoDataType
    {
        NoDataNone = 0,
        NoDataTagManager = 1,
        NoDataTagMember = 2,
        NoDataEmpty = 3,
        NoDataChatList = 4,
        NoDataOrgSetTag = 5,
    };

    explicit CWidgetBase(QWidget* parent = nullptr);
    ~CWidgetBase() override;

    virtual void reloadData();

    void showLoadingWnd();
    void hideLoadingWnd();
    void setLoadingTimeout(int milliseconds);

    void showNoDataWnd();
    void hideNoDataWnd();

    int noDataType() const { return m_noDataType; }
    CLoadingWnd* loadingWnd() const { return m_loadingWnd; }
    QWidget* noDataWnd() const { return m_noDataWnd; }

public slots:
    void on_dataReload();

protected:
    // A page picks its placeholder before it first shows one.
    void setNoDataType(int type) { m_noDataType = type; }
    void resizeEvent(QResizeEvent* event) override;

private:
    CLoadingWnd* m_loadingWnd = nullptr;
    QWidget* m_noDataWnd = nullptr;
    int m_noDataType = NoDataNone;
};
