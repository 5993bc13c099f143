/*
 * Lays a notice out as a row as wide as the view, with its content box centred in that width.
 */
#include "CHVChatViewItemNotice.h"

CHVChatViewItemNotice::CHVChatViewItemNotice(const QString& msgId, QGraphicsItem* parent)
    : CHVChatViewItem(msgId, nullptr, parent)
{
    setAcceptHoverEvents(true);
    setAcceptTouchEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

void CHVChatViewItemNotice::setPosition(double x, double y, double width, double height, double viewWidth)
{
    setRect(x, y, viewWidth, height);
    // A 200-wide box in a 600-wide view starts at 200; the 5-pixel margins above and below come
    // out of height.
    m_box = QRectF((viewWidth - width) / 2, y + 5, width, height - 10);
}
