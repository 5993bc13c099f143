// The registration window against a scripted REST peer and object store: the
// SMS code button, the submit checks, what the registration sends, its
// outcomes, the organisation sections, car series and photo uploads.
#include "ApiResponse.h"
#include "ApiServiceBase.h"
#include "BoxAnswerer.h"
#include "CAreaWidget.h"
#include "CDelItemDelegate.h"
#include "CMaincategoryCarSerises.h"
#include "CRegisteraccountWnd_wfn.h"
#include "CStyleSheetStackedWidget.h"
#include "CTableView.h"
#include "CTextEdit.h"
#include "CategoryWidgetItem.h"
#include "EditProductCategory.h"
#include "FakeOssServer.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVLoginInfo.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "ImgWidget.h"
#include "MakersBody.h"
#include "RegistrationOutcome.h"
#include "ServiceReplies.h"
#include "TestHome.h"

#include <QButtonGroup>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QAbstractItemView>
#include <QCompleter>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

namespace {

// A reply that arrives well but reports a refusal in its body. The code is text, as in "500" or
// "666", and the window shows the message to the user.
Reply failed(const QString& code, const QString& message)
{
    return FakeRestServer::json(QVariantMap { { "retCode", code }, { "retMsg", message } });
}

// The explanation is optional. The window shows its explanation frame for a role that has one and
// hides it for a role without.
QVariantMap role(int id, const QString& name, const QString& explain = QString())
{
    return { { "id", id }, { "crName", name }, { "explain", explain } };
}

// Roles travel inside their company type, so one inds002 reply fills both groups of buttons. The
// two ids come back in the registration as organTypes and classifyRole.
QVariantMap companyType(int id, const QString& name, const QVariantList& roles)
{
    return { { "id", id }, { "className", name }, { "classifyRolesList", roles } };
}

// The makers reply: Toyota (F) under the given name, then Audi (A).
ApiResponse<MakersBody>* makersReply(const QString& toyotaName)
{
    auto* makers = new ApiResponse<MakersBody>;
    makers->setSuccess(true);
    MakerInfo toyota;
    toyota.makeID = 5;
    toyota.brandID = 50;
    toyota.name = toyotaName;
    toyota.pyf = QStringLiteral("F");
    // Copied from Toyota, so Audi keeps brandID 50; the makers differ in makeID, name and initial.
    MakerInfo audi = toyota;
    audi.makeID = 6;
    audi.name = QStringLiteral("奥迪");
    audi.pyf = QStringLiteral("A");
    // Toyota comes first here although its initial F sorts after A. carSeriesRules() finds Audi on
    // top of the box, which proves that the window sorts.
    makers->body.makesList = { toyota, audi };
    return makers;
}

// The key has to differ from that of an uploaded licence, as ownLicenceIsTheOneSent() tells the
// two apart by it.
constexpr auto kKnownLicence = "organ/31_licence.png";
constexpr auto kKnownShop = "organ/31_shop.png";

// The lookup's answer for organisation 31 with its shop photo and, when asked, its licence on file.
Reply knownOrganReply(bool withLicence)
{
    // The class and role names match company type 9 and its role 91 in the replies of init(), so
    // the form can select them by name.
    const QVariantMap organ { { "id", 31 }, { "organName", "天河宏达汽修服务中心" }, { "bossName", "李四" },
        { "telephone", "020-5555" }, { "indName", "汽配行业" }, { "className", "汽车修理厂" },
        { "classRoleName", "综合维修厂" }, { "province", 44 }, { "city", 4401 }, { "district", 440106 },
        { "address", "天河路 1 号" }, { "organTypes", "9" } };
    QVariantList photos { QVariantMap { { "organID", 31 }, { "photoType", 2 }, { "path", kKnownShop } } };
    // Put in front, so the list holds the licence (type 1) before the shop photo (type 2).
    if (withLicence)
        photos.prepend(QVariantMap { { "organID", 31 }, { "photoType", 1 }, { "path", kKnownLicence } });
    return ok(QVariantMap { { "organ", organ }, { "organPhotoList", photos } });
}

// Keeps the order of the list and repeats duplicates, so comparing the result with a list of one
// key also proves that there is no second record of that type.
QStringList photoKeys(const QList<OrganPhotoInfo>& photos, int type)
{
    QStringList keys;
    for (const OrganPhotoInfo& photo : photos) {
        if (photo.photoType == type)
            keys << photo.path;
    }
    return keys;
}

} // namespace

// Each test opens a window with openWindow(), fills or clicks its real widgets and then reads the
// outcome from three places: the window's lists, the requests at m_server and the objects in
// m_oss. Replies that differ from those of init() have to be set before the action that asks for
// them.
class TestRegisterAccountWnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void codeButtonCountsDown();
    void failedCodeReplyEndsCountdown();
    void leavingPhoneFieldEndsCountdown();
    void submitChecks_data();
    void submitChecks();
    void abbreviation_data();
    void abbreviation();
    void registrationSendsTypedCode();
    void successOutcomes_data();
    void successOutcomes();
    void failureReplies_data();
    void failureReplies();
    void sectionsFollowRoleAndRoleType_data();
    void sectionsFollowRoleAndRoleType();
    void noRepairShopTypeGivesNoRole();
    void carSeriesRules();
    void uploadsGetDistinctKeys();
    void failedUploadReenablesButton();
    void closingLicenceRequiresItAgain();
    void knownOrganisationFillsForm();
    void knownOrganisationsPhotosLeaveWithIt();
    void addressBoxesKeepClearOfTheEdge();
    void ownLicenceIsTheOneSent_data();
    void ownLicenceIsTheOneSent();
    void categoryPickerReplacesCategories();
    void makerBoxesCompleteOnAnyPart();
    void deleteIconRemovesItsRow();
    void completeInformationMode();
    void successPageRunsTheWebPage();

private:
    // Two makers, Toyota (5, series 501 and 502) and Audi (6), handed to the window.
    void giveMakers(CRegisteraccountWnd_wfn& w);
    // A window shown, with its area chosen and its first replies in.
    std::unique_ptr<CRegisteraccountWnd_wfn> openWindow(bool chooseArea = true);
    void fillValidForm(CRegisteraccountWnd_wfn& w);
    void uploadLicence(CRegisteraccountWnd_wfn& w);
    QString pictureFile(const QString& name, const QString& suffix = QStringLiteral("png"));

    TestHome m_home;
    // Closes a box a test does not expect, so that the test fails instead of hanging.
    std::unique_ptr<BoxAnswerer> m_unexpected;
    FakeRestServer m_server;
    FakeOssServer m_oss;
    ServiceReplies m_replies;
    // Handed out by the file chooser when the window asks, so it is set before the click on an
    // upload button.
    QString m_chosenFile;
    // The filter of each file choice in the order of the calls; uploadsGetDistinctKeys() reads the
    // first.
    QStringList m_filters;
};

// The servers come first, since their addresses go into the settings. The failure of a QVERIFY
// here ends the whole run before a window is opened.
void TestRegisterAccountWnd::initTestCase()
{
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
    QVERIFY(m_server.start());
    QVERIFY(m_oss.start());
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    m_replies.attach(m_server);
    // Answers by level and parent. Only 44, 4401, 440106 leads down to a district; province 11 and
    // city 4403 are offered but have nothing below them and get an empty list.
    m_replies.compute("are001", [](const QVariantMap& p) {
        const int grade = p.value("grade").toInt();
        const int parent = p.value("parentID").toInt();
        if (grade == 2)
            return ok(QVariantMap { { "areaList", areas({ { 44, "广东" }, { 11, "北京" } }) } });
        if (grade == 3 && parent == 44)
            return ok(QVariantMap { { "areaList", areas({ { 4401, "广州" }, { 4403, "深圳" } }) } });
        if (grade == 4 && parent == 4401)
            return ok(QVariantMap { { "areaList", areas({ { 440106, "天河" } }) } });
        return ok(QVariantMap { { "areaList", QVariantList() } });
    });
    // Set on the class and valid for all windows. It reads m_chosenFile when it is called, so one
    // chooser serves every test, and it notes the filter for later checks.
    CRegisteraccountWnd_wfn::setFileChooser([this](QWidget*, const QString&, const QString& filter) {
        m_filters << filter;
        return m_chosenFile;
    });
}

