#pragma once

#include <QFuture>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <string>

// Plays one MP3 file at a time: libmpg123 decodes, OpenAL plays through a
// small queue of buffers on a thread of the global pool, while the GUI thread
// may stop playback or change the volume.
class HvMp3Player final : public QObject
{
    Q_OBJECT

public:
    enum PlayState
    {
        StoppedState = 0,
        PlayingState = 1,
    };
    Q_ENUM(PlayState)

    // 2 to 4 are reserved.
    enum MediaStatus
    {
        UnknownMediaStatus = 0,
        NoMedia = 1,
        BufferingMedia = 5,
        BufferedMedia = 6,
        EndOfMedia = 7,
        InvalidMedia = 8,
    };
    Q_ENUM(MediaStatus)

    HvMp3Player();
    ~HvMp3Player() override;

    PlayState state() const { return static_cast<PlayState>(m_state.load()); }
    MediaStatus mediaStatus() const { return static_cast<MediaStatus>(m_mediaStatus.load()); }
    // The path of the last playback attempt that has ended.
    QString mediaFile() const;

public slots:
    // Starts playing `file` on a pool thread; a playback already running stops first.
    void play(const QString& file);
    // Ends playback and waits (at most 6 s) until the playing thread has left.
    void stop();
    // Percent; applies at once and to later playbacks.
    void setVolume(int volume);

signals:
    void stateChanged(HvMp3Player::PlayState newState);
    void mediaStatusChanged(HvMp3Player::MediaStatus status);

private slots:
    void changeState(HvMp3Player::PlayState state);
    void changeMediaStatus(HvMp3Player::MediaStatus status);

private:
    void innerPlay(const QString& file, quint64 generation);
    bool loadMediaFile(const std::string& path, quint64 generation);
    void stopPlayback();
    bool keepPlaying(quint64 generation) const;

    std::atomic<unsigned> m_source { 0 };
    QString m_mediaFile;
    mutable QMutex m_mediaFileMutex;
    std::atomic<int> m_state { StoppedState };
    std::atomic<int> m_mediaStatus { UnknownMediaStatus };
    std::atomic<int> m_volume { 100 };
    // An OpenAL source state: AL_INITIAL, AL_PLAYING while a playback loop may
    // run, AL_STOPPED to make it end.
    std::atomic<int> m_playControl;
    // Raised by every play and stop; a playback of an older generation ends,
    // and one that has not started yet never starts.
    std::atomic<quint64> m_generation { 0 };

    QMutex m_playMutex; // one playback loop at a time
    QMutex m_waitMutex;
    QWaitCondition m_loopEnded;
    QVector<QFuture<void>> m_tasks;
};
