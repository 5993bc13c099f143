#pragma once

#include <QString>

#include <functional>

// What plays the sounds: the hidden audio page of the message page once it
// exists. Registered with NotifySound::setPlayer.
class NotifyPlayer
{
public:
    virtual ~NotifyPlayer() = default;
    virtual bool isPlaying() const = 0;
    virtual void playMessage(const QString& localPath) = 0;
};

// The notification sounds. The main window owns one; the first one ever
// built is the process-wide holder. Nothing plays before both a holder and a
// player exist.
class NotifySound
{
public:
    // clock: milliseconds on a steady clock; a monotonic one by default.
    explicit NotifySound(std::function<qint64()> clock = {});
    ~NotifySound();
    NotifySound(const NotifySound&) = delete;
    NotifySound& operator=(const NotifySound&) = delete;

    static NotifySound* instance();

    // Not owned; null removes it. The player must outlive its registration.
    static void setPlayer(NotifyPlayer* player);
    static NotifyPlayer* player();

    // Business sounds start even over a running sound; the chat message
    // sound is dropped while one plays, and within kChatSoundGapMs of the
    // last one it started: the player reports a sound playing only once
    // its page has started it, and the lines of one burst (an offline
    // backlog, a busy room) sound once.
    void playInquiry();
    void playQuote();
    void playOrder();
    void playCancelOrder();
    void playMessage();
    void play(const QString& path, bool overRunning);

    // The file of a sound under "sound" in the program folder.
    static QString soundPath(const QString& fileName);

    static constexpr qint64 kChatSoundGapMs = 1000;

private:
    std::function<qint64()> m_clock;
    qint64 m_lastChatSound = 0;
    bool m_chatSounded = false;
};
