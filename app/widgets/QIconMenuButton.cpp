/*
 * Builds a push button out of child labels and lines and keeps its look in step with the pointer,
 * the checked state and the message count. SetIcon and SetText store a normal and a hover variant,
 * and showLook swaps them for enterEvent, leaveEvent and SetChecked. Count changes go through
 * refreshBadge, which places the badge by hand, outside the layout. The two free functions for
 * tool tips also serve QIconPushButton.
 */
#include "QIconMenuButton.h"

#include "CountBadgeWidth.h"
#include "HVToolTip.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>

// Takes the middle of the edge facing the tip: for a button 80 by 60, direction 0 gives the local
// point (80, 30) before mapping. An unknown direction gives the global origin.
QPoint IconButtonToolTipPoint(const QWidget* button, int direction)
{
    const int w = button->width();
    const int h = button->height();
    switch (direction) {
    case 0:
        return button->mapToGlobal(QPoint(w, h / 2));
    case 1:
        return button->mapToGlobal(QPoint(w / 2, h));
    case 2:
        return button->mapToGlobal(QPoint(0, h / 2));
    case 3:
        return button->mapToGlobal(QPoint(w / 2, 0));
    default:
        return QPoint(0, 0);
    }
}

// The caller must store the result, since the first non-empty text creates the tip. With no tip
// yet and an empty text it stays null, which callers test before showing.
HVToolTip* UpdateIconButtonToolTip(HVToolTip* tip, int direction, const QString& text, int maxWidth)
{
    if (text.isEmpty())
        return tip;
    if (tip) {
        tip->setTipText(text);
    } else {
        tip = new HVToolTip(direction, text, nullptr);
        tip->hide();
    }
    tip->setMaxWidth(maxWidth);
    return tip;
}

QIconMenuButton::QIconMenuButton(QWidget* parent)
    : QPushButton(parent)
{
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setStyleSheet(QStringLiteral("QLabel{background-color:transparent;}"));

    // Menu names come from the server; a button's text is never markup.
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignHCenter);

    m_leftLine = new QFrame(this);
    m_leftLine->setFrameShape(QFrame::VLine);
    m_leftLine->setFrameShadow(QFrame::Sunken);
    m_leftLine->setFixedSize(1, 36);
    m_leftLine->setStyleSheet(QStringLiteral("QFrame{border-left:1px solid #C8E5FB}"));
    m_rightLine = new QFrame(this);
    m_rightLine->setFrameShape(QFrame::VLine);
    m_rightLine->setFrameShadow(QFrame::Sunken);
    m_rightLine->setFixedSize(1, 36);
    m_rightLine->setStyleSheet(QStringLiteral("QFrame{border-right:1px solid #C8E5FB}"));

    m_badge = new QLabel(this);
    // Half of 20 gives a radius of 10: a circle at 20 by 20, rounded ends once the badge is wider.
    m_badge->setStyleSheet(QStringLiteral(".QLabel{color:#ffffff;font:11px;border:0px;background-color:#ff6101;"
                                          "border-radius:%1px;}")
                               .arg(m_badgeSize / 2));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->hide();

    // The separators span both rows beside the icon and caption. The badge is left out of the grid
    // so that it can float over them.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_leftLine, 0, 0, 2, 1);
    layout->addWidget(m_icon, 0, 1);
    layout->addWidget(m_text, 1, 1);
    layout->addWidget(m_rightLine, 0, 2, 2, 1);
    m_leftLine->hide();
    m_rightLine->hide();
}

QIconMenuButton::~QIconMenuButton()
{
    // The tip was made without a parent, so the button has to delete it.
    delete m_toolTip;
}

void QIconMenuButton::SetIcon(
    const QString& iconNormal, const QString& iconHover, const QString& iconPressed, int iconsize)
{
    m_iconNormal = iconNormal;
    m_iconHover = iconHover;
    m_iconPressed = iconPressed;
    m_iconSize = iconsize;
    m_icon->setFixedHeight(iconsize);
    // The callback reads m_hovered when it runs, so a face decoded late matches where the pointer
    // is by then.
    m_faces.set(m_iconNormal, m_iconHover, m_iconSize, this, [this] { m_icon->setPixmap(m_faces.face(m_hovered)); });
    m_icon->setPixmap(m_faces.face(false));
}

