/*
 * Lays out and paints one message row and runs the clocks of a message being sent. calcSize() must
 * come first: it stores the padded bubble size, which setPosition() turns into rectangles for
 * avatar, title, bubble and status. paint() draws from those rectangles and registers the mouse
 * regions as it goes. Normal mode places rows at the left or right with an avatar; history mode
 * uses a plain list without one. One timer steps the sending animation, the other tells the view
 * when sending has taken too long.
 */
#include "CHVChatViewItemTalk.h"

#include <QFile>
#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "CHVChatView.h"
#include "ChatMessage.h"
#include "HVMessage.h"
#include "HVUiHelper.h"
#include "PeerImageCache.h"
#include "PeerText.h"
#include "IChatViewModelAccess.h"
#include "IChatViewTalkItemData.h"

namespace {

constexpr auto kDefaultAvatarMask = ":/Resources/default_avater.png";
constexpr auto kPersonDefaultAvatar = ":/Resources/person_smalldefaultavater.png";
constexpr auto kSelChecked = ":/Resources/msgpage/msgtransfer/sel_checked.png";
constexpr auto kSelNormal = ":/Resources/msgpage/msgtransfer/sel_normal.png";
constexpr int kAvatarSize = 36;
constexpr int kStatusIcon = 18;
constexpr int kSelectShift = 30;
constexpr int kReadLineHeight = 22;

// Loaded and scaled on the first call, then shared by all rows.
const QImage& defaultAvatarMask()
{
    static const QImage mask = QImage(QString::fromLatin1(kDefaultAvatarMask))
                                   .scaled(kAvatarSize, kAvatarSize, Qt::KeepAspectRatio, Qt::FastTransformation);
    return mask;
}

// A missing message counts as no attachment.
bool isAttachmentType(const HVMessage* message)
{
    return message && ChatMessage::isAttachment(message);
}

} // namespace

// Message and data are kept as plain pointers and not deleted by this class, so both must outlive
// the row. The graphics parent goes to the item base; the QObject base has no parent.
CHVChatViewItemTalk::CHVChatViewItemTalk(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent)
    : QObject(nullptr)
    , CHVChatViewItem(message ? message->getID() : QString(), data, parent)
    , m_pTalkData(data)
    , m_pMessage(message)
{
    setAcceptHoverEvents(true);
    setAcceptTouchEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    // Mind the names: m_image is the ticked box and m_selectedImage the empty one.
    m_image = QImage(QString::fromLatin1(kSelChecked));
    m_selectedImage = QImage(QString::fromLatin1(kSelNormal));
    // Loads the shared mask now instead of during a first paint.
    defaultAvatarMask();

    // Neither timer has a parent, so the destructor deletes them.
    m_pSendingTimer = new QTimer();
    m_pSendingTimer->setInterval(kSendingFrameMs);
    connect(m_pSendingTimer, &QTimer::timeout, this, &CHVChatViewItemTalk::on_sendingMsg);
    m_pTimeoutTimer = new QTimer();
    m_pTimeoutTimer->setInterval(kSendTimeoutMs);
    m_pTimeoutTimer->setSingleShot(true);
    connect(m_pTimeoutTimer, &QTimer::timeout, this, &CHVChatViewItemTalk::on_sendedfailed);
    // Only a line on its way has clocks: a room's thousands of lines sent
    // or received long ago would each wake the GUI thread twice a second.
    if (!message || message->getSendStatus() == HVMessage::Sending) {
        // A row without a message is treated as being sent and gets both clocks.
        m_pSendingTimer->start();
        // Attachments fail through their transfer, never through this clock.
        if (!isAttachmentType(message))
            m_pTimeoutTimer->start();
    }
}

CHVChatViewItemTalk::~CHVChatViewItemTalk()
{
    delete m_pSendingTimer;
    delete m_pTimeoutTimer;
}

// A row without data counts as someone else's.
bool CHVChatViewItemTalk::isSelf() const
{
    return m_pTalkData && m_pTalkData->isSelf;
}

bool CHVChatViewItemTalk::isSendingTimerActive() const
{
    return m_pSendingTimer->isActive();
}

bool CHVChatViewItemTalk::isTimeoutTimerActive() const
{
    return m_pTimeoutTimer->isActive();
}

// A row not yet in a view behaves as in normal mode.
int CHVChatViewItemTalk::viewMode() const
{
    return m_pChatView ? int(m_pChatView->getViewMode()) : 0;
}

