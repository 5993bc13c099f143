#include "CPageWidget.h"

#include "CHVMessageBox.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QSpacerItem>

namespace {

constexpr auto kLabelStyle = "QLabel{border:0px;background:transparent;font:12px;color:#999999;}";

constexpr auto kPreviousStyle
    = "QPushButton{border-image:url(:/Resources/Historyrecord/previous.png);}"
      "QPushButton:hover{border-image:url(:/Resources/Historyrecord/previous.png);}"
      "QPushButton:pressed{border-image:url(:/Resources/Historyrecord/previous.png);}"
      "QPushButton:disabled{border-image:url(:/Resources/Historyrecord/previous_disenable.png);}";

constexpr auto kNextStyle = "QPushButton{border-image:url(:/Resources/Historyrecord/next.png);}"
                            "QPushButton:hover{border-image:url(:/Resources/Historyrecord/next.png);}"
                            "QPushButton:pressed{border-image:url(:/Resources/Historyrecord/next.png);}"
                            "QPushButton:disabled{border-image:url(:/Resources/Historyrecord/next_disenable.png);}";

constexpr auto kEditStyle
    = "QLineEdit{background:#f9fafc;border:1px solid #d3dce6;padding:0px 4px 0px 4px;color:#222222;font:14px;}"
      "QLineEdit:focus{background:#ffffff;border:1px solid #20a0ff;}"
      "QLineEdit:disabled{background:#f3f5f7;color:#c9d0d5;}";

constexpr auto kPageButtonStyle
    = "QPushButton:!checked{border:0px solid #D3DCE6;background:transparent;font:14px;color:#282828;}"
      "QPushButton:checked{border:0px;color:#2087d3;}";

QLabel* makeLabel(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(parent);
    label->setText(text);
    label->setStyleSheet(QString::fromLatin1(kLabelStyle));
    return label;
}

QPushButton* makeArrow(QWidget* parent, const QString& tip, const char* style)
{
    auto* button = new QPushButton(parent);
    button->setFixedSize(12, 12);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tip);
    button->setStyleSheet(QString::fromLatin1(style));
    return button;
}

} // namespace

void Ui::CPageWidget::setupUi(QWidget* pager)
{
    pager->setObjectName(QStringLiteral("CPageWidget"));
    pager->setWindowTitle(QStringLiteral("CPageWidget"));
    pager->resize(313, 40);
    pager->setMinimumHeight(40);
    pager->setMaximumHeight(40);

    horizontalLayout = new QHBoxLayout(pager);
    horizontalLayout->setSpacing(5);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);

    framePageOperator = new QFrame(pager);
    framePageOperator->setObjectName(QStringLiteral("framePageOperator"));
    framePageOperator->setMinimumSize(0, 0);
    framePageOperator->setStyleSheet(QStringLiteral(".QFrame{background-color:transparent;border:0px;}"));
    horizontalLayout->addWidget(framePageOperator);

    horizontalLayoutSearchPtn_2 = new QHBoxLayout(framePageOperator);
    horizontalLayoutSearchPtn_2->setSpacing(5);
    horizontalLayoutSearchPtn_2->setContentsMargins(0, 0, 0, 0);

    horizontalSpacerLeft = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayoutSearchPtn_2->addItem(horizontalSpacerLeft);

    labelDesc = makeLabel(framePageOperator, QStringLiteral("共0页"));
    labelDesc->setObjectName(QStringLiteral("labelDesc"));
    horizontalLayoutSearchPtn_2->addWidget(labelDesc);

    pushButtonPreviousPage = makeArrow(framePageOperator, QStringLiteral("上一页"), kPreviousStyle);
    pushButtonPreviousPage->setObjectName(QStringLiteral("pushButtonPreviousPage"));
    horizontalLayoutSearchPtn_2->addWidget(pushButtonPreviousPage);

    horizontalLayoutPageIndex = new QHBoxLayout();
    horizontalLayoutPageIndex->setSpacing(10);
    horizontalLayoutSearchPtn_2->addLayout(horizontalLayoutPageIndex);

    pushButtonNextPage = makeArrow(framePageOperator, QStringLiteral("下一页"), kNextStyle);
    pushButtonNextPage->setObjectName(QStringLiteral("pushButtonNextPage"));
    horizontalLayoutSearchPtn_2->addWidget(pushButtonNextPage);

    label = makeLabel(framePageOperator, QStringLiteral("前往第"));
    label->setObjectName(QStringLiteral("label"));
    horizontalLayoutSearchPtn_2->addWidget(label);

    lineEdit = new QLineEdit(framePageOperator);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    lineEdit->setFixedSize(40, 20);
    lineEdit->setInputMethodHints(Qt::ImhDigitsOnly);
    lineEdit->setStyleSheet(QString::fromLatin1(kEditStyle));
    horizontalLayoutSearchPtn_2->addWidget(lineEdit);

    label_2 = makeLabel(framePageOperator, QStringLiteral("页"));
    label_2->setObjectName(QStringLiteral("label_2"));
    horizontalLayoutSearchPtn_2->addWidget(label_2);

    horizontalSpacerRight = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayoutSearchPtn_2->addItem(horizontalSpacerRight);
}