// Runs before each test and before each data row. It clears what lives longer than a window, then
// sets the replies of a plain registration; a test that needs another answer replaces just that
// one.
void TestRegisterAccountWnd::init()
{
    m_unexpected = std::make_unique<BoxAnswerer>();
    m_server.clearRequests();
    m_oss.clearRequests();
    m_filters.clear();
    m_chosenFile.clear();
    // The outcome is kept outside the window and would survive from the test before.
    // failureReplies() relies on it being 0 when nothing was registered for login.
    setRegistrationOutcome(0);
    HVConfiger::instance()->setSingleGroup(QString());
    m_replies.clear();
    // The parts industry with id 1 is second on purpose of the check in
    // registrationSendsTypedCode(): it expects indId 1 though no industry is chosen, so taking the
    // first row would fail.
    m_replies.set("inds001",
        ok(QVariantMap { { "list",
            QVariantList { QVariantMap { { "id", 3 }, { "indName", "轮胎行业" }, { "indCode", "LTHY" } },
                QVariantMap { { "id", 1 }, { "indName", "汽配行业" }, { "indCode", "QPHY" } } } } }));
    // Without the store's data in this reply the window could not reach m_oss, and no upload in
    // these tests would end.
    m_replies.set("sys002",
        ok(QVariantMap { { "oss",
            QVariantMap { { "endpoint", m_oss.endpoint() }, { "accessKeyId", m_oss.accessKeyId() },
                { "accessKeySecret", m_oss.accessKeySecret() }, { "bucketName", m_oss.bucket() },
                { "imgServer", "img.example" } } } }));
    // With nothing clicked, the window registers type 9 with role 92. Neither is first in its
    // list, so the preselection has to go by name and not by position.
    m_replies.set("inds002",
        ok(QVariantMap { { "list",
            QVariantList { companyType(7, "配件商", { role(70, "经销") }),
                companyType(9, "汽车修理厂", { role(91, "综合维修厂"), role(92, "快修店", "小型维修") }),
                companyType(10, "第二修理厂", {}) } } }));
    // The code in the reply differs from the 123456 the tests type, so a window that sent the
    // answered code would be found out. The verId has to come back with the registration.
    m_replies.set("sys011", ok(QVariantMap { { "vcode", "999999" }, { "verId", "ver-1" } }));
    // An id of 0 stands for a phone that belongs to no known organisation.
    m_replies.set("grpos005", ok(QVariantMap { { "organ", QVariantMap { { "id", 0 } } } }));
    // Not certified yet, so the success box offers the certification; successOutcomes() replaces
    // this reply to test both cases.
    m_replies.set("oum112", ok(QVariantMap { { "organ", QVariantMap { { "isCertified", 0 } } } }));
}

// Settles after the test's window is gone, so that no work of this test is still running when
// init() clears the requests and replies for the next.
void TestRegisterAccountWnd::cleanup()
{
    m_unexpected.reset();
    settlePool();
}

// Returns a window whose first replies are in, so tests may use its role buttons and upload
// buttons. Pass false where the area must stay empty, where the known organisation is to fill it,
// or where the test does not submit.
std::unique_ptr<CRegisteraccountWnd_wfn> TestRegisterAccountWnd::openWindow(bool chooseArea)
{
    auto w = std::make_unique<CRegisteraccountWnd_wfn>();
    if (chooseArea)
        w->areaWidget->setSelectedAreas(44, 4401, 440106);
    w->show();
    // Industry, configuration and company types in; the roles follow them.
    // (A helper that returns a value cannot use the test macros; the tests
    // check what they rely on.)
    (void)QTest::qWaitFor([&] { return m_server.requestCount("/ctx/tks2/inds002") > 0; }, 10000);
    settlePool();
    if (chooseArea) {
        (void)QTest::qWaitFor(
            [&] {
                int province = 0;
                int city = 0;
                int district = 0;
                w->areaWidget->getSelectedAreas(&province, &city, &district);
                // The district is the last of three dependent levels; once it is selected,
                // province and city are as well.
                return district == 440106;
            },
            10000);
    }
    settlePool();
    return w;
}

// The content is a PNG whatever the suffix says. The suffix matters for the name alone, which
// uploadsGetDistinctKeys() uses to see how it is carried into the key.
QString TestRegisterAccountWnd::pictureFile(const QString& name, const QString& suffix)
{
    const QString path = m_home.filePath(name + QLatin1Char('.') + suffix);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    image.save(path, "PNG");
    return path;
}

// Fills the text fields with values that pass the checks; the area comes from openWindow() and the
// licence from uploadLicence(). Setting a text does not count as leaving the field, so no lookup
// of the phone starts here.
void TestRegisterAccountWnd::fillValidForm(CRegisteraccountWnd_wfn& w)
{
    w.lineEditPhone->field()->setText(QStringLiteral("13800001111"));
    w.lineEditVerfycode->field()->setText(QStringLiteral("123456"));
    w.lineEditCompanyName->field()->setText(QStringLiteral("广州天河宏达汽修"));
    w.lineEditCompanyName_2->field()->setText(QStringLiteral("张三"));
    w.lineEditPassword->field()->setText(QStringLiteral("abc123"));
}

// Meant for a window without photos: the wait ends as soon as there is any photo, and the first
// one has to be the licence. A failed check returns from here, not from the calling test.
void TestRegisterAccountWnd::uploadLicence(CRegisteraccountWnd_wfn& w)
{
    QTRY_VERIFY(w.pushButtonAddLicense->isEnabled());
    m_chosenFile = pictureFile(QStringLiteral("licence"));
    w.pushButtonAddLicense->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.photos().isEmpty(), 20000);
    QCOMPARE(w.photos().first().photoType, 1);
}

// Goes through the three states of the button: refused without a phone, counting from 60, and
// ready again. The ticks are made by calling the slot, so the test need not last a minute.
void TestRegisterAccountWnd::codeButtonCountsDown()
{
    auto w = openWindow(false);
    QPushButton* button = w->lineEditVerfycode->button();
    QCOMPARE(button->text(), QStringLiteral("获取验证码"));

    button->click();
    QCOMPARE(w->lineEditPhone->messageLabel()->text(), QStringLiteral("请输入手机号！"));
    QVERIFY(button->isEnabled());
    // The timer object does not exist before the first request for a code; a null here shows that
    // the refused click started nothing.
    QVERIFY(!w->resendTimerObject());

    // Any text goes to the service, which judges the number.
    w->lineEditPhone->field()->setText(QStringLiteral("123"));
    button->click();
    // The countdown starts with the click and not with the reply, so the button is locked while
    // the request is still under way.
    QCOMPARE(button->text(), QStringLiteral("重新获取(60)"));
    QVERIFY(!button->isEnabled());
    QVERIFY(w->resendTimerObject()->isActive());
    QCOMPARE(w->resendTimerObject()->interval(), 1000);
    QVERIFY(m_server.waitForRequests("/ctx/tks2/sys011", 1));
    QCOMPARE(param(m_server.lastRequest("/ctx/tks2/sys011")).value("bindPhone").toString(), QStringLiteral("123"));
    QTRY_VERIFY(w->lineEditPhone->messageLabel()->text().isEmpty());

    // Calls 1 to 59 show 59 down to 1. The loop does not return to the event loop, so the real
    // timer cannot slip in a tick of its own.
    for (int second = 59; second >= 1; --second) {
        w->onSetResendTimeLeft();
        QCOMPARE(button->text(), QStringLiteral("重新获取(%1)").arg(second));
        QVERIFY(!button->isEnabled());
    }
    // The sixtieth tick takes the count to 0: instead of a 0 the button gets its first text back
    // and the timer stops.
    w->onSetResendTimeLeft();
    QCOMPARE(button->text(), QStringLiteral("获取验证码"));
    QVERIFY(button->isEnabled());
    QVERIFY(!w->resendTimerObject()->isActive());
}

// A refused request must not make the user sit out the minute. The reason from the reply appears
// beside the code, not beside the phone.
void TestRegisterAccountWnd::failedCodeReplyEndsCountdown()
{
    m_replies.set("sys011", failed("500", "手机号已注册"));
    auto w = openWindow(false);
    w->lineEditPhone->field()->setText(QStringLiteral("13800001111"));
    w->lineEditVerfycode->button()->click();
    // Proves that the countdown had begun, so the checks after the wait show that the reply ended
    // it.
    QCOMPARE(w->lineEditVerfycode->button()->text(), QStringLiteral("重新获取(60)"));
    QTRY_COMPARE(w->lineEditVerfycode->messageLabel()->text(), QStringLiteral("手机号已注册"));
    QCOMPARE(w->lineEditVerfycode->button()->text(), QStringLiteral("获取验证码"));
    QVERIFY(w->lineEditVerfycode->button()->isEnabled());
    QVERIFY(!w->resendTimerObject()->isActive());
}

