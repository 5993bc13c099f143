// The small account dialogs and the login window's use of the account
// windows: the shared phone check, password recovery, the confirmation after
// a registration, the verification dialog, and a registration that ends in
// the login of the new account.
#include "AccountWindows.h"
#include "ApiResponse.h"
#include "ApiServiceBase.h"
#include "AppHelper.h"
#include "BoxAnswerer.h"
#include "CForgetpasswordWnd.h"
#include "CRegisteraccountWnd_wfn.h"
#include "CVerifyAccountDlg.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVLoginInfo.h"
#include "HVMessage.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "IContextService.h"
#include "IDataPersitenceService.h"
#include "LoginPlugins.h"
#include "LoginRespBody.h"
#include "MobileNumber.h"
#include "RegisterSuccess.h"
#include "ServiceReplies.h"
#include "TestHome.h"
#include "frmlogin.h"

#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QTabWidget>
#include <QUuid>
#include <QtTest>

// Qt Test runs initTestCase once, then init and cleanup around every test row; a slot ending in
// _data supplies the rows for the test of the same name. All tests share one REST peer and one
// recording login, so init resets the scripted replies and recorded requests, while the login
// record keeps growing over the whole run.
class TestAccountDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void mobileNumber_data();
    void mobileNumber();
    void recoveryCodeRequest_data();
    void recoveryCodeRequest();
    void recoveryCountdown();
    void recoverySubmitChecks_data();
    void recoverySubmitChecks();
    void recoverySendsTrimmedValues();
    void recoveryFailureKeepsDialogOpen();
    void confirmationModes_data();
    void confirmationModes();
    void verificationShowsThreeFields();
    void loginWindowOpensAccountWindows();
    void registrationLogsTheAccountIn();

private:
    TestHome m_home;
    // Closes a box a test does not expect, so that the test fails instead of hanging.
    std::unique_ptr<BoxAnswerer> m_unexpected;
    FakeRestServer m_server;
    ServiceReplies m_replies;
    // Kept after it is handed to the platform, so that tests can read which logins were tried.
    RecordingLogin* m_business = nullptr;
};

void TestAccountDialogs::initTestCase()
{
    m_business = new RecordingLogin;
    // Logins end with this error; registrationLogsTheAccountIn looks for the same text in the
    // login window.
    m_business->error = QStringLiteral("密码错误");
    HVPlatform::instance()->setLoginTimings(0, 10);
    HVPlatform::instance()->setImServiceFactory([] { return nullptr; });
    HVPlatform::instance()->init(m_business, new SavedLogins, nullptr);
    QVERIFY(m_server.start());
    ApiServiceBase::RetryInterval = 0;
    // The base path is part of what the tests look up, as in /ctx/tks2/sys010; ServiceReplies uses
    // only the last part, sys010, as its key.
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    m_replies.attach(m_server);
    // Replaces the login window's info box and update question, so that neither waits for a user;
    // the question is answered with no.
    frmlogin::setInfoBox([](QWidget*, const QString&, const QString&) {});
    frmlogin::setUpdateQuestion([](const QString&) { return false; });
}

void TestAccountDialogs::init()
{
    // A test that creates its own BoxAnswerer takes over from this one, because only the newest
    // answers; when the test's own goes out of scope, this one is in charge again.
    m_unexpected = std::make_unique<BoxAnswerer>();
    m_server.clearRequests();
    // A new UUID gives every test row an app key of its own.
    HVConfiger::instance()->setAppKey(QStringLiteral("quorvel-account-test-") + QUuid::createUuid().toString(QUuid::Id128));
    HVConfiger::instance()->setSingleGroup(QString());
    m_replies.clear();
    // Must follow clear(), which would drop it. Other services get a bare success without a
    // result, but the code request needs a verId for the tests to follow.
    m_replies.set("sys010", ok(QVariantMap { { "vcode", "111111" }, { "verId", "ver-7" } }));
}

