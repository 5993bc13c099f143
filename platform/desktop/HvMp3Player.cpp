/*
 * Decodes MP3 files with mpg123 and feeds the samples to a queue of four OpenAL buffers on a pool
 * thread. play raises m_generation and queues innerPlay, which ends the running playback and then,
 * under m_playMutex, runs loadMediaFile until the data ends or it is told to stop. That happens
 * when m_playControl leaves AL_PLAYING or the generation moves on. stopPlayback waits for the loop
 * to report its end through m_state and m_loopEnded. All players share one device and context,
 * counted under g_deviceMutex.
 */
#include "HvMp3Player.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QThread>
#include <QtConcurrent>

#include <AL/al.h>
#include <AL/alc.h>
#include <mpg123.h>

#include <algorithm>
#include <memory>
#include <new>

namespace {

Q_LOGGING_CATEGORY(lcPlayer, "hvplatform")

constexpr int kBufferCount = 4;
// Pause between two looks at the queue. It must stay well below the playing time of the queued
// buffers: at 44100 Hz in stereo one full buffer lasts 250 ms.
constexpr int kLoopMilliseconds = 20;
constexpr int kStopStepMilliseconds = 100;
constexpr int kStopTimeoutMilliseconds = 6000;

// One device and context for the whole process, from the first player's
// construction to the last player's destruction.
QMutex g_deviceMutex;
// Device and context are either both set or both null whenever g_deviceMutex is free.
ALCdevice* g_device = nullptr;
ALCcontext* g_context = nullptr;
unsigned g_playerCount = 0;

// What a playback holds; released on every way out of the loop.
struct Playback
{
    ALuint source = 0;
    ALuint buffers[kBufferCount] = {};
    bool haveBuffers = false;
    mpg123_handle* decoder = nullptr;
    bool fileOpen = false;
    std::unique_ptr<unsigned char[]> samples;

    ~Playback() { release(); }

    // OpenAL does not delete a buffer that is still attached to a source, so the source is
    // stopped, emptied and deleted first. The fields are reset at the end, which makes a second
    // call, from the destructor, do nothing.
    void release()
    {
        samples.reset();
        if (source) {
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
            alDeleteSources(1, &source);
        }
        if (haveBuffers)
            alDeleteBuffers(kBufferCount, buffers);
        if (decoder) {
            if (fileOpen)
                mpg123_close(decoder);
            mpg123_delete(decoder);
        }
        source = 0;
        haveBuffers = false;
        decoder = nullptr;
        fileOpen = false;
    }
};

} // namespace

HvMp3Player::HvMp3Player()
    : m_playControl(AL_INITIAL)
{
    // Queued connections need the types registered under the names the signals use; the signals
    // are emitted from pool threads.
    qRegisterMetaType<HvMp3Player::PlayState>("HvMp3Player::PlayState");
    qRegisterMetaType<HvMp3Player::MediaStatus>("HvMp3Player::MediaStatus");

    QMutexLocker lock(&g_deviceMutex);
    if (!g_context) {
        g_device = alcOpenDevice(nullptr);
        if (g_device) {
            g_context = alcCreateContext(g_device, nullptr);
            if (g_context) {
                alcMakeContextCurrent(g_context);
            } else {
                alcCloseDevice(g_device);
                g_device = nullptr;
            }
        }
    }
    // Counted even when no device could be opened, because the destructor always counts down. The
    // next player then tries to open one again.
    ++g_playerCount;
}

HvMp3Player::~HvMp3Player()
{
    // Raises the generation, so queued playbacks give up instead of playing their files while the
    // destructor waits.
    stop();
    // Playbacks queued on the pool still point at this player.
    for (QFuture<void>& task : m_tasks)
        task.waitForFinished();

    QMutexLocker lock(&g_deviceMutex);
    if (--g_playerCount == 0 && g_context) {
        // The context may not be current when it is destroyed, and it must be gone before its
        // device closes.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(g_context);
        alcCloseDevice(g_device);
        g_context = nullptr;
        g_device = nullptr;
    }
}

QString HvMp3Player::mediaFile() const
{
    QMutexLocker lock(&m_mediaFileMutex);
    return m_mediaFile;
}

void HvMp3Player::play(const QString& file)
{
    // The task keeps its own copy of the number and compares it later; any further play or stop
    // makes it stale.
    const quint64 generation = ++m_generation;
    // Finished tasks are dropped here so that the list does not grow. m_tasks has no lock, so play
    // must not be called from two threads at once.
    m_tasks.erase(std::remove_if(m_tasks.begin(), m_tasks.end(), [](const QFuture<void>& f) { return f.isFinished(); }),
        m_tasks.end());
    m_tasks.append(QtConcurrent::run([this, file, generation] { innerPlay(file, generation); }));
}

