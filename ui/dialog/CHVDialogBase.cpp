/*
 * Runs a frameless dialog that does its own moving and resizing. buildForm makes the title bar and
 * content frame, and the dialog filters mouse events for itself and both frames. While nothing is
 * pressed, moves go to getRegion, which stores the edge under the pointer; a press then starts a
 * resize or a move, and later moves carry it out until the release. Edge resizing needs
 * setZoom(true) first.
 */
#include "CHVDialogBase.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

constexpr int kEdge = 2; // an edge band runs from the edge pixel to 2 pixels inside it

Qt::CursorShape cursorFor(int region)
{
    switch (region) {
    case CHVDialogBase::Top:
    case CHVDialogBase::Bottom:
        return Qt::SizeVerCursor;
    case CHVDialogBase::Left:
    case CHVDialogBase::Right:
        return Qt::SizeHorCursor;
    case CHVDialogBase::TopLeft:
    case CHVDialogBase::BottomRight:
        return Qt::SizeFDiagCursor;
    case CHVDialogBase::BottomLeft:
    case CHVDialogBase::TopRight:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace

// Plain pointers into the widget tree: the Qt parents own these widgets, so freeing the Form
// deletes none of them.
struct CHVDialogBase::Form
{
    QVBoxLayout* layout = nullptr;
    QFrame* titleFrame = nullptr;
    QGridLayout* titleLayout = nullptr;
    QLabel* title = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnMin = nullptr;
    QPushButton* btnMax = nullptr;
    QFrame* content = nullptr;
};

CHVDialogBase::CHVDialogBase(QWidget* parent)
    : QDialog(parent)
    , m_form(std::make_unique<Form>())
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowOpacity(0.99);
    setAttribute(Qt::WA_AlwaysShowToolTips);

    // Must come before the filters and connections below, which dereference the widgets it
    // creates.
    buildForm();

    installEventFilter(this);
    m_form->titleFrame->installEventFilter(this);
    m_form->content->installEventFilter(this);

    m_pressed = false;
    m_region = None;
    m_maximised = false;

    connect(m_form->btnMin, &QPushButton::clicked, this, &CHVDialogBase::setDlgMin);
    connect(m_form->btnMax, &QPushButton::clicked, this, &CHVDialogBase::setDlgMax);
    connect(m_form->btnClose, &QPushButton::clicked, this, &QWidget::close);

    m_form->btnMin->hide();
    m_form->btnMax->hide();
}

// Defaulted here, where Form is a complete type; unique_ptr could not delete it from the header's
// forward declaration.
CHVDialogBase::~CHVDialogBase() = default;

void CHVDialogBase::buildForm()
{
    Form& f = *m_form;
    f.titleFrame = new QFrame(this);
    f.titleFrame->setObjectName(QStringLiteral("dialogbase_titleBackground"));
    f.title = new QLabel(f.titleFrame);
    f.title->setObjectName(QStringLiteral("dialogbase_titleText"));
    // Titles may come from pages and server replies.
    f.title->setTextFormat(Qt::PlainText);

    auto makeButton = [&f](const char* name, const QString& tip) {
        auto* button = new QPushButton(f.titleFrame);
        button->setObjectName(QString::fromLatin1(name));
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(tip);
        return button;
    };
    f.btnMin = makeButton("dialogbase_btnMin", QStringLiteral("最小化"));
    f.btnMax = makeButton("dialogbase_btnMax", QStringLiteral("最大化"));
    f.btnMax->setCheckable(true);
    f.btnClose = makeButton("dialogbase_btnClose", QStringLiteral("关闭"));

    f.titleLayout = new QGridLayout(f.titleFrame);
    f.titleLayout->setContentsMargins(10, 0, 0, 0);
    f.titleLayout->setSpacing(0);
    // The title spans both rows, column 1 stretches to push the buttons right, and the spacer in
    // row 1 keeps them at the top.
    f.titleLayout->addWidget(f.title, 0, 0, 2, 1);
    f.titleLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1, 2, 1);
    f.titleLayout->addWidget(f.btnMin, 0, 2);
    f.titleLayout->addWidget(f.btnMax, 0, 3);
    f.titleLayout->addWidget(f.btnClose, 0, 4);
    f.titleLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 2);

    f.content = new QFrame(this);
    f.content->setObjectName(QStringLiteral("dialogbase_contentBackground"));

    f.layout = new QVBoxLayout(this);
    f.layout->setContentsMargins(0, 0, 0, 0);
    f.layout->setSpacing(0);
    f.layout->addWidget(f.titleFrame);
    f.layout->addWidget(f.content);
    f.layout->setStretch(1, 1);
}

