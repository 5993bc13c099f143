/*
 * Shows a splash window with an animation in the middle of the primary screen. The constructor
 * prepares the label and the movie, start loads a file and shows the window, on_finished restarts
 * a movie that ran out, and finishLoading takes the splash down. event sets up the shadow again
 * whenever the window's native id changes.
 */
#include "CTKSMainWndLoadingWnd.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMovie>
#include <QPixmap>
#include <QScreen>

namespace {
constexpr int kWidth = 382;
constexpr int kHeight = 450;
} // namespace

CTKSMainWndLoadingWnd::CTKSMainWndLoadingWnd(const QString& picture, QWidget* parent)
    : QSplashScreen(QPixmap(picture))
{
    // Passing windowFlags() keeps the splash a window of its own; setParent with one argument
    // would embed it in the parent.
    if (parent)
        setParent(parent, windowFlags());
    setCursor(Qt::BlankCursor);
    QRect area(0, 0, kWidth, kHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        area.moveCenter(screen->availableGeometry().center());
    setGeometry(area);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("labelMovie"));
    m_label->setGeometry(0, 0, kWidth, kHeight);
    m_label->setStyleSheet(QStringLiteral("background:#ffffff;border:0px;"));
    m_movie = new QMovie(m_label);
    m_label->setMovie(m_movie);
    connect(m_movie, &QMovie::finished, this, &CTKSMainWndLoadingWnd::on_finished);
}

CTKSMainWndLoadingWnd::~CTKSMainWndLoadingWnd() = default;

void CTKSMainWndLoadingWnd::start(const QString& fileName)
{
    m_movie->setFileName(fileName);
    m_movie->start();
    show();
}

void CTKSMainWndLoadingWnd::on_finished()
{
    // The animation loops for as long as the splash is up.
    if (isVisible())
        m_movie->start();
}

void CTKSMainWndLoadingWnd::finishLoading(QWidget* window)
{
    // finish waits for a non-null window to appear. The movie is stopped after the splash is
    // hidden, when on_finished no longer restarts it.
    finish(window);
    close();
    m_movie->stop();
}

int CTKSMainWndLoadingWnd::movieSpeed() const
{
    return m_movie->speed();
}

bool CTKSMainWndLoadingWnd::event(QEvent* event)
{
    if (event->type() == QEvent::WinIdChange) {
        m_shadow.Create(this);
        m_shadow.SetDarkness(50);
        m_shadow.SetSharpness(20);
        m_shadow.SetSize(11);
        m_shadow.SetPosition(0, 2);
    }
    return QSplashScreen::event(event);
}
