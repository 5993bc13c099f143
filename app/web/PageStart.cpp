#include "PageStart.h"

#include "AppEventType.h"
#include "EventMessageReceiver.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// What says the list's burst has begun: the chat connection, or a room's
// line, session or catch-up.
constexpr uint kBurstEvents[] = { 7, 8, 16, 18, 27 };
constexpr int kQuietMs = 500;
constexpr int kLatestMs = 10000;
constexpr int kBetweenPagesMs = 20;

} // namespace

PageStart* PageStart::instance()
{
    static PageStart* gate = new PageStart;
    return gate;
}

PageStart::PageStart()
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    connect(&m_quiet, &QTimer::timeout, this, &PageStart::release);
    m_latest.setSingleShot(true);
    m_latest.setInterval(kLatestMs);
    connect(&m_latest, &QTimer::timeout, this, &PageStart::release);
    connect(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived, this,
        [this](uint type, const HVEventMessage&) { onPlatformEvent(type); });
}

void PageStart::hold()
{
    if (m_held)
        return;
    m_held = true;
    m_burst = false;
    m_latest.start();
}

void PageStart::whenAllowed(QWidget* frame, std::function<void()> start)
{
    if (!m_held) {
        QTimer::singleShot(0, frame, std::move(start));
        return;
    }
    m_waiting.append({ frame, std::move(start) });
    frame->installEventFilter(this);
}

bool PageStart::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show)
        return false;
    watched->removeEventFilter(this);
    for (int i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting.at(i).frame != watched)
            continue;
        const Waiting shown = m_waiting.takeAt(i);
        // After the show: the view is made inside a frame being laid out.
        QTimer::singleShot(0, shown.frame.data(), shown.start);
        break;
    }
    return false;
}

void PageStart::onPlatformEvent(uint type)
{
    // The program's own events do not fill the list.
    if (!m_held || type >= AppEventShowMessagePage)
        return;
    if (std::find(std::begin(kBurstEvents), std::end(kBurstEvents), type) != std::end(kBurstEvents))
        m_burst = true;
    if (m_burst)
        m_quiet.start();
}

void PageStart::release()
{
    m_held = false;
    m_quiet.stop();
    m_latest.stop();
    startNext();
}

void PageStart::startNext()
{
    // One page a turn, a little apart: each view's making is a good part
    // of a pass, the engine's start-up with the first.
    while (!m_held && !m_waiting.isEmpty()) {
        const Waiting page = m_waiting.takeFirst();
        if (!page.frame)
            continue;
        page.frame->removeEventFilter(this);
        QTimer::singleShot(0, page.frame.data(), page.start);
        if (!m_waiting.isEmpty())
            QTimer::singleShot(kBetweenPagesMs, this, &PageStart::startNext);
        return;
    }
}
