// The complete-organisation window against a scripted REST peer and object
// store: the checks of "完成" as a table, the sections of company types 5 and
// 6, what the save sends (categories matched by code, the licence only once
// it is stored), and the save's failure.
#include "ApiServiceBase.h"
#include "BoxAnswerer.h"
#include "CAreaWidget.h"
#include "CComboBoxSearchObject_200_30.h"
#include "CCompleteAccountWnd.h"
#include "CLineEdit.h"
#include "CLineEditSearch.h"
#include "CMaincategoryBrand.h"
#include "CPushButtonLicense.h"
#include "CShopPhotoFrame.h"
#include "CTableView.h"
#include "CTextEdit.h"
#include "FakeOssServer.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "ServiceReplies.h"
#include "SessionData.h"
#include "TestHome.h"

#include <QButtonGroup>
#include <QImage>
#include <QMutex>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

namespace {

} // namespace

// Drives the window by its own widgets and judges it by three things: the requests that reach
// m_server, the objects stored in m_oss and the boxes that BoxAnswerer records. initTestCase()
// sets up the servers once; init() gives every test and every data row a fresh set of replies, and
// openWindow() builds a new window from them.
class TestCompleteAccountWnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void checks_data();
    void checks();
    void typeSectionsShowAndHide();
    void saveSendsCodesAndStoredLicence();
    void failedLicenceUploadSendsNoKey();
    void sameCategoryTwice();
    void rejectedSaveKeepsDialogOpen();

private:
    std::unique_ptr<CCompleteAccountWnd> openWindow();
    void fillValid(CCompleteAccountWnd& w);
    void chooseType(CCompleteAccountWnd& w, int id);
    QString pictureFile(const QString& name);

    // The pictures that pictureFile() writes go here. It is declared before the servers and
    // replies, so it is destroyed after them.
    TestHome m_home;
    // Closes a box a test does not expect, so that the test fails instead of hanging.
    std::unique_ptr<BoxAnswerer> m_unexpected;
    FakeRestServer m_server;
    FakeOssServer m_oss;
    ServiceReplies m_replies;
    // Read by the file chooser at the moment the window asks for a file, so a test sets it before
    // it clicks an upload button.
    QString m_chosenFile;
};

// The order matters: the servers have to run before baseUrl() is asked for and before the replies
// are attached. A failed QVERIFY leaves the function at once, and QtTest then runs none of the
// tests.
void TestCompleteAccountWnd::initTestCase()
{
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
    QVERIFY(m_server.start());
    QVERIFY(m_oss.start());
    ApiServiceBase::RetryInterval = 0;
    // The tests look requests up under /ctx/tks2/, so this path and the ones they pass to
    // requestCount() and lastRequest() have to change together.
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    m_replies.attach(m_server);
    // Areas are asked for level by level, so the answer depends on the request: grade 2 gives
    // province 44, grade 3 under 44 gives city 4401, grade 4 under 4401 gives district 440106. Any
    // other pair gets an empty list, which is still a successful reply.
    m_replies.compute("are001", [](const QVariantMap& p) {
        const int grade = p.value("grade").toInt();
        const int parent = p.value("parentID").toInt();
        if (grade == 2)
            return ok(QVariantMap { { "areaList", areas({ { 44, "广东" } }) } });
        if (grade == 3 && parent == 44)
            return ok(QVariantMap { { "areaList", areas({ { 4401, "广州" } }) } });
        if (grade == 4 && parent == 4401)
            return ok(QVariantMap { { "areaList", areas({ { 440106, "天河" } }) } });
        return ok(QVariantMap { { "areaList", QVariantList() } });
    });
    // The chooser replaces the file dialog, which would otherwise wait for a user. It is set on
    // the class, not on one window, so doing it once serves the windows of all tests.
    CCompleteAccountWnd::setFileChooser([this](QWidget*, const QString&, const QString&) { return m_chosenFile; });
}

