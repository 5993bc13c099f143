/*
 * Sets up the notice tree for category 600 and supplies the card type that shows each of its
 * messages.
 */
#include "HCTMsgView.h"

#include "HCTMsgItemWidget.h"

HCTMsgView::HCTMsgView(QWidget* parent)
    : NoticeTreeView(600, "treeHCTMsg", QStringLiteral("汇仓通消息"), parent)
{
    setObjectName(QStringLiteral("HCTMsgView"));
    resize(540, 500);
}

NoticeTreeCard* HCTMsgView::createCard(const PushMessage& msg)
{
    return new HCTMsgItemWidget(msg);
}
