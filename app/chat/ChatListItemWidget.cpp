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
#include <QPainter>
#include <QStaticText>
#include <QStyle>
#include <QTextDocument>
#include <QResizeEvent>

namespace {

constexpr int kUtc8Seconds = 28800;
constexpr int kTipLineLength = 30;
constexpr int kBadgeSize = 18;
// Between the avatar and the texts: wide enough that the badge, half over
// the avatar, ends before them.
constexpr int kColumnGap = kBadgeSize / 2 + 1;
// Clear space between the badge's end and the title's first character.
constexpr int kBadgeTitleGap = 4;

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

// A row's one-line plain text, laid out once for each text and font: the
// list repaints every row in sight for each step of a scroll, and a label
// lays its text out anew for every paint.
class RowTextLabel final : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QString shown = text();
        if (shown.isEmpty() || wordWrap() || indent() > 0 || textFormat() == Qt::RichText
            || (textFormat() == Qt::AutoText && Qt::mightBeRichText(shown))) {
            QLabel::paintEvent(event);
            return;
        }
        if (shown != m_laidOut.text() || font() != m_font) {
            m_laidOut.setTextFormat(Qt::PlainText);
            m_laidOut.setText(shown);
            m_laidOut.prepare(QTransform(), font());
            m_font = font();
        }
        QPainter painter(this);
        drawFrame(&painter);
        QRect area = contentsRect();
        area.adjust(margin(), margin(), -margin(), -margin());
        const QSizeF size = m_laidOut.size();
        const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
        qreal x = area.left();
        if (align & Qt::AlignRight)
            x = area.right() + 1 - size.width();
        else if (align & Qt::AlignHCenter)
            x = area.left() + (area.width() - size.width()) / 2;
        qreal y = area.top() + (area.height() - size.height()) / 2;
        if (align & Qt::AlignTop)
            y = area.top();
        else if (align & Qt::AlignBottom)
            y = area.bottom() + 1 - size.height();
        // Cut at the label's edges, as a label's own painting does.
        if (size.width() > area.width() || size.height() > area.height())
            painter.setClipRect(area);
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        painter.drawStaticText(QPointF(x, y), m_laidOut);
    }

private:
    QStaticText m_laidOut;
    QFont m_font;
};

} // namespace

ChatListItemWidget::ChatListItemWidget(QWidget* parent)
    : CHVContentWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(kColumnGap);
    grid->setVerticalSpacing(2);

    m_avatar = new HVAvatar(this);
    m_avatar->setFixedSize(40, 40);
    grid->addWidget(m_avatar, 0, 0, 2, 1);

    // Names, previews and tags come from other users and the server.
    m_title = new RowTextLabel(this);
    m_title->setObjectName(QStringLiteral("chatRowTitle"));
    m_title->setTextFormat(Qt::PlainText);
    // One line, elided to the width it is given (never wider for its text).
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title->installEventFilter(this);
    m_time = new RowTextLabel(this);
    m_time->setObjectName(QStringLiteral("chatRowTime"));
    m_time->setAlignment(Qt::AlignCenter);
    m_top = new QHBoxLayout();
    m_top->setContentsMargins(0, 0, 0, 0);
    m_top->setSpacing(5);
    m_top->addWidget(m_title);
    m_top->addWidget(m_time);
    grid->addLayout(m_top, 0, 1);

    m_lastMessage = new RowTextLabel(this);
    m_lastMessage->setObjectName(QStringLiteral("chatRowText"));
    m_lastMessage->setTextFormat(Qt::PlainText);
    m_lastMessage->installEventFilter(this);
    m_bottom = new QHBoxLayout();
    m_bottom->setContentsMargins(0, 0, 0, 0);
    m_bottom->setSpacing(5);
    m_bottom->addWidget(m_lastMessage);
    grid->addLayout(m_bottom, 1, 1);
    // The tag, the badge and the pinned mark are made when a row first
    // needs them: most rows never do, and the list makes a row's widget
    // each time it comes into sight.
}

QLabel* ChatListItemWidget::unionTag()
{
    if (!m_unionTag) {
        m_unionTag = new QLabel(this);
        m_unionTag->setObjectName(QStringLiteral("chatRowTag"));
        m_unionTag->setTextFormat(Qt::PlainText);
        m_unionTag->setFixedHeight(18);
        m_unionTag->setAlignment(Qt::AlignCenter);
        m_unionTag->hide();
        m_bottom->addWidget(m_unionTag);
    }
    return m_unionTag;
}

