#include "NotifySound.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>

namespace {

std::atomic<NotifySound*> g_holder { nullptr };
std::atomic<NotifyPlayer*> g_player { nullptr };

} // namespace

NotifySound::NotifySound(std::function<qint64()> clock)
    : m_clock(std::move(clock))
{
    if (!m_clock) {
        QElapsedTimer steady;
        steady.start();
        m_clock = [steady] { return steady.elapsed(); };
    }
    NotifySound* expected = nullptr;
    g_holder.compare_exchange_strong(expected, this);
}

NotifySound::~NotifySound()
{
    // The registration outlives nothing it points to.
    NotifySound* expected = this;
    g_holder.compare_exchange_strong(expected, nullptr);
}

NotifySound* NotifySound::instance()
{
    return g_holder.load();
}

void NotifySound::setPlayer(NotifyPlayer* player)
{
    g_player.store(player);
}

NotifyPlayer* NotifySound::player()
{
    return g_player.load();
}

QString NotifySound::soundPath(const QString& fileName)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/sound/") + fileName;
}

void NotifySound::play(const QString& path, bool overRunning)
{
    NotifyPlayer* target = player();
    if (!target || (!overRunning && target->isPlaying()))
        return;
    if (!overRunning) {
        const qint64 now = m_clock();
        if (m_chatSounded && now - m_lastChatSound < kChatSoundGapMs)
            return;
        m_chatSounded = true;
        m_lastChatSound = now;
    }
    target->playMessage(path);
}

void NotifySound::playInquiry()
{
    static const QString path = soundPath(QStringLiteral("jzt_inquiry.wav"));
    play(path, true);
}

void NotifySound::playQuote()
{
    static const QString path = soundPath(QStringLiteral("jzt_quote.wav"));
    play(path, true);
}

void NotifySound::playOrder()
{
    static const QString path = soundPath(QStringLiteral("jzt_order.wav"));
    play(path, true);
}

void NotifySound::playCancelOrder()
{
    static const QString path = soundPath(QStringLiteral("cancel_order.wav"));
    play(path, true);
}

void NotifySound::playMessage()
{
    static const QString path = soundPath(QStringLiteral("jzt_msg.wav"));
    play(path, false);
}
