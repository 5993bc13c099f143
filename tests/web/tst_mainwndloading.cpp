// The start-up splash: its place, its looping animation and its end.
#include "CTKSMainWndLoadingWnd.h"
#include "TestHome.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMovie>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A 1 x 1 animation of two frames, played once by itself.
QByteArray twoFrameGif()
{
    const QByteArray header = QByteArray::fromHex("474946383961010001008000" "00ffffff000000");
    const QByteArray frame = QByteArray::fromHex("21f90400050000002c0000000001000100000202440100");
    // The same frame goes in twice between one header and one closing byte, which gives the frame
    // count of 2 that initTestCase checks.
    return header + frame + frame + QByteArray::fromHex("3b");
}

} // namespace

class TestMainWndLoading : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void placedInTheMiddleOfTheScreen();
    void animationLoopsWhileShown();
    void finishClosesAndStops();

private:
    TestHome m_home;
    QString m_gif;
};

void TestMainWndLoading::initTestCase()
{
    QVERIFY(m_home.writeFile(QStringLiteral("loading.gif"), twoFrameGif()));
    m_gif = m_home.filePath(QStringLiteral("loading.gif"));
    // A plain QMovie reads the file first, so a picture that cannot be read shows up here and not
    // as a fault of the splash.
    QMovie probe(m_gif);
    QVERIFY(probe.isValid());
    QCOMPARE(probe.frameCount(), 2);
}

void TestMainWndLoading::placedInTheMiddleOfTheScreen()
{
    CTKSMainWndLoadingWnd splash(QString(), nullptr);
    QCOMPARE(splash.size(), QSize(382, 450));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QRect expected(0, 0, 382, 450);
    // moveCenter shifts the rectangle and keeps its size. In an area of 1920 x 1040 at the origin
    // the centre is (959, 519), which puts the corner at (769, 295).
    expected.moveCenter(area.center());
    QCOMPARE(splash.geometry(), expected);
    QCOMPARE(splash.cursor().shape(), Qt::BlankCursor);
    auto* label = splash.findChild<QLabel*>(QStringLiteral("labelMovie"));
    QVERIFY(label);
    QCOMPARE(label->geometry(), QRect(0, 0, 382, 450));
    QCOMPARE(label->movie(), splash.movie());
    QVERIFY(!splash.isVisible());
}

void TestMainWndLoading::animationLoopsWhileShown()
{
    CTKSMainWndLoadingWnd splash(QString(), nullptr);
    // Connected before start, so the first finish cannot be missed.
    QSignalSpy finished(splash.movie(), &QMovie::finished);
    splash.start(m_gif);
    QVERIFY(splash.isVisible());
    QCOMPARE(splash.movieSpeed(), 100);
    // The file plays once; the splash starts it again each time.
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 2, 20000);
    // Two finishes of a file that plays once need a restart between them, and Running after the
    // second shows a further round under way.
    QCOMPARE(splash.movie()->state(), QMovie::Running);

    splash.hide();
    const int before = finished.count();
    // Hiding may let the current round play out, so one more finish is accepted here; the next
    // line then requires the movie to come to rest.
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() > before || splash.movie()->state() == QMovie::NotRunning, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(splash.movie()->state(), QMovie::NotRunning, 20000);
}

void TestMainWndLoading::finishClosesAndStops()
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CTKSMainWndLoadingWnd splash(QString(), nullptr);
    splash.start(m_gif);
    QVERIFY(splash.isVisible());
    splash.finishLoading(&window);
    // Checked without waiting: the splash is hidden and its movie stopped by the time
    // finishLoading returns.
    QVERIFY(!splash.isVisible());
    QCOMPARE(splash.movie()->state(), QMovie::NotRunning);
}

QTEST_MAIN(TestMainWndLoading)
#include "tst_mainwndloading.moc"