void TestAccountDialogs::cleanup()
{
    m_unexpected.reset();
    // Lets background requests finish and deferred deletions run, so that a late request is not
    // counted in the next row.
    settlePool();
    AppHelper::unregisterKeyInSharedMemory();
    QTRY_VERIFY(!HVPlatform::instance()->isLogining());
}

void TestAccountDialogs::mobileNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("mobile");
    QTest::newRow("1 and ten digits") << "13800001111" << true;
    QTest::newRow("starts with 2") << "23800001111" << false;
    QTest::newRow("ten digits") << "1380000111" << false;
    QTest::newRow("twelve digits") << "138000011112" << false;
    // The check itself does not trim: a space at either end makes the number invalid.
    QTest::newRow("leading space") << " 13800001111" << false;
    QTest::newRow("trailing space") << "13800001111 " << false;
    // Catches a pattern that ends in $, which also matches just before a final newline.
    QTest::newRow("trailing newline") << "13800001111\n" << false;
    QTest::newRow("letter inside") << "1380000a111" << false;
    QTest::newRow("full-width digits") << QStringLiteral("１３８０００") << false;
    QTest::newRow("empty") << "" << false;
}

void TestAccountDialogs::mobileNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, mobile);
    QCOMPARE(isMobileNumber(text), mobile);
}

void TestAccountDialogs::recoveryCodeRequest_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("box");
    // Two blanks count as no number at all, so the box asks for one instead of calling it wrong.
    QTest::newRow("empty") << "  " << "请输入手机号！";
    QTest::newRow("not mobile") << "2380000111" << "请输入正确的手机号！";
}

// A bad number must be stopped in the dialog: one box appears, no code request leaves, and the
// button stays usable.
void TestAccountDialogs::recoveryCodeRequest()
{
    QFETCH(QString, phone);
    QFETCH(QString, box);
    // The answerer's timer also fires inside a modal box's own event loop, so a click that blocks
    // on the box still returns.
    BoxAnswerer boxes;
    CForgetpasswordWnd w;
    w.lineEditPhone->field()->setText(phone);
    w.lineEditVerfycode->button()->click();
    QTRY_COMPARE(boxes.count(), 1);
    QVERIFY(boxes.texts().first().contains(box));
    // The visible labels of a box are recorded as one string joined with '|', so one entry can be
    // searched for both the message and this heading.
    QVERIFY(boxes.texts().first().contains(QStringLiteral("忘记密码")));
    // The count of zero means something only after the pool is idle; before that a request could
    // still be on its way.
    settlePool();
    QCOMPARE(m_server.requestCount("/ctx/tks2/sys010"), 0);
    QVERIFY(w.lineEditVerfycode->button()->isEnabled());
}

// Goes through a refused code request, a full countdown after a successful one, and a second
// request that starts the countdown again.
void TestAccountDialogs::recoveryCountdown()
{
    BoxAnswerer boxes;
    m_replies.set("sys010", FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "retMsg", "号码未注册" } }));
    CForgetpasswordWnd w;
    QPushButton* button = w.lineEditVerfycode->button();
    w.lineEditPhone->field()->setText(QStringLiteral("13800001111"));
    button->click();
    // One request at a time: the button waits for the answer.
    QVERIFY(!button->isEnabled());
    QTRY_COMPARE(boxes.count(), 1);
    QVERIFY(boxes.texts().first().contains(QStringLiteral("获取验证码失败！")));
    // The service's own reason is left out of this box, unlike in the password change, where
    // recoveryFailureKeepsDialogOpen expects it.
    QVERIFY(!boxes.texts().first().contains(QStringLiteral("号码未注册")));
    QVERIFY(button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("获取验证码"));
    // The timer does not exist until a request has succeeded; a refusal starts no countdown.
    QVERIFY(!w.resendTimerObject());

    m_replies.set("sys010", ok(QVariantMap { { "vcode", "111111" }, { "verId", "ver-7" } }));
    button->click();
    QTRY_COMPARE(button->text(), QStringLiteral("重新获取(60)"));
    QCOMPARE(param(m_server.lastRequest("/ctx/tks2/sys010")).value("bindPhone").toString(), QStringLiteral("13800001111"));
    QCOMPARE(w.verificationId(), QStringLiteral("ver-7"));
    QVERIFY(w.resendTimerObject()->isActive());
    // Calls the tick slot directly instead of waiting a minute. The loop makes 59 calls, from 59
    // down to 1, and handles no events, so the running timer cannot add a tick of its own.
    for (int i = 59; i >= 1; --i) {
        w.onSetResendTimeLeft();
        QCOMPARE(button->text(), QStringLiteral("重新获取(%1)").arg(i));
        QVERIFY(!button->isEnabled());
    }
    // The 60th tick reaches zero: the first text comes back, the button is enabled and the timer
    // stops.
    w.onSetResendTimeLeft();
    QCOMPARE(button->text(), QStringLiteral("获取验证码"));
    QVERIFY(button->isEnabled());
    QVERIFY(!w.resendTimerObject()->isActive());
    // The next countdown must reuse this object, since a second timer beside it could make the
    // count run too fast.
    QTimer* timer = w.resendTimerObject();
    button->click();
    QTRY_COMPARE(button->text(), QStringLiteral("重新获取(60)"));
    QCOMPARE(w.resendTimerObject(), timer);
}

