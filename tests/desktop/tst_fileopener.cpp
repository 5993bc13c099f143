#include "FileOpener.h"

#include "HVFileInfo.h"
#include "TestHome.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

const QString kTone = QStringLiteral(DESKTOP_DATA "/tone.mp3");

// Records its own deletion.
class TrackedFileInfo : public HVFileInfo
{
public:
    explicit TrackedFileInfo(bool* deleted)
        : m_deleted(deleted)
    {
    }
    ~TrackedFileInfo() override { *m_deleted = true; }

private:
    bool* m_deleted;
};

} // namespace

class TstFileOpener : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void routesByType_data();
    void routesByType();
    void openFileInfo();
    void openNullInfo();
    void instanceIsFirstOpener();

private:
    std::unique_ptr<TestHome> m_home;
    QList<QUrl> m_desktopOpened;
};

void TstFileOpener::initTestCase()
{
    qputenv("ALSOFT_DRIVERS", "null");
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->writeFile(QStringLiteral("docs/report.txt"), "text"));
    QVERIFY(m_home->writeFile(QStringLiteral("docs/VOICE.MP3"), "not played"));
    QVERIFY(QFile::copy(kTone, m_home->filePath(QStringLiteral("docs/voice.mp3"))));
    FileOpener::setDesktopOpener([this](const QUrl& url) {
        m_desktopOpened << url;
        return true;
    });
}

void TstFileOpener::init()
{
    m_desktopOpened.clear();
}

void TstFileOpener::cleanupTestCase()
{
    FileOpener::setDesktopOpener({});
}

void TstFileOpener::routesByType_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("mediaEnabled");
    QTest::addColumn<bool>("played");
    QTest::addColumn<QString>("desktopPath"); // empty: nothing reaches the desktop

    QTest::newRow("mp3 plays") << "docs/voice.mp3" << true << true << QString();
    QTest::newRow("mp3 without media goes to the desktop") << "docs/voice.mp3" << false << false << "docs/voice.mp3";
    QTest::newRow("upper-case MP3 is no media") << "docs/VOICE.MP3" << true << false << "docs/VOICE.MP3";
    QTest::newRow("document") << "docs/report.txt" << true << false << "docs/report.txt";
    QTest::newRow("doubled separators") << "docs//report.txt" << true << false << "docs/report.txt";
    QTest::newRow("missing file") << "docs/missing.txt" << true << false << QString();
}

void TstFileOpener::routesByType()
{
    QFETCH(QString, file);
    QFETCH(bool, mediaEnabled);
    QFETCH(bool, played);
    QFETCH(QString, desktopPath);

    FileOpener opener(false, mediaEnabled);
    QSignalSpy media(&opener, &FileOpener::mediaStatusChanged);
    opener.open(m_home->path() + QLatin1Char('/') + file);

    if (played) {
        const auto ended = [&media] {
            return std::any_of(media.cbegin(), media.cend(), [](const QList<QVariant>& args) {
                return args.at(0).value<HvMp3Player::MediaStatus>() == HvMp3Player::EndOfMedia;
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(ended(), 10000);
        QVERIFY(m_desktopOpened.isEmpty());
        return;
    }
    if (desktopPath.isEmpty()) {
        QVERIFY(m_desktopOpened.isEmpty());
    } else {
        QCOMPARE(m_desktopOpened, QList<QUrl> { QUrl::fromLocalFile(m_home->path() + QLatin1Char('/') + desktopPath) });
    }
    QCOMPARE(media.count(), 0);
}

void TstFileOpener::openFileInfo()
{
    FileOpener opener(false, true);
    QList<HVFileInfo*> opening;
    QList<HVFileInfo*> opened;
    connect(&opener, &FileOpener::openning, this, [&](HVFileInfo* info) {
        // Still undeleted, and not yet handed on.
        QVERIFY(m_desktopOpened.isEmpty());
        opening << info;
    });
    connect(&opener, &FileOpener::openned, this, [&](HVFileInfo* info) { opened << info; });
    QSignalSpy destroyed(&opener, &QObject::destroyed);

    bool deleted = false;
    auto* info = new TrackedFileInfo(&deleted);
    info->local_path = m_home->filePath(QStringLiteral("docs/report.txt"));
    QMetaObject::invokeMethod(&opener, "on_open_file", Q_ARG(void*, info));

    QCOMPARE(opening, QList<HVFileInfo*> { info });
    QCOMPARE(opened, QList<HVFileInfo*> { info });
    QCOMPARE(m_desktopOpened, QList<QUrl> { QUrl::fromLocalFile(info->local_path) });
    QVERIFY(deleted);
    // Not a one-shot opener: it stays.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(destroyed.count(), 0);
}

void TstFileOpener::openNullInfo()
{
    auto* opener = new FileOpener(true, true);
    int emitted = 0;
    connect(opener, &FileOpener::openning, this, [&] { ++emitted; });
    connect(opener, &FileOpener::openned, this, [&] { ++emitted; });
    QSignalSpy destroyed(opener, &QObject::destroyed);

    opener->on_open_file(nullptr);
    QCOMPARE(emitted, 0);
    QVERIFY(m_desktopOpened.isEmpty());
    // A one-shot opener goes away even when there was nothing to open.
    QVERIFY(destroyed.wait());
}

void TstFileOpener::instanceIsFirstOpener()
{
    // Openers of the earlier tests are gone: the first one is no more.
    QVERIFY(!FileOpener::instance());
    FileOpener later(false, false);
    QVERIFY(!FileOpener::instance());
}

QTEST_GUILESS_MAIN(TstFileOpener)
#include "tst_fileopener.moc"
