#include "NoticeTreeView.h"

#include "ChatSession.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "IContextService.h"
#include "NoticeTreeCard.h"
#include "PushMessageReceiver.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTreeWidth = 530;

} // namespace

NoticeTreeView::NoticeTreeView(int noticeType, const char* treeName, const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_noticeType(noticeType)
{
    m_panel = NoticePanel::build(this, title, 10);

    m_tree = new QTreeWidget(m_panel.main);
    m_tree->setObjectName(QString::fromLatin1(treeName));
    m_tree->setFixedWidth(kTreeWidth);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tree->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->setIndentation(0);
    m_tree->setHeaderLabel(QStringLiteral("1"));
    m_tree->header()->setVisible(false);
    m_tree->setStyleSheet(NoticePanel::listStyle("QTreeView", "min-height:60px"));
    m_panel.column->addWidget(m_tree);

    connect(PushMessageReceiver::instance(), &PushMessageReceiver::messageReceived, this,
        &NoticeTreeView::on_PushMessage);
}

QDate NoticeTreeView::serverToday()
{
    return QDateTime::currentDateTimeUtc().addSecs(PushMessage::kServerUtcOffset).date();
}

void NoticeTreeView::loadMessages()
{
    for (const PushMessage& push : ChatSession::getPushMessages(m_noticeType)) {
        if (push.noticeType == m_noticeType)
            addMessage(push);
    }
}

void NoticeTreeView::addMessage(const PushMessage& msg)
{
    const QDate day = msg.serverTime().date();
    const QString title = !day.isValid() || day == serverToday() ? QStringLiteral("今天")
                                                                  : day.toString(QStringLiteral("yyyy-MM-dd"));
    QTreeWidgetItem* group = nullptr;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        if (m_tree->topLevelItem(i)->text(0) == title) {
            group = m_tree->topLevelItem(i);
            break;
        }
    }
    if (!group) {
        group = new QTreeWidgetItem(QStringList { title });
        group->setSizeHint(0, QSize(kTreeWidth, 20));
        m_tree->insertTopLevelItem(0, group);
        // "今天" sorts above every date, and later dates above earlier ones.
        m_tree->sortItems(0, Qt::DescendingOrder);
    }
    auto* row = new QTreeWidgetItem;
    NoticeTreeCard* card = createCard(msg);
    cardAdded(card, msg);
    group->insertChild(0, row);
    row->setSizeHint(0, card->size());
    m_tree->setItemWidget(row, 0, card);
    m_tree->expandAll();
    cardItems.insert(card, row);
    connect(card, &NoticeTreeCard::sgClose, this, &NoticeTreeView::on_ItemClose);
    connect(card, &NoticeTreeCard::sgResize, this, &NoticeTreeView::on_ItemResize);
}

void NoticeTreeView::cardAdded(NoticeTreeCard*, const PushMessage&) {}

void NoticeTreeView::onArrival(const PushMessage&) {}

void NoticeTreeView::on_PushMessage(PushMessage pushMsg)
{
    if (pushMsg.noticeType != m_noticeType)
        return;
    onArrival(pushMsg);
    if (replacesSameDistinct())
        closeSameDistinct(pushMsg);
    addMessage(pushMsg);
}

void NoticeTreeView::closeSameDistinct(const PushMessage& msg)
{
    if (msg.distinct.isEmpty())
        return;
    // Gathered first: closing removes rows from the tree being walked.
    QList<QPair<QWidget*, QString>> same;
    for (auto it = cardItems.cbegin(); it != cardItems.cend(); ++it) {
        const auto* card = static_cast<NoticeTreeCard*>(it.key());
        const PushMessage listed = card->pushMessage();
        if (listed.distinct == msg.distinct)
            same.append({ it.key(), listed.seq });
    }
    for (const auto& entry : qAsConst(same))
        on_ItemClose(entry.first, entry.second);
}

void NoticeTreeView::on_ItemClose(QWidget* pItemWidget, QString seq)
{
    if (QTreeWidgetItem* row = cardItems.take(pItemWidget)) {
        QTreeWidgetItem* group = row->parent();
        if (group && group->childCount() == 1)
            delete group;
        else
            delete row;
    }
    IContextService* context = HVPlatform::instance()->getContextService();
    HVMessage* notice = context ? context->GetNotifyMessage(seq) : nullptr;
    if (!notice)
        return;
    notice->setExtendParam(QStringLiteral("isDeleted"), 1, QStringLiteral("business"));
    context->OnUpdateNotifyMessage(*notice);
}

void NoticeTreeView::on_ItemResize(QWidget* pItemWidget)
{
    QTreeWidgetItem* row = cardItems.value(pItemWidget);
    if (!row)
        return;
    row->setSizeHint(0, pItemWidget->size());
    m_tree->doItemsLayout();
    m_tree->adjustSize();
}