// Each row names the input whose tip must appear. The rows also fix the order of the checks:
// phone, code, password, repeat, and last whether both passwords agree.
void TestAccountDialogs::recoverySubmitChecks_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("tip");
    QTest::newRow("no phone") << "" << "123456" << "abc123" << "abc123" << "lineEditPhone" << "请输入手机号！";
    QTest::newRow("not mobile") << "2380000111" << "123456" << "abc123" << "abc123" << "lineEditPhone"
                                << "请输入正确的手机号！";
    QTest::newRow("code of 5") << "13800001111" << "12345" << "abc123" << "abc123" << "lineEditVerfycode"
                               << "请输入正确的验证码！";
    QTest::newRow("code of 7") << "13800001111" << "1234567" << "abc123" << "abc123" << "lineEditVerfycode"
                               << "请输入正确的验证码！";
    // The code here is six letters and still passes, as the tip expected is the password's: only
    // the length of a code is checked, not that it is digits.
    QTest::newRow("password of 5") << "13800001111" << "abcdef" << "abc12" << "abc12" << "lineEditPassword"
                                   << "请输入6～20位密码！";
    // One over the limit of 20. The repeat differs too, but the length tip on the password has to
    // win.
    QTest::newRow("password of 21") << "13800001111" << "123456" << QString(21, 'a') << "abc123" << "lineEditPassword"
                                    << "请输入6～20位密码！";
    // The repeat is both too short and different; its length is judged before the comparison.
    QTest::newRow("repeat of 5") << "13800001111" << "123456" << "abc123" << "abc12" << "lineEditPasswordRepeat"
                                 << "请输入6～20位重复密码！";
    QTest::newRow("differ") << "13800001111" << "123456" << "abc123" << "abc124" << "lineEditPasswordRepeat"
                            << "密码输入不一致!";
    QTest::newRow("differ in case") << "13800001111" << "123456" << "Abc123" << "abc123" << "lineEditPasswordRepeat"
                                    << "密码输入不一致!";
}