void HvMp3Player::stop()
{
    // Comes before stopPlayback so that a playback still waiting in the pool is cancelled too.
    ++m_generation;
    stopPlayback();
}

void HvMp3Player::setVolume(int volume)
{
    m_volume = volume;
    // Read once: the playing thread may set m_source to 0 between the test and the call. A volume
    // of 80 becomes a gain of 0.8.
    const ALuint source = m_source;
    if (source)
        alSourcef(source, AL_GAIN, static_cast<ALfloat>(volume) / 100.0f);
}

void HvMp3Player::changeState(HvMp3Player::PlayState state)
{
    m_state = state;
    emit stateChanged(state);
}

void HvMp3Player::changeMediaStatus(HvMp3Player::MediaStatus status)
{
    m_mediaStatus = status;
    emit mediaStatusChanged(status);
}

void HvMp3Player::stopPlayback()
{
    m_playControl = AL_STOPPED;
    const ALuint source = m_source;
    if (source) {
        // Silences the source at once, without waiting for the loop to wake up.
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
    }

    if (m_state == PlayingState) {
        const bool onGuiThread
            = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
        QElapsedTimer waited;
        waited.start();
        while (m_state == PlayingState && waited.elapsed() < kStopTimeoutMilliseconds
            && !QCoreApplication::closingDown()) {
            // Keeps the window responsive during the wait. Slots run inside this call, so a
            // handler may call play or stop again before this one returns.
            if (onGuiThread)
                QCoreApplication::processEvents(QEventLoop::AllEvents, kStopStepMilliseconds);
            // The loop changes the state and wakes waiters under this mutex. Testing the state
            // again while holding it ensures that a wake-up cannot slip in between test and wait.
            QMutexLocker lock(&m_waitMutex);
            if (m_state == PlayingState)
                m_loopEnded.wait(&m_waitMutex, kStopStepMilliseconds);
        }
    }

    m_source = 0;
    // Announced even when nothing was playing.
    changeState(StoppedState);
}

// Both tests are needed: a stop arriving just before loadMediaFile sets the control to AL_PLAYING
// is overwritten there, and only the generation still ends that loop.
bool HvMp3Player::keepPlaying(quint64 generation) const
{
    return m_playControl == AL_PLAYING && m_generation == generation;
}

void HvMp3Player::innerPlay(const QString& file, quint64 generation)
{
    QString path = file;
    // Doubled separators are halved before the backslashes turn into slashes: C:\\music\\a.mp3
    // becomes C:/music/a.mp3.
    path.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    path.replace(QStringLiteral("//"), QStringLiteral("/"));
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A missing file ends the attempt without any signal, and the running playback goes on.
    if (!QFile::exists(path) || m_generation != generation)
        return;

    // The running loop holds m_playMutex until it has left, so it is told to end before the lock
    // is taken.
    stopPlayback();
    QMutexLocker lock(&m_playMutex);
    // The wait for the lock may take a while; a play or stop that came meanwhile wins.
    if (m_generation != generation)
        return;
    loadMediaFile(QFile::encodeName(path).toStdString(), generation);

    QMutexLocker fileLock(&m_mediaFileMutex);
    if (m_mediaFile != path)
        m_mediaFile = path;
}

