#include "CChatListBase.h"

#include "CHVList.h"
#include "CHVListItem.h"
#include "CLineEditSearch.h"
#include "CNoFocusDelegate.h"
#include "CStickMsgItem.h"
#include "ChatListItemWidget.h"
#include "ChatSession.h"
#include "EventMessageReceiver.h"
#include "HVMessage.h"
#include "HVOssEvent.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "IDataPersitenceService.h"

#include <QCursor>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kPanelWidth = 261;
constexpr int kMenuItemHeight = 30;
constexpr int kBusinessGroupCategory = 200;

constexpr auto kListStyle =
    "QListWidget{background-color:transparent;border:0px;}"
    "QListWidget::item{height:60px;border-bottom:1px solid #E5EAEF;}"
    "QListWidget::item:selected{background-color:#c8e5fb;}"
    "QListWidget::item:hover:!selected{background-color:#e1edf7;}"
    "QScrollBar:vertical{width:7px;background:transparent;margin:0px;}"
    "QScrollBar::handle:vertical{background:#dddddd;border-radius:3px;}"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}";

// Every list is made with the same pictures: decoded once for all of them.
const QImage& chatListImage(const QString& path)
{
    static QHash<QString, QImage> decoded;
    auto it = decoded.find(path);
    if (it == decoded.end())
        it = decoded.insert(path, QImage(path));
    return it.value();
}

constexpr auto kSearchStyle =
    "QLineEdit{background-color:#e8e8e8;border:1px solid #d3dce6;padding:0px 20px 0px 4px;color:#222222;"
    "font-size:14px;}"
    "QLineEdit:focus{background-color:#ffffff;border:1px solid #20a0ff;}"
    "QLineEdit:disabled{background-color:#e3e5e7;padding:0px 4px 0px 4px;}";

constexpr auto kMenuStyle =
    "QMenu{border:1px solid #d3dce6;background-color:#ffffff;color:#222222;font-size:12px;}"
    "QMenu::item{height:30px;padding-left:15px;}"
    "QMenu::item:selected{background-color:#c8e5fb;}"
    "QMenu::separator{height:1px;background-color:#d3dce6;}";

} // namespace

int CChatListBase::unreadBusinessGroupNotices()
{
    int count = 0;
    for (const PushMessage& push : ChatSession::getPushMessages(kBusinessGroupCategory)) {
        if (!push.sourceMessage)
            continue;
        // Unread until the flag says read: a notice nobody has flagged counts.
        if (!push.sourceMessage->getExtendParam(QStringLiteral("Readed"), QStringLiteral("business")).toBool())
            ++count;
    }
    return count;
}