void CHVDialogBase::setTitle(const QString& title)
{
    m_form->title->setText(title);
}

void CHVDialogBase::ShowMinButton(bool show)
{
    m_form->btnMin->setVisible(show);
}

void CHVDialogBase::ShowMaxButton(bool show)
{
    m_form->btnMax->setVisible(show);
}

void CHVDialogBase::ShowMinAndMaxButton(bool show)
{
    ShowMinButton(show);
    ShowMaxButton(show);
}

// Hiding the bar hides its buttons too, but the dialog can still be dragged by the content frame.
void CHVDialogBase::setFrameTitleVisible(bool visible)
{
    m_form->titleFrame->setVisible(visible);
}

// The two frames cover the dialog, so all three need tracking: without it, moves arrive only while
// a button is down, and getRegion could not find the edge before the press.
void CHVDialogBase::setZoom(bool zoom)
{
    m_zoomable = zoom;
    setAttribute(Qt::WA_MouseTracking, zoom);
    m_form->titleFrame->setAttribute(Qt::WA_MouseTracking, zoom);
    m_form->content->setAttribute(Qt::WA_MouseTracking, zoom);
}

void CHVDialogBase::setSize(int w, int h)
{
    setFixedSize(w, h);
    resetMinimumSize(w, h);
}

// Only grows the dialog, each side on its own: at 300 by 200, a call with 400 and 150 gives 400 by
// 200.
void CHVDialogBase::resetMinimumSize(int w, int h)
{
    QRect rect = geometry();
    if (rect.width() < w)
        rect.setWidth(w);
    if (rect.height() < h)
        rect.setHeight(h);
    // Not yet shown: only its size, so that showing it still places it over
    // its parent's window (a set position would keep it at the screen's corner).
    if (isVisible())
        setGeometry(rect);
    else
        resize(rect.size());
    setMinimumWidth(w);
    setMinimumHeight(h);
}

QWidget* CHVDialogBase::getClose() const
{
    return m_form->btnClose;
}

// Gives the content frame below the title bar, not the dialog's own parent widget; the dialog
// keeps ownership.
QWidget* CHVDialogBase::getParent() const
{
    return m_form->content;
}

void CHVDialogBase::setDlgMin()
{
    setWindowState(Qt::WindowMinimized);
}

// Toggles by m_maximised, not by the window's actual state. A click has already flipped the
// checkable button, so setChecked brings it into line with the state chosen here.
void CHVDialogBase::setDlgMax()
{
    if (!m_maximised) {
        setWindowState(Qt::WindowMaximized);
        m_form->btnMax->setChecked(true);
        m_form->btnMax->setToolTip(QStringLiteral("还原"));
    } else {
        setWindowState(Qt::WindowNoState);
        m_form->btnMax->setChecked(false);
        m_form->btnMax->setToolTip(QStringLiteral("最大化"));
    }
    m_maximised = !m_maximised;
}

// Sets m_region and the cursor from a global position. rect().bottomRight() is the last pixel
// inside: for a dialog 400 pixels wide at x 100, the left band is 100 to 102 and the right band
// 497 to 499.
void CHVDialogBase::getRegion(const QPoint& globalPos)
{
    const QPoint tl = mapToGlobal(rect().topLeft());
    const QPoint br = mapToGlobal(rect().bottomRight());
    const int x = globalPos.x();
    const int y = globalPos.y();
    const bool atLeft = tl.x() <= x && x <= tl.x() + kEdge;
    const bool atRight = br.x() - kEdge <= x && x <= br.x();
    const bool atTop = tl.y() <= y && y <= tl.y() + kEdge;
    const bool atBottom = br.y() - kEdge <= y && y <= br.y();

    // Corners come first, since a corner pixel also passes both single-edge tests.
    if (atLeft && atTop)
        m_region = TopLeft;
    else if (atRight && atBottom)
        m_region = BottomRight;
    else if (atLeft && atBottom)
        m_region = BottomLeft;
    else if (atRight && atTop)
        m_region = TopRight;
    else if (atLeft)
        m_region = Left;
    else if (atRight)
        m_region = Right;
    else if (atTop)
        m_region = Top;
    else if (atBottom)
        m_region = Bottom;
    else
        m_region = None;
    setCursor(cursorFor(m_region));
}

