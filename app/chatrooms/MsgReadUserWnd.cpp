/*
 * Shows the unread and the read recipients of one message side by side, each as a tree of
 * organisation headings with member rows. showReadState finds the message in the session, fills
 * both trees from what the context store holds, and hands the ids the store lacks to fetchUnknown.
 * That loads them on a pool thread and fills both trees again on the GUI thread. m_messageId ties
 * the two passes together, so a reply for a message that is no longer current is dropped.
 */
#include "MsgReadUserWnd.h"

#include <QEvent>
#include <QFrame>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "ChatMessage.h"
#include "ChatSession.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVShadow.h"
#include "HVUser.h"
#include "IContextService.h"
#include "MsgReadOrganItemWidget.h"
#include "MsgReadUserItemWidget.h"
#include "PinyinInitials.h"
#include "RosterProvider.h"

namespace {

constexpr auto kTreeStyle
    = "QTreeWidget{outline:0px;background:transparent;border:0px;}"
      "QTreeWidget::item{background:transparent;}"
      "QTreeWidget::item:hover{background-color:#E1EDF7;}"
      "QTreeWidget::item:selected:active,QTreeWidget::item:selected:!active{background-color:#C6E3F8;}"
      "QScrollBar:vertical{width:7px;background:#F6F7F9;margin:0px;}"
      "QScrollBar::handle:vertical{background:rgba(100,100,100,20%);border-radius:3px;}"
      "QScrollBar::handle:vertical:hover{background:rgba(100,100,100,40%);border-radius:3px;}"
      "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"
      "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}";
constexpr auto kLabelStyle = ".QLabel{border:0px;background:transparent;color:#454545;font:bold 14px }";

IContextService* context()
{
    return HVPlatform::instance()->getContextService();
}

// Gives an empty id when there is no context or no own user, so callers can compare against it
// without a null check.
QString myId()
{
    HVUser* me = context() ? context()->GetMySelf() : nullptr;
    return me ? me->getID() : QString();
}

// Sets the tree up as a flat list that stays open: no indentation, no branch marks, and items the
// user cannot expand or collapse. The header needs a label for its single column but is hidden.
QTreeWidget* makeTree(QWidget* parent, const char* name)
{
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(QLatin1String(name));
    tree->setColumnCount(1);
    tree->setHeaderLabels({ QStringLiteral("1") });
    tree->header()->setVisible(false);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setDropIndicatorShown(false);
    tree->setIndentation(0);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setStyleSheet(QLatin1String(kTreeStyle));
    return tree;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setMinimumHeight(25);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QLatin1String(kLabelStyle));
    return label;
}

} // namespace

MsgReadUserWnd::MsgReadUserWnd(QWidget* parent)
    : MsgReadUserWnd(QString(), parent)
{
}

// Qt::Popup makes the window close when the user clicks outside it. The default fetcher asks the
// roster and can be replaced through setUserFetcher.
MsgReadUserWnd::MsgReadUserWnd(const QString& sessionId, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_sessionId(sessionId)
    , m_fetchUser([](const QString& buId) { return RosterProvider::instance()->getUserByBuId(buId, QString(), false); })
{
    setupUi();
}

// Defined here, where HVShadow is a complete type; the header only forward-declares it, and the
// unique_ptr member could not be destroyed there.
MsgReadUserWnd::~MsgReadUserWnd() = default;

void MsgReadUserWnd::setupUi()
{
    setObjectName(QStringLiteral("MsgReadUserWnd"));
    setWindowTitle(QStringLiteral("MsgReadUserWnd"));
    resize(400, 300);
    setStyleSheet(QStringLiteral("MsgReadUserWnd{background-color:#ffffff;border:1px solid #d3dce6;}QLabel{font:12px;}"));

    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    // QLabel and QTreeWidget derive from QFrame too; the leading dot limits the border to plain
    // QFrame objects, so the labels and trees do not pick it up.
    frame->setStyleSheet(QStringLiteral(".QFrame{border:1px solid #d3dce6;}"));
    grid->addWidget(frame);
    auto* row = new QHBoxLayout(frame);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);

    auto* frameUnread = new QFrame(frame);
    frameUnread->setObjectName(QStringLiteral("frameUnread"));
    frameUnread->setStyleSheet(QStringLiteral(".QFrame{background-color:#f9fafc;border-right:1px solid #d3dce6;}"));
    auto* left = new QVBoxLayout(frameUnread);
    left->setObjectName(QStringLiteral("verticalLayout"));
    left->setSpacing(0);
    left->setContentsMargins(0, 0, 0, 0);
    labelUnread = makeLabel(frameUnread, "labelUnread", QStringLiteral("0人未读"));
    treeWidgetUnreadMemberList = makeTree(frameUnread, "treeWidgetUnreadMemberList");
    left->addWidget(labelUnread);
    left->addWidget(treeWidgetUnreadMemberList);

    auto* frameRead = new QFrame(frame);
    frameRead->setObjectName(QStringLiteral("frameRead"));
    frameRead->setStyleSheet(QStringLiteral(".QFrame{background-color:#f9fafc;border-left:1px solid #d3dce6;}"));
    auto* right = new QVBoxLayout(frameRead);
    right->setObjectName(QStringLiteral("verticalLayout_2"));
    right->setSpacing(0);
    right->setContentsMargins(0, 0, 0, 0);
    labelRead = makeLabel(frameRead, "labelRead", QStringLiteral("0人已读"));
    treeWidgetReadMemberList = makeTree(frameRead, "treeWidgetReadMemberList");
    right->addWidget(labelRead);
    right->addWidget(treeWidgetReadMemberList);

    row->addWidget(frameUnread);
    row->addWidget(frameRead);
}