CChatListBase::CChatListBase(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("msgchatlist"));
    setWindowTitle(QStringLiteral("Form"));
    setMinimumWidth(kPanelWidth);
    setMaximumWidth(kPanelWidth);
    resize(kPanelWidth, 550);
    setStyleSheet(QStringLiteral(".QWidget{background-color:#f7f7f7;border-top:0px;border-bottom:0px;"
                                 "border-left:0px;border-right:1px solid #d3dce6;}"));

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    frameMain = new QFrame(this);
    frameMain->setObjectName(QStringLiteral("frameMain"));
    frameMain->setStyleSheet(QStringLiteral(".QFrame{background-color:#f7f7f7; border-top:0px;border-bottom:0px;"
                                            "border-left:0px;border-right:1px solid #d3dce6;}"));
    verticalLayout->addWidget(frameMain);

    verticalLayoutMain = new QVBoxLayout(frameMain);
    verticalLayoutMain->setSpacing(0);
    verticalLayoutMain->setContentsMargins(0, 0, 0, 0);

    groupBoxInqSearch = new QGroupBox(frameMain);
    groupBoxInqSearch->setObjectName(QStringLiteral("groupBoxInqSearch"));
    groupBoxInqSearch->setStyleSheet(QStringLiteral(".QGroupBox{background-color:transparent;border:0px;}"));
    verticalLayoutSearch = new QVBoxLayout(groupBoxInqSearch);
    verticalLayoutSearch->setContentsMargins(10, 10, 10, 10);
    lineEditInqSearchKey = new CLineEditSearch(groupBoxInqSearch);
    lineEditInqSearchKey->setObjectName(QStringLiteral("lineEditInqSearchKey"));
    lineEditInqSearchKey->setFixedHeight(30);
    lineEditInqSearchKey->setPlaceholderText(QStringLiteral("搜索"));
    lineEditInqSearchKey->setStyleSheet(QString::fromUtf8(kSearchStyle));
    verticalLayoutSearch->addWidget(lineEditInqSearchKey);
    verticalLayoutMain->addWidget(groupBoxInqSearch);

    listWidgetInq = new CHVList(frameMain);
    listWidgetInq->setObjectName(QStringLiteral("listWidgetInq"));
    listWidgetInq->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    listWidgetInq->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listWidgetInq->setSelectionMode(QAbstractItemView::SingleSelection);
    listWidgetInq->setStyleSheet(
        QString::fromUtf8(kListStyle) + ChatListItemWidget::listStyleSheet() + CStickMsgItem::listStyleSheet());
    verticalLayoutMain->addWidget(listWidgetInq);
    setTabOrder(lineEditInqSearchKey, listWidgetInq);

    for (QFont* font : { &listWidgetInq->getMsgNumFont(), &listWidgetInq->getNickFont(),
                         &listWidgetInq->getTimeFont(), &listWidgetInq->getCarModelFont(),
                         &listWidgetInq->getOrgnameDetialFont(), &listWidgetInq->getDealStatusFont() })
        font->setFamily(QStringLiteral("微软雅黑"));
    listWidgetInq->getMsgNumBkImage() = chatListImage(QStringLiteral(":/Resources/msgtip.png"));
    listWidgetInq->getMotUserLevelImage() = chatListImage(QStringLiteral(":/Resources/msgpage/vipkreen.png"));
    listWidgetInq->getMotUserMarkImage() = chatListImage(QStringLiteral(":/Resources/msgpage/quorvel_mark.png"));
    listWidgetInq->getAllianceImage() = chatListImage(QStringLiteral(":/Resources/msgpage/alliance.png"));
    listWidgetInq->getGroupImage() = chatListImage(QStringLiteral(":/Resources/msgpage/group.png"));
    listWidgetInq->getSynergyImage() = chatListImage(QStringLiteral(":/Resources/msgpage/synergy.png"));
    listWidgetInq->getCarModelAvatarBk() = chatListImage(QStringLiteral(":/Resources/carmodel_smalldefaultavaterBK.png"));

    listWidgetInq->setItemDelegate(new CNoFocusDelegate(listWidgetInq));

    connect(listWidgetInq, &QListWidget::itemClicked, this, &CChatListBase::OnItemClicked);
    listWidgetInq->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(listWidgetInq, &QWidget::customContextMenuRequested, this, &CChatListBase::OnCustomContextMenuRequested);
    connect(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived, this,
            &CChatListBase::onEventMessage);
    connect(HVOssInterface::GetInstance()->eventObject(), &HVOssEvent::DownloadFinished, this,
            &CChatListBase::onDownloadImageFinished, Qt::QueuedConnection);
}

CChatListBase::~CChatListBase() = default;

CHVListItem* CChatListBase::findItemBySessionId(const QString& id) const
{
    // A fixed row sits above every conversation: it is found first.
    for (CHVListItem* row : m_stickRows) {
        if (row->getSessionID() == id)
            return row;
    }
    return m_rowsById.value(id);
}

CHVListItem* CChatListBase::findItemByType(int type) const
{
    for (int i = 0; i < listWidgetInq->count(); ++i) {
        auto* row = CHVListItem::from(listWidgetInq->item(i));
        if (row && row->getItemType() == type)
            return row;
    }
    return nullptr;
}

void CChatListBase::hideItem(CHVListItem* item)
{
    if (!item)
        return;
    // The view lays every row out again and repaints itself whole whenever
    // a row's hidden state is set, even to the state it already has.
    if (!item->isHidden())
        item->setHidden(true);
    if (item == m_currentItem)
        m_currentItem = nullptr;
}

