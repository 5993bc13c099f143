// The avatar masks: one per size the avatar code draws, round, and none
// before they are loaded.
#include "MaskImages.h"

#include <QImage>
#include <QtTest>

class TestMaskImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sizes_data();
    void sizes();
};

void TestMaskImages::initTestCase()
{
    QVERIFY(MaskImages::mask(40).isNull());
    MaskImages::load();
    QVERIFY(MaskImages::isLoaded());
}

void TestMaskImages::sizes_data()
{
    QTest::addColumn<int>("size");
    for (int size : { 30, 40, 46, 50, 56, 60, 88, 100 })
        QTest::addRow("%d", size) << size;
}

void TestMaskImages::sizes()
{
    QFETCH(int, size);
    const QImage mask = MaskImages::mask(size);
    QCOMPARE(mask.size(), QSize(size, size));
    // Opaque in the middle, clear in the corners: a circle.
    QCOMPARE(qAlpha(mask.pixel(size / 2, size / 2)), 255);
    QCOMPARE(qAlpha(mask.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(mask.pixel(size - 1, size - 1)), 0);
}

QTEST_GUILESS_MAIN(TestMaskImages)
#include "tst_maskimages.moc"
