/*
 * Shows one payment notice as a card with an optional detail button, on top of the layout and
 * labels that NoticeTreeCard supplies. The constructor adds the button to the inherited content
 * row and then fills the card through setPushMessage, which can also be called later with another
 * message. The click handler opens the detail of whichever message was kept last.
 */
#include "DFTMsgItemWidget.h"

#include "HVUiHelper.h"
#include "PushMessageHandler.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr auto kOutlinedStyle =
    ".QPushButton{border:1px solid #2087d3;border-radius:2px;background-color:#ffffff;color:#2087d3;}"
    ".QPushButton:hover{border:0px solid #2087d3;border-radius:2px;background-color:#4ab0fb;color:#ffffff;}"
    ".QPushButton:pressed{border:0px solid #2087d3;border-radius:2px;background-color:#29a1f7;color:#ffffff;}";

} // namespace

DFTMsgItemWidget::DFTMsgItemWidget(const PushMessage& msg, QWidget* parent)
    : NoticeTreeCard(msg, 0, parent)
{
    setObjectName(QStringLiteral("DFTMsgItemWidget"));
    setMinimumHeight(60);
    contentRow()->setObjectName(QStringLiteral("horizontalLayout_2"));
    pushButtonDetail = new QPushButton(QStringLiteral("查看"), groupBox);
    pushButtonDetail->setObjectName(QStringLiteral("pushButtonDetail"));
    pushButtonDetail->setFixedSize(50, 20);
    pushButtonDetail->setCursor(Qt::PointingHandCursor);
    pushButtonDetail->setStyleSheet(QString::fromLatin1(kOutlinedStyle));
    contentRow()->addWidget(pushButtonDetail);
    initConnections();
    // Must stay last: it shows or hides the button created above.
    setPushMessage(msg);
}

void DFTMsgItemWidget::initConnections()
{
    connect(pushButtonDetail, &QPushButton::clicked, this, &DFTMsgItemWidget::OnButtonDetailClicked);
}

void DFTMsgItemWidget::setPushMessage(const PushMessage& msg)
{
    keepMessage(msg);
    const bool detail = PushMessageHandler::hasDetail(msg);
    pushButtonDetail->setVisible(detail);
    // A visible button takes room from the text, so the limit drops from 500 to 450; the tooltip
    // carries the full content only when something was cut.
    const QString content = elide(msg.content, detail ? 450 : 500);
    labelContent->setToolTip(isElided(content) ? contentToolTip(msg.content) : QString());
    setDisplayTexts({ timeText(), msg.title, content });
}

void DFTMsgItemWidget::OnButtonDetailClicked()
{
    PushMessageHandler::instance()->openPushMessageDetail(pushMessage(), nullptr);
}
