#include "QuickReplyItemWidget.h"

#include "HVUiHelper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kToolTipLineLength = 30;
constexpr auto kSendStyle = "QPushButton{border:0px; color:#20a0ff; background-color:transparent;}"
                            "QPushButton:hover{text-decoration:underline;}"
                            "QPushButton:disabled{color: rgb(162, 162, 162);}";

} // namespace

QuickReplyItemWidget::QuickReplyItemWidget(QWidget* parent)
    : QWidget(parent)
{
    setupUi();
}

QuickReplyItemWidget::QuickReplyItemWidget(const QuickReply& reply, QWidget* parent)
    : QWidget(parent)
{
    setupUi();
    setQuickReply(reply);
}

void QuickReplyItemWidget::setupUi()
{
    setObjectName(QStringLiteral("QuickReplyItemWidget"));
    setFixedHeight(30);

    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(6, 0, 6, 0);
    horizontalLayout->setSpacing(6);

    labelShortcut = new QLabel(this);
    labelShortcut->setObjectName(QStringLiteral("labelShortcut"));
    labelShortcut->setTextFormat(Qt::PlainText);
    horizontalLayout->addWidget(labelShortcut);
    labelContent = new QLabel(this);
    labelContent->setObjectName(QStringLiteral("labelContent"));
    labelContent->setTextFormat(Qt::PlainText);
    horizontalLayout->addWidget(labelContent);
    horizontalLayout->addStretch();

    pushButtonSend = new QPushButton(QStringLiteral("发送"), this);
    pushButtonSend->setObjectName(QStringLiteral("pushButtonSend"));
    pushButtonSend->setCursor(Qt::PointingHandCursor);
    pushButtonSend->setStyleSheet(QLatin1String(kSendStyle));
    horizontalLayout->addWidget(pushButtonSend);

    connect(pushButtonSend, &QPushButton::clicked, this, &QuickReplyItemWidget::OnButtonSendClicked);
}

void QuickReplyItemWidget::setQuickReply(const QuickReply& reply)
{
    m_reply = reply;
    setQuickReply(reply.shortcut, reply.content);
}

void QuickReplyItemWidget::setQuickReply(const QString& shortcut, const QString& content)
{
    labelShortcut->setText(shortcut);
    labelContent->setText(content);
    labelContent->setToolTip(PlainToolTip(GetBreakText(content, kToolTipLineLength)));
}

void QuickReplyItemWidget::setButtonText(const QString& text)
{
    pushButtonSend->setText(text);
}

void QuickReplyItemWidget::OnButtonSendClicked()
{
    emit sgSendQuickReply(m_reply.id);
}