void TestAccountDialogs::recoverySubmitChecks()
{
    QFETCH(QString, phone);
    QFETCH(QString, code);
    QFETCH(QString, password);
    QFETCH(QString, repeat);
    QFETCH(QString, input);
    QFETCH(QString, tip);
    CForgetpasswordWnd w;
    // An earlier tip on the password stays when an earlier input fails.
    w.lineEditPassword->setTip(false, QStringLiteral("旧提示"));
    w.lineEditPhone->field()->setText(phone);
    w.lineEditVerfycode->field()->setText(code);
    w.lineEditPassword->field()->setText(password);
    w.lineEditPasswordRepeat->field()->setText(repeat);
    w.pushButtonSubmit->click();
    // Turns the input name from the row into the label that shows its tip.
    const QHash<QString, QLabel*> tips { { "lineEditPhone", w.lineEditPhone->messageLabel() },
        { "lineEditVerfycode", w.lineEditVerfycode->messageLabel() },
        { "lineEditPassword", w.lineEditPassword->messageLabel() },
        { "lineEditPasswordRepeat", w.lineEditPasswordRepeat->messageLabel() } };
    QCOMPARE(tips.value(input)->text(), tip);
    if (input == QLatin1String("lineEditPhone") || input == QLatin1String("lineEditVerfycode"))
        QCOMPARE(w.lineEditPassword->messageLabel()->text(), QStringLiteral("旧提示"));
    // No failed check may let the password change go out, and that is known only once the pool is
    // idle.
    settlePool();
    QCOMPARE(m_server.requestCount("/ctx/tks2/oum104"), 0);
}

// Follows a whole recovery: get a code, submit, confirm the success box, then compare what reached
// the service. oum104 is not scripted here, so it gets the default bare success.
void TestAccountDialogs::recoverySendsTrimmedValues()
{
    BoxAnswerer boxes;
    CForgetpasswordWnd w;
    QSignalSpy finished(&w, &QDialog::finished);
    w.lineEditPhone->field()->setText(QStringLiteral("13800001111"));
    w.lineEditVerfycode->button()->click();
    // The submit sends the id from this reply, so the test waits for it; submitting earlier could
    // send the initial "0".
    QTRY_COMPARE(w.verificationId(), QStringLiteral("ver-7"));
    // Eight characters as typed, six after trimming. Untrimmed it would fail the length check, as
    // the code of 7 does in recoverySubmitChecks.
    w.lineEditVerfycode->field()->setText(QStringLiteral(" abcdef "));
    // The repeat has no blanks, so the two agree only if trimmed values are compared.
    w.lineEditPassword->field()->setText(QStringLiteral(" newpass1 "));
    w.lineEditPasswordRepeat->field()->setText(QStringLiteral("newpass1"));
    w.pushButtonSubmit->click();
    // Checked before any event is handled: the button is disabled by the click itself, which
    // prevents a second submit while the first is under way.
    QVERIFY(!w.pushButtonSubmit->isEnabled());
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
    QVERIFY(boxes.texts().last().contains(QStringLiteral("密码修改成功，请使用新密码登录！")));
    const QVariantMap body = param(m_server.lastRequest("/ctx/tks2/oum104"));
    QCOMPARE(body.value("bindPhone").toString(), QStringLiteral("13800001111"));
    QCOMPARE(body.value("passWord").toString(), QStringLiteral("newpass1"));
    QCOMPARE(body.value("verId").toString(), QStringLiteral("ver-7"));
    QCOMPARE(body.value("vcode").toString(), QStringLiteral("abcdef"));
}

void TestAccountDialogs::recoveryFailureKeepsDialogOpen()
{
    m_replies.set("oum104", FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "retMsg", "验证码错误" } }));
    BoxAnswerer boxes;
    CForgetpasswordWnd w;
    QSignalSpy finished(&w, &QDialog::finished);
    w.lineEditPhone->field()->setText(QStringLiteral("13800001111"));
    w.lineEditVerfycode->field()->setText(QStringLiteral("123456"));
    w.lineEditPassword->field()->setText(QStringLiteral("newpass1"));
    w.lineEditPasswordRepeat->field()->setText(QStringLiteral("newpass1"));
    w.pushButtonSubmit->click();
    QTRY_COMPARE(boxes.count(), 1);
    QVERIFY(boxes.texts().first().contains(QStringLiteral("修改密码失败，验证码错误！")));
    // Without a code request the id is the initial one; the service judges it.
    QCOMPARE(param(m_server.lastRequest("/ctx/tks2/oum104")).value("verId").toString(), QStringLiteral("0"));
    // After a refusal the dialog stays open with the button enabled and the password still filled
    // in, so the user can correct the code and submit again.
    QCOMPARE(finished.count(), 0);
    QVERIFY(w.pushButtonSubmit->isEnabled());
    QCOMPARE(w.lineEditPassword->text(), QStringLiteral("newpass1"));
}