bool CHVDialogBase::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WinIdChange:
        // The native window exists now: give it its shadow.
        m_shadow.Create(this);
        m_shadow.SetDarkness(50);
        m_shadow.SetSharpness(20);
        m_shadow.SetSize(11);
        m_shadow.SetPosition(0, 2);
        break;
    case QEvent::WindowDeactivate:
        // Losing the focus ends a drag whose release we will never see.
        m_pressed = false;
        break;
    default:
        break;
    }
    return QDialog::event(event);
}

bool CHVDialogBase::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = dynamic_cast<QMouseEvent*>(event);
        if ((watched != m_form->titleFrame && watched != m_form->content && watched != this) || !mouse
            || mouse->button() != Qt::LeftButton)
            break;
        m_pressed = true;
        if (m_zoomable && m_region != None) {
            // The grab sends further mouse events to the dialog, so a resize goes on when the
            // pointer leaves the window; the release case gives it back.
            grabMouse();
        } else {
            // Where in the window the press landed: pressed at (510, 310) with the window at (500,
            // 300), the offset is (10, 10), and a move to (560, 330) puts the window at (550,
            // 320).
            const QPoint offset = mouse->globalPos() - frameGeometry().topLeft();
            m_dragX = offset.x();
            m_dragY = offset.y();
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = dynamic_cast<QMouseEvent*>(event);
        if (!mouse || mouse->button() != Qt::LeftButton)
            break;
        m_pressed = false;
        if (m_region != None) {
            releaseMouse();
            setCursor(Qt::ArrowCursor);
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = dynamic_cast<QMouseEvent*>(event);
        if (!mouse)
            break;
        const QPoint p = mouse->globalPos();
        // The region is looked up only while nothing is pressed, so a drag keeps the edge it
        // started on even if the pointer outruns the 3 pixel band.
        if (!m_pressed) {
            if (m_zoomable)
                getRegion(p);
            return true;
        }
        if (m_zoomable && m_region != None) {
            const QPoint tl = mapToGlobal(rect().topLeft());
            const QPoint br = mapToGlobal(rect().bottomRight());
            QRect target(tl, br);
            const bool moveLeft = m_region == Left || m_region == TopLeft || m_region == BottomLeft;
            const bool moveTop = m_region == Top || m_region == TopLeft || m_region == TopRight;
            const bool moveRight = m_region == Right || m_region == BottomRight || m_region == TopRight;
            const bool moveBottom = m_region == Bottom || m_region == BottomLeft || m_region == BottomRight;
            // The left and top edges check the minimum here: setGeometry would clamp the size but
            // still take the new corner, pushing the dialog along. With the right edge at 499 and
            // a minimum of 300, x 198 is accepted and 199 is not.
            if (moveLeft && br.x() - p.x() > minimumWidth())
                target.setLeft(p.x());
            if (moveTop && br.y() - p.y() > minimumHeight())
                target.setTop(p.y());
            if (moveRight)
                target.setWidth(p.x() - tl.x());
            if (moveBottom)
                target.setHeight(p.y() - tl.y());
            setGeometry(target);
            return true;
        }
        QPoint topLeft = p - QPoint(m_dragX, m_dragY);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // Only the left and top are limited: with the area starting at (0, 30), (-20, 10)
            // becomes (0, 30), while a position past the right or bottom keeps its value on that
            // axis.
            if (!area.contains(topLeft)) {
                topLeft.setX(std::max(topLeft.x(), area.left()));
                topLeft.setY(std::max(topLeft.y(), area.top()));
            }
        }
        move(topLeft);
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
