/*
 * Fills the system-notice tree from the stored push messages and makes the card for each notice.
 */
#include "SystemMsgView.h"

#include "ChatSession.h"
#include "SystemMsgItemWidget.h"

SystemMsgView::SystemMsgView(QWidget* parent)
    : NoticeTreeView(300, "treeSystemMsg", QStringLiteral("系统消息"), parent)
{
    setObjectName(QStringLiteral("SystemMsgView"));
    resize(540, 500);
}

void SystemMsgView::loadMessages()
{
    // Oldest first: each stored notice closes the older cards of its key.
    for (const PushMessage& push : ChatSession::getPushMessages(noticeType())) {
        if (push.noticeType != noticeType())
            continue;
        // Runs before addMessage, as the new card has the same key and would otherwise be closed
        // too.
        closeSameDistinct(push);
        addMessage(push);
    }
}

NoticeTreeCard* SystemMsgView::createCard(const PushMessage& msg)
{
    return new SystemMsgItemWidget(msg);
}