void TestAccountDialogs::confirmationModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("offersCertify");
    QTest::newRow("certify") << 0 << "pushButtonComplete" << int(QDialog::Accepted) << "企业信息保存成功！" << true;
    QTest::newRow("try") << 0 << "pushButtonSkip" << int(QDialog::Rejected) << "企业信息保存成功！" << true;
    // An empty button name makes the answerer close the window, which must give the same result as
    // skipping.
    QTest::newRow("closed") << 0 << "" << int(QDialog::Rejected) << "企业信息保存成功！" << true;
    // Only this mode hides the certify button. Its message ends in an ASCII exclamation mark, the
    // others in a full-width one, and the comparison is exact.
    QTest::newRow("mode 1") << 1 << "pushButtonSkip" << int(QDialog::Rejected) << "信息保存成功!" << false;
    QTest::newRow("mode 2 is the default") << 2 << "pushButtonComplete" << int(QDialog::Accepted)
                                           << "企业信息保存成功！" << true;
}

void TestAccountDialogs::confirmationModes()
{
    QFETCH(int, mode);
    QFETCH(QString, button);
    QFETCH(int, result);
    QFETCH(QString, message);
    QFETCH(bool, offersCertify);
    // The key must equal the dialog's class name, since the answerer leaves other windows alone
    // and exec() would then never return.
    BoxAnswerer boxes({ { "RegisterSuccess", button } });
    RegisterSuccess dialog(nullptr);
    dialog.setMode(mode);
    dialog.setTitle(QStringLiteral("注册"));
    QCOMPARE(dialog.exec(), result);
    QCOMPARE(dialog.label_3->text(), message);
    // isHidden() still tells the buttons apart after exec() has closed the dialog, when
    // isVisible() would be false for every child.
    QCOMPARE(dialog.pushButtonComplete->isHidden(), !offersCertify);
    QCOMPARE(dialog.label_4->isHidden(), !offersCertify);
    QVERIFY(!dialog.pushButtonSkip->isHidden());
    QCOMPARE(dialog.size(), QSize(350, 240));
    // Equal minimum and maximum sizes mean the user cannot resize the dialog.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
}

void TestAccountDialogs::verificationShowsThreeFields()
{
    OfflineOrganInfo organ;
    // The tags must appear as typed: in a label that detects rich text, this name would be shown
    // in bold without them.
    organ.organName = QStringLiteral("<b>宏达</b>汽修");
    organ.organAbbr = QStringLiteral("宏达");
    organ.bossName = QString();
    BoxAnswerer boxes({ { "CVerifyAccountDlg", "pushButtonIsMe" } });
    CVerifyAccountDlg dialog(organ, nullptr);
    QCOMPARE(dialog.labelOrganName->text(), organ.organName);
    QCOMPARE(dialog.labelOrganName->textFormat(), Qt::PlainText);
    QCOMPARE(dialog.labelOrganAbbr->text(), organ.organAbbr);
    // A missing name leaves the label empty, with no placeholder, and the invite code label is not
    // filled from the organ data either.
    QCOMPARE(dialog.labelBossName->text(), QString());
    QCOMPARE(dialog.labelInvitecode->text(), QString());
    QCOMPARE(dialog.size(), QSize(420, 300));
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    // The same dialog is run twice; changing the answer in between covers both ways out.
    boxes.setAnswer("CVerifyAccountDlg", "pushButtonCancel");
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
}

