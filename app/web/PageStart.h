#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>

#include <functional>

class QWidget;

// When a page's engine work may begin. By default a page starts on the
// event loop's next turn. While held (a new main window fills its
// conversation list), a page starts once it is shown, or once the burst of
// platform events that fills the list has begun and been quiet for a
// moment, or after a few seconds at the latest: the engine's start-up and
// its page processes then no longer take processors from the list's rows.
class PageStart final : public QObject
{
public:
    static PageStart* instance();

    // Runs start for the page in frame when it may begin; never once the
    // frame is gone.
    void whenAllowed(QWidget* frame, std::function<void()> start);
    // Holds pages asked for from now until the list's burst is over.
    void hold();
    bool isHeld() const { return m_held; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PageStart();
    void release();
    void startNext();
    void onPlatformEvent(uint type);

    struct Waiting
    {
        QPointer<QWidget> frame;
        std::function<void()> start;
    };
    bool m_held = false;
    bool m_burst = false; // the list's burst has begun
    QTimer m_quiet;
    QTimer m_latest;
    QVector<Waiting> m_waiting;
};
