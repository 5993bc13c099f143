/*
 * Lays out and paints the fixed-size card of a file message. The constructor takes name, size and
 * path from the message once, while the transfer state is read again on every paint, so progress
 * shows without rebuilding the item. Layout shortens the name to the current font, and painting
 * then draws that shortened name. Painting also registers the rectangles it has just drawn under
 * numeric codes, and the hovered code picks the fonts of the next paint.
 */
#include "CHVChatViewItemFile.h"

#include <QFontMetrics>
#include <QPainter>

#include "CHVChatView.h"
#include "ChatMessage.h"
#include "PeerText.h"

namespace {

constexpr auto kFileIcon = ":/tks/Resources/tks/file.PNG";
constexpr int kCardWidth = 240;
constexpr int kCardHeight = 80;
// Shared by the icon and the name. The name starts 16 pixels plus the icon's width from the left,
// so with an icon 40 wide it gets 184 pixels and ends at 56 + 184 = 240, the card's edge.
constexpr int kNameRoom = 224;
constexpr int kRowHeight = 23;
constexpr int kFooterTop = 58;

// Falls back to the default font while the item has no view, so that layout can measure without
// one.
QFont viewFont(CHVChatView* view, QFont (CHVChatView::*getter)() const)
{
    return view ? (view->*getter)() : QFont();
}

} // namespace

// Each limit belongs to the next unit: 1023 gives "1023.00 B", 1024 gives "1.00 KB". The unit is
// chosen before rounding, so 1048575 reads "1024.00 KB". A negative size takes the first branch.
QString formatFileSize(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(double(bytes), 0, 'f', 2);
    if (bytes < 1048576)
        return QStringLiteral("%1 KB").arg(double(bytes) / 1024, 0, 'f', 2);
    if (bytes < 1073741824)
        return QStringLiteral("%1 MB").arg(double(bytes) / 1048576, 0, 'f', 2);
    return QStringLiteral("%1 GB").arg(double(bytes) / 1073741824, 0, 'f', 2);
}

// A status text's position in the list is the numeric file state, so the order must follow the
// states of ChatMessage. An empty entry means that the state shows no status.
CHVChatViewItemFile::CHVChatViewItemFile(HVMessage* message, IChatViewTalkItemData* data, QGraphicsItem* parent)
    : CHVChatViewItemObject(message, data, parent)
    , m_icon(QString::fromLatin1(kFileIcon))
    , m_statusTexts({ QStringLiteral("下载"), QStringLiteral("正在下载"), QString(), QStringLiteral("发送失败"),
          QStringLiteral("发送中"), QString() })
    , m_strView(QStringLiteral("查看"))
    , m_strSave(QStringLiteral("另存为"))
{
    setItemType(ITEMTYPE_FILE);
    if (message) {
        const ChatMessage chat(*message);
        m_strLocalPath = chat.getLocalPath();
        // The peer's name as it reads: a U+202E would show "fdp.exe" as
        // "exe.pdf", a newline split it. The file on disk keeps its name.
        m_strFullName = PeerText::cleaned(chat.getName());
        m_strSize = QStringLiteral("大小:") + formatFileSize(chat.getSize());
    }
    // The whole name stands in until contentSize has run; the tooltip keeps it afterwards.
    m_strName = m_strFullName;
    setToolTipText(m_strFullName);
}

QColor CHVChatViewItemFile::bubbleBackgroundColor() const
{
    return m_pChatView ? m_pChatView->getFileBkColor() : QColor();
}

QColor CHVChatViewItemFile::bubbleBorderColor() const
{
    return m_pChatView ? m_pChatView->getFileBorderColor() : QColor();
}

QSize CHVChatViewItemFile::contentSize(int /*maxWidth*/)
{
    const QFontMetrics metrics(viewFont(m_pChatView, &CHVChatView::getFileFont));
    // Shortened from the full name each time, not from the last result, so a smaller font brings
    // back characters cut earlier.
    m_strName = metrics.elidedText(m_strFullName, Qt::ElideRight, kNameRoom - m_icon.width());
    return QSize(kCardWidth, kCardHeight);
}

