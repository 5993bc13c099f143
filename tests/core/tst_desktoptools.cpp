/*
 * Drives the one shared image viewer and the screen capture helper through their free functions,
 * then checks which file the viewer shows and which requests reached a fake storage server. A test
 * builds a message with a key, byte size and picture size, hands it over, and waits in the event
 * loop until the expected path, picture or progress appears. Qt Test runs the slots in the order
 * they are declared, and the tests depend on that. The first needs storage not yet set up, the
 * second starts it for those that follow, one carries on with the viewer its predecessor left, and
 * the last deletes it.
 */
#include "DesktopTools.h"

#include "EncodedImage.h"
#include "FakeOssServer.h"
#include "HVMessage.h"
#include "HVOssEvent.h"
#include "HVOssInterface.h"
#include "LocalServer.h"
#include "PeerImageReader.h"
#include "QtImageViewer.h"
#include "TestHome.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// Transfers and child processes are slow while every test runs at once.
constexpr auto kWaitMs = 20000;

QImage filled(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Noise does not compress: the encoded picture is large.
QImage noise(int width, int height)
{
    // RGB32 takes four bytes a pixel, which is what lets a scan line be written as an array of
    // QRgb below.
    QImage image(width, height, QImage::Format_RGB32);
    // The fixed seed gives the same pixels on every run, so the encoded size the tests depend on
    // does not vary from run to run.
    QRandomGenerator generator(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xFF000000u | generator.bounded(0x1000000u);
    }
    return image;
}

// Writes to the "business_content" group, where the url and the sizes go. Local file paths go to
// the "business" group instead, which is the one local() reads, so the two helpers are not a pair:
// a value set here is not looked up there.
void setContent(HVMessage& message, const char* key, const QVariant& value)
{
    message.setExtendParam(QString::fromLatin1(key), value, QStringLiteral("business_content"));
}

QString local(const HVMessage& message, const char* key)
{
    return message.getExtendParam(QString::fromLatin1(key), QStringLiteral("business")).toString();
}

// The size is the byte count stated for the whole file, and picture its dimensions in pixels. The
// tests choose both to steer the viewer towards the whole file or the reduced copy, so they need
// not match a real file.
HVMessage imageMessage(const QString& id, const QString& url, uint size, const QSize& picture)
{
    HVMessage message;
    message.setType(5);
    message.setID(id);
    setContent(message, "url", url);
    setContent(message, "size", size);
    setContent(message, "picWidth", uint(picture.width()));
    setContent(message, "picHeight", uint(picture.height()));
    return message;
}

} // namespace

class TestDesktopTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // Runs before object storage is set up, so the queued reduced copy
    // stays queued and the partial file is the test's own.
    void partialReducedCopyIsPreviewed();
    void smallImageIsDownloadedWhole();
    void largeImageGoesThroughOneReducedCopy();
    void viewSourceFetchesTheWholeImage();
    void localFilesAreShown();
    void wholeTooLargeIsShownByItsCopy_data();
    void wholeTooLargeIsShownByItsCopy();
    void captureGoesToTheClipboard();
    void shutdownDeletesTheViewer();

private:
    QString home(const QString& relative) const { return m_home->filePath(relative); }
    void startStorage();
    QString cachePath(const QString& url) const { return HVOssInterface::GetInstance()->getLocalPath(url); }

    // Created in initTestCase(), so home() must not be called before that.
    std::unique_ptr<TestHome> m_home;
    FakeOssServer m_server;
    // A member because viewSourceFetchesTheWholeImage() goes on with the picture that
    // largeImageGoesThroughOneReducedCopy() opened, after that function has returned.
    HVMessage m_large;
};

void TestDesktopTools::initTestCase()
{
    m_home = std::make_unique<TestHome>();
    HVOssInterface::GetInstance()->setUserPhoneSource([] { return QStringLiteral("139"); });
}

void TestDesktopTools::cleanupTestCase()
{
    // Done here while m_server still exists, as it is destroyed only with the test object, after
    // this slot.
    HVOssInterface::GetInstance()->UninitOss();
}

