// The contact card popup filled from the logged-in user of the store, with a
// long organisation name elided and whole in the tool tip.
#include "CCardsIntroducePage.h"
#include "CLineEditNoFrame.h"
#include "HVAvatar.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "TestHome.h"

#include <QLabel>
#include <QtTest>

// The card has no data of its own here: the tests change the logged-in user held by the store, and
// the card reads from there.
class TestCardsIntroducePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void filledFromTheStore_data();
    void filledFromTheStore();
    void meMarkShowsOnTheCard();

private:
    TestHome m_home;
};

void TestCardsIntroducePage::initTestCase()
{
    // Has to run before a test asks the platform for its context service.
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
}

void TestCardsIntroducePage::filledFromTheStore_data()
{
    // The short name has 4 characters and fits, the long one has 26 and has to be cut.
    QTest::addColumn<QString>("organisation");
    QTest::addColumn<bool>("elided");
    QTest::newRow("short name") << "华东汽配" << false;
    QTest::newRow("long name") << "上海市浦东新区华东汽车配件贸易有限责任公司第二分公司" << true;
}

void TestCardsIntroducePage::filledFromTheStore()
{
    QFETCH(QString, organisation);
    QFETCH(bool, elided);
    // This is the store's own object, so the values set here are what the card reads. They are set
    // before the card is built, because its constructor already fills it.
    HVUser* me = HVPlatform::instance()->getContextService()->GetMySelf();
    QVERIFY(me);
    me->setID(QStringLiteral("zw_bu"));
    me->setName(QStringLiteral("张伟"));
    me->setPhone(QStringLiteral("13800001001"));
    me->setOrgName(organisation);

    CCardsIntroducePage card;
    QCOMPARE(card.size(), QSize(248, 150));
    QVERIFY(card.windowFlags().testFlag(Qt::Popup));
    QCOMPARE(card.nickEdit()->fullText(), QStringLiteral("张伟"));
    QCOMPARE(card.avatar()->kind(), int(HVAvatar::User));
    QCOMPARE(card.avatar()->ids(), QStringList { QStringLiteral("zw_bu") });
    QCOMPARE(card.phoneLabel()->text(), QStringLiteral("13800001001"));
    QVERIFY(card.phoneLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);

    QLabel* label = card.organisationLabel();
    QCOMPARE(label->toolTip(), organisation);
    // The label has to stay narrower than the 248 pixel card, or the long name would not need
    // cutting.
    QVERIFY(label->width() < 200);
    const QString shown = label->text();
    if (elided) {
        // U+2026 is the ellipsis. Ending in it is not enough: the text must also be shorter than
        // the name and fit the label.
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(shown.length() < organisation.length());
        // Measured with the label's own font, since another font would give another width.
        QVERIFY(QFontMetrics(label->font()).horizontalAdvance(shown) <= label->width());
    } else {
        QCOMPARE(shown, organisation);
    }

    // A later change shows on the next refill.
    me->setPhone(QStringLiteral("13900000000"));
    card.updateUserInfo();
    QCOMPARE(card.phoneLabel()->text(), QStringLiteral("13900000000"));
}

void TestCardsIntroducePage::meMarkShowsOnTheCard()
{
    CCardsIntroducePage card;
    auto* mark = card.findChild<QLabel*>(QStringLiteral("labelMeIcon"));
    QVERIFY(mark);
    card.show();
    // The card has to be on screen before it is grabbed, so that it is laid out and painted.
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    const QImage image = card.grab().toImage();
    // The mark's cell is drawn in a colour of its own, not white on the white card.
    const QRect cell(mark->mapTo(&card, QPoint(0, 0)), mark->size());
    int coloured = 0;
    // QRect::bottom() and right() are the last row and column inside the rectangle, hence the <=
    // in both loops.
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Adds 1 for a strongly blue pixel. White (255, 255, 255) passes the blue test but
            // fails the red one, while (0, 120, 255) counts.
            coloured += c.blue() > 200 && c.red() < 120;
        }
    }
    // Twenty pixels rule out a few stray ones at an edge. The count is printed on failure.
    QVERIFY2(coloured >= 20, qPrintable(QString::number(coloured)));
}

QTEST_MAIN(TestCardsIntroducePage)
#include "tst_cardsintroducepage.moc"
