/*
 * Presents one room member and offers to chat with or remove that member. The constructor builds
 * the row and fills it through UpdateUI(), which runs again whenever EventUpdateUI names this
 * member's id. Both buttons start hidden and are decided anew on each mouse entry from the
 * session's current admins. Chatting is carried out here through ChatSession, while removal is
 * only requested by sgDelete() and left to the panel that owns the row.
 */
#include "ChatRoomItemWidget.h"

#include "ChatSession.h"
#include "EventUpdateUI.h"
#include "HVAvatar.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUiHelper.h"
#include "HVUser.h"
#include "IContextService.h"
#include "PeerText.h"
#include "SessionData.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {

QString myId()
{
    IContextService* context = HVPlatform::instance()->getContextService();
    HVUser* me = context ? context->GetMySelf() : nullptr;
    return me ? me->getID() : QString();
}

// Returns the button hidden, since enterEvent() is what shows it; hover and pressed share the
// active picture.
QPushButton* makeRowButton(QWidget* parent, const QString& tip, const QString& normal, const QString& active)
{
    auto* button = new QPushButton(parent);
    button->setFixedSize(20, 20);
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(".QPushButton{border-image:url(%1);}"
                                         ".QPushButton:hover{border-image:url(%2);}"
                                         ".QPushButton:pressed{border-image:url(%2);}")
                              .arg(normal, active));
    button->hide();
    return button;
}

} // namespace

ChatRoomItemWidget::ChatRoomItemWidget(const QString& roomId, const QString& buId, bool admin, QWidget* parent)
    : QWidget(parent)
    , m_roomId(roomId)
    , m_buId(buId)
    , m_admin(admin)
{
    setFixedHeight(36);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(5, 3, 5, 3);
    m_layout->setSpacing(0);

    m_avatar = new HVAvatar(this);
    m_avatar->setAvatar(HVAvatar::User, { buId });
    m_avatar->setFixedSize(30, 30);
    m_avatar->setImageSize(30, 3);
    m_avatar->setCursor(Qt::PointingHandCursor);
    // HVAvatar's mouse events are watched from here, so that a click on the picture can act like
    // the chat button.
    m_avatar->installEventFilter(this);

    m_name = new QLabel(this);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setContentsMargins(5, 0, 5, 0);

    m_chat = makeRowButton(this, QStringLiteral("与该成员聊天"),
        QStringLiteral(":/Resources/friendpage/operator/sendmsg1.png"),
        QStringLiteral(":/Resources/friendpage/operator/sendmsg2.png"));
    m_delete = makeRowButton(this, QStringLiteral("移出该成员"), QStringLiteral(":/Resources/msgpage/delete.png"),
        QStringLiteral(":/Resources/msgpage/delete_on.png"));

    m_layout->addWidget(m_avatar);
    m_layout->addWidget(m_name);
    m_layout->addWidget(m_chat);
    m_layout->addStretch();
    m_layout->addWidget(m_delete);

    connect(m_chat, &QPushButton::clicked, this, &ChatRoomItemWidget::onChatClicked);
    connect(m_delete, &QPushButton::clicked, this, &ChatRoomItemWidget::onDelClicked);
    connect(EventUpdateUI::instance(), &EventUpdateUI::UpdateUI, this, &ChatRoomItemWidget::UpdateUI);
    // The first fill takes the same path as later updates; passing the row's own id gets it past
    // the id test.
    UpdateUI(m_buId);
}

void ChatRoomItemWidget::UpdateUI(QString buID)
{
    if (buID != m_buId)
        return;
    m_avatar->update();
    IContextService* context = HVPlatform::instance()->getContextService();
    HVUser* user = context ? context->GetUser(m_buId) : nullptr;
    // Cut before it is isolated, so the cut name stays isolated whole.
    const QString nick = user ? PeerText::cleaned(user->getNick()) : QString();
    // The admin's name is cut at 90 pixels instead of 110 to leave room for the suffix, which is
    // added after the cut and so is never shortened. The tool tip has the uncut nick.
    if (m_admin)
        m_name->setText(PeerText::name(GetElidedText(nick, m_name->font(), 90)) + QStringLiteral(" (群主)"));
    else
        m_name->setText(PeerText::name(GetElidedText(nick, m_name->font(), 110)));
    setToolTip(PlainToolTip(PeerText::name(nick)));
}

void ChatRoomItemWidget::onChatClicked()
{
    const QString own = SessionData::getUserInfo().buID;
    // Hiding the chat button on one's own row is not enough, because a click on the avatar arrives
    // here too.
    if (m_buId == own)
        return;
    HVSession* room = ChatSession::findSession(m_roomId);
    // If the session is gone the private chat still opens, with an empty union id.
    const QString unionId = room ? ChatSession(room).getUnionId() : QString();
    ChatSession::openPrivateSession(m_buId, own, unionId, true);
}

void ChatRoomItemWidget::onDelClicked()
{
    emit sgDelete(m_buId);
}

void ChatRoomItemWidget::enterEvent(QEvent* event)
{
    const QString me = myId();
    m_chat->setVisible(m_buId != me);
    HVSession* room = ChatSession::findSession(m_roomId);
    const bool iManage = room && room->admins().contains(me);
    // Three conditions have to hold: the logged-in user is an admin of the room, this row is not
    // an admin's, and it is not the user's own. A plain member therefore sees no remove button,
    // and an admin sees none on another admin's row.
    m_delete->setVisible(iManage && !m_admin && m_buId != me);
    QWidget::enterEvent(event);
}

void ChatRoomItemWidget::leaveEvent(QEvent* event)
{
    m_chat->hide();
    m_delete->hide();
    QWidget::leaveEvent(event);
}

bool ChatRoomItemWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_avatar && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        onChatClicked();
        // The release is consumed here, so the avatar does not handle it as well; other buttons
        // and events pass through.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
