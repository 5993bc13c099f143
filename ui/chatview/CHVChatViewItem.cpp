/*
 * Gives message items their shared behaviour: selection flags that repaint on change, clickable
 * regions, copying and text measuring. Regions are kept by code in m_events, and hovering and
 * pressing both walk that map in ascending code order. A press goes to the view through
 * doItemNotify(), so none is raised until setChatView() has supplied one.
 */
#include "CHVChatViewItem.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFontMetrics>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>

#include "CHVChatView.h"
#include "HVUiHelper.h"
#include "IChatViewItemData.h"

namespace {

constexpr unsigned int kToolTipCode = 9;
constexpr unsigned int kNoPressCode = 7;
constexpr int kDefaultMinLineHeight = 20;
constexpr int kSelectionDarken = 150;

bool regionHit(const CHVChatViewItemEventDef& def, const QPointF& pos)
{
    return def.m_bEnabled && !def.m_rect.isEmpty() && def.m_rect.contains(pos);
}

} // namespace

CHVChatViewItem::CHVChatViewItem(const QString& msgId, IChatViewItemData* data, QGraphicsItem* parent)
    : QGraphicsRectItem(parent)
    , m_pData(data)
    , m_strMsgId(msgId)
{
}

CHVChatViewItem::~CHVChatViewItem()
{
    // The item owns its data, so one data object must not be given to two items.
    delete m_pData;
}

void CHVChatViewItem::setPosition(double x, double y, double width, double height, double /*viewWidth*/)
{
    // The position goes into the rectangle itself; pos() is left as it was.
    setRect(x, y, width, height);
}

QString CHVChatViewItem::getTime()
{
    return QString();
}

void CHVChatViewItem::setCanSelected(bool canSelected)
{
    if (m_bCanSelected == canSelected)
        return;
    m_bCanSelected = canSelected;
    update();
}

void CHVChatViewItem::setIsSelected(bool selected)
{
    if (m_bIsSelected == selected)
        return;
    m_bIsSelected = selected;
    update();
}

void CHVChatViewItem::setHasUnread(bool unread)
{
    m_bHasUnread = unread;
}

// Works from getSelectedText(), which is empty in the base, so nothing is copied unless a subclass
// overrides it. For an image item that text is handed to CopyPictureToClipboard() to obtain the
// picture; types other than text and image leave the clipboard alone.
void CHVChatViewItem::copyToClipboard()
{
    const QString text = getSelectedText();
    if (text.isEmpty())
        return;
    if (m_eItemType == ITEMTYPE_TEXT)
        QApplication::clipboard()->setText(text);
    else if (m_eItemType == ITEMTYPE_IMAGE)
        CopyPictureToClipboard(text, [](const QImage& image) {
            auto* data = new QMimeData;
            data->setImageData(image);
            return data;
        });
}

QString CHVChatViewItem::getSelectedText()
{
    return QString();
}

bool CHVChatViewItem::isMore()
{
    return false;
}

void CHVChatViewItem::registerEvent(CHVChatViewItemEventDef& def)
{
    // The region is stored as a copy under its code: registering the same code again replaces the
    // earlier region, and later changes to def have no effect.
    m_events.insert(def.m_nCode, def);
}

void CHVChatViewItem::cancelEvent(unsigned int code)
{
    m_events.remove(code);
}

void CHVChatViewItem::selectedItem(bool selected)
{
    if (m_bTextSelected == selected)
        return;
    m_bTextSelected = selected;
    update();
}

void CHVChatViewItem::unselect()
{
    m_bTextSelected = false;
    update();
}