// Starts each test from the same state. The area replies are not set again here, so fillValid()
// counts on clear() leaving those computed in initTestCase().
void TestCompleteAccountWnd::init()
{
    m_unexpected = std::make_unique<BoxAnswerer>();
    // checks() expects no save request at all, and other tests wait for the first one; requests
    // left from an earlier test would spoil both.
    m_server.clearRequests();
    // Undoes what failedLicenceUploadSendsNoKey() sets, because a check that fails there returns
    // before the test's own reset.
    m_oss.setSecurityToken(QString());
    m_replies.clear();
    // The window learns the address, keys and bucket of the object store from this reply, which is
    // how its uploads end up in m_oss.
    m_replies.set("sys002",
        ok(QVariantMap {
            { "im", QVariantMap { { "imDomain", "im.example" }, { "imIp", "127.0.0.1" }, { "imPcPort", "5222" } } },
            { "oss",
                QVariantMap { { "endpoint", m_oss.endpoint() }, { "accessKeyId", m_oss.accessKeyId() },
                    { "accessKeySecret", m_oss.accessKeySecret() }, { "bucketName", m_oss.bucket() },
                    { "imgServer", "img.example" } } } }));
    // These ids are also the button ids that chooseType() uses. Type 5 has the car series section,
    // type 6 the categories, and type 4 has neither.
    m_replies.set("inds002",
        ok(QVariantMap { { "list",
            QVariantList { QVariantMap { { "id", 4 }, { "className", "修理厂" } },
                QVariantMap { { "id", 5 }, { "className", "零售商" } },
                QVariantMap { { "id", 6 }, { "className", "批发商" } } } } }));
    // Ids and codes differ on purpose: rows are matched by code.
    m_replies.set("gca011",
        ok(QVariantMap { { "gcategoryList",
            QVariantList { QVariantMap { { "id", 1 }, { "gcategoryCode", "C-77" }, { "gcategoryName", "滤清器" } },
                QVariantMap { { "id", 77 }, { "gcategoryCode", "C-1" }, { "gcategoryName", "刹车片" } } } } }));
    m_replies.set("oum207", ok(QVariantMap { { "accessToken", "t" } }));
}

// The test's own window is already destroyed here, as it is a local of the test function. Settling
// afterwards keeps late work from running into the next test.
void TestCompleteAccountWnd::cleanup()
{
    m_unexpected.reset();
    settlePool();
}

// The type buttons are built from a reply, so the window is not ready when show() returns. Waiting
// for the group here is what lets chooseType() use it without a check of its own.
std::unique_ptr<CCompleteAccountWnd> TestCompleteAccountWnd::openWindow()
{
    auto w = std::make_unique<CCompleteAccountWnd>();
    // These values reappear in the save as userId 88, organId 9, organName and telephone, which is
    // why fillValid() sets neither name nor phone.
    w->setAccountInfo(QStringLiteral("88"), 9, QStringLiteral("广州天河宏达汽修"), QStringLiteral("13800001111"), false);
    w->show();
    (void)QTest::qWaitFor([&] { return w->m_companyTypeGroup != nullptr; }, 10000);
    settlePool();
    return w;
}

// Supplies what setAccountInfo() leaves open: the abbreviation and the area. A failed wait returns
// from this helper but not from the calling test, which then goes on.
void TestCompleteAccountWnd::fillValid(CCompleteAccountWnd& w)
{
    w.lineEditAbbreviation->setText(QStringLiteral("宏达"));
    w.areaWidget->setSelectedAreas(44, 4401, 440106);
    int p = 0, c = 0, d = 0;
    // The district can be selected only after three replies that follow one another, hence the
    // polling. The comma expression reads the selection again on each poll, and its outer
    // parentheses keep the macro from taking it as two arguments.
    QTRY_VERIFY_WITH_TIMEOUT((w.areaWidget->getSelectedAreas(&p, &c, &d), d == 440106), 10000);
}