// Runs on a pool thread with m_playMutex held and returns only when the playback is over. False
// means the setup failed; the status signal has then told why, and `playback` frees what was
// already acquired.
bool HvMp3Player::loadMediaFile(const std::string& path, quint64 generation)
{
    m_playControl = AL_PLAYING;
    Playback playback;
    // Leaves the control stopped on every early way out.
    struct ControlReset
    {
        std::atomic<int>& control;
        ~ControlReset() { control = AL_STOPPED; }
    } controlReset { m_playControl };

    // Discards an older error, so that the checks below judge only these calls.
    alGetError();
    alGenBuffers(kBufferCount, playback.buffers);
    playback.haveBuffers = alGetError() == AL_NO_ERROR;
    if (playback.haveBuffers)
        alGenSources(1, &playback.source);
    if (!playback.haveBuffers || alGetError() != AL_NO_ERROR || playback.source == 0) {
        playback.source = 0;
        changeMediaStatus(UnknownMediaStatus);
        qCDebug(lcPlayer) << "failed to create OpenAL source";
        return false;
    }
    // From here on stopPlayback and setVolume can reach the source from other threads.
    m_source = playback.source;
    const ALuint source = playback.source;

    int error = mpg123_init();
    if (error != MPG123_OK) {
        changeMediaStatus(UnknownMediaStatus);
        qCDebug(lcPlayer) << "failed to init mpg123 error:" << error;
        m_source = 0;
        return false;
    }

    const char** decoders = mpg123_decoders();
    playback.decoder = mpg123_new(decoders && decoders[0] ? decoders[0] : nullptr, &error);
    if (playback.decoder) {
        // OpenAL takes 16-bit samples only; without this a build that prefers
        // float output would be played as noise.
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        mpg123_param(playback.decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        mpg123_format_none(playback.decoder);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(playback.decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        playback.fileOpen = mpg123_open(playback.decoder, path.c_str()) == MPG123_OK;
    }
    if (!playback.fileOpen) {
        changeMediaStatus(NoMedia);
        qCDebug(lcPlayer).noquote() << "failed to open " + QString::fromLocal8Bit(path.c_str());
        m_source = 0;
        return false;
    }

    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(playback.decoder, &rate, &channels, &encoding) != MPG123_OK || encoding != MPG123_ENC_SIGNED_16
        || mpg123_format_support(playback.decoder, rate, encoding) == 0) {
        changeMediaStatus(InvalidMedia);
        m_source = 0;
        return false;
    }

    const ALenum format = channels == 2 ? alGetEnumValue("AL_FORMAT_STEREO16") : alGetEnumValue("AL_FORMAT_MONO16");
    // One buffer holds `rate` bytes rounded down to a multiple of 4, so that it ends on a whole
    // 16-bit frame in mono and stereo: 44100 stays, 22050 becomes 22048.
    const size_t bufferSize = static_cast<size_t>(rate) & ~static_cast<size_t>(3);
    if (format == 0) {
        changeMediaStatus(InvalidMedia);
        qCDebug(lcPlayer) << "Unknown Audio Buffer format";
        m_source = 0;
        return false;
    }

    // One block serves all buffers, because alBufferData copies the samples.
    playback.samples.reset(new (std::nothrow) unsigned char[bufferSize]);
    if (!playback.samples) {
        changeMediaStatus(UnknownMediaStatus);
        qCDebug(lcPlayer) << "Out of memory";
        m_source = 0;
        return false;
    }
    unsigned char* samples = playback.samples.get();
    const auto frequency = static_cast<ALsizei>(rate);

    changeMediaStatus(BufferingMedia);
    // Fills the queue before the start. At 44100 Hz a clip of 100000 decoded bytes gives 44100,
    // 44100 and 11800; the fourth buffer is never queued and so never comes back in the loop.
    for (ALuint buffer : playback.buffers) {
        size_t done = 0;
        mpg123_read(playback.decoder, samples, bufferSize, &done);
        // A clip shorter than the queue ends with a short read that already
        // reports the end: it still holds sound.
        if (done > 0) {
            alBufferData(buffer, format, samples, static_cast<ALsizei>(done), frequency);
            alSourceQueueBuffers(source, 1, &buffer);
        }
    }

    changeMediaStatus(BufferedMedia);
    // Set before the sound starts: from now on stopPlayback waits for this loop.
    changeState(PlayingState);
    alSourcef(source, AL_GAIN, static_cast<ALfloat>(m_volume.load()) / 100.0f);
    alSourcePlay(source);

    while (keepPlaying(generation)) {
        QThread::msleep(kLoopMilliseconds);

        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0 && keepPlaying(generation)) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source, 1, &buffer);
            // Nothing was unqueued, for instance because stopPlayback has just emptied the source.
            if (buffer == 0)
                break;
            size_t done = 0;
            mpg123_read(playback.decoder, samples, bufferSize, &done);
            // At the end of the file nothing is read and the buffer stays out, so the queue
            // shrinks to 0, which ends the loop below.
            if (done > 0) {
                alBufferData(buffer, format, samples, static_cast<ALsizei>(done), frequency);
                alSourceQueueBuffers(source, 1, &buffer);
            }
        }

        ALint sourceState = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &sourceState);
        if (sourceState != AL_PLAYING && keepPlaying(generation)) {
            ALint queued = 0;
            alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
            if (queued == 0)
                break; // end of the data
            processed = 0;
            alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
            // It ran dry: go on once fresh data is queued. Restarting with
            // only played buffers queued would repeat them.
            if (queued > processed)
                alSourcePlay(source);
        }
    }

    const ALuint stoppedSource = playback.source;
    // Done before the state changes, so that whoever waits in stopPlayback continues only after
    // source, buffers and decoder are gone.
    playback.release();
    changeMediaStatus(EndOfMedia);
    {
        QMutexLocker lock(&m_waitMutex);
        // Set directly and not through changeState, so that slots connected to the signal do not
        // run while m_waitMutex is held.
        m_state = StoppedState;
        m_loopEnded.wakeAll();
    }
    emit stateChanged(StoppedState);
    qCDebug(lcPlayer) << "stopped" << stoppedSource;
    m_source = 0;
    return true;
}
