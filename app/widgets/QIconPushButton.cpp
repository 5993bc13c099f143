/*
 * Lays an icon and a caption in a row inside a push button and swaps their normal and hover
 * variants as the pointer enters and leaves. Both constructors go through build, which fixes the
 * order of the two labels for good. Tool tips use the helpers declared in QIconMenuButton.h.
 */
#include "QIconPushButton.h"

#include "HVToolTip.h"
#include "QIconMenuButton.h"

#include <QHBoxLayout>
#include <QLabel>

QIconPushButton::QIconPushButton(QWidget* parent)
    : QPushButton(parent)
{
    build(true);
}

QIconPushButton::QIconPushButton(bool iconFirst, QWidget* parent)
    : QPushButton(parent)
{
    build(iconFirst);
}

QIconPushButton::~QIconPushButton()
{
    // The tip has no parent, so it is deleted here.
    delete m_toolTip;
}

void QIconPushButton::build(bool iconFirst)
{
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setStyleSheet(QStringLiteral("QLabel{background-color:transparent;}"));

    m_text = new QLabel(this);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_text->setStyleSheet(QStringLiteral("QLabel{color:#2087d3;background-color:transparent;}"));
    // A hidden label takes no room in the layout, so a button without a caption is just its icon.
    m_text->hide();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    if (iconFirst) {
        layout->addWidget(m_icon);
        layout->addWidget(m_text);
    } else {
        layout->addWidget(m_text);
        layout->addWidget(m_icon);
    }
}

void QIconPushButton::SetIcon(
    const QString& iconNormal, const QString& iconHover, const QString& iconPressed, int iconsize)
{
    m_iconNormal = iconNormal;
    m_iconHover = iconHover;
    m_iconPressed = iconPressed;
    m_iconSize = iconsize;
    m_icon->setFixedSize(iconsize, iconsize);
    // By the time a slow decode ends the pointer may have moved; m_hovered is read then, not now.
    m_faces.set(m_iconNormal, m_iconHover, m_iconSize, this, [this] { m_icon->setPixmap(m_faces.face(m_hovered)); });
    m_icon->setPixmap(m_faces.face(false));
}

void QIconPushButton::SetText(
    const QString& text, const QString& styleNormal, const QString& styleHover, const QString& stylePressed)
{
    m_styleNormal = styleNormal;
    m_styleHover = styleHover;
    m_stylePressed = stylePressed;
    // The styles are already stored at this point, so a caption shown later through setText still
    // follows them on hover.
    if (text.isEmpty()) {
        m_text->hide();
        return;
    }
    m_text->setText(text);
    if (!styleNormal.isEmpty())
        m_text->setStyleSheet(styleNormal);
    m_text->show();
}

// Hides the non-virtual QPushButton::setText: the text goes to the label, not to the button's own
// text. A call through a QPushButton pointer would reach the base version instead.
void QIconPushButton::setText(const QString& text)
{
    m_text->setText(text);
    m_text->setVisible(!text.isEmpty());
}

void QIconPushButton::SetToolTip(int direction, const QString& text, int maxWidth)
{
    m_toolTipDirection = direction;
    m_toolTip = UpdateIconButtonToolTip(m_toolTip, direction, text, maxWidth);
}

void QIconPushButton::showLook(bool hover)
{
    m_hovered = hover;
    m_icon->setPixmap(m_faces.face(hover));
    const QString& style = hover ? m_styleHover : m_styleNormal;
    if (!style.isEmpty())
        m_text->setStyleSheet(style);
}

void QIconPushButton::enterEvent(QEvent* event)
{
    showLook(true);
    if (m_toolTip) {
        const QPoint point = IconButtonToolTipPoint(this, m_toolTipDirection);
        m_toolTip->showAt(point.x(), point.y());
    }
    QPushButton::enterEvent(event);
}

void QIconPushButton::leaveEvent(QEvent* event)
{
    // Unlike QIconMenuButton, there is no checked look to keep, so leaving restores the normal
    // one.
    showLook(false);
    if (m_toolTip)
        m_toolTip->hide();
    QPushButton::leaveEvent(event);
}