IChatViewModelAccess* CHVChatViewItemTalk::modelAccess() const
{
    return m_pChatView ? m_pChatView->getModelAccess() : nullptr;
}

QString CHVChatViewItemTalk::getTime()
{
    return m_pTalkData ? m_pTalkData->timeText : QString();
}

// Limits the content before padding: a 600-wide view gives 546 in history mode, 428 when
// collecting is on and 482 otherwise.
int CHVChatViewItemTalk::maxContentWidth(int viewWidth) const
{
    if (isHistoryMode())
        return viewWidth - 54;
    const bool collect = m_pChatView && m_pChatView->getCanCollect();
    return viewWidth - (collect ? 136 + 36 : 82 + 36);
}

int CHVChatViewItemTalk::contentPadding() const
{
    return isHistoryMode() || m_eItemType == ITEMTYPE_EXPRESSION ? 0 : 6;
}

// Returns the row's size but stores the bubble's, so calling setPosition() without a fresh
// calcSize() would place a bubble of the old size.
QSize CHVChatViewItemTalk::calcSize(QSize viewSize)
{
    QSize s = contentSize(maxContentWidth(viewSize.width()));
    const int p = contentPadding();
    // Padding counts on both sides: content of 100 by 20 with padding 6 makes a bubble of 112 by
    // 32.
    s += QSize(2 * p, 2 * p);
    m_contentSize = s;

    int height = 0;
    const bool title = m_pTalkData && m_pTalkData->showTitle;
    // For a bubble 32 high, history mode gives 52 with its 20-pixel title line. In normal mode a
    // titled row gives 62, since 52 exceeds the avatar's 36, and an untitled one gives 36.
    if (isHistoryMode())
        height = s.height() + 20;
    else if (title)
        height = s.height() + 20 > kAvatarSize ? s.height() + 30 : kAvatarSize;
    else
        height = qMax(s.height(), kAvatarSize);
    // Makes room for the receipt that drawReadState() puts under the bubble.
    if (m_bHasUnread && isSelf())
        height += kReadLineHeight;
    return QSize(viewSize.width(), height);
}

void CHVChatViewItemTalk::setPosition(double x, double y, double w, double h, double viewWidth)
{
    const QSizeF size(m_contentSize);
    // History rows stand at the left, with the title on top and the bubble indented by 18 below
    // it. Avatar and status are emptied because paint() skips them in this mode.
    if (isHistoryMode()) {
        setRect(x, y, viewWidth, h);
        m_bLeftSide = true;
        m_titleRect = QRectF(QPointF(x, y), QPointF(x + viewWidth - 6, y + 20));
        m_bubbleRect = QRectF(QPointF(x + 18, y + 20), size);
        m_avatarRect = QRectF();
        m_statusRect = QRectF();
    } else {
        m_selectBoxRect = QRectF(QPointF(x + 10, y + 13), QPointF(x + 30, y + 33));
        // Own messages go to the right only when the view has two sides; otherwise every row
        // starts at the left.
        m_bLeftSide = !(isSelf() && CHVChatView::m_bTwoSide);
        // The bubble starts level with the avatar, or 20 lower when a title line stands above it.
        const double top = y + 5 + (m_pTalkData && m_pTalkData->showTitle ? 20 : 0);
        if (m_bLeftSide) {
            setRect(x, y, isSelf() ? w : viewWidth, h);
            m_avatarRect = QRectF(QPointF(x + 10, y + 5), QPointF(x + 46, y + 41));
            // 56 is the margin of 10, the avatar's 36 and a gap of 10; the right side mirrors it.
            const double l = x + 56;
            m_titleRect = QRectF(QPointF(l, y + 5), QPointF(l + 250, y + 25));
            m_bubbleRect = QRectF(QPointF(l, top), size);
            // The status strip is 18 wide, 6 from the bubble, on the side facing the middle of the
            // view.
            m_statusRect
                = QRectF(QPointF(l + size.width() + 6, top), QPointF(l + size.width() + 24, top + size.height()));
        } else {
            // Dropping the fraction puts the right-hand rectangles on a whole pixel.
            const double r = int(x + viewWidth);
            setRect(r - w, y, w, h);
            m_avatarRect = QRectF(QPointF(r - 46, y + 5), QPointF(r - 10, y + 41));
            const double m = r - 56;
            m_titleRect = QRectF(QPointF(m - 250, y + 5), QPointF(m, y + 25));
            m_bubbleRect = QRectF(QPointF(m - size.width(), top), QPointF(m, top + size.height()));
            m_statusRect
                = QRectF(QPointF(m - size.width() - 24, top), QPointF(m - size.width() - 6, top + size.height()));
        }
    }
    // The rectangles above are computed unshifted, so a layout made during selection must add the
    // shift again. It has to match the one in setCanSelected().
    if (m_bCanSelected && !isSelf()) {
        m_avatarRect.translate(kSelectShift, 0);
        m_titleRect.translate(kSelectShift, 0);
        m_bubbleRect.translate(kSelectShift, 0);
    }
}

