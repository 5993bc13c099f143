// The organisation details dialog: the record shown from the service's reply,
// the shop photos with their downloads and viewer, a failed reply leaving the
// page as it was, and a reply arriving after the dialog was closed.
#include "ApiServiceBase.h"
#include "CDetailsPage.h"
#include "CFriendsImpl.h"
#include "DesktopTools.h"
#include "HVOrganize.h"
#include "HVUser.h"
#include "IContextService.h"
#include "QtImageViewer.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVPlatform.h"
#include "TestHome.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QtTest>

namespace {

// The prefix must match the API base URL set in initTestCase(), or the replies registered under
// this path would never meet the page's request.
constexpr auto kOrganInfo = "/ctx/tks2/oum202";

// A complete mode 0 record, which the tests copy and then override key by key. Its values feed
// exact assertions: the name and introduction carry tags, the amounts and rates have fixed printed
// forms, and there is no "id", so a test that looks the record up in the store adds one.
QVariantMap organisation()
{
    return { { "organName", "<b>丰田配件</b>" }, { "organAbbr", "丰配" }, { "telephone", "021-5555" },
        { "provinceName", "上海" }, { "address", "浦东 1 号" }, { "indName", "汽配" },
        { "className", "经销商" }, { "classRoleName", "一级" }, { "keyword", "滤清器" },
        { "affiliation", "华东联盟" }, { "introduction", "<img src=x>简介" }, { "mode", 0 },
        { "organPhotoList", QVariantList { QVariantMap { { "photoType", 1 }, { "path", "organ/1.jpg" } } } },
        { "buyerTradeAmt", 1234567.0 }, { "buyerDealRate", 98.5 }, { "buyerDisputeRate", 0.0 },
        { "tradeAmt", 12.0 }, { "dealRate", 100.0 }, { "disputeRate", 1.5 } };
}

// Wraps a record as the service does on success: retCode "200" with the record under result.organ.
// The failure test builds its own reply with another retCode.
FakeRestServer::Reply ok(const QVariantMap& organ)
{
    return FakeRestServer::json(QVariantMap { { "retCode", "200" },
        { "result", QVariantMap { { "organ", organ } } } });
}

// Gives null for an unknown object name, and the callers dereference the result at once, so
// renaming a widget in the dialog breaks these tests.
QLabel* label(const CDetailsPage& page, const char* name)
{
    return page.findChild<QLabel*>(QString::fromLatin1(name));
}

// Asks isHidden() and not isVisible(), because most tests never show the page and isVisible()
// would then be false for every child. isHidden() is true here only for a row the page has hidden
// itself.
bool shown(const CDetailsPage& page, const char* name)
{
    return !page.findChild<QWidget*>(QString::fromLatin1(name))->isHidden();
}

// Reads row 1 of the table, where the page puts the figures. The cell must already hold an item.
QString cell(const CDetailsPage& page, const char* table, int column)
{
    return page.findChild<QTableWidget*>(QString::fromLatin1(table))->item(1, column)->text();
}

} // namespace

class TestDetailsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsTheOrganisation();
    void personalAccount_data();
    void personalAccount();
    void shopPhotosFollowDownloads();
    void failedReplyChangesNothing();
    void closedDialogDropsALateReply();

private:
    // Waits for the request and the delivery of its reply.
    void settle();

    // Constructed with the test object, so it is in place before initTestCase() initialises the
    // platform.
    TestHome m_home;
    FakeRestServer m_server;
};

void TestDetailsPage::initTestCase()
{
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
    QVERIFY(m_server.start());
    // A static setting, so it holds for every test in this run.
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
}

// Runs before each test and each data row. Emptying the request list lets tests count from zero,
// and resetting the group stops the "5" of one personalAccount() row from reaching the next.
void TestDetailsPage::init()
{
    m_server.clearRequests();
    HVConfiger::instance()->setSingleGroup(QString());
}

// Runs once the test's local page is gone, so leftover work ends here and not in the next test.
void TestDetailsPage::cleanup()
{
    settle();
}

