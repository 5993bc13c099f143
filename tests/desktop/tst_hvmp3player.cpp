#include "HvMp3Player.h"

#include "TestHome.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <AL/alc.h>

#include <memory>

namespace {

// Made here with lame from generated sine tones.
const QString kTone = QStringLiteral(DESKTOP_DATA "/tone.mp3"); // 0.6 s, mono
const QString kLong = QStringLiteral(DESKTOP_DATA "/long.mp3"); // 10 s, stereo

QList<int> statuses(const QSignalSpy& spy)
{
    QList<int> values;
    for (const QList<QVariant>& args : spy)
        values << args.at(0).value<HvMp3Player::MediaStatus>();
    return values;
}

QList<int> states(const QSignalSpy& spy)
{
    QList<int> values;
    for (const QList<QVariant>& args : spy)
        values << args.at(0).value<HvMp3Player::PlayState>();
    return values;
}

} // namespace

class TstHvMp3Player : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void playsToEnd();
    void stopReturnsPromptly();
    void playWhilePlayingStopsFirst();
    void stopRightAfterPlayEndsIt();
    void pathIsNormalised();
    void unreadableMedia_data();
    void unreadableMedia();
    void lastPlayerClosesDevice();

private:
    std::unique_ptr<TestHome> m_home;
};

void TstHvMp3Player::initTestCase()
{
    // No sound card here: OpenAL mixes into nothing, in real time.
    qputenv("ALSOFT_DRIVERS", "null");
    m_home = std::make_unique<TestHome>();
    QVERIFY(QFile::exists(kTone));
    QVERIFY(QFile::exists(kLong));
}

void TstHvMp3Player::playsToEnd()
{
    HvMp3Player player;
    QCOMPARE(player.state(), HvMp3Player::StoppedState);
    QCOMPARE(player.mediaStatus(), HvMp3Player::UnknownMediaStatus);
    QSignalSpy status(&player, &HvMp3Player::mediaStatusChanged);
    QSignalSpy state(&player, &HvMp3Player::stateChanged);

    player.setVolume(40);
    player.play(kTone);
    QTRY_VERIFY_WITH_TIMEOUT(statuses(status).contains(HvMp3Player::EndOfMedia), 10000);
    QTRY_COMPARE(player.mediaFile(), kTone);

    QCOMPARE(statuses(status),
        (QList<int> { HvMp3Player::BufferingMedia, HvMp3Player::BufferedMedia, HvMp3Player::EndOfMedia }));
    // The playing thread's own stop comes first; then playing and stopped.
    QVERIFY(states(state).mid(states(state).size() - 2)
        == (QList<int> { HvMp3Player::PlayingState, HvMp3Player::StoppedState }));
    QCOMPARE(player.state(), HvMp3Player::StoppedState);
    QCOMPARE(player.mediaStatus(), HvMp3Player::EndOfMedia);
}

void TstHvMp3Player::stopReturnsPromptly()
{
    HvMp3Player player;
    QSignalSpy status(&player, &HvMp3Player::mediaStatusChanged);
    player.play(kLong);
    QTRY_COMPARE_WITH_TIMEOUT(player.state(), HvMp3Player::PlayingState, 10000);

    QElapsedTimer timer;
    timer.start();
    player.stop();
    // Well inside the 10 s of sound: the loop saw the stop.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(player.state(), HvMp3Player::StoppedState);
    QTRY_VERIFY(statuses(status).contains(HvMp3Player::EndOfMedia));
    QTRY_COMPARE(player.mediaFile(), kLong);
}

void TstHvMp3Player::playWhilePlayingStopsFirst()
{
    HvMp3Player player;
    QSignalSpy status(&player, &HvMp3Player::mediaStatusChanged);
    player.play(kLong);
    QTRY_COMPARE_WITH_TIMEOUT(player.state(), HvMp3Player::PlayingState, 10000);

    player.play(kTone);
    QTRY_COMPARE_WITH_TIMEOUT(statuses(status).count(HvMp3Player::EndOfMedia), 2, 10000);
    QCOMPARE(statuses(status),
        (QList<int> { HvMp3Player::BufferingMedia, HvMp3Player::BufferedMedia, HvMp3Player::EndOfMedia,
            HvMp3Player::BufferingMedia, HvMp3Player::BufferedMedia, HvMp3Player::EndOfMedia }));
    QTRY_COMPARE(player.mediaFile(), kTone);
}

void TstHvMp3Player::stopRightAfterPlayEndsIt()
{
    HvMp3Player player;
    QSignalSpy status(&player, &HvMp3Player::mediaStatusChanged);
    QElapsedTimer timer;
    timer.start();
    player.play(kLong);
    player.stop();
    // The playback task either never starts or leaves at once; it must not
    // play the 10 s that were stopped.
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    const QList<int> seen = statuses(status);
    QVERIFY2(seen.isEmpty()
            || seen
                == (QList<int> { HvMp3Player::BufferingMedia, HvMp3Player::BufferedMedia, HvMp3Player::EndOfMedia }),
        qPrintable(QString::number(seen.size())));
    QCOMPARE(player.state(), HvMp3Player::StoppedState);
}

void TstHvMp3Player::pathIsNormalised()
{
    const QString folder = m_home->path();
    QVERIFY(QFile::copy(kTone, folder + QStringLiteral("/tone.mp3")));
    HvMp3Player player;
    QSignalSpy status(&player, &HvMp3Player::mediaStatusChanged);
    player.play(folder + QStringLiteral("//tone.mp3"));
    QTRY_VERIFY_WITH_TIMEOUT(statuses(status).contains(HvMp3Player::EndOfMedia), 10000);
    QTRY_COMPARE(player.mediaFile(), folder + QStringLiteral("/tone.mp3"));
}

void TstHvMp3Player::unreadableMedia_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("this is not an mp3 file\n").repeated(64);
}

void TstHvMp3Player::unreadableMedia()
{
    QFETCH(QByteArray, content);
    const QString file = m_home->filePath(QStringLiteral("bad-%1.mp3").arg(QTest::currentDataTag()));
    QVERIFY(m_home->writeFile(QFileInfo(file).fileName(), content));

    HvMp3Player player;
    QSignalSpy status(&player, &HvMp3Player::mediaStatusChanged);
    player.play(file);
    QTRY_COMPARE(status.count(), 1);
    QCOMPARE(statuses(status).first(), int(HvMp3Player::InvalidMedia));
    QCOMPARE(player.state(), HvMp3Player::StoppedState);
    QTRY_COMPARE(player.mediaFile(), file);

    // The failed attempt left the player usable.
    player.play(kTone);
    QTRY_VERIFY_WITH_TIMEOUT(statuses(status).contains(HvMp3Player::EndOfMedia), 10000);
}

void TstHvMp3Player::lastPlayerClosesDevice()
{
    QVERIFY(!alcGetCurrentContext());
    auto first = std::make_unique<HvMp3Player>();
    ALCcontext* context = alcGetCurrentContext();
    QVERIFY(context);
    auto second = std::make_unique<HvMp3Player>();
    QCOMPARE(alcGetCurrentContext(), context);

    // A player deleted while its playback is still queued on the pool.
    first->play(kLong);
    first.reset();
    QVERIFY(alcGetCurrentContext());
    second.reset();
    QVERIFY(!alcGetCurrentContext());

    HvMp3Player again;
    QVERIFY(alcGetCurrentContext());
}

QTEST_GUILESS_MAIN(TstHvMp3Player)
#include "tst_hvmp3player.moc"