// Called once, by smallImageIsDownloadedWhole(). The later tests that download rely on the same
// server and its recorded requests.
void TestDesktopTools::startStorage()
{
    QVERIFY(m_server.start());
    QVERIFY(HVOssInterface::GetInstance()->InitOss(m_server.endpoint(), m_server.accessKeyId(),
        m_server.accessKeySecret(), m_server.bucket(), QStringLiteral("oss.example.com")));
}

void TestDesktopTools::partialReducedCopyIsPreviewed()
{
    // Solid blue at 40 by 30 has the same 4:3 shape as the 800 by 600 preview, so it covers the
    // preview exactly when enlarged 20 times.
    QVERIFY(filled(40, 30, Qt::blue).save(home(QStringLiteral("thumb.png"))));
    HVMessage message
        = imageMessage(QStringLiteral("m-preview"), QStringLiteral("message/preview.jpg"), 200000, QSize(1600, 1200));
    message.setExtendParam(
        QStringLiteral("thumbLocalPath"), home(QStringLiteral("thumb.png")), QStringLiteral("business"));
    // With no storage to fetch from, the thumbnail on disk has to be enough for the viewer to open
    // at once.
    showImageMessages({ &message }, 0);
    QtImageViewer* viewer = imageViewer();
    QVERIFY(viewer && viewer->isVisible());
    QCOMPARE(viewer->windowTitle(), QStringLiteral("图片查看"));

    // One reduced copy is queued under its own key, into the cache.
    const QString reduced = cachePath(QStringLiteral("message/preview.jpg@800w_800h.jpg"));
    // The path is written into the message as soon as the copy is queued, before any such file
    // exists.
    QCOMPARE(local(message, "thumb1000LocalPath"), reduced);
    // The task key is the message id with "_thumbnail1000" added, which keeps it apart from a task
    // under the plain id.
    QVERIFY(HVOssInterface::GetInstance()->getTaskItem(QStringLiteral("m-preview_thumbnail1000")));
    QCOMPARE(viewer->progress(), 0);

    // The upper half has arrived; the decoder fills the rest with mid-grey.
    QImage partial = filled(800, 600, QColor(0xFF808080));
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 800; ++x)
            partial.setPixel(x, y, qRgb(255, 0, 0));
    }
    // Nothing has been downloaded yet, so the cache folder may not exist, and save() does not
    // create it.
    QDir().mkpath(QFileInfo(reduced).absolutePath());
    // The format is named because Qt cannot derive one from the ".temp" suffix.
    QVERIFY(partial.save(reduced + QStringLiteral(".temp"), "PNG"));

    HVFileInfo info;
    info.key_id = QStringLiteral("m-preview_thumbnail1000");
    info.msg_id = QStringLiteral("m-preview");
    // Emitting needs a non-const object, and eventObject() hands out a const one. The test plays
    // the part of the transfer and reports 40 percent itself.
    auto* events = const_cast<HVOssEvent*>(HVOssInterface::GetInstance()->eventObject());
    emit events->DownloadProcess(info, 40);

    QTRY_COMPARE_WITH_TIMEOUT(viewer->image().size(), QSize(800, 600), kWaitMs);
    QCOMPARE(viewer->progress(), 40);
    // Row 10 lies in the red upper 300 rows that count as arrived; row 500, checked next, lies in
    // the grey part.
    QCOMPARE(viewer->image().pixel(10, 10), qRgb(255, 0, 0));
    // Where nothing arrived yet the small thumbnail shows through.
    QCOMPARE(viewer->image().pixel(10, 500), qRgb(0, 0, 255));

    // Events for other messages leave the viewer alone.
    info.key_id = info.msg_id = QStringLiteral("someone-else");
    emit events->DownloadProcess(info, 90);
    // This time the key is the plain message id without the suffix, and the viewer is expected to
    // follow it all the same.
    info.key_id = info.msg_id = QStringLiteral("m-preview");
    emit events->DownloadProcess(info, 55);
    QTRY_COMPARE_WITH_TIMEOUT(viewer->progress(), 55, kWaitMs);
}

