/*
 * Shows a message's text in a chat bubble and lets the user pick characters with the mouse.
 * contentSize() turns the raw text into the display text; painting, hit testing and character
 * selection share that string, so an index means the same character in each. A press stores the
 * start index and a move the end index. Layout has to run before painting or hit testing, because
 * it fills the display text.
 */
#include "CHVChatViewItemText.h"

#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include "CHVChatView.h"
#include "ChatMessage.h"
#include "IChatViewModelAccess.h"

namespace {

constexpr int kMinLineHeight = 20;
constexpr int kTextInset = 6;

} // namespace

CHVChatViewItemText::CHVChatViewItemText(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent)
    : CHVChatViewItemTalk(message, data, parent)
{
    setItemType(ITEMTYPE_TEXT);
    if (message) {
        m_strText = ChatMessage(*message).getText();
        // U+2028 is the Unicode line separator. It becomes '\n' because the code below breaks
        // lines only at '\r' and '\n'.
        m_strText.replace(QChar(0x2028), QLatin1Char('\n'));
    }
}

QSize CHVChatViewItemText::contentSize(int maxWidth)
{
    const QFont font = m_pChatView ? m_pChatView->getTextFont() : QFont();
    // Wrapping measures every character; every layout pass of the view asks
    // again, mostly at the same width.
    if (maxWidth != m_nMeasuredWidth || font != m_measuredFont) {
        // The text is not part of the cache key, since only the constructor sets it. Code that
        // changes m_strText later must also reset m_nMeasuredWidth to -1.
        m_strDisplay = m_strText;
        m_strDisplay.replace(QLatin1Char('\t'), QLatin1Char(' '));
        m_measuredSize = getTextMeasureSize(maxWidth, m_strDisplay);
        m_strWrapped = m_strDisplay;
        m_strDisplay.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // At least 20, so hitTest() can divide by it.
        m_nLineHeight = qMax(kMinLineHeight, QFontMetrics(font).height());
        m_nMeasuredWidth = maxWidth;
        m_measuredFont = font;
    }
    // Refreshed on a cache hit too, as the bubble may have moved.
    m_textRect = currentTextRect();
    return m_measuredSize;
}

QRectF CHVChatViewItemText::currentTextRect() const
{
    const int inset = isHistoryMode() ? 0 : kTextInset;
    return m_bubbleRect.adjusted(inset, inset, -inset, -inset);
}

// Draws from..to, both included, and leaves pos where the next piece has to start, so consecutive
// calls continue the same line. A range with to below from draws nothing.
void CHVChatViewItemText::drawRange(QPainter* painter, int from, int to, QPointF& pos)
{
    const QFontMetrics metrics(painter->font());
    QString run;
    auto flush = [&]() {
        if (run.isEmpty())
            return;
        const int w = metrics.horizontalAdvance(run);
        painter->drawText(QRectF(pos.x(), pos.y(), w, m_nLineHeight), Qt::AlignLeft | Qt::AlignVCenter, run);
        pos.rx() += w;
        run.clear();
    };
    for (int i = from; i <= to && i < m_strDisplay.length(); ++i) {
        const QChar ch = m_strDisplay.at(i);
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            flush();
            pos.setX(m_textRect.left());
            pos.ry() += m_nLineHeight;
            continue;
        }
        run += ch;
    }
    flush();
}