void TestRegisterAccountWnd::leavingPhoneFieldEndsCountdown()
{
    auto w = openWindow(false);
    w->lineEditPhone->field()->setText(QStringLiteral("13800001111"));
    w->lineEditVerfycode->button()->click();
    QVERIFY(!w->lineEditVerfycode->button()->isEnabled());
    // Emitted by hand, because setText() does not emit editingFinished().
    emit w->lineEditPhone->field()->editingFinished();
    QCOMPARE(w->lineEditVerfycode->button()->text(), QStringLiteral("获取验证码"));
    QVERIFY(w->lineEditVerfycode->button()->isEnabled());
    // Leaving the field also looks the phone up.
    QVERIFY(m_server.waitForRequests("/ctx/tks2/grpos005", 1));
    QCOMPARE(param(m_server.lastRequest("/ctx/tks2/grpos005")).value("telephone").toString(),
        QStringLiteral("13800001111"));
    // Leaving the field starts two requests, one for the organisation and one more, sys106; the
    // tests with a known organisation set replies for both.
    QVERIFY(m_server.waitForRequests("/ctx/tks2/sys106", 1));
}

// One row for each check, with a single field spoiled. No row uploads a licence, so each of the
// others also proves that its check comes before the one for the licence.
void TestRegisterAccountWnd::submitChecks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("tipOn");  // the input whose tip shows the text; empty: a warning box
    QTest::addColumn<QString>("text");

    QTest::newRow("no phone") << "phone" << "" << "lineEditPhone" << "请输入手机号！";
    QTest::newRow("phone not mobile") << "phone" << "23800001111" << "lineEditPhone" << "请输入正确的手机号！";
    // Two blanks: a code made of spaces counts as none.
    QTest::newRow("no code") << "code" << "  " << "lineEditVerfycode" << "请输入正确的验证码！";
    QTest::newRow("no name") << "name" << "" << "lineEditCompanyName" << "请输入企业名称！";
    // 5 characters against a lower limit of 6. The owner (1 of at least 2) and the password (5 of
    // at least 6) are tested in the same way, one below the limit.
    QTest::newRow("name of 5") << "name" << "宏达汽修厂" << "lineEditCompanyName" << "请输入6-20位企业名称";
    QTest::newRow("owner of 1") << "owner" << "张" << "lineEditCompanyName_2" << "请输入2～20位姓名！";
    QTest::newRow("password of 5") << "password" << "abc12" << "lineEditPassword" << "请输入至少6位密码！";
    QTest::newRow("no area") << "area" << "" << "" << "请选择省级地域！";
    // An empty field name changes nothing, so the form is valid but for the licence.
    QTest::newRow("no licence") << "" << "" << "" << "请上传营业执照！";
}

void TestRegisterAccountWnd::submitChecks()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, tipOn);
    QFETCH(QString, text);
    BoxAnswerer boxes;
    // The area cannot be spoiled by a text as the other fields are; for that row it is simply not
    // chosen.
    auto w = openWindow(field != QLatin1String("area"));
    fillValidForm(*w);
    if (field == QLatin1String("phone"))
        w->lineEditPhone->field()->setText(value);
    else if (field == QLatin1String("code"))
        w->lineEditVerfycode->field()->setText(value);
    else if (field == QLatin1String("name"))
        w->lineEditCompanyName->field()->setText(value);
    else if (field == QLatin1String("owner"))
        w->lineEditCompanyName_2->field()->setText(value);
    else if (field == QLatin1String("password"))
        w->lineEditPassword->field()->setText(value);

    w->pushButtonRegister->click();
    if (tipOn.isEmpty()) {
        QTRY_COMPARE(boxes.count(), 1);
        QVERIFY2(boxes.texts().first().contains(text), qPrintable(boxes.texts().first()));
        QVERIFY(boxes.texts().first().contains(QStringLiteral("帐号注册")));
    } else {
        const QHash<QString, QLabel*> tips { { "lineEditPhone", w->lineEditPhone->messageLabel() },
            { "lineEditVerfycode", w->lineEditVerfycode->messageLabel() },
            { "lineEditCompanyName", w->lineEditCompanyName->messageLabel() },
            { "lineEditCompanyName_2", w->lineEditCompanyName_2->messageLabel() },
            { "lineEditPassword", w->lineEditPassword->messageLabel() } };
        // A misspelt name in a row would make value() return a null label, so the name is checked
        // before it is used.
        QVERIFY(tips.contains(tipOn));
        QCOMPARE(tips.value(tipOn)->text(), text);
        // A wrong field is reported beside the field and by no box as well.
        QCOMPARE(boxes.count(), 0);
    }
    settlePool();
    QCOMPARE(m_server.requestCount("/ctx/tks2/oum112"), 0);
    // Sending disables the window, as registrationSendsTypedCode() shows; after a failed check it
    // has to stay usable.
    QVERIFY(w->isEnabled());
}

// The rule the rows pin down: find the last 汽修 or 修理厂, and keep it with up to two characters
// before it. Without either, keep the last six characters. So 广州天河宏达汽修 gives 宏达 + 汽修.
void TestRegisterAccountWnd::abbreviation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("abbreviation");
    QTest::newRow("two before the trade") << "广州天河宏达汽修" << "宏达汽修";
    QTest::newRow("trade first") << "汽修之家连锁店" << "汽修";
    QTest::newRow("one before the trade") << "A汽修服务中心" << "A汽修";
    // The trade is 修理厂 here and the two characters before it are 汽车; what follows the trade is
    // dropped.
    QTest::newRow("repair works") << "顺风汽车修理厂有限公司" << "汽车修理厂";
    // 汽修 occurs at 0 and at 4. Taking the last one gives 宏达汽修, taking the first would give 汽修.
    QTest::newRow("last of both") << "汽修宏达汽修" << "宏达汽修";
    // Eight characters, of which the last six remain; in the next row the name has four and stays
    // whole.
    QTest::newRow("neither: last six") << "鑫源五金配件批发" << "五金配件批发";
    QTest::newRow("shorter than six") << "鑫源五金" << "鑫源五金";
}

void TestRegisterAccountWnd::abbreviation()
{
    QFETCH(QString, name);
    QFETCH(QString, abbreviation);
    QCOMPARE(CRegisteraccountWnd_wfn::abbreviationOf(name), abbreviation);
}

