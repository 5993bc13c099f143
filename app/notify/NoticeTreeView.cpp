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

constexpr auto kFrameStyle = ".QFrame{background-color:#f9fafc;border:0px;}";
constexpr auto kTitleStyle = ".QLabel{border:0px;background:transparent;color:#454545;font:bold 16px; }";
constexpr auto kTreeStyle = "QTreeView{ background-color:transparent; border:0px; font:12px; }\n"
                            "QTreeView::item{ background-color:transparent; color:#666666; border:0px; min-height:60px; }\n"
                            "QTreeView::item:selected{ background-color:transparent; color:#666666; border:0px; }\n"
                            "QTreeView QScrollBar:vertical{ max-width:7px; border:0px; background-color:transparent; }\n"
                            "QTreeView QScrollBar::handle:vertical{ background-color:#dddddd; border-radius:3px; }\n"
                            "QTreeView QScrollBar::add-line:vertical{ border:0px; height:0px; }\n"
                            "QTreeView QScrollBar::sub-line:vertical{ border:0px; height:0px; }";

} // namespace

NoticeTreeView::NoticeTreeView(int noticeType, const char* treeName, const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_noticeType(noticeType)
{
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    frameMain = new QFrame(this);
    frameMain->setObjectName(QStringLiteral("frameMain"));
    frameMain->setFrameShape(QFrame::StyledPanel);
    frameMain->setFrameShadow(QFrame::Raised);
    frameMain->setStyleSheet(QString::fromLatin1(kFrameStyle));
    gridLayout->addWidget(frameMain, 0, 0);
    verticalLayout = new QVBoxLayout(frameMain);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(10, 0, 0, 0);

    frameTitle = new QFrame(frameMain);
    frameTitle->setObjectName(QStringLiteral("frameTitle"));
    frameTitle->setFrameShape(QFrame::StyledPanel);
    frameTitle->setFrameShadow(QFrame::Raised);
    frameTitle->setFixedHeight(36);
    frameTitle->setStyleSheet(QString::fromLatin1(kFrameStyle));
    horizontalLayout_2 = new QHBoxLayout(frameTitle);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(0, 8, 10, 6);
    labelTitle = new QLabel(title, frameTitle);
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    labelTitle->setStyleSheet(QString::fromLatin1(kTitleStyle));
    horizontalLayout_2->addWidget(labelTitle);
    verticalLayout->addWidget(frameTitle);

    m_tree = new QTreeWidget(frameMain);
    m_tree->setObjectName(QString::fromLatin1(treeName));
    m_tree->setFixedWidth(kTreeWidth);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tree->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->setIndentation(0);
    m_tree->setHeaderLabel(QStringLiteral("1"));
    m_tree->header()->setVisible(false);
    m_tree->setStyleSheet(QString::fromLatin1(kTreeStyle));
    verticalLayout->addWidget(m_tree);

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