void TestDesktopTools::smallImageIsDownloadedWhole()
{
    startStorage();
    const QByteArray png = encodedImage(filled(64, 48, Qt::darkGreen), "PNG");
    // Guards the premise of the test: at or above the limit the viewer would be expected to take
    // the reduced copy instead.
    QVERIFY(png.size() < kWholeImageLimit);
    QVERIFY(m_server.putObject(QStringLiteral("message/small.png"), png));
    HVMessage message
        = imageMessage(QStringLiteral("m-small"), QStringLiteral("message/small.png"), uint(png.size()), QSize(64, 48));

    showImageMessages({ &message }, 0);
    const QString target = cachePath(QStringLiteral("message/small.png"));
    QTRY_COMPARE_WITH_TIMEOUT(imageViewer()->imagePath(), target, kWaitMs);
    QCOMPARE(imageViewer()->image().size(), QSize(64, 48));
    // -1 stands for no transfer in progress, unlike the 0 of one that is queued.
    QCOMPARE(imageViewer()->progress(), -1);
    QVERIFY(!imageViewer()->isViewSourceButtonShown());
    const auto gets = m_server.requests("GET", QStringLiteral("message/small.png"));
    QCOMPARE(gets.size(), 1);
    // An empty process string means the object was asked for as it is, without server-side
    // scaling.
    QVERIFY(gets.first().process.isEmpty());
    // The viewer's copy shares its parameters with the caller's message.
    QCOMPARE(local(message, "localPath"), target);
}

void TestDesktopTools::largeImageGoesThroughOneReducedCopy()
{
    // 150,000 pixels of three random bytes come to about 450,000 bytes, as noise hardly
    // compresses. That has to lie above the limit for whole images and below 1 MiB, so that the
    // button gives its size in K.
    const QByteArray png = encodedImage(noise(1000, 150), "PNG");
    QVERIFY(png.size() >= kWholeImageLimit && png.size() < 1048576);
    QVERIFY(m_server.putObject(QStringLiteral("message/large.png"), png));
    m_large = imageMessage(
        QStringLiteral("m-large"), QStringLiteral("message/large.png"), uint(png.size()), QSize(1000, 150));
    QVERIFY(filled(20, 20, Qt::yellow).save(home(QStringLiteral("other.png"))));
    // The second picture is already on disk, so paging to it adds no download to the ones counted
    // below.
    HVMessage other = imageMessage(QStringLiteral("m-other"), QStringLiteral("message/other.png"), 100, QSize(20, 20));
    other.setExtendParam(QStringLiteral("localPath"), home(QStringLiteral("other.png")), QStringLiteral("business"));

    showImageMessages({ &m_large, &other }, 0);
    QtImageViewer* viewer = imageViewer();
    // Paging away and back while the copy is on its way queues no other one.
    viewer->showNext();
    viewer->showPrevious();
    const QString reduced = cachePath(QStringLiteral("message/large.png@800w_800h.jpg"));
    QTRY_COMPARE_WITH_TIMEOUT(viewer->imagePath(), reduced, kWaitMs);
    // The width is scaled from 1000 to 800, a factor of 0.8, which takes the height from 150 to
    // 120.
    QCOMPARE(viewer->image().size(), QSize(800, 120));
    QVERIFY(viewer->isViewSourceButtonShown());
    // The text shows the size of the whole file, not of the copy on screen, with one decimal:
    // 450,000 bytes would read 439.5K.
    QCOMPARE(viewer->viewSourceText(), QStringLiteral("查看源图(%1K)").arg(png.size() / 1024.0, 0, 'f', 1));

    viewer->showNext();
    QTRY_COMPARE_WITH_TIMEOUT(viewer->imagePath(), home(QStringLiteral("other.png")), kWaitMs);
    viewer->showPrevious();
    QTRY_COMPARE_WITH_TIMEOUT(viewer->imagePath(), reduced, kWaitMs);

    const auto gets = m_server.requests("GET", QStringLiteral("message/large.png"));
    // One request covers both rounds of paging: the first found the copy still on its way, the
    // second found it in the cache.
    QCOMPARE(gets.size(), 1);
    QVERIFY(gets.first().process.contains(QStringLiteral("w_800,h_800")));
    // The whole file must not be fetched until the user asks for it.
    QVERIFY(!QFileInfo::exists(cachePath(QStringLiteral("message/large.png"))));
}

