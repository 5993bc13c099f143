/*
 * Shows a thumbnail of an image file with a close button at its upper right corner. The widget
 * starts hidden; setImage stores the path, makes it visible and loads the picture. A mouse release
 * on the picture emits the stored path, and the close button hides the widget before announcing
 * it.
 */
#include "ImgWidget.h"

#include <QBitmap>
#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace {

constexpr auto kCloseButtonStyle
    = "QPushButton{border:0px;background:transparent;border-image:url(:/Resources/login/icon_delete_nor.png);}"
      "QPushButton:hover{border-image:url(:/Resources/login/icon_delete_press.png);}"
      "QPushButton:pressed{border-image:url(:/Resources/login/icon_delete_press.png);}"
      "QPushButton:disabled{border-image:url(:/Resources/login/icon_delete_nor.png);}";

// Scaled without smoothing, corners rounded with radius 2.
QPixmap roundedThumbnail(const QImage& image, const QSize& size)
{
    // Ignoring the aspect ratio does not distort here, because setImage has already given the
    // label the image's proportions.
    QPixmap pixmap = QPixmap::fromImage(image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    QBitmap mask(size);
    // In a mask color0 is transparent and color1 opaque, so only the rounded rectangle drawn below
    // stays visible.
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(QRect(QPoint(0, 0), size), 2, 2, Qt::AbsoluteSize);
    // Painting on the bitmap must be finished before it is used as a mask.
    painter.end();
    pixmap.setMask(mask);
    return pixmap;
}

} // namespace

ImgWidget::ImgWidget(QWidget* parent)
    : QWidget(parent)
{
    // A child hidden explicitly stays hidden when its parent is shown, so an empty thumbnail does
    // not appear before setImage.
    hide();
    setStyleSheet(QStringLiteral("QWidget{border:0px solid #d3dce6;background:transarent;}"));
    // Must come before layoutChildren, which places the close button by width(): 68 - 16 = 52.
    setFixedSize(68, 68);
    layoutChildren();
}

void ImgWidget::layoutChildren()
{
    // The children are created and connected on the first call only; later calls from setSize just
    // place them again. A second connection would emit the close signal twice per click.
    if (!m_image) {
        m_image = new QLabel(this);
        m_image->setStyleSheet(QStringLiteral("QLabel{border:0px solid #d3dce6;background:transparent;}"));
        m_image->installEventFilter(this);
    }
    m_image->setFixedSize(m_width - 8, m_height - 8);
    // The picture starts 8 below the top, which leaves room for the upper half of the 16-high
    // close button.
    m_image->setGeometry(0, 8, m_width - 8, m_height - 8);

    if (!m_close) {
        m_close = new QPushButton(this);
        m_close->setFixedSize(16, 16);
        m_close->setStyleSheet(QString::fromLatin1(kCloseButtonStyle));
        connect(m_close, &QPushButton::clicked, this, &ImgWidget::onImgButtonClose);
    }
    m_close->setGeometry(width() - 16, 0, 16, 16);
}

void ImgWidget::setSize(int width, int height)
{
    m_width = width;
    m_height = height;
    layoutChildren();
}

void ImgWidget::setImage(const QString& path)
{
    if (path.isEmpty())
        return;
    m_path = path;
    setVisible(true);

    const QFileInfo file(path);
    // The widget is already visible and the new path stored at this point; a missing or empty file
    // only leaves the previous picture in place.
    if (!file.exists() || file.size() == 0)
        return;
    const QImage image(path);
    const int labelWidth = m_image->width();
    // Keeps the label's width and fits its height: an image of 200 by 100 in a label 60 wide gives
    // 100 * 60 / 200 = 30. Multiplying first matters, as 100 / 200 is 0 in integers. An unreadable
    // image has width 0 and keeps the current height, which avoids a division by zero.
    const int labelHeight = image.width() > 0 ? image.height() * labelWidth / image.width() : m_image->height();
    m_image->setFixedSize(labelWidth, labelHeight);
    if (!image.isNull())
        m_image->setPixmap(roundedThumbnail(image, m_image->size()));
}

void ImgWidget::onImgButtonClicked()
{
    emit sgImgWidgetClicked(m_path);
}

void ImgWidget::onImgButtonClose()
{
    hide();
    emit sgImgWidgetClose();
}

bool ImgWidget::eventFilter(QObject* watched, QEvent* event)
{
    // A release of any mouse button counts, and the event still goes on to the label.
    if (watched == m_image && event->type() == QEvent::MouseButtonRelease)
        emit sgImgWidgetClicked(m_path);
    return QWidget::eventFilter(watched, event);
}
