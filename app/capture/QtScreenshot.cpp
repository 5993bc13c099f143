/*
 * Runs a screenshot session as a window over the whole desktop, with capture() blocking in a local
 * event loop until the window closes. Mouse events go to the context's current state object, which
 * does the work; after each one update() reads the context again and arranges cursor, magnifier,
 * size label, tool bar and extender to match. The selection rectangle is shared with the extender,
 * which edits it directly and triggers the same update(). Closing emits quit(), the moment at
 * which capture() collects the result.
 */
#include "QtScreenshot.h"

#include "IOperatingState.h"
#include "QtBorderWidget.h"
#include "QtMagnifier.h"
#include "QtResizeByMouseExtender.h"
#include "QtScreeshotMenus.h"
#include "ScreenshotCursors.h"
#include "TopLevelWindows.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace {

Q_LOGGING_CATEGORY(lcScreenshot, "screenshot")

QtScreenshot* g_openWindow = nullptr;

} // namespace

std::shared_ptr<QPixmap> QtScreenshot::capture()
{
    if (g_openWindow)
        return nullptr;
    // Before the tool's own window exists, so it is never offered.
    refreshTopLevelWindows();
    auto* window = new QtScreenshot;
    g_openWindow = window;
    window->show();
    window->activateWindow();

    // A nested loop keeps the application responsive while the caller waits here.
    QEventLoop loop;
    std::shared_ptr<QPixmap> result;
    // The result is fetched inside the signal, while the window and its context still exist; the
    // window deletes itself after closing.
    connect(window, &QtScreenshot::quit, &loop, [&result, &loop, window] {
        result = window->context()->result();
        loop.quit();
    });
    // Ends the wait as well if the window is destroyed without a close event, in which case the
    // result stays null.
    connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    return result;
}

QtScreenshot* QtScreenshot::current()
{
    return g_openWindow;
}