void TestDetailsPage::settle()
{
    // An idle pool only says that the workers have finished. What they posted to the main thread
    // is still queued and is delivered by the next two calls.
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
    // Deferred deletes posted at the current loop level are skipped by the general call above, so
    // they have to be requested by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestDetailsPage::showsTheOrganisation()
{
    m_server.setReply(QString::fromLatin1(kOrganInfo), ok(organisation()));
    CDetailsPage page(nullptr);
    page.setOrganId(77);
    // The wait runs the event loop until the reply has been applied, which lets the checks below
    // read the page directly. The tags must come through as plain characters.
    QTRY_COMPARE(label(page, "labelNameVal")->text(), QStringLiteral("<b>丰田配件</b>"));

    QCOMPARE(m_server.requests().size(), 1);
    // toString() makes the check hold whether the id was sent as a number or as text.
    QCOMPARE(m_server.requests().first().map().value("param").toMap().value("queryOrganId").toString(),
        QStringLiteral("77"));
    QCOMPARE(label(page, "labelNick")->text(), QStringLiteral("<b>丰田配件</b>"));
    // Server texts never become markup.
    QCOMPARE(label(page, "labelNameVal")->textFormat(), Qt::PlainText);
    QCOMPARE(label(page, "labelDetailVal")->textFormat(), Qt::PlainText);
    QCOMPARE(label(page, "labelNick")->textFormat(), Qt::PlainText);
    QCOMPARE(label(page, "labelPhone")->text(), QStringLiteral("业务电话："));
    // The record names a province and nothing finer, yet the two trailing spaces belong to the
    // expected text.
    QCOMPARE(label(page, "labelRegionVal")->text(), QStringLiteral("上海  "));
    QVERIFY(shown(page, "labelRegion"));
    // The record has a photo of type 1 with a path, which counts as a licence. personalAccount()
    // covers the empty path.
    QCOMPARE(label(page, "labelLicenseImg")->text(), QStringLiteral("已审核"));
    QCOMPARE(label(page, "labelAllianceVal")->text(), QStringLiteral("华东联盟"));
    QVERIFY(shown(page, "labelAlliance"));
    // The amount is printed with six significant digits, so 1234567 becomes 1.23457e+06. Columns
    // 0, 1 and 2 hold amount, deal rate and dispute rate.
    QCOMPARE(cell(page, "buyerTableWidget", 0), QStringLiteral("1.23457e+06"));
    QCOMPARE(cell(page, "buyerTableWidget", 1), QStringLiteral("98.5%"));
    QCOMPARE(cell(page, "sellerTableWidget", 2), QStringLiteral("1.5%"));
    QVERIFY(shown(page, "buyerTableWidget"));
    QCOMPARE(page.organFullInfo().organ.organName, QStringLiteral("<b>丰田配件</b>"));
}

// The organisation rows depend on the mode alone, while the trade tables need mode 0 and also an
// empty single group. That is why the second row expects true and then false.
void TestDetailsPage::personalAccount_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("singleGroup");
    QTest::addColumn<bool>("organRows");
    QTest::addColumn<bool>("trades");
    QTest::newRow("organisation") << 0 << QString() << true << true;
    QTest::newRow("organisation, single group") << 0 << QStringLiteral("5") << true << false;
    QTest::newRow("personal") << 1 << QString() << false << false;
}

void TestDetailsPage::personalAccount()
{
    QFETCH(int, mode);
    QFETCH(QString, singleGroup);
    QFETCH(bool, organRows);
    QFETCH(bool, trades);
    // Set before the page is built, so the page sees the group from the start.
    HVConfiger::instance()->setSingleGroup(singleGroup);
    QVariantMap organ = organisation();
    organ["mode"] = mode;
    // A licence photo without a path is no licence.
    organ["organPhotoList"] = QVariantList { QVariantMap { { "photoType", 1 }, { "path", "" } } };
    m_server.setReply(QString::fromLatin1(kOrganInfo), ok(organ));
    CDetailsPage page(nullptr);
    page.setOrganId(5);
    // The name label starts empty, so any text in it means that the reply has been applied.
    QTRY_VERIFY(!label(page, "labelNameVal")->text().isEmpty());

    QCOMPARE(label(page, "labelName")->text(), organRows ? QStringLiteral("企业名称：") : QStringLiteral("用户昵称："));
    QCOMPARE(label(page, "labelDetail")->text(), organRows ? QStringLiteral("企业详情：") : QStringLiteral("个人介绍："));
    // The widget name doubles as the failure message, since the line number alone would not tell
    // which pass of the loop failed.
    for (const char* row : { "labelNick_2", "labelOrganRole", "labelRoleType", "labelScope", "labelAlliance",
             "labelLicense" })
        QVERIFY2(shown(page, row) == organRows, row);
    for (const char* table : { "labelBuyer", "buyerTableWidget", "labelSeller", "sellerTableWidget" })
        QVERIFY2(shown(page, table) == trades, table);
    QVERIFY(shown(page, "labelPhone"));
    if (organRows)
        QCOMPARE(label(page, "labelLicenseImg")->text(), QStringLiteral("无"));
}