void CChatListBase::removeItem(CHVListItem* item)
{
    if (!item)
        return;
    if (item == m_currentItem) {
        m_currentItem = nullptr;
        listWidgetInq->setCurrentItem(nullptr);
    }
    m_sessionItems.removeAll(item);
    m_stickRows.removeAll(item);
    const auto indexed = m_rowsById.constFind(item->getSessionID());
    if (indexed != m_rowsById.constEnd() && *indexed == item)
        m_rowsById.erase(indexed);
    listWidgetInq->delListItem(item);
}

CHVListItem* CChatListBase::createStickRow(int type, int fixedStickRank)
{
    auto* widget = new CStickMsgItem(type);
    connect(widget, &CStickMsgItem::sgItemClicked, this, &CChatListBase::OnItemWidgetClicked);
    connect(widget, &CStickMsgItem::sgItemPhoneClicked, this, &CChatListBase::on_pushButtonServiceTel_clicked);

    auto* item = new CHVListItem(listWidgetInq);
    item->setItemType(type);
    item->setSizeHint(QSize(listWidgetInq->width(), 42));
    // The pinned rows come after every conversation until they are ranked.
    listWidgetInq->setItemWidget(item, widget);
    listWidgetInq->setListItemFixedStick(item, fixedStickRank);
    m_stickRows.append(item);
    return item;
}

void CChatListBase::notifyMsgNumber()
{
    emit sg_notifyMsgNumber();
}

void CChatListBase::selectItem(CHVListItem* item)
{
    emit sg_chatItemClicked(item);
    onItemSelected(item);
    listWidgetInq->setCurrentItem(item);
}

QMenu* CChatListBase::createContextMenu(CHVListItem* row)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFixedWidth(80);
    menu->setStyleSheet(QString::fromUtf8(kMenuStyle));
    if (!row)
        return menu;
    canClose(row);
    fillStickMenu(menu, row);
    if (m_closable) {
        menu->addSeparator();
        menu->addAction(QStringLiteral("关闭会话"), this, &CChatListBase::OnCloseSession);
    }
    // 30 pixels an entry; the separator takes no room of its own.
    const int entries = menu->actions().size();
    if (entries > 1)
        menu->setFixedHeight(entries * kMenuItemHeight - kMenuItemHeight);
    return menu;
}

void CChatListBase::OnCustomContextMenuRequested(QPoint pos)
{
    auto* row = CHVListItem::from(listWidgetInq->itemAt(pos));
    if (!row)
        return;
    QMenu* menu = createContextMenu(row);
    // A menu without entries (the customer-service row) is not shown at all.
    if (menu->actions().isEmpty() || (menu->actions().size() == 1 && menu->actions().first()->isSeparator())) {
        delete menu;
        return;
    }
    menu->exec(QCursor::pos());
}

void CChatListBase::setStick(bool stick)
{
    auto* row = CHVListItem::from(listWidgetInq->currentItem());
    if (!row)
        return;
    emit sg_chatItemStick(row, stick);
    listWidgetInq->setListItemStick(listWidgetInq->row(row), stick);
    ChatSession::saveStick(row->getSessionID(), stick);
    if (auto* widget = dynamic_cast<ChatListItemWidget*>(row->attachedWidget()))
        widget->setStickMark(stick);
}

void CChatListBase::OnSetStick()
{
    setStick(true);
}

void CChatListBase::OnCancelStick()
{
    setStick(false);
}

void CChatListBase::OnCloseSession()
{
    closeCurrentSession();
}

void CChatListBase::OnFocusCurItem()
{
    emit sg_notifyMsgNumber();
}

void CChatListBase::OnItemClicked(QListWidgetItem* item)
{
    m_currentItem = CHVListItem::from(item);
    emit sg_chatItemClicked(m_currentItem);
    onItemSelected(m_currentItem);
    listWidgetInq->setCurrentItem(m_currentItem);
}

void CChatListBase::onDownloadImageFinished(const HVFileInfo& file, uint ret)
{
    // Avatar downloads carry the session id in msg_id.
    if (ret != 200 || file.msg_id.isEmpty())
        return;
    if (CHVListItem* row = findItemBySessionId(file.msg_id))
        row->update();
}

