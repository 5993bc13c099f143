#pragma once

#include <QList>
#include <QWidget>

class QButtonGroup;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpacerItem;

namespace Ui {

// The pager's form.
struct CPageWidget
{
    QHBoxLayout* horizontalLayout = nullptr;
    QFrame* framePageOperator = nullptr;
    QHBoxLayout* horizontalLayoutSearchPtn_2 = nullptr;
    QSpacerItem* horizontalSpacerLeft = nullptr;
    QLabel* labelDesc = nullptr;
    QPushButton* pushButtonPreviousPage = nullptr;
    QHBoxLayout* horizontalLayoutPageIndex = nullptr;
    QPushButton* pushButtonNextPage = nullptr;
    QLabel* label = nullptr;
    QLineEdit* lineEdit = nullptr;
    QLabel* label_2 = nullptr;
    QSpacerItem* horizontalSpacerRight = nullptr;

    void setupUi(QWidget* pager);
};

} // namespace Ui

// The page navigator under paged lists: the page count, previous and next
// arrows, up to ten numbered page buttons and a jump field. Emits the page
// the user chose, counted from 1.
class CPageWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxPageButtons = 10;

    explicit CPageWidget(QWidget* parent = nullptr);

    void setPageInfo(int total, int pageSize, int currentPage);
    int getPageRowCount(int page) const;
    int calcPageCount() const;
    void updatePageButtons();

    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_currentPage; }
    const Ui::CPageWidget& form() const { return ui; }
    QList<QPushButton*> pageButtons() const { return m_pageButtons; }

signals:
    void sgJumpToPage(int index);

public slots:
    void onPageButtonClick();
    void on_EditChange();
    void on_pushButtonNextPage_clicked();
    void on_pushButtonPreviousPage_clicked();

private:
    void showPage(int page, bool notify);
    void goToPage(int page);

    Ui::CPageWidget ui;
    QList<QPushButton*> m_pageButtons;
    QButtonGroup* m_buttonGroup = nullptr;
    int m_total = 0;
    int m_pageSize = 50;
    int m_pageCount = 2;
    int m_currentPage = 1;
};