// The id has to be one of those in the inds002 reply, 4, 5 or 6; for another id the group has no
// button to click.
void TestCompleteAccountWnd::chooseType(CCompleteAccountWnd& w, int id)
{
    w.m_companyTypeGroup->button(id)->click();
}

QString TestCompleteAccountWnd::pictureFile(const QString& name)
{
    const QString path = m_home.filePath(name + QStringLiteral(".png"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    image.save(path, "PNG");
    return path;
}

// Each row takes valid input and spoils one thing, so that the expected text can come from one
// check alone. A type of 0 means that no type button is clicked.
void TestCompleteAccountWnd::checks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("abbreviation");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<bool>("area");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    const QString name = QStringLiteral("广州天河宏达汽修");
    // The name has 5 characters, one below the lower limit of 6; the next row does the same for
    // the abbreviation with 1 against 2.
    QTest::newRow("name of 5") << "宏达汽修厂" << "宏达" << "13800001111" << true << 0
                               << "请输入6～20位由汉字，字母或数字组成的企业名称！";
    QTest::newRow("abbreviation of 1") << name << "宏" << "13800001111" << true << 0
                                       << "请输入2～6位由汉字，字母或数字组成的企业简称！";
    QTest::newRow("no phone") << name << "宏达" << "" << true << 0 << "请输入联系方式！";
    // The number has the 11 digits of a mobile number but starts with 2, so counting digits would
    // not be enough to refuse it.
    QTest::newRow("phone not mobile") << name << "宏达" << "23800001111" << true << 0 << "请输入正确的联系方式！";
    QTest::newRow("no province") << name << "宏达" << "13800001111" << false << 0 << "请选择省份";
    // Choosing type 5 makes its list of series required, and type 6 in the next row its
    // categories; in both rows the list is left empty.
    QTest::newRow("type 5 without series") << name << "宏达" << "13800001111" << true << 5 << "请添加经营的车系";
    QTest::newRow("type 6 without categories") << name << "宏达" << "13800001111" << true << 6 << "请选择主营品类";
}

void TestCompleteAccountWnd::checks()
{
    QFETCH(QString, name);
    QFETCH(QString, abbreviation);
    QFETCH(QString, phone);
    QFETCH(bool, area);
    QFETCH(int, type);
    QFETCH(QString, text);
    BoxAnswerer boxes;
    auto w = openWindow();
    // Has to come before the texts below: fillValid() writes a valid abbreviation, which would
    // overwrite the one under test.
    if (area)
        fillValid(*w);
    w->lineEditCompanyName->setText(name);
    w->lineEditAbbreviation->setText(abbreviation);
    w->lineEditContactsWay->setText(phone);
    if (type > 0)
        chooseType(*w, type);
    w->pushButtonYes->click();
    QTRY_COMPARE(boxes.count(), 1);
    QVERIFY2(boxes.texts().first().contains(text), qPrintable(boxes.texts().first()));
    QVERIFY(boxes.texts().first().contains(QStringLiteral("完善企业信息")));
    // A request is sent in the background, so the count of 0 proves something only after pending
    // work has finished.
    settlePool();
    QCOMPARE(m_server.requestCount("/ctx/tks2/oum207"), 0);
}

// isHidden() tells whether the frame itself was hidden, whatever its parents do. Going from 5
// straight to 6 and then to 4 also proves that the earlier section is closed again.
void TestCompleteAccountWnd::typeSectionsShowAndHide()
{
    auto w = openWindow();
    QVERIFY(w->frameVariety->isHidden());
    QVERIFY(w->frameCarSerises->isHidden());
    chooseType(*w, 5);
    QVERIFY(!w->frameCarSerises->isHidden());
    QVERIFY(w->frameVariety->isHidden());
    chooseType(*w, 6);
    QVERIFY(w->frameCarSerises->isHidden());
    QVERIFY(!w->frameVariety->isHidden());
    chooseType(*w, 4);
    QVERIFY(w->frameCarSerises->isHidden());
    QVERIFY(w->frameVariety->isHidden());
    // The content is never shorter than the visible area.
    QVERIFY(w->scrollArea->widget()->height() >= 640);
}

void TestCompleteAccountWnd::saveSendsCodesAndStoredLicence()
{
    BoxAnswerer boxes;
    auto w = openWindow();
    QSignalSpy finished(w.get(), &QDialog::finished);
    fillValid(*w);
    chooseType(*w, 6);
    // The prompt and the two categories make 3 entries. Index 2 is the category with id 77 and
    // code C-1, so a save that sent the id would be caught below.
    QTRY_VERIFY(w->comboBoxVariety->count() == 3);
    w->comboBoxVariety->setCurrentIndex(2);
    QCOMPARE(w->m_categoryModel->rowCount(), 1);
    QCOMPARE(w->comboBoxVariety->currentIndex(), 0);

    m_chosenFile = pictureFile(QStringLiteral("licence"));
    w->pushButtonGetLicense->button()->click();
    QTRY_VERIFY_WITH_TIMEOUT(w->pushButtonGetLicense->pictureState() == CPushButtonLicense::Picture, 20000);
    QVERIFY(m_oss.hasObject(w->licenceKey()));
    QVERIFY(w->licenceKey().startsWith(QStringLiteral("organ/")));
    m_chosenFile = pictureFile(QStringLiteral("shop"));
    emit w->pushButtonShopPhoto->sg_uploadingshopphoto();
    // value(0) gives an empty string while the list has no key yet, so the poll may start before
    // the upload has ended; first() would need an entry.
    QTRY_VERIFY_WITH_TIMEOUT(m_oss.hasObject(w->shopPhotoKeys().value(0)), 20000);
    QVERIFY(w->shopPhotoKeys().first() != w->licenceKey());

    w->pushButtonYes->click();
    // Checked directly after the click, before any reply can be handled: a second click must not
    // send the save twice.
    QVERIFY(!w->pushButtonYes->isEnabled());
    QVERIFY(m_server.waitForRequests("/ctx/tks2/oum207", 1, 20000));
    settlePool();
    const QVariantMap body = param(m_server.lastRequest("/ctx/tks2/oum207"));
    QCOMPARE(body.value("userId").toString(), QStringLiteral("88"));
    QCOMPARE(body.value("organId").toInt(), 9);
    QCOMPARE(body.value("organName").toString(), QStringLiteral("广州天河宏达汽修"));
    QCOMPARE(body.value("organAbbr").toString(), QStringLiteral("宏达"));
    QCOMPARE(body.value("telephone").toString(), QStringLiteral("13800001111"));
    QCOMPARE(body.value("organTypes").toString(), QStringLiteral("6"));
    QCOMPARE(body.value("district").toInt(), 440106);
    const QVariantList categories = body.value("organCategoryList").toList();
    QCOMPARE(categories.size(), 1);
    QCOMPARE(categories.first().toMap().value("categoryID").toString(), QStringLiteral("C-1"));
    QCOMPARE(categories.first().toMap().value("categoryName").toString(), QStringLiteral("刹车片"));
    // The car series belong to type 5, so a save with type 6 carries an empty list.
    QCOMPARE(body.value("organVehicleList").toList().size(), 0);
    // 1 because a licence is in the store; failedLicenceUploadSendsNoKey() gets 0 for the same
    // field.
    QCOMPARE(body.value("isCertified").toInt(), 1);
    const QVariantList photos = body.value("organPhotoList").toList();
    QCOMPARE(photos.size(), 2);
    QCOMPARE(photos.at(0).toMap().value("photoType").toInt(), 1);
    QCOMPARE(photos.at(0).toMap().value("path").toString(), w->licenceKey());
    QCOMPARE(photos.at(1).toMap().value("photoType").toInt(), 2);
    // The returned login data goes into the session; the window says so and is accepted.
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(w->result(), int(QDialog::Accepted));
    QVERIFY(boxes.anyContains(QStringLiteral("企业信息已完善!")));
    QCOMPARE(SessionData::getAccessToken(), QStringLiteral("t"));
}

void TestCompleteAccountWnd::failedLicenceUploadSendsNoKey()
{
    BoxAnswerer boxes;
    auto w = openWindow();
    fillValid(*w);
    m_chosenFile = pictureFile(QStringLiteral("refused"));
    // The store now expects a token that the window does not send, so it refuses the upload. It
    // has to be set before the click that starts it.
    m_oss.setSecurityToken(QStringLiteral("not-the-client's"));
    w->pushButtonGetLicense->button()->click();
    QTRY_VERIFY_WITH_TIMEOUT(boxes.anyContains(QStringLiteral("上传营业执照失败！")), 30000);
    m_oss.setSecurityToken(QString());
    QVERIFY(w->licenceKey().isEmpty());
    QVERIFY(w->pushButtonGetLicense->button()->isEnabled());
    // The licence is optional for this save: the request goes out without it, with isCertified 0
    // and no photo.
    w->pushButtonYes->click();
    QVERIFY(m_server.waitForRequests("/ctx/tks2/oum207", 1, 20000));
    settlePool();
    const QVariantMap body = param(m_server.lastRequest("/ctx/tks2/oum207"));
    QCOMPARE(body.value("isCertified").toInt(), 0);
    QCOMPARE(body.value("organPhotoList").toList().size(), 0);
    // No type chosen: neither list is sent.
    QCOMPARE(body.value("organTypes").toString(), QString());
    QCOMPARE(body.value("organCategoryList").toList().size(), 0);
}

void TestCompleteAccountWnd::sameCategoryTwice()
{
    BoxAnswerer boxes;
    auto w = openWindow();
    chooseType(*w, 6);
    QTRY_VERIFY(w->comboBoxVariety->count() == 3);
    w->comboBoxVariety->setCurrentIndex(1);
    // Works as a second choice because the box went back to index 0 after the first; setting an
    // index that is already current would emit no signal.
    w->comboBoxVariety->setCurrentIndex(1);
    QTRY_COMPARE(boxes.count(), 1);
    QVERIFY(boxes.texts().first().contains(QStringLiteral("您已添加了该品类！")));
    QCOMPARE(w->m_categoryModel->rowCount(), 1);
    // The filter narrows the list; a choice clears it.
    w->comboBoxVariety->searchField()->setText(QStringLiteral("刹车"));
    // The prompt and the one match are left, so index 1 now means 刹车片, while it was 滤清器 in the
    // full list.
    QCOMPARE(w->comboBoxVariety->count(), 2);
    w->comboBoxVariety->setCurrentIndex(1);
    QCOMPARE(w->m_categoryModel->rowCount(), 2);
    QCOMPARE(w->comboBoxVariety->count(), 3);
    // Two rows give 3 * 35 = 105, one step of 35 more than the rows, and the frame adds 40 to
    // reach 145.
    QCOMPARE(w->tableViewVariety->height(), 3 * 35);
    QCOMPARE(w->frameVariety->height(), 3 * 35 + 40);
}

void TestCompleteAccountWnd::rejectedSaveKeepsDialogOpen()
{
    // Replaces the good reply of init() for this test alone, as init() sets it anew before the
    // next one.
    m_replies.set("oum207", FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "retMsg", "企业名称已存在" } }));
    BoxAnswerer boxes;
    auto w = openWindow();
    QSignalSpy finished(w.get(), &QDialog::finished);
    fillValid(*w);
    w->pushButtonYes->click();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.count(), 1, 20000);
    QVERIFY(boxes.texts().first().contains(QStringLiteral("企业名称已存在")));
    QCOMPARE(finished.count(), 0);
    // The save disabled the button; it has to be usable again so that the name can be corrected
    // and sent once more.
    QVERIFY(w->pushButtonYes->isEnabled());
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(TestCompleteAccountWnd)
#include "tst_completeaccountwnd.moc"