QLabel* ChatListItemWidget::badge()
{
    if (!m_badge) {
        m_badge = new QLabel(this);
        m_badge->setObjectName(QStringLiteral("chatRowBadge"));
        m_badge->setAlignment(Qt::AlignCenter);
        m_badge->hide();
        placeBadge(kBadgeSize, false);
    }
    return m_badge;
}

QLabel* ChatListItemWidget::stickOverlay()
{
    if (!m_stickOverlay) {
        m_stickOverlay = new QLabel(this);
        m_stickOverlay->setObjectName(QStringLiteral("chatRowStick"));
        m_stickOverlay->setGeometry(rect());
        m_stickOverlay->hide();
    }
    return m_stickOverlay;
}

QString ChatListItemWidget::listStyleSheet()
{
    // Named rules of the list, not a style sheet per label: a sheet of a
    // widget's own is parsed again for each widget, and a list makes rows
    // as they come into sight.
    return QStringLiteral("QLabel#chatRowTitle{color:#222222;font:13px;}"
                          "QLabel#chatRowTime{color:#999999;font:12px;max-width:35px;}"
                          "QLabel#chatRowText{color:#999999;font:12px;}"
                          "QLabel#chatRowTag{color:#FF8E45;border:1px solid #FF8E45;border-radius:3px;"
                          "background-color:#FFF5EB;font:12px;}"
                          "QLabel#chatRowBadge{color:#ffffff;font:10px;border:0px;background-color:#ff6101;"
                          "border-radius:%1px;}"
                          "QLabel#chatRowStick{background-color:rgba(220,220,220,150);}")
        .arg(kBadgeSize / 2);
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
            if (m_unionTag) {
                m_unionTag->clear();
                m_unionTag->hide();
            }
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
    // A cut name ends with its isolate's end after the ellipsis.
    m_title->setToolTip(shown != m_fullTitle ? PlainToolTip(m_fullTitle) : QString());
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
    if (count <= 0 && !m_badge)
        return;
    QLabel* shown = badge();
    if (count > 0) {
        shown->setText(text.isEmpty() ? QString::number(count) : text);
        // Wider for more digits: it grows over the avatar, never over the title.
        // Three digits of its font are as wide as its circle: they take the
        // wider form already.
        placeBadge(CountBadgeWidth(shown, kBadgeSize, 2), true);
        shown->show();
        shown->raise();
    } else {
        placeBadge(kBadgeSize, false);
        shown->hide();
    }
}

void ChatListItemWidget::placeBadge(int width, bool shown)
{
    // Its right end where the circle's would be, over the avatar's top
    // right corner.
    const QRect avatar = m_avatar->geometry();
    m_badge->setGeometry(avatar.right() + 1 + kBadgeSize / 2 - width, avatar.top() - kBadgeSize / 4, width, kBadgeSize);
    // The title begins beside where the badge really ends, whatever its width
    // and wherever the avatar is, with clear space between them.
    const int titleLeft = avatar.right() + 1 + kColumnGap;
    const int inset = shown ? qMax(0, m_badge->geometry().right() + 1 + kBadgeTitleGap - titleLeft) : 0;
    if (m_top->contentsMargins().left() != inset)
        m_top->setContentsMargins(inset, 0, 0, 0);
}

void ChatListItemWidget::setUnionTag(const QString& text)
{
    if (text.isEmpty())
        return;
    QLabel* tag = unionTag();
    tag->setText(text);
    tag->setMaximumWidth(QFontMetrics(tag->font()).horizontalAdvance(text) + 10);
    tag->show();
}

void ChatListItemWidget::setStickMark(bool stuck)
{
    if (!stuck && !m_stickOverlay)
        return;
    QLabel* overlay = stickOverlay();
    overlay->setVisible(stuck);
    if (stuck)
        overlay->raise();
}

QPixmap ChatListItemWidget::avatarPixmap()
{
    return m_avatar->grab();
}

void ChatListItemWidget::resizeEvent(QResizeEvent* event)
{
    CHVContentWidget::resizeEvent(event);
    if (m_stickOverlay)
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
