#include "TestHome.h"
#include "WidgetHelper.h"

#include <QFile>
#include <QFontMetrics>
#include <QProcess>
#include <QtTest>

class TestWidgetHelpers : public QObject
{
    Q_OBJECT

private slots:
    void gridSize_data();
    void gridSize();
    void wrapExplicitBreaks();
    void wrapInsertsBreaksWhereItWraps();
    void wrapEdgeCases();
    void imageViewerArguments_data();
    void imageViewerArguments();
    void loadImageWithDefault();

private:
    TestHome m_home;
};

void TestWidgetHelpers::gridSize_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("height");

    // Tiles are 90 by 60 with a gap of 10. Three columns need 3 * 90 + 2 * 10 = 290, which fits in
    // 300; seven tiles then fill three rows, 3 * 60 + 2 * 10 = 200 high.
    QTest::newRow("three by three") << 300 << 7 << 3 << 3 << 200;
    QTest::newRow("exact fit") << 290 << 3 << 3 << 1 << 60;
    // One pixel under 290 leaves two columns, so three tiles take two rows: 2 * 60 + 10 = 130.
    QTest::newRow("one short of a column") << 289 << 3 << 2 << 2 << 130;
    // With no column or no tile there are zero rows, and the height is a fixed 40.
    QTest::newRow("narrower than a tile") << 80 << 5 << 0 << 0 << 40;
    QTest::newRow("no tiles") << 300 << 0 << 3 << 0 << 40;
    QTest::newRow("one tile") << 90 << 1 << 1 << 1 << 60;
}

void TestWidgetHelpers::gridSize()
{
    QFETCH(int, width);
    QFETCH(int, count);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, height);

    // No row expects -9, so an output the helper failed to set shows up even where 0 is expected.
    int outRows = -9;
    int outColumns = -9;
    const QSize size = GetGridSize(width, count, 90, 60, 10, &outRows, &outColumns);
    QCOMPARE(outColumns, columns);
    QCOMPARE(outRows, rows);
    QCOMPARE(size, QSize(width, height));
}

void TestWidgetHelpers::wrapExplicitBreaks()
{
    QFont font;
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    QString text = QStringLiteral("short\r\na much longer line");
    const QSize size = GetWrapTextSize(1000, text, font, 10);
    QCOMPARE(text, QStringLiteral("short\n\na much longer line")); // CR became LF
    int wider = 0;
    // Advances are added character by character, because measuring a whole line could give another
    // width through kerning. The text fits in 1000, so the widest line sets the result.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        int w = 0;
        for (const QChar c : line)
            w += metrics.horizontalAdvance(c);
        wider = qMax(wider, w);
    }
    QCOMPARE(size.width(), wider);
    QCOMPARE(size.height(), 3 * metrics.height());

    // A taller minimum line height counts for every line.
    QString two = QStringLiteral("a\nb");
    QCOMPARE(GetWrapTextSize(1000, two, font, 40).height(), 80);
}

void TestWidgetHelpers::wrapInsertsBreaksWhereItWraps()
{
    QFont font;
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    const int w = metrics.horizontalAdvance(QLatin1Char('m'));
    QString text(10, QLatin1Char('m'));
    // Room for four characters a line: 4 + 4 + 2.
    const QSize size = GetWrapTextSize(4 * w + w / 2, text, font, 0);
    QCOMPARE(text, QStringLiteral("mmmm\nmmmm\nmm"));
    QCOMPARE(size, QSize(4 * w + w / 2, 3 * metrics.height()));
}

void TestWidgetHelpers::wrapEdgeCases()
{
    QFont font;
    font.setPixelSize(14);
    const QFontMetrics metrics(font);

    QString empty;
    // Empty text still takes one line of the minimum height, and its width is -1.
    QCOMPARE(GetWrapTextSize(100, empty, font, 22), QSize(-1, 22));

    // A character wider than the whole width stops the walk at once.
    QString wide = QStringLiteral("i\nW");
    const int wWidth = metrics.horizontalAdvance(QLatin1Char('W'));
    const QSize stopped = GetWrapTextSize(wWidth - 1, wide, font, 0);
    // Only the line holding "i" is counted, so the height is one line although the text has two.
    QCOMPARE(stopped, QSize(wWidth - 1, metrics.height()));
}

