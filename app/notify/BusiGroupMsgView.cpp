/*
 * Supplies the business-group parts of the notice tree: the card type, the read state set on
 * arrival and the unread dot. The state lives in the message's "Readed" parameter, which onArrival
 * writes and saves and cardAdded reads.
 */
#include "BusiGroupMsgView.h"

#include "BusiGroupMsgItemWidget.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "IDataPersitenceService.h"

namespace {

constexpr int kAnnouncement = 8006;

QString business()
{
    return QStringLiteral("business");
}

} // namespace

BusiGroupMsgView::BusiGroupMsgView(QWidget* parent)
    : NoticeTreeView(200, "treeBusiGroupMsg", QStringLiteral("生意群消息"), parent)
{
    setObjectName(QStringLiteral("BusiGroupMsgView"));
    resize(601, 501);
}

NoticeTreeCard* BusiGroupMsgView::createCard(const PushMessage& msg)
{
    // Created without a parent, so the caller has to take ownership.
    return new BusiGroupMsgItemWidget(msg);
}

void BusiGroupMsgView::onArrival(const PushMessage& msg)
{
    if (!msg.sourceMessage)
        return;
    // Code 8006 stores false, any other code true.
    msg.sourceMessage->setExtendParam(QStringLiteral("Readed"), msg.busiTypeNum != kAnnouncement, business());
    if (IDataPersitenceService* store = HVPlatform::instance()->getDataPersistence())
        store->SaveMessage(msg.sourceMessage);
}

void BusiGroupMsgView::cardAdded(NoticeTreeCard* card, const PushMessage& msg)
{
    // The cast relies on createCard making only BusiGroupMsgItemWidget cards; another card type
    // there would break it.
    if (msg.busiTypeNum == kAnnouncement && msg.sourceMessage
        && !msg.sourceMessage->getExtendParam(QStringLiteral("Readed"), business()).toBool())
        static_cast<BusiGroupMsgItemWidget*>(card)->setUnreadMark(true);
}