void TestDetailsPage::shopPhotosFollowDownloads()
{
    IContextService* context = HVPlatform::instance()->getContextService();
    // The phone number is part of the picture folder's path, so it has to be set before the page
    // looks for files.
    context->GetMySelf()->setPhone(QStringLiteral("13800001001"));
    QStringList queued;
    // Records the requested paths in place of real downloads. The lambda refers to a local list,
    // so the sink must be reset before that list goes away.
    CFriendsImpl::instance()->setTaskSink(
        [&queued](const HVFileInfo& info, TaskType, TaskPrior) { queued << info.url; });
    // The licence comes first and the five shop photos follow. The viewer index checked at the end
    // relies on this order.
    QVariantList photos { QVariantMap { { "photoType", 1 }, { "path", "organ/lic.jpg" } } };
    for (int i = 1; i <= 5; ++i)
        photos << QVariantMap { { "photoType", 2 }, { "path", QStringLiteral("organ/s%1.png").arg(i) } };
    QVariantMap organ = organisation();
    organ["id"] = 78;
    organ["organPhotoList"] = photos;
    // One shop photo is on disk already and is not fetched again.
    const QString folder = m_home.filePath(QStringLiteral("rec/files/13800001001/Organize/"));
    // A local file takes the last part of the server path: organ/s5.png is looked for as s5.png in
    // this folder.
    QVERIFY(QDir().mkpath(folder));
    QImage picture(120, 60, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(folder + QStringLiteral("s5.png")));
    m_server.setReply(QString::fromLatin1(kOrganInfo), ok(organ));
    CDetailsPage page(nullptr);
    page.setOrganId(78);
    QTRY_VERIFY(!label(page, "labelNameVal")->text().isEmpty());
    // The organisation entered the store with its full record.
    QVERIFY(context->GetOrg(QStringLiteral("78")));
    for (const char* path : { "organ/lic.jpg", "organ/s1.png", "organ/s2.png", "organ/s3.png", "organ/s4.png" })
        QVERIFY2(queued.contains(QString::fromLatin1(path)), path);
    QVERIFY(!queued.contains(QStringLiteral("organ/s5.png")));
    QVERIFY(shown(page, "labelShopImg"));
    for (int i = 0; i < 3; ++i)
        QVERIFY(page.shopPhotoLabel(i)->pixmap(Qt::ReturnByValue).isNull());

    // Downloads arrive: only a finished one of the page's own photos counts.
    for (int i = 1; i <= 3; ++i)
        QVERIFY(picture.save(folder + QStringLiteral("s%1.png").arg(i)));
    HVFileInfo done;
    done.url = QStringLiteral("organ/s2.png");
    page.OnDownloadImageFinished(done, 404);
    HVFileInfo other;
    other.url = QStringLiteral("organ/elsewhere.png");
    page.OnDownloadImageFinished(other, 200);
    // s1 to s3 are on disk by now, so an empty label shows that neither the 404 nor the foreign
    // path made the page load them.
    QVERIFY(page.shopPhotoLabel(0)->pixmap(Qt::ReturnByValue).isNull());
    // A single accepted notice, for s2, fills all three labels and not just its own.
    page.OnDownloadImageFinished(done, 200);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(!page.shopPhotoLabel(i)->pixmap(Qt::ReturnByValue).isNull());
        // 60 high, as wide as the picture's proportions say.
        QCOMPARE(page.shopPhotoLabel(i)->size(), QSize(120, 60));
        QCOMPARE(page.shopPhotoLabel(i)->url, folder + QStringLiteral("s%1.png").arg(i + 1));
    }

    // A click opens the viewer on the licence and the shop photos.
    page.show();
    QTest::mouseClick(page.shopPhotoLabel(1), Qt::LeftButton);
    QVERIFY(imageViewer());
    // One licence and five shop photos make 6, although the licence and s4 were never saved to
    // disk. Label 1 shows s2, which follows the licence (0) and s1 (1), hence index 2.
    QCOMPARE(imageViewer()->imageList().size(), 6);
    QCOMPARE(imageViewer()->currentIndex(), 2);
    destroyImageViewer();
    CFriendsImpl::instance()->setTaskSink({});
}

void TestDetailsPage::failedReplyChangesNothing()
{
    m_server.setReply(QString::fromLatin1(kOrganInfo),
        FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "retMsg", "服务繁忙" } }));
    CDetailsPage page(nullptr);
    page.setOrganId(9);
    // This only proves that the request reached the server. settle() then lets the reply be
    // handled, without which the checks below could pass too early.
    QTRY_COMPARE(m_server.requests().size(), 1);
    settle();
    QVERIFY(label(page, "labelNameVal")->text().isEmpty());
    QCOMPARE(label(page, "labelNick")->text(), QStringLiteral("机构名称"));
    QCOMPARE(label(page, "labelName")->text(), QStringLiteral("企业名称："));
    QVERIFY(page.organFullInfo().organ.organName.isEmpty());
}

void TestDetailsPage::closedDialogDropsALateReply()
{
    // The 300 ms delay keeps the reply outstanding while the dialog is deleted.
    m_server.setReply(QString::fromLatin1(kOrganInfo), FakeRestServer::delayed(300, ok(organisation())));
    QPointer<CDetailsPage> closed = new CDetailsPage(nullptr);
    closed->setOrganId(3);
    // Deleting before the request is out would not exercise a late reply, so the test waits for it
    // first.
    QTRY_COMPARE(m_server.requests().size(), 1);
    delete closed;
    // Outlasts the delay, so the late reply arrives with its page already gone.
    settle();

    // A page opened afterwards gets only its own reply.
    m_server.setReply(QString::fromLatin1(kOrganInfo), ok(QVariantMap { { "organName", "second" } }));
    CDetailsPage page(nullptr);
    page.setOrganId(4);
    QTRY_COMPARE(label(page, "labelNameVal")->text(), QStringLiteral("second"));
}

QTEST_MAIN(TestDetailsPage)
#include "tst_detailspage.moc"