QString CHVChatViewItemFile::statusText() const
{
    if (!m_pMessage)
        return QString();
    const ChatMessage chat(*m_pMessage);
    const int state = chat.getFileState();
    // A state outside the table shows nothing; without this check at() would be called out of
    // range.
    if (state < 0 || state >= m_statusTexts.size())
        return QString();
    QString text = m_statusTexts.at(state);
    // Only a running transfer carries a percentage: progress 40 appends " 40%".
    if (state == ChatMessage::FileDownloading || state == ChatMessage::FileUploading)
        text += QStringLiteral(" %1%").arg(chat.getFileProgress());
    return text;
}

QRectF CHVChatViewItemFile::nameRect() const
{
    const QRectF& b = m_bubbleRect;
    const double iconLeft = b.left() + 6;
    return QRectF(iconLeft + m_icon.width() + 10, b.top() + 6, b.width() - m_icon.width() - 10, kRowHeight);
}

void CHVChatViewItemFile::drawContent(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    painter->save();
    // Painted first so that icon and texts lie on top of the frame. The qualified call runs the
    // parent's version directly, without virtual dispatch.
    if (isHistoryMode())
        CHVChatViewItemObject::drawBubble(painter, option, widget);
    const QRectF& b = m_bubbleRect;
    const QPointF icon(b.left() + 6, b.top() + 6);
    painter->drawImage(icon, m_icon);

    const QRectF name = nameRect();
    painter->setPen(m_pChatView->getFileTextColor());
    painter->setFont(m_pChatView->getFileFont());
    painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter, m_strName);
    // The size takes the row right below the name, from 29 to 52 pixels under the card's top,
    // which leaves it clear of the footer at 58.
    painter->drawText(name.translated(0, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter, m_strSize);

    const double y = b.top() + kFooterTop;
    const QString status = statusText();
    if (!status.isEmpty()) {
        const QFont font = m_nHoverCode == 5 ? m_pChatView->getAttributeHoverFont() : m_pChatView->getAttributeFont();
        // Measured with the hover font even when the normal one is drawn, so the region keeps its
        // width when the pointer enters and the font changes.
        const QRectF r(
            icon.x(), y, QFontMetrics(m_pChatView->getAttributeHoverFont()).horizontalAdvance(status), kFooterHeight);
        painter->setPen(m_pChatView->getFileAttributeColor());
        painter->setFont(font);
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, status);
        registerRegion(5, r);
    } else {
        // The status can vanish between paints as the state changes; its region must not outlive
        // the text.
        cancelEvent(5);
    }

    const QFontMetrics hover(m_pChatView->getDetailHoverFont());
    const int w1 = hover.horizontalAdvance(m_strView);
    const int w2 = hover.horizontalAdvance(m_strSave);
    // The links are placed from the right edge inwards, with 6 pixels of margin and 4 between
    // them. With widths 24 and 36 on a card 240 wide, the first spans 210 to 234 and the second
    // 170 to 206.
    const QRectF view(b.left() + b.width() - w1 - 6, y, w1, kFooterHeight);
    const QRectF save(b.left() + b.width() - w1 - 6 - w2 - 4, y, w2, kFooterHeight);
    painter->setPen(m_pChatView->getDetailColor());
    painter->setFont(m_nHoverCode == 6 ? m_pChatView->getDetailHoverFont() : m_pChatView->getDetailFont());
    painter->drawText(view, Qt::AlignRight | Qt::AlignVCenter, m_strView);
    registerRegion(6, view);
    painter->setFont(m_nHoverCode == 17 ? m_pChatView->getDetailHoverFont() : m_pChatView->getDetailFont());
    painter->drawText(save, Qt::AlignRight | Qt::AlignVCenter, m_strSave);
    registerRegion(17, save);

    registerRegion(9, name);
    painter->restore();
}
