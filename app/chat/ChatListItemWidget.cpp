#include "ChatListItemWidget.h"

#include "CHVList.h"
#include "CHVListItem.h"
#include "ChatSession.h"
#include "CountBadgeWidth.h"
#include "HVAvatar.h"
#include "HVConfiger.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUiHelper.h"
#include "HVUser.h"
#include "IContextService.h"
#include "IListItemWidgetData.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>

namespace {

constexpr int kUtc8Seconds = 28800;
constexpr int kTipLineLength = 30;

QString pushAvatar(int category)
{
    switch (category) {
    case 100:
        return QStringLiteral(":/Resources/msgpage/dealMsg.png");
    case 200:
        return QStringLiteral(":/Resources/msgpage/unionmsg.png");
    case 300:
        return QStringLiteral(":/Resources/msgpage/systemmsg.png");
    case 500:
        return QStringLiteral(":/Resources/msgpage/dftmsg.png");
    case 600:
        return QStringLiteral(":/Resources/msgpage/hctmsg.png");
    default:
        return QString();
    }
}

} // namespace

ChatListItemWidget::ChatListItemWidget(QWidget* parent)
    : CHVContentWidget(parent)
{
    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* container = new QWidget(this);
    outer->addWidget(container, 0, 0);

    auto* grid = new QGridLayout(container);
    grid->setContentsMargins(8, 4, 8, 4);
    // Wide enough that the badge, half over the avatar, ends before the
    // title's first character.
    grid->setHorizontalSpacing(m_badgeSize / 2 + 1);
    grid->setVerticalSpacing(2);

    m_avatar = new HVAvatar(container);
    m_avatar->setFixedSize(40, 40);
    grid->addWidget(m_avatar, 0, 0, 2, 1);

    // Names, previews and tags come from other users and the server.
    m_title = new QLabel(container);
    m_title->setTextFormat(Qt::PlainText);
    // One line, elided to the width it is given (never wider for its text).
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title->installEventFilter(this);
    m_title->setStyleSheet(QStringLiteral("QLabel{color:#222222;font:13px;}"));
    m_time = new QLabel(container);
    m_time->setAlignment(Qt::AlignCenter);
    m_time->setStyleSheet(QStringLiteral("QLabel{color:#999999;font:12px;max-width:35px;}"));
    auto* top = new QHBoxLayout();
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(5);
    top->addWidget(m_title);
    top->addWidget(m_time);
    grid->addLayout(top, 0, 1);

    m_lastMessage = new QLabel(container);
    m_lastMessage->setTextFormat(Qt::PlainText);
    m_lastMessage->installEventFilter(this);
    m_lastMessage->setStyleSheet(QStringLiteral("QLabel{color:#999999;font:12px;}"));
    m_unionTag = new QLabel(container);
    m_unionTag->setTextFormat(Qt::PlainText);
    m_unionTag->setFixedHeight(18);
    m_unionTag->setAlignment(Qt::AlignCenter);
    m_unionTag->setStyleSheet(QStringLiteral("QLabel{color:#FF8E45;border:1px solid #FF8E45;border-radius:3px;"
                                             "background-color:#FFF5EB;font:12px;}"));
    m_unionTag->hide();
    auto* bottom = new QHBoxLayout();
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(5);
    bottom->addWidget(m_lastMessage);
    bottom->addWidget(m_unionTag);
    grid->addLayout(bottom, 1, 1);

    m_badge = new QLabel(this);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setStyleSheet(QStringLiteral("QLabel{color:#ffffff;font:10px;border:0px;background-color:#ff6101;"
                                          "border-radius:%1px;}")
                               .arg(m_badgeSize / 2));
    m_badge->hide();

    m_stickOverlay = new QLabel(this);
    m_stickOverlay->setStyleSheet(QStringLiteral("background-color:rgba(220,220,220,150)"));
    m_stickOverlay->hide();
}

QSize ChatListItemWidget::sizeHint() const
{
    return QSize(260, 60);
}

void ChatListItemWidget::updateContent()
{
    // The list hands a widget from row to row: another row's tag and
    // avatar go.
    const QString sessionId = m_item ? m_item->getSessionID() : QString();
    if (sessionId != m_shownSessionId) {
        if (!m_shownSessionId.isEmpty()) {
            m_unionTag->clear();
            m_unionTag->hide();
            m_avatar->setAvatar(1, {});
        }
        m_shownSessionId = sessionId;
    }
    if (m_item)
        updateAvatar(sessionId);
    updateTexts();
    CHVContentWidget::updateContent();
}

void ChatListItemWidget::updateAvatar(const QString& sessionId)
{
    HVSession* stored = ChatSession::findSession(sessionId);
    if (!stored)
        return;
    ChatSession session(stored);
    const int kind = session.getSessionKind();
    switch (kind) {
    case ChatSessionPush:
        m_avatar->setAvatar(0, { pushAvatar(session.getSubType()) });
        return;
    case ChatSessionOrgan:
    case ChatSessionUnion: {
        HVUser* me = HVPlatform::instance()->getContextService()->GetMySelf();
        const QString myId = me ? me->getID() : QString();
        if (!myId.isEmpty() && stored->admins().contains(myId))
            m_avatar->setAvatar(1, { session.getBuid() });
        else
            m_avatar->setAvatar(1, QStringList(stored->admins()));
        return;
    }
    case ChatSessionService:
    case ChatSessionGroupService:
        m_avatar->setAvatar(1, { session.getBuid() });
        return;
    case ChatSessionGroup:
    case ChatSessionKeyedGroup: {
        QStringList users;
        for (const QString& id : stored->admins()) {
            if (users.size() == 2)
                break;
            users << id;
        }
        for (const QString& id : stored->members()) {
            if (users.size() == 2)
                break;
            if (!users.contains(id))
                users << id;
        }
        m_avatar->setAvatar(1, users);
        return;
    }
    default:
        m_avatar->setAvatar(1, {});
        return;
    }
}