CPageWidget::CPageWidget(QWidget* parent)
    : QWidget(parent)
{
    ui.setupUi(this);
    connect(ui.pushButtonNextPage, &QPushButton::clicked, this, &CPageWidget::on_pushButtonNextPage_clicked);
    connect(ui.pushButtonPreviousPage, &QPushButton::clicked, this, &CPageWidget::on_pushButtonPreviousPage_clicked);

    // Positive whole numbers without a leading zero.
    ui.lineEdit->setValidator(new QRegExpValidator(
        QRegExp(QStringLiteral("^[1-9]([0-9]+){0,1}$"), Qt::CaseSensitive, QRegExp::RegExp), ui.lineEdit));
    m_buttonGroup = new QButtonGroup(this);
    m_buttonGroup->setExclusive(true);
    connect(ui.lineEdit, &QLineEdit::returnPressed, this, &CPageWidget::on_EditChange);
}

void CPageWidget::setPageInfo(int total, int pageSize, int currentPage)
{
    m_total = total;
    m_pageSize = pageSize;
    if (pageSize < 1)
        return;

    m_pageCount = total / pageSize + (total % pageSize != 0 ? 1 : 0);
    m_currentPage = currentPage >= 2 ? currentPage : 1;
    updatePageButtons();
    ui.labelDesc->setText(QStringLiteral("共%1页").arg(m_pageCount));

    for (QPushButton* button : qAsConst(m_pageButtons)) {
        m_buttonGroup->removeButton(button);
        delete button;
    }
    m_pageButtons.clear();

    const int count = qMin(m_pageCount, kMaxPageButtons);
    for (int number = 1; number <= count; ++number) {
        auto* button = new QPushButton(ui.framePageOperator);
        button->setFlat(true);
        button->setCheckable(true);
        button->setText(QString::number(number));
        button->setStyleSheet(QString::fromLatin1(kPageButtonStyle));
        connect(button, &QPushButton::clicked, this, &CPageWidget::onPageButtonClick);
        ui.horizontalLayoutPageIndex->addWidget(button);
        m_buttonGroup->addButton(button, -1);
        m_pageButtons.append(button);
    }
    showPage(m_currentPage, false);
}

int CPageWidget::getPageRowCount(int page) const
{
    if (page < m_pageCount)
        return m_pageSize;
    if (page == m_pageCount)
        return m_total - (m_pageCount - 1) * m_pageSize;
    return 0;
}

int CPageWidget::calcPageCount() const
{
    if (m_pageSize < 1)
        return -1;
    if (m_total > m_pageSize)
        return (m_total + m_pageSize - 1) / m_pageSize;
    return 1;
}

void CPageWidget::updatePageButtons()
{
    ui.pushButtonPreviousPage->setEnabled(m_currentPage > 1);
    ui.pushButtonNextPage->setEnabled(m_currentPage < m_pageCount);
}

void CPageWidget::showPage(int page, bool notify)
{
    if (m_pageCount <= kMaxPageButtons) {
        if (page >= 1 && page <= m_pageButtons.size())
            m_pageButtons.at(page - 1)->setChecked(true);
    } else {
        // The current page sits fifth from the left, except near either end.
        int start = 1;
        if (page <= 4)
            start = 1;
        else if (page + 5 < m_pageCount)
            start = page - 4;
        else
            start = m_pageCount - (kMaxPageButtons - 1);
        for (int i = 0; i < m_pageButtons.size(); ++i) {
            QPushButton* button = m_pageButtons.at(i);
            button->setText(QString::number(start + i));
            if (start + i == page)
                button->setChecked(true);
        }
    }
    if (notify)
        emit sgJumpToPage(page);
}

void CPageWidget::goToPage(int page)
{
    m_currentPage = page;
    updatePageButtons();
    showPage(m_currentPage, true);
}

void CPageWidget::onPageButtonClick()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    goToPage(button->text().toInt());
}

void CPageWidget::on_pushButtonNextPage_clicked()
{
    goToPage(m_currentPage + 1);
}

void CPageWidget::on_pushButtonPreviousPage_clicked()
{
    goToPage(qMax(1, m_currentPage - 1));
}

void CPageWidget::on_EditChange()
{
    bool ok = false;
    const int page = ui.lineEdit->text().toInt(&ok);
    if (!ok || page > m_pageCount) {
        CHVMessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("跳转的页码超出限制，请重新输入!"),
            CHVMessageBox::Ok, CHVMessageBox::NoButton, true);
        return;
    }
    goToPage(page);
}