void CHVChatViewItemText::drawContent(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setFont(m_pChatView->getTextFont());
    QColor color = painter->pen().color();
    const int mode = viewMode();
    if (mode == 0)
        color = isSelf() ? m_pChatView->getTextSelfColor() : m_pChatView->getTextOtherColor();
    else if (mode == 1)
        color = isSelf() ? m_pChatView->getTextHistorySelfColor() : m_pChatView->getTextHistoryOtherColor();
    // drawRange() returns to the left edge of m_textRect at each break, so it is set before the
    // first piece.
    m_textRect = currentTextRect();
    QPointF pos = m_textRect.topLeft();
    const int last = m_strDisplay.length() - 1;

    auto plain = [&]() {
        painter->setPen(color);
        painter->setBackgroundMode(Qt::TransparentMode);
    };
    auto highlighted = [&]() {
        painter->setPen(m_pChatView->getSelectedTextColor());
        painter->setBackground(m_pChatView->getSelectedBkColor());
        painter->setBackgroundMode(Qt::OpaqueMode);
    };

    if (m_bTextSelected) {
        const int s = qMin(m_nSelStart, m_nSelEnd);
        const int e = qMax(m_nSelStart, m_nSelEnd);
        plain();
        // With 10 characters and a drag from 6 back to 3, the pieces are 0..2, 3..6 and 7..9.
        // Indexes outside the text give one plain piece.
        if (s >= 0 && e < m_strDisplay.length()) {
            drawRange(painter, 0, s - 1, pos);
            highlighted();
            drawRange(painter, s, e, pos);
            plain();
            drawRange(painter, e + 1, last, pos);
        } else {
            drawRange(painter, 0, last, pos);
        }
    } else {
        if (isSelected())
            highlighted();
        else
            plain();
        drawRange(painter, 0, last, pos);
    }
    painter->restore();
}

int CHVChatViewItemText::hitTest(const QPointF& scenePos) const
{
    if (!m_bubbleRect.contains(scenePos))
        return -1;
    const QRectF t = currentTextRect();
    QPointF p = scenePos;
    if (p.x() < t.left())
        p.setX(t.left() + 1);
    else if (p.x() > t.right())
        p.setX(t.right() - 1);
    if (p.y() < t.top())
        p.setY(t.top() + 1);
    else if (p.y() > t.bottom())
        p.setY(t.bottom() - 1);

    const int dy = int(p.y() - t.top());
    int line = dy / m_nLineHeight;
    if (dy % m_nLineHeight == 0)
        --line;
    const QStringList lines = m_strDisplay.split(QLatin1Char('\n'));
    if (line < 0 || line >= lines.size())
        return -1;
    int dx = int(p.x() - t.left());
    if (dx < 0)
        return -1;
    const QString& current = lines.at(line);
    if (current.isEmpty())
        return -1;
    const QFontMetrics metrics(m_pChatView ? m_pChatView->getTextFont() : QFont());
    int hit = current.length() - 1;
    for (int i = 0; i < current.length(); ++i) {
        // With widths of 8, a dx of 10 goes to 2 and then to -6, which hits index 1. A point right
        // of the text keeps the last character.
        dx -= metrics.horizontalAdvance(current.at(i));
        if (dx < 1) {
            hit = i;
            break;
        }
    }
    int index = hit;
    for (int i = 0; i < line; ++i)
        index += lines.at(i).length() + 1;
    return index;
}

QString CHVChatViewItemText::getSelectedText()
{
    if (m_bTextSelected && m_nSelStart >= 0 && m_nSelEnd >= 0) {
        const int s = qMin(m_nSelStart, m_nSelEnd);
        const int e = qMax(m_nSelStart, m_nSelEnd);
        return m_strDisplay.mid(s, e - s + 1);
    }
    return isSelected() ? m_strText : QString();
}

void CHVChatViewItemText::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    IChatViewModelAccess* access = modelAccess();
    const int status = access ? access->getSendStatus(this) : -1;
    const bool onRetry = status == 1 && m_statusRect.contains(event->pos());
    if (!onRetry && event->button() == Qt::LeftButton) {
        m_bSelecting = true;
        m_nSelStart = -1;
        m_nSelEnd = -1;
        m_bTextSelected = false;
        m_nSelStart = hitTest(event->scenePos());
        update();
    }
    CHVChatViewItemTalk::mousePressEvent(event);
}

void CHVChatViewItemText::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_bSelecting && m_nSelStart >= 0) {
        m_nSelEnd = hitTest(event->scenePos());
        const int n = m_strDisplay.length();
        // Off the bubble hitTest() gives -1, which drops the selection until the pointer returns;
        // the start index is kept.
        m_bTextSelected = m_nSelStart >= 0 && m_nSelEnd >= 0 && m_nSelStart < n && m_nSelEnd < n;
        update();
    }
    QGraphicsItem::mouseMoveEvent(event);
}

void CHVChatViewItemText::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    m_bSelecting = false;
    CHVChatViewItemTalk::mouseReleaseEvent(event);
}