void CHVChatViewItemTalk::setCanSelected(bool canSelected)
{
    // A repeated call must not shift the row twice, as the shift below is relative to the current
    // place.
    if (m_bCanSelected == canSelected)
        return;
    m_bCanSelected = canSelected;
    if (!isSelf()) {
        const int dx = canSelected ? kSelectShift : -kSelectShift;
        m_avatarRect.translate(dx, 0);
        m_titleRect.translate(dx, 0);
        m_bubbleRect.translate(dx, 0);
    }
    update();
}

// Starting a running QTimer restarts it, so a retry gets the full ten seconds. Attachments get the
// animation but no timeout.
void CHVChatViewItemTalk::restartSending()
{
    m_nFrame = 0;
    m_pSendingTimer->start();
    if (m_pMessage && !isAttachmentType(m_pMessage))
        m_pTimeoutTimer->start();
    update();
}

// With a view the change goes through modifySelectItem() and the flag is not written here; without
// one the row sets it itself.
void CHVChatViewItemTalk::toggleChecked()
{
    const bool checked = !m_bIsSelected;
    if (m_pChatView)
        m_pChatView->modifySelectItem(this, checked);
    else
        m_bIsSelected = checked;
    update();
}

// Steps through 0, 1, 2 and back to 0; drawSendStatus() puts the number into the picture's name.
void CHVChatViewItemTalk::on_sendingMsg()
{
    m_nFrame = (m_nFrame + 1) % 3;
    update();
}

// Both clocks stop before the view is told, so a view that restarts sending in reply is not undone
// here.
void CHVChatViewItemTalk::on_sendedfailed()
{
    m_nFrame = 0;
    m_pSendingTimer->stop();
    m_pTimeoutTimer->stop();
    // The view decides from the message's status whether it failed.
    if (m_pChatView)
        m_pChatView->doItemNotify(11, this);
    update();
}

void CHVChatViewItemTalk::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    CHVChatViewItem::mousePressEvent(event);
}

// Qt's default handler passes a double click on to mousePressEvent(), so the second press is
// treated like a first.
void CHVChatViewItemTalk::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsItem::mouseDoubleClickEvent(event);
}

// Regions are registered while painting, which keeps them in step with the rectangles last drawn.
void CHVChatViewItemTalk::registerRegion(unsigned int code, const QRectF& rect)
{
    CHVChatViewItemEventDef def;
    def.m_nCode = code;
    def.m_rect = rect;
    def.m_bEnabled = true;
    registerEvent(def);
}

void CHVChatViewItemTalk::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    // The drawing methods use the view's fonts and colours without checking for it, and rely on
    // this test.
    if (!m_pChatView)
        return;
    // Comes first because it fills the whole row and would cover anything drawn earlier.
    if (m_bCanSelected)
        drawSelectBox(painter, option, widget);
    if (!isHistoryMode()) {
        drawAvatar(painter, option, widget);
        if (m_pTalkData && m_pTalkData->showTitle)
            drawTitle(painter, option, widget);
    } else {
        drawTitle(painter, option, widget);
    }
    // The bubble fills its area, so the content has to be drawn after it.
    drawBubble(painter, option, widget);
    if (!isHistoryMode()) {
        drawSendStatus(painter, option, widget);
        if (m_bHasUnread && isSelf())
            drawReadState(painter, option, widget);
    }
    drawContent(painter, option, widget);
}

void CHVChatViewItemTalk::drawSelectBox(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QColor fill(m_bIsSelected ? "#EEEEEE" : "#F9FAFC");
    painter->save();
    painter->setPen(fill);
    painter->setBrush(fill);
    painter->drawRect(rect());
    painter->drawImage(m_selectBoxRect, m_bIsSelected ? m_image : m_selectedImage);
    painter->restore();
    registerRegion(18, m_selectBoxRect);
}