// Follows a registration from the form to the request and on to the login data. The code is asked
// for first because only its reply carries the verId that the request has to return.
void TestRegisterAccountWnd::registrationSendsTypedCode()
{
    BoxAnswerer boxes({ { "RegisterSuccess", "pushButtonSkip" } });
    auto w = openWindow();
    QSignalSpy finished(w.get(), &QDialog::finished);
    fillValidForm(*w);
    w->lineEditInvitecode->field()->setText(QStringLiteral(" INV9 "));
    w->lineEditVerfycode->button()->click();
    QVERIFY(m_server.waitForRequests("/ctx/tks2/sys011", 1));
    // The reply has to be handled before the code is typed; the test would otherwise not show that
    // the answered code leaves the typed one alone.
    settlePool();
    // The code the user typed, not the one the service answered with.
    w->lineEditVerfycode->field()->setText(QStringLiteral("123456"));
    uploadLicence(*w);

    w->pushButtonRegister->click();
    // Locked as soon as the click returns, so the form cannot be changed or sent again while the
    // request runs.
    QVERIFY(!w->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    QCOMPARE(m_server.requestCount("/ctx/tks2/oum112"), 1);
    const QVariantMap body = param(m_server.lastRequest("/ctx/tks2/oum112"));
    QCOMPARE(body.value("bindPhone").toString(), QStringLiteral("13800001111"));
    QCOMPARE(body.value("vcode").toString(), QStringLiteral("123456"));
    QCOMPARE(body.value("verId").toString(), QStringLiteral("ver-1"));
    QCOMPARE(body.value("organName").toString(), QStringLiteral("广州天河宏达汽修"));
    QCOMPARE(body.value("organAbbr").toString(), QStringLiteral("宏达汽修"));
    QCOMPARE(body.value("staffName").toString(), QStringLiteral("张三"));
    QCOMPARE(body.value("passWord").toString(), QStringLiteral("abc123"));
    // The blanks around the invitation code are sent as typed.
    QCOMPARE(body.value("invitationCode").toString(), QStringLiteral(" INV9 "));
    QCOMPARE(body.value("indId").toInt(), 1);
    QCOMPARE(body.value("mode").toInt(), 0);
    // No role was clicked: these are the preselected type 9 and, in the next check, its role 92.
    QCOMPARE(body.value("organTypes").toString(), QStringLiteral("9"));
    QCOMPARE(body.value("classifyRole").toString(), QStringLiteral("92"));
    QCOMPARE(body.value("province").toInt(), 44);
    QCOMPARE(body.value("city").toInt(), 4401);
    QCOMPARE(body.value("district").toInt(), 440106);
    // The box for the local city is hidden for a repair shop, and 0 is sent.
    QCOMPARE(body.value("locationCityId").toInt(), 0);
    const QVariantList photos = body.value("organPhotoList").toList();
    QCOMPARE(photos.size(), 1);
    QCOMPARE(photos.first().toMap().value("photoType").toInt(), 1);
    // The key in the request has to name an object that really is in the store.
    QVERIFY(m_oss.hasObject(photos.first().toMap().value("path").toString()));
    QCOMPARE(body.value("organCategoryList").toList().size(), 0);

    HVLoginInfo login;
    // Reads the form after the dialog has finished, which works as long as the window object
    // exists.
    w->fillLoginInfo(&login);
    QCOMPARE(login.getID(), QStringLiteral("13800001111"));
    QCOMPARE(login.getPassword(), QStringLiteral("abc123"));
    QCOMPARE(login.getName(), QStringLiteral("张三"));
}

// The outcome is 2 only when the user chooses to certify now; putting it off or closing the box
// gives 1. An organisation that is already certified is not asked and gets 1 too.
void TestRegisterAccountWnd::successOutcomes_data()
{
    QTest::addColumn<int>("certified");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("certifyOffered");
    QTest::addColumn<int>("outcome");
    QTest::newRow("certify now") << 0 << "pushButtonComplete" << true << 2;
    QTest::newRow("try first") << 0 << "pushButtonSkip" << true << 1;
    QTest::newRow("closed") << 0 << "" << true << 1;
    QTest::newRow("already certified") << 1 << "pushButtonSkip" << false << 1;
}

void TestRegisterAccountWnd::successOutcomes()
{
    QFETCH(int, certified);
    QFETCH(QString, answer);
    QFETCH(bool, certifyOffered);
    QFETCH(int, outcome);
    m_replies.set("oum112", ok(QVariantMap { { "organ", QVariantMap { { "isCertified", certified } } } }));
    BoxAnswerer boxes({ { "RegisterSuccess", answer } });
    auto w = openWindow();
    QSignalSpy finished(w.get(), &QDialog::finished);
    fillValidForm(*w);
    uploadLicence(*w);
    w->pushButtonRegister->click();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    // Comparing the whole list of kinds also proves that no second box came up.
    QCOMPARE(boxes.kinds(), QStringList { QStringLiteral("RegisterSuccess") });
    // The two texts exclude each other: the box either offers the certification or just reports
    // the saved data.
    QCOMPARE(boxes.texts().first().contains(QStringLiteral("您的企业尚未完成认证")), certifyOffered);
    QCOMPARE(boxes.texts().first().contains(QStringLiteral("信息保存成功!")), !certifyOffered);
    // The dialog result is Accepted in every row, so this value is what tells the caller which way
    // the user went.
    QCOMPARE(registrationOutcome(), outcome);
}

// Code 666 is a failure to log in and not to register: the account exists but waits for approval,
// so the window closes. With any other refusal, here 500, it stays open for a correction.
void TestRegisterAccountWnd::failureReplies_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("closes");
    QTest::newRow("registered, no login") << "666" << "注册成功，请等待审核！" << true;
    QTest::newRow("refused") << "500" << "注册帐号失败，验证码错误！" << false;
}

void TestRegisterAccountWnd::failureReplies()
{
    QFETCH(QString, code);
    QFETCH(QString, text);
    QFETCH(bool, closes);
    // The shown text is built around this message: 注册帐号失败， is put before 验证码错误 and ！ after it.
    m_replies.set("oum112", failed(code, code == QLatin1String("666") ? "请等待审核" : "验证码错误"));
    BoxAnswerer boxes;
    auto w = openWindow();
    QSignalSpy finished(w.get(), &QDialog::finished);
    fillValidForm(*w);
    uploadLicence(*w);
    w->pushButtonRegister->click();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.count(), 1, 20000);
    QVERIFY2(boxes.texts().first().contains(text), qPrintable(boxes.texts().first()));
    settlePool();
    QCOMPARE(finished.count(), closes ? 1 : 0);
    // Closed as Rejected although the account was created, since there is no login to go on with.
    if (closes)
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
    QVERIFY(w->isEnabled());
    QCOMPARE(registrationOutcome(), 0);
}

// The class name decides whether there are sections, and for a retailer the role type decides
// which: car series for whole-car parts, categories for other parts. Each name contains 修理厂, as
// the window gives no role for a type without it.
void TestRegisterAccountWnd::sectionsFollowRoleAndRoleType_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("roleType");
    QTest::addColumn<bool>("categories");
    QTest::addColumn<bool>("series");
    QTest::addColumn<bool>("localCity");
    QTest::newRow("repair shop") << "汽车修理厂" << "快修店" << false << false << false;
    QTest::newRow("wholesaler") << "修理厂批发商" << "快修店" << true << false << true;
    QTest::newRow("maker") << "修理厂厂商" << "快修店" << true << false << false;
    QTest::newRow("retailer, whole-car parts") << "修理厂零售商" << "全车件经销商" << false << true << true;
    QTest::newRow("retailer, other parts") << "修理厂零售商" << "横向件经销商" << true << false << true;
}

void TestRegisterAccountWnd::sectionsFollowRoleAndRoleType()
{
    QFETCH(QString, className);
    QFETCH(QString, roleType);
    QFETCH(bool, categories);
    QFETCH(bool, series);
    QFETCH(bool, localCity);
    // One type with two roles. Role 92 takes the role type under test, or a neutral name when that
    // is 快修店, so that no two buttons have the same text.
    m_replies.set("inds002",
        ok(QVariantMap { { "list",
            QVariantList { companyType(9, className,
                { role(91, "快修店", "小型维修"), role(92, roleType == "快修店" ? "综合" : roleType) }) } } }));
    auto w = openWindow(false);
    QTRY_VERIFY(w->organRoleGroup->checkedButton());
    QCOMPARE(w->organRoleGroup->checkedButton()->text(), className);
    // 快修店 is preselected, so the rows that need it have nothing to click.
    QCOMPARE(w->roleTypeGroup->checkedButton()->text(), QStringLiteral("快修店"));
    QVERIFY(!w->frameRoleTypeExplain->isHidden());
    QCOMPARE(w->labelRoleTypeExplain->text(), QStringLiteral("小型维修"));
    if (roleType != QLatin1String("快修店"))
        w->roleTypeGroup->button(92)->click();
    QCOMPARE(!w->frameCategory->isHidden(), categories);
    // The label has to follow its frame, or it would stand there without a section.
    QCOMPARE(!w->label_15->isHidden(), categories);
    QCOMPARE(!w->frameCarSerises->isHidden(), series);
    QCOMPARE(!w->comboLocalCity->isHidden(), localCity);
    // Role 92 has no explanation, so choosing it closes the frame that the preselected role had
    // opened.
    QVERIFY(w->frameRoleTypeExplain->isHidden() == (roleType != QLatin1String("快修店")));
}

// With no company type of a repair shop there is no role to select, and submitting has to say so.
// The licence is missing as well, so this also shows that the role is checked first.
void TestRegisterAccountWnd::noRepairShopTypeGivesNoRole()
{
    m_replies.set(
        "inds002", ok(QVariantMap { { "list", QVariantList { companyType(7, "配件商", { role(70, "经销") }) } } }));
    BoxAnswerer boxes;
    auto w = openWindow();
    QTRY_VERIFY(m_server.requestCount("/ctx/tks2/inds002") > 0);
    settlePool();
    QCOMPARE(w->organRoleGroup->buttons().size(), 0);
    fillValidForm(*w);
    w->pushButtonRegister->click();
    QTRY_COMPARE(boxes.count(), 1);
    QVERIFY(boxes.texts().first().contains(QStringLiteral("请选择企业角色！")));
}

