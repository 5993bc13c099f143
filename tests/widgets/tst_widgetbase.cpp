/*
 * Checks the two overlays a page can lay over itself, one for loading and one for missing data.
 * Page gives the tests a 300 by 200 widget with a chosen placeholder type and a count of reload
 * calls. The overlays are made on request, so a null loadingWnd() or noDataWnd() means none exists
 * yet. Pages are shown first because a child widget counts as visible only when its parent is
 * shown.
 */
#include "CLoadingWnd.h"
#include "CWidgetBase.h"
#include "CWithoutDataEmptyWnd.h"
#include "CWithoutDataWndTemplate.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

class Page : public CWidgetBase
{
public:
    // Type 0 has no placeholder, so tests of the loading overlay leave the argument out.
    explicit Page(int noDataType = 0)
    {
        setNoDataType(noDataType);
        resize(300, 200);
    }
    void reloadData() override { ++reloads; }
    int reloads = 0;
};

} // namespace

class TestWidgetBase : public QObject
{
    Q_OBJECT

private slots:
    void loadingOverlayIsCreatedOnceAndCoversThePage();
    void hideLoadingKeepsOverlayUntilMinimumTime();
    void resizeMovesOnlyAVisibleLoadingOverlay();
    void reloadFromFailurePageCallsReloadData();
    void loadingTimeoutReachesOverlay();
    void placeholderForEachType_data();
    void placeholderForEachType();
    void noDataOverlayFollowsResizeAndHides();
};

void TestWidgetBase::loadingOverlayIsCreatedOnceAndCoversThePage()
{
    Page page;
    page.show();
    QVERIFY(!page.loadingWnd());
    page.hideLoadingWnd(); // nothing to hide yet
    page.setLoadingTimeout(100);
    QVERIFY(!page.loadingWnd());

    page.showLoadingWnd();
    CLoadingWnd* overlay = page.loadingWnd();
    // A failed QVERIFY returns from the test, so the dereferences below can't meet a null pointer.
    QVERIFY(overlay);
    QCOMPARE(overlay->parentWidget(), &page);
    QCOMPARE(overlay->geometry(), page.rect());
    QVERIFY(overlay->isVisible());
    QCOMPARE(overlay->loadingState(), 1);
    QCOMPARE(overlay->styleSheet(), QStringLiteral("CLoadingWnd{border:0px;background:rgba(255,255,255,127);}"));
    // Mode 1: no restart hint.
    QVERIFY(!overlay->findChild<QFrame*>("framerestarttimer")->isVisibleTo(overlay));

    page.showLoadingWnd();
    QCOMPARE(page.loadingWnd(), overlay);
    // The pointer check alone would miss an extra overlay left among the children.
    QCOMPARE(page.findChildren<CLoadingWnd*>().size(), 1);
}

void TestWidgetBase::hideLoadingKeepsOverlayUntilMinimumTime()
{
    Page page;
    page.show();
    page.showLoadingWnd();
    page.hideLoadingWnd();
    // Hiding straight after showing only moves the state to 2. The overlay must then vanish by
    // itself within the 3000 ms polled below.
    QCOMPARE(page.loadingWnd()->loadingState(), 2);
    QVERIFY(page.loadingWnd()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!page.loadingWnd()->isVisible(), 3000);
}

void TestWidgetBase::resizeMovesOnlyAVisibleLoadingOverlay()
{
    Page page;
    page.show();
    page.showLoadingWnd();
    page.resize(500, 400);
    // A resize leaves the overlay one pixel narrower than the page, 499 for 500, whereas showing
    // it gives the full page.rect().
    QCOMPARE(page.loadingWnd()->geometry(), QRect(0, 0, 499, 400));

    page.loadingWnd()->hide();
    page.resize(640, 480);
    QCOMPARE(page.loadingWnd()->geometry(), QRect(0, 0, 499, 400));
}

