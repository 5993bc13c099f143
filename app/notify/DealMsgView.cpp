/*
 * Lists trade reminders as cards, one per row. Stored messages come in through loadMessages and
 * new ones through the receiver's signal; both end in addMessage, which puts the card at the top
 * and records its row. When a card asks to be closed, that record leads back to the row to remove.
 */
#include "DealMsgView.h"

#include "ChatSession.h"
#include "DealMsgItemWidget.h"
#include "PushMessageReceiver.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTrade = 100;

} // namespace

DealMsgView::DealMsgView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DealMsgView"));
    resize(604, 494);
    m_panel = NoticePanel::build(this, QStringLiteral("交易提醒"), 0);
    listWidget = new QListWidget(m_panel.main);
    listWidget->setObjectName(QStringLiteral("listWidget"));
    listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listWidget->setDropIndicatorShown(false);
    listWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    listWidget->setStyleSheet(NoticePanel::listStyle("QListView", "height:160px"));
    m_panel.column->addWidget(listWidget);

    connect(PushMessageReceiver::instance(), &PushMessageReceiver::messageReceived, this,
        &DealMsgView::on_PushMessage);
}

void DealMsgView::loadMessages()
{
    // Rows go in at the top, so the stored messages have to arrive oldest first for the newest to
    // end up above. Repeated calls add the rows again.
    for (const PushMessage& push : ChatSession::getPushMessages(kTrade)) {
        if (push.noticeType == kTrade)
            addMessage(push);
    }
}

void DealMsgView::addMessage(const PushMessage& msg)
{
    auto* card = new DealMsgItemWidget(msg);
    auto* row = new QListWidgetItem;
    // An item widget does not size its row, so the card's own fixed size is passed on.
    row->setSizeHint(card->size());
    listWidget->insertItem(0, row);
    listWidget->setItemWidget(row, card);
    cardItems.insert(card, row);
    connect(card, &DealMsgItemWidget::sgClose, this, &DealMsgView::on_ItemClose);
}

void DealMsgView::on_PushMessage(PushMessage pushMsg)
{
    if (pushMsg.noticeType == kTrade)
        addMessage(pushMsg);
}

void DealMsgView::on_ItemClose(QWidget* pItemWidget)
{
    // Taking the entry out also makes a second close of the same card harmless: it finds null and
    // returns.
    QListWidgetItem* row = cardItems.take(pItemWidget);
    if (!row)
        return;
    listWidget->removeItemWidget(row);
    delete row;
}