// Keeps two lists in step, the rows of the table and the vehicles to be sent, through adding,
// replacing, refusing and deleting. After the steps that change or could change them, entries() is
// compared with rows().
void TestRegisterAccountWnd::carSeriesRules()
{
    m_replies.set("car013",
        ok(QVariantMap { { "seriesList",
            QVariantList { QVariantMap { { "seriesid", 501 }, { "name", "卡罗拉" } },
                QVariantMap { { "seriesid", 502 }, { "name", "凯美瑞" } } } } }));
    BoxAnswerer boxes({ { "CHVMessageBoxPri", "msgBox_btnCancel" } });
    auto w = openWindow(false);
    // The makers are handed directly to the slot that receives them, while the series still come
    // from the server.
    w->onGetFactoryFinished(makersReply(QStringLiteral("丰田")));
    QCOMPARE(w->comboBoxFactory->itemText(0), QStringLiteral("请选择厂家"));
    QCOMPARE(w->comboBoxFactory->itemText(1), QStringLiteral("奥迪")); // by pinyin initial
    QVERIFY(!w->comboBoxCarSerises->isEnabled());

    // Chooses as a user does: first the maker, which loads the series, then the series. The box
    // has its prompt and 全车系 besides the series, so more than 2 entries means that the reply is
    // in. Both makers get the same two series from this server.
    auto choose = [&](int maker, const QString& series) {
        w->comboBoxFactory->setCurrentIndex(w->comboBoxFactory->findText(maker == 5 ? "丰田" : "奥迪"));
        QTRY_VERIFY(w->comboBoxCarSerises->count() > 2);
        settlePool();
        w->comboBoxCarSerises->setCurrentIndex(w->comboBoxCarSerises->findText(series));
        settlePool();
    };
    // Column 2 holds the maker and column 3 the series.
    auto rows = [&] {
        QStringList out;
        for (int r = 0; r < w->carSeriesModel->rowCount(); ++r)
            out << w->carSeriesModel->index(r, 2).data().toString() + "/" + w->carSeriesModel->index(r, 3).data().toString();
        return out;
    };
    auto entries = [&] {
        QStringList out;
        for (const OrganVehicleInfo& v : w->chosenVehicles())
            out << v.makeName + "/" + v.seriesName;
        return out;
    };

    // With no row the table is hidden and the frame shrinks to 40; the first row brings the table
    // to 70.
    QCOMPARE(w->tableViewCarSerises->isHidden(), true);
    QCOMPARE(w->frameCarSerises->height(), 40);
    choose(5, "卡罗拉");
    QCOMPARE(w->tableViewCarSerises->height(), 70);
    choose(5, "凯美瑞");
    QCOMPARE(rows(), (QStringList { "丰田/卡罗拉", "丰田/凯美瑞" }));
    // The ids are kept as text here, though the reply had them as numbers.
    QCOMPARE(w->chosenVehicles().first().brandID, QStringLiteral("50"));
    QCOMPARE(w->chosenVehicles().first().makeID, QStringLiteral("5"));
    QCOMPARE(w->chosenVehicles().first().seriesID, QStringLiteral("501"));
    // Both boxes go back to their first entry after a choice.
    QCOMPARE(w->comboBoxFactory->currentIndex(), 0);

    // The whole range of a maker asks once; Cancel keeps both.
    choose(5, "全车系");
    // Adding the whole range would drop the two single series, so the user is asked; the count of
    // 1 also shows that the choices before it raised no box.
    QTRY_COMPARE(boxes.count(), 1);
    QVERIFY(boxes.texts().last().contains(QStringLiteral("该厂商的其他车系将会被清除")));
    QCOMPARE(rows(), (QStringList { "丰田/卡罗拉", "丰田/凯美瑞" }));
    QCOMPARE(entries(), rows());
    boxes.setAnswer("CHVMessageBoxPri", "msgBox_btnYes");
    choose(5, "全车系");
    QTRY_COMPARE(boxes.count(), 2);
    // After Yes the single entry for the whole range stands in place of the two series.
    QCOMPARE(rows(), QStringList { "丰田/全车系" });
    QCOMPARE(entries(), rows());

    boxes.setAnswer("CHVMessageBoxPri", QString());
    // The whole range includes this series, so it is refused with its own message and nothing is
    // added.
    choose(5, "卡罗拉");
    QTRY_COMPARE(boxes.count(), 3);
    QVERIFY(boxes.texts().last().contains(QStringLiteral("您已选择了全车系，包含当前选择的车系！")));
    choose(5, "全车系");
    QTRY_COMPARE(boxes.count(), 4);
    QVERIFY(boxes.texts().last().contains(QStringLiteral("您已选择了该厂商的全车系，请重新选择！")));
    choose(6, "卡罗拉");
    choose(6, "卡罗拉");
    // The first 奥迪/卡罗拉 is accepted without a box, since the whole range of Toyota does not touch
    // another maker; the second one is the duplicate that brings the count from 4 to 5.
    QTRY_COMPARE(boxes.count(), 5);
    QVERIFY(boxes.texts().last().contains(QStringLiteral("您已经添加了该车系！")));
    QCOMPARE(rows(), (QStringList { "丰田/全车系", "奥迪/卡罗拉" }));
    QCOMPARE(entries(), rows());

    // Deletion takes an index of the table and must remove the same position from the vehicle
    // list, or another series would be sent than is shown.
    w->onDelItemCarserises(w->carSeriesModel->index(0, 0));
    QCOMPARE(rows(), QStringList { "奥迪/卡罗拉" });
    QCOMPARE(entries(), rows());
    w->pushButtonDelAll->click();
    QCOMPARE(rows(), QStringList());
    QCOMPARE(entries(), QStringList());
    QVERIFY(w->tableViewCarSerises->isHidden());
}

// Uploads run one after the other, each waiting for its photo to be listed. Distinct keys matter
// because a repeated key would overwrite the earlier picture in the store.
void TestRegisterAccountWnd::uploadsGetDistinctKeys()
{
    auto w = openWindow(false);
    QTRY_VERIFY(w->pushButtonAddImg->isEnabled());
    for (int i = 0; i < 3; ++i) {
        m_chosenFile = pictureFile(QStringLiteral("shop%1").arg(i), i == 1 ? QStringLiteral("JPG") : QStringLiteral("png"));
        w->pushButtonAddImg->click();
        // Read right after the click, while the upload is still running.
        QCOMPARE(w->pushButtonAddImg->text(), QStringLiteral("正在上传…"));
        QTRY_COMPARE_WITH_TIMEOUT(w->photos().size(), i + 1, 20000);
    }
    QSet<QString> keys;
    for (const OrganPhotoInfo& photo : w->photos()) {
        QCOMPARE(photo.photoType, 2);
        QVERIFY(photo.path.startsWith(QStringLiteral("organ/0_")));
        QVERIFY(m_oss.hasObject(photo.path));
        keys.insert(photo.path);
    }
    // The set drops equal keys, so a size of 3 proves that the three differ.
    QCOMPARE(keys.size(), 3);
    // The suffix goes into the key as written, without a change of case.
    QVERIFY(w->photos().at(1).path.endsWith(QStringLiteral(".JPG")));
    // Three shop photos are the most: the button goes.
    QVERIFY(w->pushButtonAddImg->isHidden());
    QVERIFY(!w->imgWidget03->isHidden());
    // Both spellings are in the filter, since matching of file names may depend on case.
    QVERIFY(m_filters.first().contains(QStringLiteral("*.jpg")));
    QVERIFY(m_filters.first().contains(QStringLiteral("*.JPG")));

    // Closing one brings the button back and the others move up.
    const QString second = w->imgWidget02->imagePath();
    w->imgWidget01->closeButton()->click();
    QCOMPARE(w->photos().size(), 2);
    QVERIFY(!w->pushButtonAddImg->isHidden());
    QCOMPARE(w->imgWidget01->imagePath(), second);
    // Two photos are left and fill the first two places, so the third is the one to disappear.
    QVERIFY(w->imgWidget03->isHidden());
}

void TestRegisterAccountWnd::failedUploadReenablesButton()
{
    BoxAnswerer boxes;
    auto w = openWindow();
    fillValidForm(*w);
    QTRY_VERIFY(w->pushButtonAddLicense->isEnabled());
    m_chosenFile = pictureFile(QStringLiteral("bad"));
    // Keys are random, so the store refuses every request instead.
    m_oss.setSecurityToken(QStringLiteral("not-what-the-client-sends"));
    w->pushButtonAddLicense->click();
    QCOMPARE(w->pushButtonAddLicense->text(), QStringLiteral("正在上传…"));
    // The button coming back is the sign that the attempt has ended; until then the store has to
    // keep refusing, so the token is reset after this wait.
    QTRY_VERIFY_WITH_TIMEOUT(w->pushButtonAddLicense->isEnabled(), 30000);
    m_oss.setSecurityToken(QString());
    QCOMPARE(w->pushButtonAddLicense->text(), QStringLiteral("新增"));
    // A refused upload leaves no record, and submitting below therefore still asks for the
    // licence.
    QVERIFY(w->photos().isEmpty());
    QVERIFY(w->imgLicense->isHidden());
    w->pushButtonRegister->click();
    QTRY_COMPARE(boxes.count(), 1);
    QVERIFY(boxes.texts().first().contains(QStringLiteral("请上传营业执照！")));
}