void TestWidgetBase::reloadFromFailurePageCallsReloadData()
{
    Page page;
    page.show();
    page.showLoadingWnd();
    // Setting state 3 by hand brings up the failure page without waiting for a timeout. The click
    // must both call reloadData() and return the overlay to state 1.
    page.loadingWnd()->setLoadingState(3);
    QTest::mouseClick(page.loadingWnd()->findChild<QPushButton*>("pushButtonReload"), Qt::LeftButton);
    QCOMPARE(page.reloads, 1);
    QCOMPARE(page.loadingWnd()->loadingState(), 1);
}

void TestWidgetBase::loadingTimeoutReachesOverlay()
{
    Page page;
    page.show();
    page.showLoadingWnd();
    page.setLoadingTimeout(30);
    // The overlay already exists when the timeout changes, so it is shown again and must reach
    // state 3 unaided.
    page.showLoadingWnd();
    QTRY_COMPARE(page.loadingWnd()->loadingState(), 3);
}

void TestWidgetBase::placeholderForEachType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("iconImage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("textShown");

    QTest::newRow("tag manager") << 1 << "friendpage/tag_empty.png" << QStringLiteral("您还没有任何分组") << true;
    // This type has an icon only: its text label must exist but stay hidden.
    QTest::newRow("tag member") << 2 << "friendpage/tagmember_empty.png" << QString() << false;
    QTest::newRow("empty") << 3 << "msgpage/dataempty.png" << QStringLiteral("暂时没有数据") << true;
    QTest::newRow("chat list") << 4 << "msgpage/listnoitem.png" << QStringLiteral("暂时没有新消息") << true;
    QTest::newRow("org tags") << 5 << "friendpage/org_tag_empth.png" << QStringLiteral("马上在下方新增标签吧！")
                              << true;
}

void TestWidgetBase::placeholderForEachType()
{
    QFETCH(int, type);
    QFETCH(QString, iconImage);
    QFETCH(QString, text);
    QFETCH(bool, textShown);

    Page page(type);
    page.show();
    page.showNoDataWnd();
    QWidget* overlay = page.noDataWnd();
    QVERIFY(overlay);
    QVERIFY(overlay->isVisible());
    QCOMPARE(overlay->geometry(), page.rect());

    QLabel* icon = nullptr;
    QLabel* label = nullptr;
    // Type 3 has its own widget class with label accessors. For the other types the labels are
    // told apart by child order, icon first.
    if (type == 3) {
        auto* empty = dynamic_cast<CWithoutDataEmptyWnd*>(overlay);
        QVERIFY(empty);
        icon = empty->pictureLabel();
        label = empty->textLabel();
        QCOMPARE(empty->titleLabel()->text(), QStringLiteral("很遗憾"));
    } else {
        QVERIFY(dynamic_cast<CWithoutDataWnd*>(overlay));
        const auto labels = overlay->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(labels.size(), 2);
        icon = labels.at(0);
        label = labels.at(1);
    }
    QVERIFY2(icon->styleSheet().contains(iconImage), qPrintable(icon->styleSheet()));
    QCOMPARE(label->isVisibleTo(overlay), textShown);
    if (textShown)
        QVERIFY2(label->text().contains(text), qPrintable(label->text()));

    page.showNoDataWnd();
    QCOMPARE(page.noDataWnd(), overlay);
}

void TestWidgetBase::noDataOverlayFollowsResizeAndHides()
{
    // Types outside 1 to 5 create no child at all, and hiding must cope with the missing overlay.
    for (int type : { 0, 6, -1 }) {
        Page page(type);
        page.show();
        page.showNoDataWnd();
        QVERIFY(!page.noDataWnd());
        QVERIFY(page.findChildren<QWidget*>().isEmpty());
        page.hideNoDataWnd();
    }

    Page page(4);
    page.show();
    page.showNoDataWnd();
    page.noDataWnd()->hide();
    // The placeholder follows the page even while hidden.
    page.resize(420, 260);
    // The width is 420 less one again; the next show restores the full 420.
    QCOMPARE(page.noDataWnd()->geometry(), QRect(0, 0, 419, 260));
    page.showNoDataWnd();
    QCOMPARE(page.noDataWnd()->geometry(), page.rect());
    page.hideNoDataWnd();
    QVERIFY(!page.noDataWnd()->isVisible());
}

QTEST_MAIN(TestWidgetBase)
#include "tst_widgetbase.moc"