QSize CHVChatViewItem::getTextMeasureSize(int maxWidth, QString& text, const QFont& font, int minLineHeight)
{
    const QFontMetrics metrics(font);
    const int lineHeight = qMax(metrics.height(), minLineHeight);
    int width = -1;
    int height = 0;
    int lineWidth = 0;

    int i = 0;
    while (i < text.length()) {
        const QChar ch = text.at(i);
        // Each break character ends a line by itself, so "\r\n" counts as two lines.
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            width = qMax(width, lineWidth);
            lineWidth = 0;
            height += lineHeight;
            ++i;
            continue;
        }
        const int charWidth = metrics.horizontalAdvance(ch);
        // A character wider than the whole line would wrap again on every new line and the loop
        // would never end.
        if (charWidth > maxWidth)
            return QSize(maxWidth, height);
        lineWidth += charWidth;
        if (lineWidth > maxWidth) {
            // Wrap before this character and measure it again on the new line.
            text.insert(i, QLatin1Char('\r'));
            ++i;
            width = maxWidth;
            height += lineHeight;
            lineWidth = 0;
            continue;
        }
        ++i;
    }
    // Counts the last line, which no break has closed. A text ending in a break gets no extra line
    // for it.
    if (lineWidth > 0) {
        height += lineHeight;
        width = qMax(width, lineWidth);
    }
    return QSize(width, qMax(height, minLineHeight));
}

QSize CHVChatViewItem::getTextMeasureSize(int maxWidth, QString& text)
{
    // Without a view the default font is measured, so attach the item first if the size has to
    // match the chat theme.
    const QFont font = m_pChatView ? m_pChatView->getTextFont() : QFont();
    return getTextMeasureSize(maxWidth, text, font, kDefaultMinLineHeight);
}

// Darkens each colour channel by 150, stopping at 0, and keeps alpha: 200 becomes 50 and 100
// becomes 0. The caller's image is darkened too, not just the returned copy.
QImage CHVChatViewItem::selectedImage(QImage& image)
{
    // The loop below reads each scan line as 4-byte QRgb values, which needs 32 bits per pixel.
    if (image.depth() != 32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            line[x] = qRgba(qMax(qRed(p) - kSelectionDarken, 0), qMax(qGreen(p) - kSelectionDarken, 0),
                qMax(qBlue(p) - kSelectionDarken, 0), qAlpha(p));
        }
    }
    return image.copy();
}

bool CHVChatViewItem::hoverRegions(const QPointF& pos)
{
    // Cleared on each call so that a tip does not linger once the pointer has left its region.
    setToolTip(QString());
    for (auto it = m_events.cbegin(); it != m_events.cend(); ++it) {
        if (!regionHit(it.value(), pos))
            continue;
        if (it.key() == kToolTipCode) {
            if (toolTip().isEmpty())
                setToolTip(PlainToolTip(m_strToolTip));
            // A tool-tip region does not end the walk, so a clickable region with a higher code at
            // the same spot is still found.
            continue;
        }
        if (m_nHoverCode == 0) {
            setCursor(Qt::PointingHandCursor);
            m_nHoverCode = int(it.key());
            update();
        }
        return true;
    }
    return false;
}

void CHVChatViewItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    hoverRegions(event->pos());
}

void CHVChatViewItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    // hoverRegions() must run on each move, as it also updates the tool tip; the cursor is reset
    // only if a region had been entered.
    if (!hoverRegions(event->pos()) && m_nHoverCode != 0) {
        setCursor(Qt::ArrowCursor);
        m_nHoverCode = 0;
        update();
    }
}

void CHVChatViewItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* /*event*/)
{
    if (m_nHoverCode == 0)
        return;
    setCursor(Qt::ArrowCursor);
    m_nHoverCode = 0;
    update();
}

void CHVChatViewItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // The press is not passed on: regions act on the press itself.
    for (auto it = m_events.cbegin(); it != m_events.cend(); ++it) {
        if (it.key() == kNoPressCode || !regionHit(it.value(), event->pos()))
            continue;
        if (m_pChatView)
            m_pChatView->doItemNotify(int(it.key()), this);
        // Stops at the first hit, so one press raises at most one notification, that of the lowest
        // code.
        return;
    }
}

// Replaces the QGraphicsItem handler, which can change the selection of a selectable item on
// release.
void CHVChatViewItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* /*event*/)
{
}