void CHVChatViewItemTalk::drawAvatar(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    IChatViewModelAccess* access = modelAccess();
    // With no model to ask, the sender is shown as online, so the picture is not greyed.
    const bool online = access ? access->isOnline(this) : true;
    const QString path = access ? access->getAvatar(this) : QString();
    // Decoded off the GUI thread at the avatar's size; the letter tile shows
    // until then.
    bool decoding = false;
    QImage image = PeerImageCache::instance()->image(path, m_avatarRect.size().toSize(), &decoding);
    // Asks for a repaint once the picture is ready; that paint then takes the image from the
    // cache.
    if (decoding)
        PeerImageCache::instance()->whenDecoded(path, this, [this] { update(); });
    // The stock person picture is replaced by the letter tile too, not just a picture that is
    // missing or still decoding.
    if (image.isNull() || path == QLatin1String(kPersonDefaultAvatar)) {
        painter->save();
        painter->setPen(m_pChatView->getAvatarBkColor());
        painter->setBrush(m_pChatView->getAvatarBkColor());
        painter->drawRoundedRect(m_avatarRect, 2, 2);
        // Its last letter, not a format character a name may end with.
        const QString nick = access ? PeerText::cleaned(access->getNickName(this)) : QString();
        if (!nick.isEmpty()) {
            QFont font(QStringLiteral("微软雅黑"));
            // An avatar 36 high gives 14.4, cut to 14 points. Without a name the tile stays blank.
            font.setPointSize(int(0.4 * m_avatarRect.height()));
            painter->setFont(font);
            painter->setPen(Qt::white);
            painter->drawText(m_avatarRect, Qt::AlignCenter, nick.right(1));
        }
        painter->restore();
    } else {
        image = image.scaled(m_avatarRect.size().toSize(), Qt::KeepAspectRatio, Qt::FastTransformation);
        if (!online)
            image = grayImage(image);
        QPixmap out;
        GetRundedRectImage(QPixmap::fromImage(image), out, QPixmap::fromImage(defaultAvatarMask()));
        painter->drawPixmap(m_avatarRect.topLeft().toPoint(), out);
    }
    registerRegion(3, m_avatarRect);
}