CHVListItem* CChatListBase::closeCurrentSession()
{
    m_currentItem = CHVListItem::from(listWidgetInq->currentItem());
    return m_currentItem;
}

void CChatListBase::onItemSelected(CHVListItem*)
{
    updateUnread();
}

void CChatListBase::updateUnread()
{
    if (!isVisible() || listWidgetInq->count() == 0 || !m_currentItem)
        return;
    HVSession* stored = ChatSession::findSession(m_currentItem->getSessionID());
    if (!stored)
        return;
    ChatSession session(stored);
    int count = 0;
    if (session.getSessionKind() == ChatSessionPush && session.getSubType() == kBusinessGroupCategory)
        count = unreadBusinessGroupNotices();
    stored->setInc(static_cast<unsigned int>(count));
    if (session.getUnreadBeyondBound())
        session.setUnreadBeyondBound(false);
    if (IDataPersitenceService* store = HVPlatform::instance()->getDataPersistence())
        store->SaveSession(stored);
    // The badge goes at once, not with the row's next change; also when the
    // count was already lowered elsewhere (the page opened by the click does
    // so before the row is selected), so only the badge, which is cheap.
    if (auto* row = dynamic_cast<ChatListItemWidget*>(m_currentItem->attachedWidget()))
        row->setUnreadCount(count);
}

bool CChatListBase::canClose(CHVListItem* item)
{
    m_closable = item && item->getItemType() != ItemService;
    return m_closable;
}

void CChatListBase::fillStickMenu(QMenu* menu, CHVListItem* item)
{
    if (!menu || !item || item->getItemType() == ItemService || item->getItemType() == ItemServiceOrgan)
        return;
    if (item->getStickRank() != 0)
        menu->addAction(QStringLiteral("取消置顶"), this, &CChatListBase::OnCancelStick);
    else
        menu->addAction(QStringLiteral("置顶"), this, &CChatListBase::OnSetStick);
}

bool CChatListBase::filterItem(CHVListItem*)
{
    return false;
}

void CChatListBase::onEventMessage(uint type, HVEventMessage msg)
{
    if (type != 17 && type != 19 && type != 20 && type != 21)
        return;
    CHVListItem* row = findItemBySessionId(msg.getID());
    if (!row)
        return;
    bool hidden = true;
    if (!filterItem(row)) {
        HVSession* stored = ChatSession::findSession(msg.getID());
        if (!stored) {
            row->update();
            return;
        }
        hidden = ChatSession(stored).getIsHidden();
    }
    if (hidden)
        hideItem(row);
    else if (row->isHidden())
        row->setHidden(false);
    // History may have brought unread lines: the conversation on screen
    // reads them at once, and the total counts them.
    if (type == 21) {
        HVSession* stored = ChatSession::findSession(msg.getID());
        if (row == m_currentItem && isVisible() && stored && stored->getInc() > 0)
            updateUnread();
        emit sg_notifyMsgNumber();
    }
    row->update();
}

void CChatListBase::OnItemWidgetClicked(int type)
{
    CHVListItem* row = findItemByType(type);
    emit sg_chatItemClicked(row);
    onItemSelected(row);
    listWidgetInq->setCurrentItem(row);
}

void CChatListBase::on_pushButtonServiceTel_clicked(int, QPoint) {}

CHVListItem* CChatListBase::addSession(HVSession* session)
{
    if (!session)
        return nullptr;
    const int kind = ChatSession::getSessionKind(session->getID());
    int type = ItemSession;
    if (session->getType() == HV_SESSION_ROOM && (kind == ChatSessionUnion || kind == ChatSessionKeyedGroup))
        type = ItemRoom;
    else if (session->getType() == HV_SESSION_ROOM && kind == ChatSessionCoRoom)
        type = ItemCoRoom;
    CHVListItem* row = createItem(session->getID(), type);
    if (!row)
        return nullptr;
    m_sessionItems.append(row);
    if (!m_rowsById.contains(row->getSessionID()))
        m_rowsById.insert(row->getSessionID(), row);
    return row;
}

void CChatListBase::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    updateUnread();
}
