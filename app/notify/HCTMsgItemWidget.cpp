/*
 * Shows a brand-service notice with an icon, a button that unfolds long content and a button that
 * opens the detail. The constructor places both buttons in the inherited content row, then
 * setPushMessage keeps the message, requests its icon and shows the collapsed text. Folding and
 * unfolding are left to the base class, which is told how much room there is.
 */
#include "HCTMsgItemWidget.h"

#include "HVAvatar.h"
#include "NoticeKeys.h"
#include "HVUiHelper.h"
#include "PushMessageHandler.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

HCTMsgItemWidget::HCTMsgItemWidget(const PushMessage& msg, QWidget* parent)
    : NoticeTreeCard(msg, HVAvatar::Organisation, parent)
{
    setObjectName(QStringLiteral("HCTMsgItemWidget"));
    setMinimumSize(528, 60);
    gridLayout->setHorizontalSpacing(8);
    gridLayout->setVerticalSpacing(2);
    contentRow()->setObjectName(QStringLiteral("horizontalLayout_3"));
    auto* buttons = new QVBoxLayout;
    buttons->setObjectName(QStringLiteral("verticalLayout_2"));
    buttons->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->setSpacing(0);
    pushButtonMore = makeLinkButton("pushButtonMore", QStringLiteral("更多>"));
    pushButtonMore->setMaximumSize(45, 20);
    // Being checkable, the button emits toggled with its new state, which OnButtonMoreChecked uses
    // to choose between the unfolded and the folded text.
    pushButtonMore->setCheckable(true);
    pushButtonDetail = makeLinkButton("pushButtonDetail", QStringLiteral("查看详情>>"));
    pushButtonDetail->setFixedWidth(80);
    pushButtonDetail->setMaximumHeight(20);
    row->addWidget(pushButtonMore);
    row->addWidget(pushButtonDetail);
    buttons->addLayout(row);
    buttons->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    contentRow()->addLayout(buttons);
    initConnections();
    setPushMessage(msg);
}

void HCTMsgItemWidget::initConnections()
{
    connect(pushButtonMore, &QPushButton::toggled, this, &HCTMsgItemWidget::OnButtonMoreChecked);
    connect(pushButtonDetail, &QPushButton::clicked, this, &HCTMsgItemWidget::OnButtonDetailClicked);
}

void HCTMsgItemWidget::setPushMessage(const PushMessage& msg)
{
    keepMessage(msg);
    requestNoticeIcon(msg);
    const bool withDetail = PushMessageHandler::hasDetail(msg);
    const QString content = collapsedContent(msg.content, withDetail, pushButtonMore);
    if (withDetail)
        pushButtonDetail->show();
    // Skips the four-character prefix of the icon field, so "ORG_12" passes on "12".
    setDisplayTexts({ timeText(), msg.icon.mid(4), msg.title, content, msg.seq });
}

void HCTMsgItemWidget::OnButtonMoreChecked(bool bChecked)
{
    // The detail button narrows the room for text, hence 320 instead of 400. isVisibleTo ignores
    // whether the card itself is on screen, where isVisible would report false for a card not yet
    // shown.
    expandContent(pushButtonMore, bChecked, pushButtonDetail->isVisibleTo(this) ? 320 : 400);
}

void HCTMsgItemWidget::OnButtonDetailClicked()
{
    PushMessageHandler::instance()->openPushMessageDetail(pushMessage(), nullptr);
}