void QIconMenuButton::SetText(
    const QString& text, const QString& styleNormal, const QString& styleHover, const QString& stylePressed)
{
    m_styleNormal = styleNormal;
    m_styleHover = styleHover;
    m_stylePressed = stylePressed;
    m_text->setText(text);
    // An empty style leaves the caption's current style sheet alone.
    if (!styleNormal.isEmpty())
        m_text->setStyleSheet(styleNormal);
}

void QIconMenuButton::SetMsgNum(int nMsgNum)
{
    m_msgNum = nMsgNum;
    refreshBadge();
}

void QIconMenuButton::AppendMsgNum(int nMsgNum)
{
    m_msgNum += nMsgNum;
    refreshBadge();
}

void QIconMenuButton::refreshBadge()
{
    if (m_msgNum < 1) {
        // Back to the circle's size, because ShowBadge only moves the badge and would otherwise
        // keep a wide one.
        m_badge->setGeometry(width() - m_badgeSize - 5, 5, m_badgeSize, m_badgeSize);
        m_badge->hide();
        return;
    }
    m_badge->setText(QString::number(m_msgNum));
    // Wider for more digits, its right edge where the circle's is.
    const int badgeWidth = CountBadgeWidth(m_badge, m_badgeSize);
    // For a button 80 wide, a 20-pixel badge starts at 55 and a 28-pixel one at 47; both end at
    // 75.
    m_badge->setGeometry(width() - badgeWidth - 5, 5, badgeWidth, m_badgeSize);
    m_badge->show();
    m_badge->raise();
}

void QIconMenuButton::showLook(bool hover)
{
    m_hovered = hover;
    m_icon->setPixmap(m_faces.face(hover));
    const QString& style = hover ? m_styleHover : m_styleNormal;
    if (!style.isEmpty())
        m_text->setStyleSheet(style);
}

void QIconMenuButton::SetChecked(bool checked)
{
    // The checked look is the hover look. isChecked() turns true only on a checkable button, and
    // leaveEvent relies on it to keep this look.
    showLook(checked);
    QAbstractButton::setChecked(checked);
}

void QIconMenuButton::SetToolTip(int direction, const QString& text, int maxWidth)
{
    m_toolTipDirection = direction;
    m_toolTip = UpdateIconButtonToolTip(m_toolTip, direction, text, maxWidth);
}

void QIconMenuButton::SetStyleSheet(const QString& styleSheet)
{
    setStyleSheet(styleSheet);
}

void QIconMenuButton::ShowLeftLine(bool show)
{
    m_leftLine->setVisible(show);
}

void QIconMenuButton::ShowRightLine(bool show)
{
    m_rightLine->setVisible(show);
}

void QIconMenuButton::ShowBadge(bool show)
{
    if (!show) {
        m_badge->hide();
        return;
    }
    // Puts the badge's right edge at that of a centred square icon: with a width of 80 and an icon
    // of 20, x is 30 and a 20-pixel badge ends at 50. The message count plays no part here.
    m_badge->move((width() + m_icon->height()) / 2 - m_badgeSize, 5);
    m_badge->show();
    m_badge->raise();
}

void QIconMenuButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base handler is not called: by default it treats the second press as an ordinary one,
    // which would lead to another clicked().
    emit sgDoubleClick();
    event->accept();
}

void QIconMenuButton::enterEvent(QEvent* event)
{
    showLook(true);
    if (m_toolTip) {
        const QPoint point = IconButtonToolTipPoint(this, m_toolTipDirection);
        m_toolTip->showAt(point.x(), point.y());
    }
    QPushButton::enterEvent(event);
}

void QIconMenuButton::leaveEvent(QEvent* event)
{
    if (!isChecked())
        showLook(false);
    if (m_toolTip)
        m_toolTip->hide();
    QPushButton::leaveEvent(event);
}
