#include "LoggerView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QPlainTextEdit* addPage(QStackedWidget* stack, const char* pageName, const char* editName)
{
    auto* page = new QWidget(stack);
    page->setObjectName(QString::fromLatin1(pageName));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* edit = new QPlainTextEdit(page);
    edit->setObjectName(QString::fromLatin1(editName));
    edit->setReadOnly(true);
    layout->addWidget(edit);
    stack->addWidget(page);
    return edit;
}

} // namespace

LoggerView::LoggerView(QWidget* parent)
    : CTKSDialogTemplate(parent)
{
    QWidget* content = getParent();
    content->setObjectName(QStringLiteral("LoggerView"));
    resize(948, 700);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    const QString tabStyle = QStringLiteral(
        "QPushButton{font:14px;border:1px solid #d3dce6;background:#ffffff;color:#475669;padding:4px 16px;}"
        "QPushButton:checked{background:#20a0ff;color:#ffffff;border-color:#20a0ff;}");
    const auto makeButton = [&](const char* name, const QString& text) {
        auto* button = new QPushButton(text, content);
        button->setObjectName(QString::fromLatin1(name));
        button->setCheckable(true);
        button->setStyleSheet(tabStyle);
        row->addWidget(button);
        return button;
    };
    m_apiButton = makeButton("apiButton", QStringLiteral("API"));
    m_chatButton = makeButton("chatButton", QStringLiteral("聊天消息"));
    m_notifyButton = makeButton("notifyButton", QStringLiteral("通知消息"));
    m_apiButton->setChecked(true);
    row->addStretch();
    layout->addLayout(row);
    m_stackedWidget = new QStackedWidget(content);
    m_stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    m_apiTextEdit = addPage(m_stackedWidget, "apiPage", "apiTextEdit");
    m_chatTextEdit = addPage(m_stackedWidget, "chatPage", "chatTextEdit");
    m_notifyTextEdit = addPage(m_stackedWidget, "notifyPage", "notifyTextEdit");
    layout->addWidget(m_stackedWidget);

    setFrameTitleVisible(true);
    setWindowTitle(QStringLiteral("系统日志"));
    setTitle(QStringLiteral("系统日志"));
    setZoom(true);
    setMinimumSize(850, 720);
    ShowMinAndMaxButton(true);

    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(m_apiButton, 1);
    group->addButton(m_chatButton, 2);
    group->addButton(m_notifyButton, 3);
    connect(group, &QButtonGroup::idClicked, this, &LoggerView::changePage);
    m_stackedWidget->setCurrentIndex(0);
}

void LoggerView::appendLog(int kind)
{
    switch (kind) {
    case 0:
        m_apiTextEdit->appendPlainText(m_apiText);
        break;
    case 1:
        m_chatTextEdit->appendPlainText(m_chatText);
        break;
    case 2:
        m_notifyTextEdit->appendPlainText(m_noticeText);
        break;
    default:
        break;
    }
}

void LoggerView::changePage(int id)
{
    m_stackedWidget->setCurrentIndex(id - 1);
}