// fetchUnknown ignores the pointer the fetcher returns, so a fetcher only helps if it also gets
// the user into the context store, where fill looks. It is called off the GUI thread and must not
// touch widgets.
void MsgReadUserWnd::setUserFetcher(std::function<HVUser*(const QString&)> fetcher)
{
    m_fetchUser = std::move(fetcher);
}

void MsgReadUserWnd::showReadState(const QString& messageId)
{
    HVSession* session = ChatSession::findSession(m_sessionId);
    HVMessage* message = session ? session->getMessage(messageId) : nullptr;
    // An unknown session or message returns before anything is changed, so the lists and
    // m_messageId keep their earlier state.
    if (!message)
        return;
    // Must be set before fetchUnknown runs, which copies it to recognise a stale reply later.
    m_messageId = messageId;
    const QStringList unread = ChatMessage::getUnreadList(message);
    const QStringList read = ChatMessage::getReadmateList(message);
    fill(treeWidgetUnreadMemberList, labelUnread, unread, QStringLiteral("人未读"));
    fill(treeWidgetReadMemberList, labelRead, read, QStringLiteral("人已读"));

    QStringList unknown;
    for (const QString& id : unread + read) {
        // The own id is left out because fill gives it no row, and the last test keeps an id from
        // being queued twice.
        if (id != myId() && !(context() && context()->GetUser(id)) && !unknown.contains(id))
            unknown << id;
    }
    if (!unknown.isEmpty())
        fetchUnknown(unknown);
}

// Members the store does not know are fetched off the GUI thread; the lists
// are rebuilt once they are in, if the same message is still shown.
void MsgReadUserWnd::fetchUnknown(const QStringList& ids)
{
    // The worker gets its own copies of the function and the ids and uses no member of the window,
    // so replacing the fetcher or closing the popup does not affect a running job.
    const auto fetch = m_fetchUser;
    const QString messageId = m_messageId;
    QPointer<MsgReadUserWnd> self(this);
    auto* watcher = new QFutureWatcher<void>(this);
    // Connected before the future is set, so that a job which finishes at once still reaches this
    // handler.
    connect(watcher, &QFutureWatcher<void>::finished, this, [self, watcher, messageId] {
        watcher->deleteLater();
        // If message A was shown, then B, while A's members were loading, A's reply finds B in
        // m_messageId and leaves B's lists alone.
        if (self && self->m_messageId == messageId) {
            HVSession* session = ChatSession::findSession(self->m_sessionId);
            // Looked up again by id instead of keeping the earlier pointer, since the session may
            // have changed during the fetch. This second pass does not fetch again, so a member
            // who stays unknown causes no endless loop.
            HVMessage* message = session ? session->getMessage(messageId) : nullptr;
            if (!message)
                return;
            self->fill(self->treeWidgetUnreadMemberList, self->labelUnread, ChatMessage::getUnreadList(message),
                QStringLiteral("人未读"));
            self->fill(self->treeWidgetReadMemberList, self->labelRead, ChatMessage::getReadmateList(message),
                QStringLiteral("人已读"));
        }
    });
    // One job fetches the ids one after another, so the handler runs once after the last of them
    // and the trees are rebuilt once, not per member.
    watcher->setFuture(QtConcurrent::run([fetch, ids] {
        for (const QString& id : ids) {
            if (fetch)
                fetch(id);
        }
    }));
}

// Replaces the content of one tree and its label. The number is the size of the list as passed in,
// taken before the own id is skipped below.
void MsgReadUserWnd::fill(QTreeWidget* tree, QLabel* label, const QStringList& ids, const QString& suffix)
{
    label->setText(QString::number(ids.size()) + suffix);
    tree->clear();
    const QString me = myId();
    struct Group
    {
        QString organName;
        QStringList members;
    };
    QMap<QString, Group> groups;
    for (const QString& id : ids) {
        if (id == me)
            continue;
        // A member still unknown is listed under an empty organisation.
        HVUser* user = context() ? context()->GetUser(id) : nullptr;
        const QString organName = user ? user->getOrgName() : QString();
        const QString organId = user ? user->getOrgId() : QString();
        // QMap iterates in key order, so the headings are sorted by the initials of the
        // organisation name. The id keeps organisations with equal initials apart: initials bj
        // with ids 12 and 30 give bj_12 and bj_30, hence two headings. Members without a stored
        // user share one key and one heading.
        Group& group = groups[getPinyinInitials(organName) + QLatin1Char('_') + organId];
        group.organName = organName;
        group.members << id;
    }
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        // setItemWidget works only on an item that already belongs to the tree, so each item is
        // created with its parent before its widget is attached.
        auto* heading = new QTreeWidgetItem(tree);
        tree->setItemWidget(heading, 0, new MsgReadOrganItemWidget(it->organName, false, tree));
        for (const QString& id : it->members) {
            auto* row = new QTreeWidgetItem(heading);
            tree->setItemWidget(row, 0, new MsgReadUserItemWidget(id, tree));
        }
    }
    // New items start collapsed, and makeTree has taken away the user's means to open them, so
    // without this call only the headings would show.
    tree->expandAll();
}

bool MsgReadUserWnd::event(QEvent* e)
{
    // WinIdChange tells that the popup has got its native window, and the shadow is attached at
    // that point. The test on m_shadow keeps a later change of the id from creating a second one.
    if (e->type() == QEvent::WinIdChange && !m_shadow) {
        m_shadow = std::make_unique<HVShadow>();
        m_shadow->Create(this);
        m_shadow->SetDarkness(50);
        m_shadow->SetSharpness(20);
        m_shadow->SetSize(8);
        m_shadow->SetPosition(0, 2);
    }
    return QWidget::event(e);
}
