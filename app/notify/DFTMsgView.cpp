/*
 * Sets up the notice tree for category 500 and supplies the card type that shows each of its
 * messages.
 */
#include "DFTMsgView.h"

#include "DFTMsgItemWidget.h"

DFTMsgView::DFTMsgView(QWidget* parent)
    : NoticeTreeView(500, "treeDFTMsg", QStringLiteral("收付款消息"), parent)
{
    setObjectName(QStringLiteral("DFTMsgView"));
    resize(627, 522);
}

NoticeTreeCard* DFTMsgView::createCard(const PushMessage& msg)
{
    return new DFTMsgItemWidget(msg);
}