void ChatListItemWidget::updateTexts()
{
    if (!m_list || !m_item)
        return;
    IListItemWidgetData* data = m_list->getItemData();
    if (!data)
        return;

    const int unread = data->getUnreadCount(m_item);
    HVSession* session = ChatSession::findSession(m_item->getSessionID());
    setUnreadCount(unread,
        session && unread == static_cast<int>(session->getInc()) ? ChatSession(session).unreadText() : QString());

    m_fullTitle = data->getTitle(m_item);
    showTitle();

    QString last = data->getLastMessage(m_item);
    last.remove(QLatin1Char('\r'));
    last.remove(QLatin1Char('\n'));
    m_lastMessage->setToolTip(PlainToolTip(GetBreakText(last, kTipLineLength)));
    m_fullLastMessage = last;
    showLastMessage();

    m_time->setText(data->getTimeText(m_item));

    if (HVConfiger::instance()->getSingleGroup().isEmpty())
        setUnionTag(data->getUnionName(m_item));
}

void ChatListItemWidget::showTitle()
{
    const QString shown = GetElidedText(m_fullTitle, m_title->font(), m_title->width());
    m_title->setText(shown);
    m_title->setToolTip(shown.endsWith(QChar(0x2026)) ? PlainToolTip(m_fullTitle) : QString());
}

void ChatListItemWidget::showLastMessage()
{
    m_lastMessage->setText(
        QFontMetrics(m_lastMessage->font()).elidedText(m_fullLastMessage, Qt::ElideRight, m_lastMessage->width()));
}

bool ChatListItemWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Cut again to the width the layout gives: a row's texts may be set
    // before it is laid out, and no later change of the row comes to mend
    // them.
    if (watched == m_title && event->type() == QEvent::Resize)
        showTitle();
    else if (watched == m_lastMessage && event->type() == QEvent::Resize)
        showLastMessage();
    return CHVContentWidget::eventFilter(watched, event);
}

void ChatListItemWidget::setUnreadCount(int count, const QString& text)
{
    const QRect avatar = m_avatar->geometry();
    const QPoint topRight = m_avatar->parentWidget()->mapTo(this, QPoint(avatar.right() + 1, avatar.top()));
    if (count > 0) {
        m_badge->setText(text.isEmpty() ? QString::number(count) : text);
        // Wider for more digits: it grows over the avatar, never over the title.
        // Three digits of its font are as wide as its circle: they take the
        // wider form already.
        const int badgeWidth = CountBadgeWidth(m_badge, m_badgeSize, 2);
        m_badge->setGeometry(
            topRight.x() + m_badgeSize / 2 - badgeWidth, topRight.y() - m_badgeSize / 4, badgeWidth, m_badgeSize);
        m_badge->show();
        m_badge->raise();
    } else {
        m_badge->setGeometry(topRight.x() - m_badgeSize / 2, topRight.y() - m_badgeSize / 4, m_badgeSize, m_badgeSize);
        m_badge->hide();
    }
}

void ChatListItemWidget::setUnionTag(const QString& text)
{
    if (text.isEmpty())
        return;
    m_unionTag->setText(text);
    m_unionTag->setMaximumWidth(QFontMetrics(m_unionTag->font()).horizontalAdvance(text) + 10);
    m_unionTag->show();
}

void ChatListItemWidget::setStickMark(bool stuck)
{
    m_stickOverlay->setVisible(stuck);
    if (stuck)
        m_stickOverlay->raise();
}

QPixmap ChatListItemWidget::avatarPixmap()
{
    return m_avatar->grab();
}

void ChatListItemWidget::resizeEvent(QResizeEvent* event)
{
    CHVContentWidget::resizeEvent(event);
    m_stickOverlay->setGeometry(rect());
}

QString ChatListItemWidget::formatListTime(const QDateTime& time)
{
    return formatListTime(time, QDateTime::currentDateTimeUtc());
}

QString ChatListItemWidget::formatListTime(const QDateTime& time, const QDateTime& now)
{
    QDateTime d;
    QDateTime today;
    if (time.timeSpec() == Qt::UTC) {
        d = time.addSecs(kUtc8Seconds);
        today = now.toUTC().addSecs(kUtc8Seconds);
    } else {
        d = time;
        today = now.toLocalTime();
    }
    const qint64 days = d.date().daysTo(today.date());
    if (days == 1)
        return QStringLiteral("昨天");
    if (days == 2)
        return QStringLiteral("前天");
    if (days >= 3)
        return d.toString(QStringLiteral("MM-dd"));
    return d.toString(QStringLiteral("hh:mm"));
}