void CHVChatViewItemTalk::drawTitle(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const int mode = viewMode();
    painter->save();
    painter->setFont(m_pChatView->getTitleFont());
    if (mode == 0)
        painter->setPen(isSelf() ? m_pChatView->getSelfTitleColor() : m_pChatView->getOthersTitleColor());
    else if (mode == 1)
        painter->setPen(isSelf() ? m_pChatView->getTitleHistorySelfColor() : m_pChatView->getTitleHistoryOtherColor());
    const QString text = titleText();
    // The text keeps to the avatar's side of the row.
    const int align = (m_bLeftSide ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop | Qt::TextWordWrap;
    painter->drawText(m_titleRect, align, text);
    painter->restore();
}

// Own messages in normal mode show the time alone. For others, with the lowest title-mode bit set,
// a prefix "A", name "Li", organisation "Sales" and time "10:30" give "A/Li-Sales 10:30"; without
// a prefix the slash is dropped. With the bit clear only the time remains.
QString CHVChatViewItemTalk::titleText()
{
    const int mode = viewMode();
    QString text;
    IChatViewModelAccess* access = modelAccess();
    if (access && m_pChatView && (m_pChatView->getTitleMode() & 1)) {
        if (mode != 0 || !isSelf())
            text += access->getTitlePrefix(this);
        if (!isSelf() || mode != 0) {
            if (!text.isEmpty())
                text += QLatin1Char('/');
            text += PeerText::name(access->getNickName(this));
            text += QLatin1Char('-') + PeerText::name(access->getOrganName(this));
        }
    }
    if (!text.isEmpty())
        text += QLatin1Char(' ');
    text += getTime();
    return text;
}

// The first and last points lie on the bubble's edge and the middle one is the tip, 6 pixels
// outside. hideTailBase() depends on this order.
QPolygonF CHVChatViewItemTalk::tailPolygon() const
{
    const QRectF& b = m_bubbleRect;
    QPolygonF tail;
    if (m_bLeftSide)
        tail << QPointF(b.left(), b.top() + 8) << QPointF(b.left() - 6, b.top() + 12)
             << QPointF(b.left(), b.top() + 16);
    else
        tail << QPointF(b.right(), b.top() + 8) << QPointF(b.right() + 6, b.top() + 12)
             << QPointF(b.right(), b.top() + 16);
    return tail;
}

// Paints over the border between tail and bubble so that they look like one shape. For a bubble
// with top 100 the strip runs from 109 to 115, leaving the tail's corners alone. The pen stays
// changed, so callers save the painter.
void CHVChatViewItemTalk::hideTailBase(QPainter* painter, const QColor& background)
{
    const QPolygonF tail = tailPolygon();
    painter->setPen(background);
    painter->drawRect(
        QRect(QPoint(int(tail[0].x()), int(tail[0].y() + 1)), QPoint(int(tail[2].x()), int(tail[2].y() - 1))));
}

void CHVChatViewItemTalk::drawTalkFrame(QPainter* painter, const QColor& border, const QColor& background)
{
    painter->save();
    painter->setPen(border);
    painter->setBrush(background);
    // Tail, then frame, then the strip: the frame draws its edge across the tail's base, and the
    // last step removes that piece.
    painter->drawPolygon(tailPolygon());
    const QRectF& b = m_bubbleRect;
    painter->drawRoundedRect(QRectF(b.left(), b.top(), b.width(), b.height() - 1), 2, 2);
    hideTailBase(painter, background);
    painter->restore();
}

void CHVChatViewItemTalk::drawBubble(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (isSelf())
        drawTalkFrame(painter, m_pChatView->getBubbleSelfBorderColor(), m_pChatView->getBubbleSelfBkColor());
    else
        drawTalkFrame(painter, m_pChatView->getBubbleOtherBorderColor(), m_pChatView->getBubbleOtherBkColor());
}

void CHVChatViewItemTalk::drawSendStatus(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (viewMode() != 0)
        return;
    IChatViewModelAccess* access = modelAccess();
    if (!access)
        return;
    // As drawn here, 0 is on its way, 1 has failed and 2 is done; other values draw nothing and
    // leave the regions alone.
    const int status = access->getSendStatus(this);
    QImage icon;
    if (status == 0) {
        // Removes the region left by an earlier failure, so a message being sent again does not
        // react to a press there.
        cancelEvent(10);
        icon = QImage(QStringLiteral(":/tks/Resources/tks/lsending%1.png").arg(m_nFrame));
    } else if (status == 1) {
        icon = QImage(QStringLiteral(":/tks/Resources/tks/sendfailed.png"));
        // The region covers the icon, centred in the strip: with a bubble 32 high it starts 7
        // below the bubble's top.
        registerRegion(10,
            QRect(int(m_statusRect.x()), int(m_statusRect.y() + (m_statusRect.height() - kStatusIcon) / 2), kStatusIcon,
                kStatusIcon));
    } else if (status == 2) {
        // The animation of an own message ends in the paint that finds it done; until then each
        // step asks for another repaint.
        if (isSelf())
            m_pSendingTimer->stop();
        cancelEvent(10);
    }
    if (!icon.isNull())
        painter->drawImage(
            QPoint(int(m_statusRect.x()), int(m_statusRect.y() + (m_statusRect.height() - icon.height()) / 2)), icon);
}

void CHVChatViewItemTalk::drawReadState(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!m_pMessage)
        return;
    const QString text = ChatMessage::readReceiptText(m_pMessage);
    // The hover font decides the width, so the region does not change while the pointer is over
    // it.
    const int w = QFontMetrics(m_pChatView->getDetailHoverFont()).horizontalAdvance(text);
    // Sits directly under the bubble, in the 22 pixels calcSize() added, with its right end 6
    // short of the bubble's.
    const QRectF r(m_bubbleRect.right() - w - 6, m_bubbleRect.bottom(), w, kReadLineHeight);
    painter->save();
    // Once nobody is left unread the receipt becomes plain text and its region goes; until then it
    // looks and reacts like a link.
    if (ChatMessage::getUnreadList(m_pMessage).isEmpty()) {
        painter->setFont(m_pChatView->getAttributeFont());
        painter->setPen(m_pChatView->getMotAttributeColor());
        cancelEvent(19);
    } else {
        painter->setPen(m_pChatView->getDetailColor());
        painter->setFont(m_nHoverCode == 19 ? m_pChatView->getDetailHoverFont() : m_pChatView->getDetailFont());
        registerRegion(19, r);
    }
    painter->drawText(r, Qt::AlignRight | Qt::AlignVCenter, text);
    painter->restore();
}