// Needs the viewer as the previous test left it: the large message at index 0, showing its reduced
// copy. Emitting the signal stands in for a press of the button.
void TestDesktopTools::viewSourceFetchesTheWholeImage()
{
    QtImageViewer* viewer = imageViewer();
    QCOMPARE(viewer->currentIndex(), 0);
    emit viewer->viewSourceImage();
    // Checked without waiting: the button goes as soon as the fetch is asked for, so it cannot be
    // pressed twice.
    QVERIFY(!viewer->isViewSourceButtonShown());
    const QString whole = cachePath(QStringLiteral("message/large.png"));
    QTRY_COMPARE_WITH_TIMEOUT(viewer->imagePath(), whole, kWaitMs);
    QCOMPARE(viewer->image().size(), QSize(1000, 150));
    const auto gets = m_server.requests("GET", QStringLiteral("message/large.png"));
    // The log was not cleared in between, so the first entry is the reduced copy of the previous
    // test and the second is the whole file.
    QCOMPARE(gets.size(), 2);
    QVERIFY(gets.last().process.isEmpty());
}

void TestDesktopTools::localFilesAreShown()
{
    QVERIFY(filled(30, 20, Qt::cyan).save(home(QStringLiteral("a.png"))));
    QVERIFY(filled(50, 40, Qt::magenta).save(home(QStringLiteral("b.png"))));
    // Empties the log so that the check at the end proves local files cause no request.
    m_server.clearRequests();
    showImageFiles({ home(QStringLiteral("a.png")), home(QStringLiteral("b.png")) }, 1);
    QTRY_COMPARE_WITH_TIMEOUT(imageViewer()->imagePath(), home(QStringLiteral("b.png")), kWaitMs);
    QCOMPARE(imageViewer()->imageList().size(), 2);
    // From the last of two pictures the next one is the first: paging wraps around.
    imageViewer()->showNext();
    QTRY_COMPARE_WITH_TIMEOUT(imageViewer()->imagePath(), home(QStringLiteral("a.png")), kWaitMs);
    // While the web tools window is up the viewer stays inside the main window.
    const QRect area(40, 30, 700, 500);
    setImageViewerAreaSource([area] { return area; });
    // A second list replaces the first.
    showImageFiles({ home(QStringLiteral("b.png")) }, 5);
    QCOMPARE(imageViewer()->availableRect(), area);
    // Sized for the new picture and put in the middle of that area.
    QTRY_COMPARE_WITH_TIMEOUT(imageViewer()->imagePath(), home(QStringLiteral("b.png")), kWaitMs);
    const QRect placed = imageViewer()->geometry();
    QCOMPARE(placed.size(), imageViewer()->windowSizeFor(QSize(50, 40)));
    // Integer halves of odd and even sizes can differ by a pixel in each direction, hence the
    // tolerance of 2.
    QVERIFY2((placed.center() - area.center()).manhattanLength() <= 2,
        qPrintable(QStringLiteral("%1, %2").arg(placed.center().x()).arg(placed.center().y())));
    // An empty rectangle means no restriction. It also keeps the area from carrying over into
    // later tests.
    setImageViewerAreaSource([] { return QRect(); });
    showImageFiles({ home(QStringLiteral("b.png")) }, 0);
    QVERIFY(imageViewer()->availableRect() != area);
    QCOMPARE(imageViewer()->currentIndex(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(imageViewer()->imagePath(), home(QStringLiteral("b.png")), kWaitMs);
    QVERIFY(m_server.requests().isEmpty());
}

void TestDesktopTools::wholeTooLargeIsShownByItsCopy_data()
{
    QTest::addColumn<QSize>("whole");
    QTest::addColumn<bool>("ownCopy");
    QTest::addColumn<QString>("shown"); // "whole", "copy" or empty: refused
    QTest::newRow("a photo and its copy") << QSize(16, 12) << true << "whole";
    QTest::newRow("too large, its copy beside it") << QSize(9000, 9000) << true << "copy";
    // The message names the whole file as its own reduced copy. A smaller file does lie beside it
    // on disk, but the message does not point there, so nothing is shown.
    QTest::newRow("too large, no copy but itself") << QSize(9000, 9000) << false << QString();
}

// As a sender has her own picture: the whole file and the smaller copy made
// of it. The viewer shows the whole, or the copy where the whole is too
// large to show, as the receivers see it.
void TestDesktopTools::wholeTooLargeIsShownByItsCopy()
{
    QFETCH(QSize, whole);
    QFETCH(bool, ownCopy);
    QFETCH(QString, shown);
    // The row name becomes part of the file names and the message id, so no row meets the files or
    // the message of another.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString wholePath = home(tag + QStringLiteral(".jpg"));
    const QString copyPath = home(tag + QStringLiteral("@800w_800h.jpg"));
    {
        // The inner block closes the file, which flushes it to disk before the viewer reads it.
        QFile file(wholePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The encoded picture is 16 by 12 in every row; just the size handed over differs, so no
        // row has to encode 9000 by 9000 pixels, which would take 324,000,000 bytes in memory.
        file.write(jpegClaimingSize(encodedImage(filled(16, 12, Qt::darkBlue), "jpeg"), whole));
    }
    // At 80 by 60 the copy differs in size from the 16 by 12 whole, so the size of the shown
    // picture tells which file was read.
    QVERIFY(filled(80, 60, Qt::darkRed).save(copyPath));
    HVMessage message = imageMessage(tag, QStringLiteral("message/%1.jpg").arg(tag), 300000, whole);
    message.setExtendParam(QStringLiteral("localPath"), wholePath, QStringLiteral("business"));
    message.setExtendParam(
        QStringLiteral("thumb1000LocalPath"), ownCopy ? copyPath : wholePath, QStringLiteral("business"));

    showImageMessages({ &message }, 0);
    QtImageViewer* viewer = imageViewer();
    if (shown.isEmpty()) {
        QCOMPARE(viewer->imageList().value(0), wholePath);
        // The image could be null simply because reading has not finished, so the readers are
        // waited for before its absence counts as a refusal.
        QVERIFY(PeerImageReader::waitForDone(kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(viewer->image().isNull(), kWaitMs);
        QVERIFY(viewer->imagePath().isEmpty());
        return;
    }
    const QString expected = shown == QLatin1String("whole") ? wholePath : copyPath;
    QTRY_COMPARE_WITH_TIMEOUT(viewer->imagePath(), expected, kWaitMs);
    QCOMPARE(viewer->image().size(), shown == QLatin1String("whole") ? QSize(16, 12) : QSize(80, 60));
    // Its whole is here: nothing to fetch.
    QVERIFY(!viewer->isViewSourceButtonShown());
}

void TestDesktopTools::captureGoesToTheClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Starting from an empty clipboard, a 12 by 8 picture can have come from the capture alone.
    clipboard->clear();
    setScreenCapturer([] { return std::make_shared<QPixmap>(QPixmap::fromImage(filled(12, 8, Qt::red))); });
    copyScreenToClipboard();
    QCOMPARE(clipboard->pixmap().size(), QSize(12, 8));

    // A cancelled capture leaves the clipboard as it was.
    setScreenCapturer([] { return std::shared_ptr<QPixmap>(); });
    copyScreenToClipboard();
    QCOMPARE(clipboard->pixmap().size(), QSize(12, 8));
    // Takes the test's capturer out again, so it does not outlive this test.
    setScreenCapturer(nullptr);
}

void TestDesktopTools::shutdownDeletesTheViewer()
{
    // QPointer turns null when the object is destroyed, where a plain pointer would dangle and
    // could not be tested.
    QPointer<QtImageViewer> viewer = imageViewer();
    QVERIFY(viewer);
    stopLocalServer();
    // Checked without running the event loop: the viewer has to be gone by the time
    // stopLocalServer() returns. After that imageViewer() gives null rather than making a new one,
    // which is why this test comes last.
    QVERIFY(!viewer);
    QVERIFY(!imageViewer());
}

// With the widgets module in use this macro creates a QApplication, which the viewer window needs.
// The moc output is included below because the Q_OBJECT class is defined in a source file, not a
// header.
QTEST_MAIN(TestDesktopTools)
#include "tst_desktoptools.moc"