void TestAccountDialogs::loginWindowOpensAccountWindows()
{
    installAccountWindows();
    frmlogin::Options options;
    options.updaterPath = m_home.filePath(QStringLiteral("no-updater"));
    frmlogin login(options);
    // Created before show(), because the signal may come while the window is being shown. wait()
    // sees only later signals, hence the check of the count first.
    QSignalSpy loaded(&login, &frmlogin::loginsLoaded);
    login.show();
    // The buttons take clicks once the version check is over.
    QVERIFY(loaded.count() > 0 || loaded.wait(10000));
    BoxAnswerer boxes({ { "CForgetpasswordWnd", "" } });
    login.pushButtonForgetPass->click();
    QTRY_COMPARE(boxes.kinds(), QStringList { QStringLiteral("CForgetpasswordWnd") });
    QCOMPARE(login.windowTitle(), QStringLiteral("%1-登录").arg(QGuiApplication::applicationDisplayName()));

    login.pushButtonRegister->click();
    // The registration window does not block: the click has returned with the window open, and
    // login stays disabled until it is closed.
    QVERIFY(!login.pushButtonLogin->isEnabled());
    auto* window = login.findChild<CRegisteraccountWnd_wfn*>();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(window->isEnabled());
    // A second click while it is open opens no second window.
    login.onRegisterClicked();
    QCOMPARE(login.findChildren<CRegisteraccountWnd_wfn*>().size(), 1);
    window->close();
    QVERIFY(login.pushButtonLogin->isEnabled());
    // Closing only schedules the deletion; settlePool() delivers it, after which the login window
    // must have no such child left.
    settlePool();
    QVERIFY(!login.findChild<CRegisteraccountWnd_wfn*>());
    QCOMPARE(m_business->logins(), 0);
    settlePool();
}

void TestAccountDialogs::registrationLogsTheAccountIn()
{
    installAccountWindows();
    frmlogin::Options options;
    options.updaterPath = m_home.filePath(QStringLiteral("no-updater"));
    frmlogin login(options);
    QSignalSpy loaded(&login, &frmlogin::loginsLoaded);
    login.show();
    QVERIFY(loaded.count() > 0 || loaded.wait(10000));
    // Starts on the other tab, so that index 0 at the end proves the login window switched back by
    // itself.
    login.tabWidget->setCurrentIndex(1);
    login.pushButtonRegister->click();
    auto* window = login.findChild<CRegisteraccountWnd_wfn*>();
    QVERIFY(window);
    // Lets the work started by opening the window finish before the fields are filled.
    settlePool();
    window->lineEditPhone->field()->setText(QStringLiteral("13800004444"));
    window->lineEditVerfycode->field()->setText(QStringLiteral("123456"));
    window->lineEditCompanyName->field()->setText(QStringLiteral("广州天河宏达汽修"));
    window->lineEditCompanyName_2->field()->setText(QStringLiteral("王五"));
    window->lineEditPassword->field()->setText(QStringLiteral("secret77"));
    // The window's own checks are the registration test's; here the
    // registration goes out as soon as it is accepted.
    BoxAnswerer boxes({ { "RegisterSuccess", "pushButtonSkip" } });
    // The successful reply is built by hand and given straight to the slot, so the test needs
    // neither the submit button nor a scripted service.
    auto* reply = new ApiResponse<LoginRespBody>;
    reply->setSuccess(true);
    reply->setReturnCode(QStringLiteral("200"));
    window->onRegisterAccount(reply);
    // The count covers the whole run, so 1 also requires that no earlier test has logged in.
    QTRY_COMPARE_WITH_TIMEOUT(m_business->logins(), 1, 10000);
    QCOMPARE(m_business->loginIds.last(), QStringLiteral("13800004444"));
    QCOMPARE(m_business->passwords.last(), QStringLiteral("secret77"));
    QCOMPARE(m_business->loginModels.last(), 0u);
    QCOMPARE(login.tabWidget->currentIndex(), 0);
    QTRY_VERIFY(!login.findChild<CRegisteraccountWnd_wfn*>());
    // The automatic login is refused with the error set in initTestCase, and the login window has
    // to show it.
    QTRY_COMPARE(login.labelErrorTip->text(), QStringLiteral("密码错误"));
}

// Builds a main with a QApplication, which the widgets need. The moc file is included below
// because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestAccountDialogs)
#include "tst_accountdialogs.moc"