QtScreenshot::QtScreenshot(QWidget* parent)
    : QWidget(parent)
    , m_sizeLabel(new QLabel(this))
    , m_context(this)
{
    m_menus = new QtScreeshotMenus(&m_context, this);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_MouseTracking);
    m_defaultCursor = defaultScreenshotCursor();
    setCursor(m_defaultCursor);
    initBackground();
    // Without a window manager nothing enforces full screen: cover the
    // desktop ourselves, or showing sizes the window to its children. Over
    // several screens a full-screen window would keep to one of them, so the
    // window covers them all past the window manager.
    const QScreen* primary = QGuiApplication::primaryScreen();
    const bool severalScreens = primary && primary->virtualSiblings().size() > 1;
    if (severalScreens)
        setWindowFlags(windowFlags() | Qt::X11BypassWindowManagerHint);
    if (primary)
        setGeometry(primary->virtualGeometry());
    if (!severalScreens)
        showFullScreen();
    m_context.switchState(ScreenshotContext::SelectRect);

    m_magnifier = new QtMagnifier(m_context.desktopPixmap(), this);
    m_magnifier->setPixelMap([this](const QRect& r) { return m_context.pixelsOf(r); });
    m_border = new QtBorderWidget(&m_context, this);
    m_border->setGeometry(rect());
    m_border->show();
    m_sizeLabel->setStyleSheet(QStringLiteral("background-color: rgb(0, 0, 0);color: rgb(255, 255, 255); "));
    m_sizeLabel->setFont(QFont(QStringLiteral("微软雅黑"), 10));
    m_sizeLabel->hide();
    m_menus->hide();

    // Built after the geometry is set, because the extender takes this window's current size as
    // the largest selection. It shares the context's selection rectangle rather than copying it.
    m_extender = new QtResizeByMouseExtender(this, m_context.selection());
    connect(m_extender, &QtResizeByMouseExtender::resized, this, &QtScreenshot::update);
    m_extender->setEnabled(false);

    // Offer the window under the cursor before the mouse first moves.
    const QPoint position = mapFromGlobal(QCursor::pos());
    qCDebug(lcScreenshot) << "cursor at" << position;
    QMouseEvent move(QEvent::MouseMove, position, QCursor::pos(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Called directly and last: it runs update(), which uses the magnifier, border, menus and
    // extender created above.
    mouseMoveEvent(&move);
}

QtScreenshot::~QtScreenshot()
{
    // The constructor is public, so a window not opened through capture() must not clear the entry
    // of one that was.
    if (g_openWindow == this)
        g_openWindow = nullptr;
}

void QtScreenshot::initBackground()
{
    // The copy separates from the context's pixmap once it is painted on, so the desktop picture
    // itself stays bright. Black at alpha 160 leaves 95/255 of each channel: white 255 becomes 95.
    m_background = *m_context.desktopPixmap();
    if (m_background.isNull())
        return;
    QPainter painter(&m_background);
    painter.fillRect(m_background.rect(), QColor(0, 0, 0, 160));
}

void QtScreenshot::update()
{
    const int state = m_context.currentStateId();
    const QRect selection = *m_context.selection();
    const std::shared_ptr<IOperatingState> current = m_context.currentState();
    setCursor(selection.contains(m_lastMouse) && current ? current->cursor() : m_defaultCursor);

    // State ids are compared as ordered numbers here and for the tool bar below, so their order in
    // ScreenshotContext matters.
    m_extender->setEnabled(state > ScreenshotContext::SelectRect);

    m_magnifier->setVisible(state == ScreenshotContext::SelectRect);
    m_magnifier->setSizeReadout(m_context.hoverRect()->size());
    m_magnifier->moveToCursor(m_lastMouse);

    if (state == ScreenshotContext::MoveRect) {
        m_sizeLabel->setText(QStringLiteral("%1×%2").arg(selection.width()).arg(selection.height()));
        m_sizeLabel->adjustSize();
        m_sizeLabel->raise();
        m_sizeLabel->show();
        // The label sits on top of the selection, or just inside it when there is no room above:
        // with the top at 10 and a label 20 high, y is -10, so the label goes to 10.
        const int y = selection.top() - m_sizeLabel->height();
        m_sizeLabel->move(selection.left(), y < 0 ? selection.top() : y);
    } else {
        m_sizeLabel->hide();
    }

    const bool toolBar = state >= ScreenshotContext::MoveRect;
    m_menus->setVisible(toolBar);
    if (toolBar) {
        const int x = selection.right() - m_menus->width();
        int y = selection.bottom() + 6;
        // Tries below the selection, then above, then inside its top edge. In a window 1080 high
        // with a bar 60 high, a selection bottom of 1030 needs 1096, so the bar goes above; with
        // the top at 40 that gives -26, so it ends at 40.
        if (selection.bottom() + m_menus->height() + 6 > height()) {
            y = selection.top() - m_menus->height() - 6;
            if (y < 0)
                y = selection.top();
        }
        m_menus->move(x, y);
    }

    // The later raise wins, so the magnifier ends up above the border.
    m_border->raise();
    m_magnifier->raise();
    // Must stay qualified: a plain update() would call this method again without end.
    QWidget::update();
}

void QtScreenshot::mousePressEvent(QMouseEvent* event)
{
    // The local shared pointer keeps the state alive even if its handler switches to another. The
    // state runs before the press point is stored, so during this call the context still holds the
    // previous one.
    if (const auto state = m_context.currentState())
        state->mousePress(event);
    m_context.setPressPoint(event->pos());
    update();
}

void QtScreenshot::mouseReleaseEvent(QMouseEvent* event)
{
    if (const auto state = m_context.currentState())
        state->mouseRelease(event);
    update();
}

void QtScreenshot::mouseMoveEvent(QMouseEvent* event)
{
    m_lastMouse = event->pos();
    if (const auto state = m_context.currentState())
        state->mouseMove(event);
    update();
}

void QtScreenshot::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        event->ignore();
}

void QtScreenshot::paintEvent(QPaintEvent*)
{
    // The pictures are in device pixels from the virtual desktop's corner:
    // each part is drawn from where it lies there, so dark and bright agree.
    QPainter painter(this);
    // The dark picture goes down first; the bright part is then drawn over it, for the selection
    // if there is one and otherwise for the hovered window.
    painter.drawPixmap(rect(), m_background, m_context.pixelsOf(rect()));
    const QPixmap& desktop = *m_context.desktopPixmap();
    const QRect selection = *m_context.selection();
    const QRect hover = *m_context.hoverRect();
    if (selection.isValid())
        painter.drawPixmap(selection, desktop, m_context.pixelsOf(selection));
    else if (hover.isValid())
        painter.drawPixmap(hover, desktop, m_context.pixelsOf(hover));
}

void QtScreenshot::closeEvent(QCloseEvent* event)
{
    // Emitted before the base class handles the close, so that capture() can still read the
    // context.
    emit quit();
    QWidget::closeEvent(event);
}