void TestWidgetHelpers::imageViewerArguments_data()
{
    QTest::addColumn<QString>("images");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("argument");

    QTest::newRow("two images") << "/a/1.png|/a/2.png" << 1 << "0*test*/a/1.png|/a/2.png*1";
    // The path holds what look like QString::arg() placeholders; chained arg() calls would replace
    // them with later values.
    QTest::newRow("percent signs stay") << "/b/%1 %2.png" << 0 << "0*test*/b/%1 %2.png*0";
}

void TestWidgetHelpers::imageViewerArguments()
{
    QFETCH(QString, images);
    QFETCH(int, index);
    QFETCH(QString, argument);

    const QString log = m_home.filePath(QStringLiteral("viewer.log"));
    // The rows share one log path, so the last row's output must go first.
    QFile::remove(log);
    // The child takes its environment when it starts, so this has to come before the launch.
    qputenv("FAKE_PROGRAM_LOG", log.toLocal8Bit());
    QProcess process;
    OpenImageViewer(process, images, index, QStringLiteral(QUORVEL_FAKE_PROGRAM));
    QVERIFY(process.waitForFinished(10000));
    // The process object stays open after the child has exited, which is why a second run must
    // close it.
    QCOMPARE(process.openMode(), QIODevice::ReadWrite);

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList fields = QString::fromLocal8Bit(file.readAll()).trimmed().split(QLatin1Char('\t'));
    QCOMPARE(fields.size(), 2);
    QCOMPARE(fields.at(1), argument);

    // Run again on the same process object: the earlier run is closed first.
    OpenImageViewer(process, images, index + 1, QStringLiteral(QUORVEL_FAKE_PROGRAM));
    QVERIFY(process.waitForFinished(10000));
    qunsetenv("FAKE_PROGRAM_LOG");
}

void TestWidgetHelpers::loadImageWithDefault()
{
    QImage picture(12, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString png = m_home.filePath(QStringLiteral("p.png"));
    QVERIFY(picture.save(png));
    const QString disguised = m_home.filePath(QStringLiteral("p.bin"));
    // The suffix names no image format, so save() needs it spelled out. Loading this file later
    // shows that the content decides, not the name.
    QVERIFY(picture.save(disguised, "PNG"));
    // The fallback differs in size and colour, so the tests can tell which picture was loaded.
    QImage fallback(5, 5, QImage::Format_RGB32);
    fallback.fill(Qt::blue);
    const QString fallbackPath = m_home.filePath(QStringLiteral("default.png"));
    QVERIFY(fallback.save(fallbackPath));
    QVERIFY(m_home.writeFile(QStringLiteral("junk.png"), "not a picture"));

    QImage image;
    QVERIFY(LoadImageWithDefault(image, png, fallbackPath));
    QCOMPARE(image.size(), QSize(12, 8));
    QVERIFY(LoadImageWithDefault(image, disguised, fallbackPath));
    QCOMPARE(image.size(), QSize(12, 8));
    QVERIFY(LoadImageWithDefault(image, m_home.filePath(QStringLiteral("junk.png")), fallbackPath));
    QCOMPARE(image.size(), QSize(5, 5));
    QVERIFY(LoadImageWithDefault(image, m_home.filePath(QStringLiteral("missing.png")), fallbackPath));
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::blue));
    // Only when the fallback can't be loaded either does the helper report failure.
    QVERIFY(!LoadImageWithDefault(
        image, m_home.filePath(QStringLiteral("missing.png")), m_home.filePath(QStringLiteral("missing too.png"))));
}

QTEST_MAIN(TestWidgetHelpers)
#include "tst_widgethelpers.moc"