// Closing the picture has to take back the record too. If it only hid the picture, the submit
// check would pass with a licence the user had removed.
void TestRegisterAccountWnd::closingLicenceRequiresItAgain()
{
    BoxAnswerer boxes;
    auto w = openWindow();
    fillValidForm(*w);
    uploadLicence(*w);
    QVERIFY(!w->imgLicense->isHidden());
    QVERIFY(w->pushButtonAddLicense->isHidden());
    w->imgLicense->closeButton()->click();
    QVERIFY(!w->pushButtonAddLicense->isHidden());
    QVERIFY(w->pushButtonAddLicense->isEnabled());
    QVERIFY(w->photos().isEmpty());
    w->pushButtonRegister->click();
    QTRY_COMPARE(boxes.count(), 1);
    QVERIFY(boxes.texts().first().contains(QStringLiteral("请上传营业执照！")));
}

// A known phone fills the form from the organisation's record; a later unknown phone has to undo
// all of that, so nothing of the first organisation is registered under the second number.
void TestRegisterAccountWnd::knownOrganisationFillsForm()
{
    const QVariantMap organ { { "id", 31 }, { "organName", "天河宏达汽修服务中心" }, { "bossName", "李四" },
        { "telephone", "020-5555" }, { "indName", "汽配行业" }, { "className", "汽车修理厂" },
        { "classRoleName", "综合维修厂" }, { "province", 44 }, { "city", 4401 }, { "district", 440106 },
        { "address", "天河路 1 号" }, { "organTypes", "9" } };
    m_replies.set("grpos005",
        ok(QVariantMap { { "organ", organ },
            { "organCategoryList", QVariantList { QVariantMap { { "id", 8 }, { "categoryName", "滤清器" } } } } }));
    m_replies.set("sys106", ok(QVariantMap { { "inviteCode", "" } }));
    // No area is chosen, so the one found below can only come from the organisation.
    auto w = openWindow(false);
    QCOMPARE(w->label_4->width(), 120);
    w->lineEditPhone->field()->setText(QStringLiteral("13800001111"));
    emit w->lineEditPhone->field()->editingFinished();
    QTRY_COMPARE(w->knownOrgan().id, 31);
    QVERIFY(!w->labelOffline->isHidden());
    QVERIFY(!w->frameOffline->isHidden());
    QVERIFY(!w->frameAddrDetail->isHidden());
    // Industry and mode are fixed while a known organisation fills the form, and are released when
    // it leaves.
    QVERIFY(!w->comboIndustry->isEnabled());
    QVERIFY(!w->comboMode->isEnabled());
    QCOMPARE(w->lineEditCompanyName->text(), QStringLiteral("天河宏达汽修服务中心"));
    QCOMPARE(w->lineEditCompanyName_2->text(), QStringLiteral("李四"));
    QCOMPARE(w->textEditAddress->toPlainText(), QStringLiteral("天河路 1 号"));
    QCOMPARE(w->label_4->width(), 90);
    // The role in the record wins over the preselected 快修店.
    QCOMPARE(w->roleTypeGroup->checkedButton()->text(), QStringLiteral("综合维修厂"));
    QCOMPARE(w->chosenCategories().size(), 1);
    int province = 0;
    int city = 0;
    int district = 0;
    // The organisation's area is loaded level by level like one chosen by hand, so it arrives
    // later than the texts.
    QTRY_VERIFY_WITH_TIMEOUT((w->areaWidget->getSelectedAreas(&province, &city, &district), district == 440106), 10000);

    // A later lookup that finds nothing takes the known organisation back.
    w->lineEditPassword->field()->setText(QStringLiteral("abc123"));
    m_replies.set("grpos005", ok(QVariantMap { { "organ", QVariantMap { { "id", 0 } } } }));
    w->lineEditPhone->field()->setText(QStringLiteral("13800002222"));
    emit w->lineEditPhone->field()->editingFinished();
    QTRY_COMPARE(w->knownOrgan().id, 0);
    QVERIFY(w->labelOffline->isHidden());
    QVERIFY(w->frameOffline->isHidden());
    QVERIFY(w->comboIndustry->isEnabled());
    QCOMPARE(w->lineEditCompanyName_2->text(), QString());
    // The password was typed by the user and did not come from the record, yet it is cleared with
    // the rest.
    QCOMPARE(w->lineEditPassword->text(), QString());
    QCOMPARE(w->lineEditCompanyName->text(), QString());
    QCOMPARE(w->label_4->width(), 120);
}

// A photo on file belongs to the organisation found by the phone. Were its licence kept after the
// organisation has gone, the next registration would pass the licence check with somebody else's
// document.
void TestRegisterAccountWnd::knownOrganisationsPhotosLeaveWithIt()
{
    BoxAnswerer boxes;
    QByteArray shop;
    {
        // The block closes the file before its bytes go to the store.
        QFile file(pictureFile(QStringLiteral("known-shop")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        shop = file.readAll();
    }
    // The window fetches the shop photo by its key to show it, so the object has to exist. The
    // licence on file is only checked by its key.
    QVERIFY(m_oss.putObject(QString::fromLatin1(kKnownShop), shop));
    m_replies.set("grpos005", knownOrganReply(true));
    m_replies.set("sys106", ok(QVariantMap { { "inviteCode", "" } }));
    auto w = openWindow();
    fillValidForm(*w);
    emit w->lineEditPhone->field()->editingFinished();
    QTRY_COMPARE(w->knownOrgan().id, 31);
    QCOMPARE(photoKeys(w->photos(), 1), QStringList { QString::fromLatin1(kKnownLicence) });
    QCOMPARE(photoKeys(w->photos(), 2), QStringList { QString::fromLatin1(kKnownShop) });
    QTRY_VERIFY_WITH_TIMEOUT(!w->imgWidget01->isHidden(), 20000);

    // A later lookup finds nothing: the photos of the organisation go with it,
    // the licence on file included, and the new one needs its own.
    m_replies.set("grpos005", ok(QVariantMap { { "organ", QVariantMap { { "id", 0 } } } }));
    w->lineEditPhone->field()->setText(QStringLiteral("13800002222"));
    emit w->lineEditPhone->field()->editingFinished();
    QTRY_COMPARE(w->knownOrgan().id, 0);
    QVERIFY(w->photos().isEmpty());
    QVERIFY(w->shownPhotoPaths().isEmpty());
    QVERIFY(w->imgWidget01->isHidden());
    QVERIFY(!w->pushButtonAddImg->isHidden());
    QVERIFY(!w->pushButtonAddLicense->isHidden());
    // Losing the organisation cleared the form, so it is filled again; the licence is then the one
    // thing missing.
    fillValidForm(*w);
    w->pushButtonRegister->click();
    QTRY_COMPARE(boxes.count(), 1);
    QVERIFY2(boxes.texts().first().contains(QStringLiteral("请上传营业执照！")), qPrintable(boxes.texts().first()));
    settlePool();
    QCOMPARE(m_server.requestCount("/ctx/tks2/oum112"), 0);
}

// Compares positions in the window's own coordinates, since the boxes sit inside a nested widget.
// The right end of the district box has to leave at least 60 free.
void TestRegisterAccountWnd::addressBoxesKeepClearOfTheEdge()
{
    auto w = openWindow();
    QWidget* district = w->areaWidget->comboBoxregion;
    // Sizes are given by the layout after the window is shown; positions read earlier would mean
    // nothing.
    QTRY_VERIFY(district->isVisible() && district->width() > 0);
    const int right = district->mapTo(w.get(), QPoint(district->width(), 0)).x();
    // Its left edge is the other fields' own.
    const int left = w->areaWidget->mapTo(w.get(), QPoint(0, 0)).x();
    QCOMPARE(left, w->lineEditPhone->mapTo(w.get(), QPoint(0, 0)).x());
    QVERIFY2(w->width() - right >= 60, qPrintable(QStringLiteral("district box ends at %1 of %2").arg(right).arg(w->width())));
    // The three boxes still share the width.
    for (QWidget* box : { static_cast<QWidget*>(w->areaWidget->comboBoxprovince),
             static_cast<QWidget*>(w->areaWidget->comboBoxcity), district })
        QVERIFY(box->width() >= 100);
}

// Covers both orders of upload and lookup. The pair without an upload first and without a licence
// on file is left out, as there is nothing to replace in it.
void TestRegisterAccountWnd::ownLicenceIsTheOneSent_data()
{
    QTest::addColumn<bool>("uploadFirst");
    QTest::addColumn<bool>("knownLicence");
    QTest::newRow("upload, then an organisation with a licence on file") << true << true;
    QTest::newRow("upload, then an organisation without one") << true << false;
    QTest::newRow("an organisation with a licence on file, then an upload") << false << true;
}

// Whatever comes first, the request has to carry the user's own licence once, beside the shop
// photo on file.
void TestRegisterAccountWnd::ownLicenceIsTheOneSent()
{
    QFETCH(bool, uploadFirst);
    QFETCH(bool, knownLicence);
    BoxAnswerer boxes;
    m_replies.set("sys106", ok(QVariantMap { { "inviteCode", "" } }));
    m_replies.set("grpos005", knownOrganReply(knownLicence));
    auto w = openWindow();
    fillValidForm(*w);
    // Returns the result instead of checking it: a QVERIFY inside the lambda would leave only the
    // lambda, and the test would go on.
    const auto lookUp = [&] {
        emit w->lineEditPhone->field()->editingFinished();
        return QTest::qWaitFor([&] { return w->knownOrgan().id == 31; }, 10000);
    };
    if (!uploadFirst)
        QVERIFY(lookUp());
    QTRY_VERIFY(w->pushButtonAddLicense->isEnabled());
    m_chosenFile = pictureFile(QStringLiteral("own-licence"));
    w->pushButtonAddLicense->click();
    // The picture is the sign to wait for here. photos() may hold the organisation's files
    // already, so it would not show that the upload has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!w->imgLicense->isHidden(), 20000);
    QCOMPARE(photoKeys(w->photos(), 1).size(), 1);
    const QString mine = photoKeys(w->photos(), 1).first();
    QVERIFY(mine != QLatin1String(kKnownLicence));
    if (uploadFirst)
        QVERIFY(lookUp());

    // The form shows the user's licence, and that is the one record of a licence.
    QVERIFY(!w->imgLicense->isHidden());
    // A list of exactly one key: the licence on file is neither added beside the user's nor put in
    // its place.
    QCOMPARE(photoKeys(w->photos(), 1), QStringList { mine });
    QCOMPARE(photoKeys(w->photos(), 2), QStringList { QString::fromLatin1(kKnownShop) });
    // A licence uploaded before the lookup was stored without this organisation, so its record has
    // to be given the id 31 afterwards.
    for (const OrganPhotoInfo& photo : w->photos())
        QCOMPARE(photo.organID, 31);

    w->pushButtonRegister->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount("/ctx/tks2/oum112"), 1, 20000);
    const QVariantList sent = param(m_server.lastRequest("/ctx/tks2/oum112")).value("organPhotoList").toList();
    QStringList licences;
    for (const QVariant& photo : sent) {
        if (photo.toMap().value("photoType").toInt() == 1)
            licences << photo.toMap().value("path").toString();
    }
    QCOMPARE(licences, QStringList { mine });
    // The user's licence and the shop photo on file.
    QCOMPARE(sent.size(), 2);
    // The count above is reached when the request arrives, so the window may still have the reply
    // to handle.
    settlePool();
}

// The organisation is a wholesaler, whose form has the category section. Its one category, id 8,
// lies between the ids 3 and 30 that the picker offers, so the order of the result shows how it
// was sorted.
void TestRegisterAccountWnd::categoryPickerReplacesCategories()
{
    const QVariantMap organ { { "id", 31 }, { "organName", "天河宏达配件批发中心" }, { "className", "配件批发商" },
        { "province", 44 }, { "city", 4401 }, { "district", 440106 }, { "organTypes", "7" } };
    m_replies.set("grpos005",
        ok(QVariantMap { { "organ", organ },
            { "organCategoryList", QVariantList { QVariantMap { { "id", 8 }, { "categoryName", "滤清器" } } } } }));
    m_replies.set("gca033",
        ok(QVariantMap { { "industryList",
            QVariantList { QVariantMap { { "id", 30 }, { "name", "雨刮" }, { "parentID", 0 }, { "childCnt", 0 } },
                QVariantMap { { "id", 3 }, { "name", "轮胎" }, { "parentID", 0 }, { "childCnt", 0 } } } } }));
    auto w = openWindow(false);
    w->lineEditPhone->field()->setText(QStringLiteral("13800001111"));
    emit w->lineEditPhone->field()->editingFinished();
    QTRY_COMPARE(w->knownOrgan().id, 31);
    // Reads the buttons in layout order, which is the order on the screen; the last one is the
    // edit button.
    auto tags = [&] {
        QStringList out;
        for (int i = 0; i < w->frameCategory->layout()->count(); ++i)
            if (auto* button = qobject_cast<QPushButton*>(w->frameCategory->layout()->itemAt(i)->widget()))
                out << button->text();
        return out;
    };
    QCOMPARE(tags(), (QStringList { "滤清器", "编辑" }));
    QVERIFY(w->categoryEditButton);

    // The picker starts from the window's categories; what it returns
    // replaces them in id order.
    QStringList shownInPicker;
    // The click on the edit button does not return until the picker closes. What is to be done
    // inside the picker is therefore queued first, and runs in the event loop of the modal window.
    auto pick = [&](const QStringList& add, bool confirm) {
        // Stays as it is when no picker comes up, so the comparison after the call fails with a
        // readable value.
        shownInPicker = QStringList { "(no picker)" };
        QTimer::singleShot(0, this, [&, add, confirm] {
            auto* picker = qobject_cast<EditProductCategory*>(QApplication::activeModalWidget());
            // The offered categories come from a reply, so both rows have to be there before they
            // can be clicked.
            if (!picker || !QTest::qWaitFor([&] { return picker->addCategoryListWidget->count() == 2; }, 20000)) {
                // Never leave the test waiting on a modal window.
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
                return;
            }
            // Noted before anything is clicked, so it holds what the picker was opened with.
            shownInPicker.clear();
            for (int i = 0; i < picker->chocedCategoryListWidget->count(); ++i)
                shownInPicker << static_cast<CategoryWidgetItem*>(
                    picker->chocedCategoryListWidget->itemWidget(picker->chocedCategoryListWidget->item(i)))->name();
            for (int i = 0; i < picker->addCategoryListWidget->count(); ++i) {
                auto* row = static_cast<CategoryWidgetItem*>(
                    picker->addCategoryListWidget->itemWidget(picker->addCategoryListWidget->item(i)));
                if (add.contains(row->name()))
                    row->productPushButton->click();
            }
            (confirm ? picker->okButton : picker->cancelButton)->click();
        });
        w->categoryEditButton->click();
    };
    pick({ "雨刮", "轮胎" }, true);
    QCOMPARE(shownInPicker, QStringList { "滤清器" });
    QStringList chosen;
    for (const OrganCategoryInfo& category : w->chosenCategories())
        chosen << QStringLiteral("%1 %2").arg(category.id).arg(category.categoryName);
    // Sorted by number: as text, 30 would stand before 8.
    QCOMPARE(chosen, (QStringList { "3 轮胎", "8 滤清器", "30 雨刮" }));
    QCOMPARE(tags(), (QStringList { "轮胎", "滤清器", "雨刮", "编辑" }));

    // Cancelled: nothing changes.
    pick({ "雨刮" }, false);
    // The picker opened with the three categories now in the window, including those added the
    // first time.
    QCOMPARE(shownInPicker, (QStringList { "轮胎", "滤清器", "雨刮" }));
    QCOMPARE(w->chosenCategories().size(), 3);
    QCOMPARE(tags(), (QStringList { "轮胎", "滤清器", "雨刮", "编辑" }));
}

// The name 一汽丰田 has its 丰 in the middle, which the completion test needs. The series reply is set
// first, so it is there as soon as a maker is chosen.
void TestRegisterAccountWnd::giveMakers(CRegisteraccountWnd_wfn& w)
{
    m_replies.set("car013",
        ok(QVariantMap { { "seriesList",
            QVariantList { QVariantMap { { "seriesid", 501 }, { "name", "卡罗拉" } },
                QVariantMap { { "seriesid", 502 }, { "name", "凯美瑞" } } } } }));
    w.onGetFactoryFinished(makersReply(QStringLiteral("一汽丰田")));
}

void TestRegisterAccountWnd::makerBoxesCompleteOnAnyPart()
{
    auto w = openWindow(false);
    giveMakers(*w);
    QVERIFY(w->comboBoxFactory->isEditable());
    QCompleter* makers = w->comboBoxFactory->completer();
    QVERIFY(makers);
    // The completer searches the box's own model, so its suggestions cannot differ from the
    // entries.
    QCOMPARE(makers->model(), w->comboBoxFactory->model());

    // A part of the name in the middle finds the maker; taking it is a choice
    // of the box, which asks for the maker's series.
    makers->setCompletionPrefix(QStringLiteral("丰"));
    // Matching the beginning of names would find none; one match shows that any part counts and
    // that Audi and the prompt do not match.
    QCOMPARE(makers->completionCount(), 1);
    QCOMPARE(makers->currentCompletion(), QStringLiteral("一汽丰田"));
    // Does what a click on the suggestion does. The index belongs to the completion model, where
    // the match is row 0 whatever its row in the box.
    emit makers->activated(makers->completionModel()->index(0, 0));
    QCOMPARE(w->comboBoxFactory->currentText(), QStringLiteral("一汽丰田"));
    // The series are served under /ctx/vrl/, not under the /ctx/tks2/ of the configured address.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount("/ctx/vrl/car013") > 0, 20000);
    QCOMPARE(param(m_server.lastRequest("/ctx/vrl/car013")).value("makeID").toString(), QStringLiteral("5"));
    // The prompt, 全车系 and the two series.
    QTRY_COMPARE(w->comboBoxCarSerises->count(), 4);

    QCompleter* series = w->comboBoxCarSerises->completer();
    series->setCompletionPrefix(QStringLiteral("美"));
    QCOMPARE(series->completionCount(), 1);
    emit series->activated(series->completionModel()->index(0, 0));
    // Taking the suggestion was enough to add the vehicle; no further click is needed.
    QCOMPARE(w->chosenVehicles().size(), 1);
    QCOMPARE(w->chosenVehicles().first().seriesName, QStringLiteral("凯美瑞"));
    QCOMPARE(w->chosenVehicles().first().seriesID, QStringLiteral("502"));

    // Rows of the pop-up are at least 30 high.
    QAbstractItemView* popup = makers->popup();
    QVERIFY(popup->itemDelegate());
    QVERIFY(popup->itemDelegate()->sizeHint(QStyleOptionViewItem(), w->comboBoxFactory->model()->index(1, 0)).height() >= 30);

    // A typed name that is no maker is not added to the box.
    const int count = w->comboBoxFactory->count();
    w->comboBoxFactory->lineEdit()->setText(QStringLiteral("不存在的厂家"));
    // An editable box adds the typed text as a new entry on Return by default, so the window has
    // to prevent that; a maker without an id could not be sent.
    emit w->comboBoxFactory->lineEdit()->returnPressed();
    QCOMPARE(w->comboBoxFactory->count(), count);
    QCOMPARE(w->chosenVehicles().size(), 1);
}

// Clicks with the mouse at the drawn position, so it covers the way from the icon's rectangle
// through the delegate to the removal, which carSeriesRules() skips by calling the slot.
void TestRegisterAccountWnd::deleteIconRemovesItsRow()
{
    auto w = openWindow(false);
    giveMakers(*w);
    // Both frames are hidden in a fresh window. The table needs visible parents to be laid out, or
    // its cells would have no usable rectangles.
    w->frameOffline->show();
    w->frameCarSerises->show();
    for (const char* name : { "卡罗拉", "凯美瑞" }) {
        w->comboBoxFactory->setCurrentIndex(w->comboBoxFactory->findText(QStringLiteral("一汽丰田")));
        // The series box is filled by a reply after each choice of a maker, so the search for the
        // name has to wait.
        QTRY_VERIFY(w->comboBoxCarSerises->count() > 2);
        w->comboBoxCarSerises->setCurrentIndex(w->comboBoxCarSerises->findText(QString::fromUtf8(name)));
    }
    QCOMPARE(w->carSeriesModel->rowCount(), 2);
    QTRY_VERIFY(w->tableViewCarSerises->isVisible());
    QTRY_COMPARE(w->tableViewCarSerises->header()->sectionSize(0), 50);
    QCOMPARE(w->tableViewCarSerises->header()->sectionSize(1), 30);

    // The delete icon sits inset by 15, 7, -15, -8 in its cell; a click on it
    // removes that row and its entry.
    w->tableViewCarSerises->viewport()->repaint();
    auto* icons = qobject_cast<CDelItemDelegate*>(w->tableViewCarSerises->itemDelegateForColumn(0));
    QVERIFY(icons);
    const QModelIndex first = w->carSeriesModel->index(0, 0);
    const QRect cell = w->tableViewCarSerises->visualRect(first);
    const QRect icon = icons->buttonRect(first, 0);
    // The insets take 15 + 15 = 30 from the width of the cell and 7 + 8 = 15 from its height.
    QCOMPARE(icon.topLeft(), cell.topLeft() + QPoint(15, 7));
    QCOMPARE(icon.bottomRight(), cell.bottomRight() + QPoint(-15, -8));
    // visualRect() speaks in coordinates of the viewport, and that is also the widget the view
    // receives its mouse events from.
    QTest::mouseClick(w->tableViewCarSerises->viewport(), Qt::LeftButton, {}, icon.center());
    QCOMPARE(w->carSeriesModel->rowCount(), 1);
    // The second series has moved to row 0; the vehicle list is checked for the same entry below.
    QCOMPARE(w->carSeriesModel->index(0, 3).data().toString(), QStringLiteral("凯美瑞"));
    QCOMPARE(w->chosenVehicles().size(), 1);
    QCOMPARE(w->chosenVehicles().first().seriesName, QStringLiteral("凯美瑞"));
    QCOMPARE(w->tableViewCarSerises->height(), 70);
}

// The form is used here without phone and code fields: both values are handed in with the verId,
// and no code is asked for. The rest of the registration takes the usual path.
void TestRegisterAccountWnd::completeInformationMode()
{
    BoxAnswerer boxes({ { "RegisterSuccess", "pushButtonSkip" } });
    auto w = openWindow();
    QSignalSpy finished(w.get(), &QDialog::finished);
    w->showCompleteInfo(QStringLiteral("13800003333"), QStringLiteral("654321"), QStringLiteral("ver-9"));
    QVERIFY(w->isCompleteMode());
    QVERIFY(w->lineEditPhone->isHidden());
    QVERIFY(w->lineEditVerfycode->isHidden());
    // The lookup starts from the given phone, though no field was left.
    QVERIFY(m_server.waitForRequests("/ctx/tks2/grpos005", 1));
    w->lineEditCompanyName->field()->setText(QStringLiteral("广州天河宏达汽修"));
    w->lineEditCompanyName_2->field()->setText(QStringLiteral("张三"));
    w->lineEditPassword->field()->setText(QStringLiteral("abc123"));
    uploadLicence(*w);
    w->pushButtonRegister->click();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    const QVariantMap body = param(m_server.lastRequest("/ctx/tks2/oum112"));
    // Comes from showCompleteInfo(), as the hidden phone field was not filled.
    QCOMPARE(body.value("bindPhone").toString(), QStringLiteral("13800003333"));
    // The phone is proven by the code of the login that found no account.
    QCOMPARE(body.value("vcode").toString(), QStringLiteral("654321"));
    QCOMPARE(body.value("verId").toString(), QStringLiteral("ver-9"));
    QCOMPARE(body.value("address").toString(), QString());
}

void TestRegisterAccountWnd::successPageRunsTheWebPage()
{
    int runs = 0;
    // The dialog is replaced by a counter. The setting belongs to the class and the lambda refers
    // to the local variable, so it is taken out again after the click.
    CRegisteraccountWnd_wfn::setCompleteInfoDialog([&runs] { ++runs; });
    auto w = openWindow(false);
    // The success page is there, but the window stays on the form.
    QCOMPARE(w->stackedWidget->count(), 2);
    QCOMPARE(w->stackedWidget->currentIndex(), 0);
    // click() works on a button of a page that is not shown, so the test need not register first
    // to reach it.
    w->pushButtonCompleteInfo->click();
    CRegisteraccountWnd_wfn::setCompleteInfoDialog({});
    QCOMPARE(runs, 1);
}

// The moc output has to follow the class, which is defined in this source file.
QTEST_MAIN(TestRegisterAccountWnd)
#include "tst_registeraccountwnd.moc"
