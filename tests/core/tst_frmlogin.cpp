/*
 * Drives the login window through its own widgets: saved logins, auto-login, input checks, error
 * texts, phone codes, the key that stops an account from logging in twice, and the update check
 * that runs first. A test calls initPlatform for the saved logins and a recording login service,
 * then makeWindow, and waits for loginsLoaded before it uses the form. Requests go to a local
 * FakeRestServer, and message boxes and questions go to hooks, so no dialog waits for a click. The
 * platform, configuration and registered key belong to the whole process, so cleanup lets running
 * work end before the next row.
 */
#include "AppHelper.h"
#include "AppStartup.h"
#include "CComboBoxLogin.h"
#include "ComboItemWidget.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVContextServiceImpl.h"
#include "HVEventMessage.h"
#include "HVLoginInfo.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "IDataPersitenceService.h"
#include "LoginPlugins.h"
#include "SessionData.h"
#include "TestHome.h"
#include "frmlogin.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QMutex>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QThreadPool>
#include <QtTest>

namespace {

// The tests use time only for its order: the login with the larger value is the newer one.
HVLoginInfo saved(const QString& id, qint64 time, bool remember, bool autoLogin, const QString& password)
{
    HVLoginInfo info;
    info.setID(id);
    info.setLoginTime(time);
    info.setRememberPwd(remember);
    info.setAutoLogin(autoLogin);
    info.setPassword(password);
    return info;
}

// Feeds a message to the window through the platform's context service, so that failureTextMapping
// can try texts without a login attempt.
void notify(uint type, const QString& text)
{
    HVEventMessage msg;
    msg.setInfoString(text);
    HVPlatform::instance()->getContextServiceImpl()->Notify(type, msg);
}

// Reads the texts in display order. Each row has to carry a ComboItemWidget, as the text is taken
// from that widget and not from the list item.
QStringList comboItems(CComboBoxLogin* box)
{
    QStringList items;
    QListWidget* list = box->listWidget();
    for (int i = 0; i < list->count(); ++i)
        items << qobject_cast<ComboItemWidget*>(list->itemWidget(list->item(i)))->text();
    return items;
}

// Another process takes key and keeps it until it is ended.
bool holdElsewhere(QProcess& holder, const QString& key)
{
    // The helper takes the key in a process of its own, because a key held by the test process
    // would not count as held elsewhere.
    holder.start(QStringLiteral(DESKTOP_HELPER), { QStringLiteral("hold"), key, QString() });
    if (!holder.waitForStarted())
        return false;
    // waitForReadyRead may return with only part of a line, so the loop goes on until a full one
    // is there. Each wait lasts at most ten seconds.
    while (!holder.canReadLine()) {
        if (!holder.waitForReadyRead(10000))
            return false;
    }
    // Returning only after this answer means that the key is already taken when the caller goes
    // on. trimmed drops the line ending.
    return holder.readLine().trimmed() == QByteArray("registered 1");
}

// The fresh UUID keeps test runs on the same machine from meeting under one key. Id128 writes it
// as 32 hex digits without braces or dashes.
QString keyName(const QString& tag)
{
    return QStringLiteral("quorvel-login-test-%1-").arg(tag) + QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace

class TstFrmLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void noSavedLoginLeavesFormEmpty();
    void accountBoxesLookLikeTheFields();
    void savedLoginsNewestFirst();
    void autoLoginAfterDelay();
    void untickingStopsAutoLogin();
    void logoutFillsButDoesNotLogIn();
    void restartLogsInAtOnce_data();
    void restartLogsInAtOnce();
    void validationTexts_data();
    void validationTexts();
    void failureTextMapping_data();
    void failureTextMapping();
    void successTakesAccountKey();
    void accountHeldElsewhereIsRefused();
    void accountKeyNamesTheAccountNotTheTypedName();
    void smsCodeCountdown();
    void smsCodeFailure();
    void codeTabOffersOnlyPhoneNumbers_data();
    void codeTabOffersOnlyPhoneNumbers();
    void codeTabNumberWarningGoesWhenNumberIsRight_data();
    void codeTabNumberWarningGoesWhenNumberIsRight();
    void returnLogsInOnEitherTab_data();
    void returnLogsInOnEitherTab();
    void updateCheck_data();
    void updateCheck();
    void updateSkipped_data();
    void updateSkipped();

private:
    std::unique_ptr<frmlogin> makeWindow(QStringList args = { QStringLiteral("quorvel"), QStringLiteral("skip_update") },
        const QString& updater = QString());
    void initPlatform(const QList<HVLoginInfo>& logins);

    TestHome m_home;
    FakeRestServer m_server;
    // Points to the service made by the latest initPlatform call, so a test counts only its own
    // logins.
    RecordingLogin* m_business = nullptr;
    // Texts the window would have shown in an information box, in order; init empties the list
    // before each row.
    QStringList m_infoTexts;
    QList<QVariantMap> m_versionReplies;
    // Returned by the update question hook. updateCheck sets it before it makes the window, since
    // the question may come as soon as the event loop runs.
    bool m_answerUpdate = false;
    int m_questions = 0;
};

void TstFrmLogin::initTestCase()
{
    // The server has to be started first, because the API address below is built from its base
    // URL.
    QVERIFY(m_server.start());
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    HVPlatform::instance()->setLoginTimings(0, 10);
    HVPlatform::instance()->setImServiceFactory([] { return nullptr; });
    // Both hooks are set on the class, not on a window, so one setup serves every window made
    // later. They capture this, which outlives the windows, as each of those ends with its test.
    frmlogin::setInfoBox([this](QWidget*, const QString&, const QString& text) { m_infoTexts << text; });
    frmlogin::setUpdateQuestion([this](const QString&) {
        ++m_questions;
        return m_answerUpdate;
    });
}

void TstFrmLogin::init()
{
    m_infoTexts.clear();
    m_questions = 0;
    m_server.clearRequests();
    // A bare success answers any request a test does not care about. Tests that need a result or
    // an error replace it before they make the window.
    m_server.setDefaultReply(FakeRestServer::json(QVariantMap { { "retCode", "200" } }));
    HVConfiger::instance()->setAppKey(keyName(QStringLiteral("app")));
    HVConfiger::instance()->setSingleGroup(QStringLiteral("213"));
    // The base for updateCheck: a remote version of 100 is equal and 101 is newer.
    HVConfiger::instance()->setVersionCode(100);
}

void TstFrmLogin::cleanup()
{
    // The key belongs to the process and not to the window, so without this a successful login
    // would still hold its account in the next row.
    AppHelper::unregisterKeyInSharedMemory();
    // QTRY_VERIFY keeps the event loop running while it waits, so a login that ends through queued
    // events can finish.
    QTRY_VERIFY(!HVPlatform::instance()->isLogining());
    // Each window sends its client record from the pool, which logs: the
    // test's logger must not take a message while it moves to the next row.
    QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->waitForDone(10), 60000);
}

void TstFrmLogin::cleanupTestCase()
{
    // Tasks still on the pool (the client record, the login's own) log
    // through the test's logger, which goes once this returns.
    HVPlatform::instance()->stopLogin();
    // waitForDone blocks this thread, so it is asked for 10 ms at a time; in between the event
    // loop runs, for up to a minute in all.
    QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->waitForDone(10), 60000);
}

void TstFrmLogin::initPlatform(const QList<HVLoginInfo>& logins)
{
    // Filled before init receives it, because the window loads its saved logins from here.
    auto* persistence = new SavedLogins;
    for (const HVLoginInfo& info : logins)
        persistence->logins.insert(info.getID(), info);
    m_business = new RecordingLogin;
    // Loading the configuration sets the IM server to a loopback address, so no outside host is
    // involved.
    m_business->onLoadConfig
        = [] { HVConfiger::instance()->setImServer(QStringLiteral("test.example"), QStringLiteral("127.0.0.1"), 1); };
    HVPlatform::instance()->init(m_business, persistence, nullptr);
}

// Without an updater the option gets a path in the home where no file is created, which the window
// takes as no updater installed; updateSkipped depends on that.
std::unique_ptr<frmlogin> TstFrmLogin::makeWindow(QStringList args, const QString& updater)
{
    frmlogin::Options options;
    options.arguments = std::move(args);
    options.updaterPath = updater.isEmpty() ? m_home.filePath(QStringLiteral("no-updater")) : updater;
    auto window = std::make_unique<frmlogin>(options);
    window->show();
    return window;
}

void TstFrmLogin::noSavedLoginLeavesFormEmpty()
{
    initPlatform({});
    auto w = makeWindow({ QStringLiteral("quorvel"), QStringLiteral("skip_update") });
    QVERIFY(!w->pushButtonLogin->isEnabled());
    // The spy may be made after the window: loading finishes only once the event loop runs, which
    // starts with wait. The button stays disabled until then.
    QSignalSpy loaded(w.get(), &frmlogin::loginsLoaded);
    QVERIFY(loaded.wait());
    QVERIFY(w->pushButtonLogin->isEnabled());
    QVERIFY(comboItems(w->comboBoxAccount).isEmpty());
    QVERIFY(w->comboBoxAccount->currentText().isEmpty());
    // With nothing saved the timer is not even created, so the pointer is null rather than an idle
    // timer.
    QVERIFY(!w->delayLoginTimer());
    QCOMPARE(m_business->logins(), 0);
}

void TstFrmLogin::accountBoxesLookLikeTheFields()
{
    initPlatform({});
    auto w = makeWindow({ QStringLiteral("quorvel"), QStringLiteral("skip_update") });
    QSignalSpy loaded(w.get(), &frmlogin::loginsLoaded);
    QVERIFY(loaded.wait());
    for (CComboBoxLogin* box : { w->comboBoxAccount, w->comboBoxAccount_2 }) {
        // The style has to be applied before the picture is taken, or the pixels would show an
        // unstyled box.
        box->ensurePolished();
        const QImage image = box->grab().toImage();
        // Half the height keeps the sample on the left border, away from the corners.
        const int middle = image.height() / 2;
        QCOMPARE(QColor(image.pixel(0, middle)), QColor(QStringLiteral("#d3dce6")));
        // Between the phone icon and the text: the field's own background.
        QCOMPARE(QColor(image.pixel(42, 4)), QColor(QStringLiteral("#f9fafc")));
        // The typed text starts right of the icon.
        QVERIFY(box->lineEdit()->geometry().left() >= 40);
    }
}

void TstFrmLogin::savedLoginsNewestFirst()
{
    // Passed as 100, 200, 150 and expected back as 200, 150, 100, so neither the order given nor
    // the plain reverse would pass.
    initPlatform({ saved(QStringLiteral("olduser1"), 100, true, false, QStringLiteral("oldpass1")),
        saved(QStringLiteral("newuser2"), 200, true, false, QStringLiteral("newpass2")),
        saved(QStringLiteral("nopass03"), 150, false, false, QStringLiteral("hidden99")) });
    auto w = makeWindow();
    QSignalSpy loaded(w.get(), &frmlogin::loginsLoaded);
    QVERIFY(loaded.wait());
    const QStringList expected { QStringLiteral("newuser2"), QStringLiteral("nopass03"), QStringLiteral("olduser1") };
    QCOMPARE(comboItems(w->comboBoxAccount), expected);
    // None of them is a phone number for the code tab.
    QVERIFY(comboItems(w->comboBoxAccount_2).isEmpty());
    QCOMPARE(w->comboBoxAccount->currentText(), QStringLiteral("newuser2"));
    // The newest login is filled in without any choice by the user, together with its remembered
    // password.
    QCOMPARE(w->lineEditPass->text(), QStringLiteral("newpass2"));
    QVERIFY(w->checkBoxRememberPass->isChecked());

    // Choosing a login without a remembered password clears the field.
    w->comboBoxAccount->onSelectItem(QStringLiteral("NOPASS03"));
    // The entry was chosen in capitals and still found as nopass03. Its stored password, hidden99,
    // must not appear, because it was saved without the remember flag.
    QVERIFY(w->lineEditPass->text().isEmpty());
    QVERIFY(!w->checkBoxRememberPass->isChecked());
}

void TstFrmLogin::autoLoginAfterDelay()
{
    initPlatform({ saved(QStringLiteral("autouser"), 200, true, true, QStringLiteral("autopass")) });
    // The service answers with this error, so the test can also see the form being released after
    // the attempt.
    m_business->error = QStringLiteral("密码错误");
    auto w = makeWindow();
    QSignalSpy loaded(w.get(), &frmlogin::loginsLoaded);
    QVERIFY(loaded.wait());
    QVERIFY(w->delayLoginTimer() && w->delayLoginTimer()->isActive());
    QCOMPARE(w->delayLoginTimer()->interval(), 2000);
    QCOMPARE(w->pushButtonLogin->text(), QStringLiteral("登录中"));
    QVERIFY(!w->lineEditPass->isEnabled());
    // During the two seconds the password is locked but this box is not: unticking it is how the
    // user stops the login, as untickingStopsAutoLogin shows.
    QVERIFY(w->checkBoxAutoLogin->isEnabled());
    QCOMPARE(m_business->logins(), 0);
    // Five seconds leave room for the two-second delay and for the login that follows it.
    QTRY_COMPARE_WITH_TIMEOUT(m_business->logins(), 1, 5000);
    QCOMPARE(m_business->loginIds.first(), QStringLiteral("autouser"));
    QCOMPARE(m_business->passwords.first(), QStringLiteral("autopass"));
    QTRY_COMPARE(w->labelErrorTip->text(), QStringLiteral("密码错误"));
    QCOMPARE(w->pushButtonLogin->text(), QStringLiteral("登录"));
    QVERIFY(w->lineEditPass->isEnabled());
}

void TstFrmLogin::untickingStopsAutoLogin()
{
    initPlatform({ saved(QStringLiteral("autouser"), 200, true, true, QStringLiteral("autopass")) });
    auto w = makeWindow();
    QSignalSpy loaded(w.get(), &frmlogin::loginsLoaded);
    QVERIFY(loaded.wait());
    QVERIFY(w->delayLoginTimer()->isActive());
    // The click goes to the left edge, onto the tick box. The widget's centre may lie beyond its
    // text, where a click has no effect.
    QTest::mouseClick(w->checkBoxAutoLogin, Qt::LeftButton, {}, QPoint(5, w->checkBoxAutoLogin->height() / 2));
    QVERIFY(!w->checkBoxAutoLogin->isChecked());
    // The timer is stopped but still exists, unlike in a window that never planned an auto-login.
    QVERIFY(!w->delayLoginTimer()->isActive());
    QCOMPARE(w->pushButtonLogin->text(), QStringLiteral("登录"));
    QVERIFY(w->lineEditPass->isEnabled());
    QVERIFY(w->pushButtonLogin->isEnabled());

    // Ticking it again implies a remembered password.
    w->checkBoxRememberPass->setChecked(false);
    // Ticking only sets the options again. It starts no login by itself, as the count of zero
    // below confirms.
    QTest::mouseClick(w->checkBoxAutoLogin, Qt::LeftButton, {}, QPoint(5, w->checkBoxAutoLogin->height() / 2));
    QVERIFY(w->checkBoxRememberPass->isChecked());
    QCOMPARE(m_business->logins(), 0);
}

// Uses the same saved login as autoLoginAfterDelay, so the logout argument alone makes the
// difference: the fields are filled, but no timer is made and the button is ready at once.
void TstFrmLogin::logoutFillsButDoesNotLogIn()
{
    initPlatform({ saved(QStringLiteral("autouser"), 200, true, true, QStringLiteral("autopass")) });
    auto w = makeWindow({ QStringLiteral("quorvel"), QStringLiteral("skip_update"), QStringLiteral("logout") });
    QSignalSpy loaded(w.get(), &frmlogin::loginsLoaded);
    QVERIFY(loaded.wait());
    QCOMPARE(w->comboBoxAccount->currentText(), QStringLiteral("autouser"));
    QCOMPARE(w->lineEditPass->text(), QStringLiteral("autopass"));
    QVERIFY(!w->delayLoginTimer());
    QVERIFY(w->pushButtonLogin->isEnabled());
}

void TstFrmLogin::restartLogsInAtOnce_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("remembered");
    QTest::addColumn<QString>("expectedId"); // empty: no login until the user acts
    QTest::addColumn<QString>("expectedPassword");

    // A failed silent re-login: the newest saved login, at once, auto-login or not.
    QTest::newRow("token") << "tok" << "zhangwei" << "" << true << "saveduser" << "savedpass";
    // An account and password in the ticket win over the saved login, which is used only when the
    // ticket brings a token without a password.
    QTest::newRow("account and password") << "" << "otheruser" << "otherpass" << true << "otheruser" << "otherpass";
    // No password to submit: the window waits for it, without an error.
    QTest::newRow("token, password not remembered") << "tok" << "zhangwei" << "" << false << "" << "";
}

void TstFrmLogin::restartLogsInAtOnce()
{
    QFETCH(QString, token);
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(bool, remembered);
    QFETCH(QString, expectedId);
    QFETCH(QString, expectedPassword);

    // Saved without auto-login, so a login that does happen comes from the restart and not from
    // that setting.
    initPlatform({ saved(QStringLiteral("saveduser"), 200, remembered, false, QStringLiteral("savedpass")) });
    RestartTicket ticket;
    ticket.present = true;
    ticket.token = token;
    ticket.account = account;
    ticket.password = password;
    // Set before the window exists, because the window consults the ticket while it starts and
    // loads its logins.
    setStartupRestartTicket(ticket);
    auto w = makeWindow({ QStringLiteral("quorvel"), QStringLiteral("skip_update"), QStringLiteral("restart|/t") });
    QSignalSpy loaded(w.get(), &frmlogin::loginsLoaded);
    QVERIFY(loaded.wait());
    // The ticket is global to the process. It is cleared as soon as the logins are loaded, before
    // a failing check could leave it to the next row.
    setStartupRestartTicket(RestartTicket());
    // A restart does not go through the two-second delay.
    QVERIFY(!w->delayLoginTimer());
    if (expectedId.isEmpty()) {
        QVERIFY(w->pushButtonLogin->isEnabled());
        QVERIFY(w->lineEditPass->isEnabled());
        QVERIFY(w->frameErrorTip->isHidden());
        // The text for an empty password would mean that a login had been submitted without one.
        QVERIFY(w->labelErrorTip->text() != QStringLiteral("密码不能为空"));
        QCOMPARE(m_business->logins(), 0);
        return;
    }
    QTRY_COMPARE(m_business->logins(), 1);
    QCOMPARE(m_business->loginIds.first(), expectedId);
    QCOMPARE(m_business->passwords.first(), expectedPassword);
}

void TstFrmLogin::validationTexts_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("account");
    // Holds the password on tab 0 and the phone code on tab 1.
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("text");

    QTest::newRow("account empty") << 0 << "" << "secret1" << "用户名不能为空";
    QTest::newRow("account short") << 0 << "abc" << "secret1" << "请输入正确的帐号或手机号码";
    QTest::newRow("password empty") << 0 << "account1" << "" << "密码不能为空";
    // Six blanks would meet the minimum length, so this row shows that blanks are removed before
    // the password is checked.
    QTest::newRow("password blanks") << 0 << "account1" << "      " << "密码不能为空";
    // Five characters are one short of the minimum of six.
    QTest::newRow("password short") << 0 << "account1" << "12345" << "密码长度不能小于6，请重新输入";
    QTest::newRow("mobile empty") << 1 << "" << "123456" << "手机号不能为空";
    // Ten digits, where a full number has eleven.
    QTest::newRow("mobile 10 digits") << 1 << "1380000100" << "123456" << "请输入正确的手机号码";
    QTest::newRow("code empty") << 1 << "13800001001" << "" << "验证码不能为空";
    QTest::newRow("code 5") << 1 << "13800001001" << "12345" << "验证码长度必须为6位";
}

void TstFrmLogin::validationTexts()
{
    QFETCH(int, tab);
    QFETCH(QString, account);
    QFETCH(QString, secret);
    QFETCH(QString, text);

    initPlatform({});
    auto w = makeWindow();
    QSignalSpy loaded(w.get(), &frmlogin::loginsLoaded);
    QVERIFY(loaded.wait());
    // The tab decides which fields and button the test uses: index 0 is account and password,
    // index 1 is phone number and code.
    w->tabWidget->setCurrentIndex(tab);
    // The validators would refuse some of these texts as typed.
    (tab == 0 ? w->comboBoxAccount : w->comboBoxAccount_2)->lineEdit()->setValidator(nullptr);
    (tab == 0 ? w->comboBoxAccount : w->comboBoxAccount_2)->setEditText(account);
    if (tab == 0)
        w->lineEditPass->setText(secret);
    else
        w->lineEditVercode->setText(secret);
    (tab == 0 ? w->pushButtonLogin : w->pushButtonLogin_2)->click();
    QCOMPARE((tab == 0 ? w->labelErrorTip : w->labelErrorTip_2)->text(), text);
    QVERIFY(!(tab == 0 ? w->frameErrorTip : w->frameErrorTip_2)->isHidden());
    // Each tab has its own error frame, and a warning on one must not open the other.
    QVERIFY((tab == 0 ? w->frameErrorTip_2 : w->frameErrorTip)->isHidden());
    QCOMPARE((tab == 0 ? w->pushButtonLogin : w->pushButtonLogin_2)->text(), QStringLiteral("登录"));
    // The check refuses the input before the platform starts a login, so neither this flag nor the
    // service sees an attempt.
    QVERIFY(!HVPlatform::instance()->isLogining());
    QCOMPARE(m_business->logins(), 0);
}

void TstFrmLogin::failureTextMapping_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("shown");

    QTest::newRow("no result") << 0 << "接口未返回任何结果" << "登录失败，请稍后再试";
    // The number in brackets must not keep the text from being recognised, nor may it show up in
    // what the user reads.
    QTest::newRow("connect failed with number") << 0 << "连接服务器失败(7)" << "登录超时，请检查您的网络或者本机防火墙设置";
    // The known phrase stands between other characters, so it has to be found anywhere in the text
    // and not only as the whole of it.
    QTest::newRow("request error") << 1 << "xx接口请求出错yy" << "登录超时，请检查您的网络或者本机防火墙设置";
    QTest::newRow("network") << 0 << "网络异常" << "登录超时，请检查您的网络或者本机防火墙设置";
    // Texts without a known phrase reach the user unchanged, as here and in the next row.
    QTest::newRow("unregistered on password tab") << 0 << "该用户未注册" << "该用户未注册";
    QTest::newRow("other text") << 1 << "账号已冻结" << "账号已冻结";
}

void TstFrmLogin::failureTextMapping()
{
    QFETCH(int, tab);
    QFETCH(QString, info);
    QFETCH(QString, shown);

    initPlatform({});
    auto w = makeWindow();
    QSignalSpy loaded(w.get(), &frmlogin::loginsLoaded);
    QVERIFY(loaded.wait());
    w->tabWidget->setCurrentIndex(tab);
    // No login was started, so the busy state is set by hand. The failure message then has to
    // bring the button back.
    w->pushButtonLogin->setText(QStringLiteral("登录中"));
    w->pushButtonLogin->setEnabled(false);
    notify(2, info);
    QTRY_COMPARE((tab == 0 ? w->labelErrorTip : w->labelErrorTip_2)->text(), shown);
    QVERIFY(!(tab == 0 ? w->frameErrorTip : w->frameErrorTip_2)->isHidden());
    // Checked in the rows for the code tab too: a failure releases the password tab's button
    // whichever tab is shown.
    QCOMPARE(w->pushButtonLogin->text(), QStringLiteral("登录"));
    QVERIFY(w->pushButtonLogin->isEnabled());
    // Rejected is also the result a dialog starts with, so this shows that the failure did not
    // accept the window.
    QCOMPARE(w->result(), int(QDialog::Rejected));
}

void TstFrmLogin::successTakesAccountKey()
{
    initPlatform({});
    m_business->succeed = true;
    auto w = makeWindow();
    QSignalSpy loaded(w.get(), &frmlogin::loginsLoaded);
    QVERIFY(loaded.wait());
    QSignalSpy accepted(w.get(), &QDialog::accepted);
    w->comboBoxAccount->setEditText(QStringLiteral("someone1"));
    // The blanks around the password must be gone when it reaches the service, which should
    // receive just secret1.
    w->lineEditPass->setText(QStringLiteral("  secret1  "));
    w->checkBoxRememberPass->setChecked(true);
    w->pushButtonLogin->click();
    QVERIFY(accepted.wait());
    QCOMPARE(m_business->loginIds, QStringList { QStringLiteral("someone1") });
    QCOMPARE(m_business->passwords, QStringList { QStringLiteral("secret1") });
    // Model 0 is the login by password; smsCodeCountdown expects 1 for the login by code.
    QCOMPARE(m_business->loginModels, QList<unsigned> { 0 });
    // Registered data for the key means that this process now holds the account, which is what a
    // second copy would run into.
    QVERIFY(!AppHelper::getRegisterData(frmlogin::accountKey(QStringLiteral("someone1"))).isNull());
}

void TstFrmLogin::accountHeldElsewhereIsRefused()
{
    initPlatform({});
    m_business->succeed = true;
    const QString taken = QStringLiteral("takenuser");
    QProcess holder;
    // Taken before the window tries to log in, so the refusal does not depend on which process is
    // faster.
    QVERIFY(holdElsewhere(holder, frmlogin::accountKey(taken)));

    auto w = makeWindow();
    QSignalSpy loaded(w.get(), &frmlogin::loginsLoaded);
    QVERIFY(loaded.wait());
    w->comboBoxAccount->setEditText(taken);
    w->lineEditPass->setText(QStringLiteral("secret1"));
    w->pushButtonLogin->click();
    // Compared without waiting: the typed name is already the key's name, so the refusal comes
    // during the click itself.
    QCOMPARE(m_infoTexts, QStringList { QStringLiteral("该用户已经登录") });
    QVERIFY(!HVPlatform::instance()->isLogining());
    QVERIFY(w->pushButtonLogin->isEnabled());

    // Another account logs in normally.
    QSignalSpy accepted(w.get(), &QDialog::accepted);
    // The password is still in its field after the refusal, so only the account has to change.
    w->comboBoxAccount->setEditText(QStringLiteral("freeuser"));
    w->pushButtonLogin->click();
    QVERIFY(accepted.wait());
    // Only the second account appears, so the refused one never reached the service.
    QCOMPARE(m_business->loginIds, QStringList { QStringLiteral("freeuser") });

    holder.closeWriteChannel();
    holder.kill();
    // Waiting here keeps the QProcess from being destroyed while its process still runs.
    holder.waitForFinished();
}

void TstFrmLogin::accountKeyNamesTheAccountNotTheTypedName()
{
    // The account is typed as its phone; the service answers with its login
    // name, which names the key.
    initPlatform({});
    m_business->succeed = true;
    UserInfo account;
    account.userName = QStringLiteral("accountname");
    SessionData::setUserInfo(account);
    // The session data is global. The guard also clears it when a failing check returns early.
    const auto forget = qScopeGuard([] { SessionData::setUserInfo(UserInfo()); });
    const QString phone = QStringLiteral("13800001001");
    // Both halves of the test log in with the same typed phone, so only the holder of the account
    // key differs.
    const auto logIn = [&](frmlogin& window) {
        window.comboBoxAccount->setEditText(phone);
        window.lineEditPass->setText(QStringLiteral("secret1"));
        window.pushButtonLogin->click();
    };
    {
        auto w = makeWindow();
        QSignalSpy loaded(w.get(), &frmlogin::loginsLoaded);
        QVERIFY(loaded.wait());
        QSignalSpy accepted(w.get(), &QDialog::accepted);
        logIn(*w);
        QVERIFY(accepted.wait());
        // The key carries the login name from the session data. The typed phone must not hold a
        // key of its own, or two ways of typing one account would pass as two accounts.
        QVERIFY(!AppHelper::getRegisterData(frmlogin::accountKey(account.userName)).isNull());
        QVERIFY(AppHelper::getRegisterData(frmlogin::accountKey(phone)).isNull());
        // Given up here so that the helper process can take the same key below.
        AppHelper::unregisterKeyInSharedMemory();
    }

    // Another copy holds the account under its login name: typing the phone
    // does not make a second login of it.
    QProcess holder;
    // Declared after holder, so it runs first on the way out and ends the process before the
    // QProcess goes.
    const auto end = qScopeGuard([&] {
        holder.closeWriteChannel();
        holder.kill();
        holder.waitForFinished();
    });
    QVERIFY(holdElsewhere(holder, frmlogin::accountKey(account.userName)));
    auto w = makeWindow();
    QSignalSpy loaded(w.get(), &frmlogin::loginsLoaded);
    QVERIFY(loaded.wait());
    QSignalSpy accepted(w.get(), &QDialog::accepted);
    logIn(*w);
    // Waits, unlike accountHeldElsewhereIsRefused: the phone's own key is free, so the clash shows
    // only when the service has answered and the login name is known.
    QTRY_COMPARE(m_infoTexts, QStringList { QStringLiteral("该用户已经登录") });
    QCOMPARE(accepted.count(), 0);
    // Both attempts reached the service with the phone as typed; the second was refused only
    // afterwards.
    QCOMPARE(m_business->loginIds, (QStringList { phone, phone }));
    QTRY_VERIFY(w->pushButtonLogin->isEnabled());
}

void TstFrmLogin::smsCodeCountdown()
{
    initPlatform({});
    // The verId in this reply is what the window later gives back from verifyId.
    m_server.setDefaultReply(
        FakeRestServer::json(QVariantMap { { "retCode", "200" }, { "result", QVariantMap { { "verId", "v-42" } } } }));
    auto w = makeWindow();
    QSignalSpy loaded(w.get(), &frmlogin::loginsLoaded);
    QVERIFY(loaded.wait());
    w->tabWidget->setCurrentIndex(1);

    // An invalid number sends nothing.
    w->comboBoxAccount_2->setEditText(QStringLiteral("138000010"));
    w->lineEditVercode->button()->click();
    QCOMPARE(w->labelErrorTip_2->text(), QStringLiteral("请输入正确的手机号码！"));

    // Forgets what was sent so far, so that the count below covers just the request for the valid
    // number.
    m_server.clearRequests();
    w->comboBoxAccount_2->setEditText(QStringLiteral("13800001001"));
    w->lineEditVercode->button()->click();
    // The request runs in the background; the window keeps working meanwhile.
    QTRY_COMPARE(w->lineEditVercode->button()->text(), QStringLiteral("重新获取(60)"));
    QCOMPARE(w->verifyId(), QStringLiteral("v-42"));
    QVERIFY(!w->lineEditVercode->button()->isEnabled());
    int codeRequests = 0;
    // Other requests may arrive in the meantime, so only those whose path ends in sys010 are
    // counted.
    for (const auto& r : m_server.requests())
        codeRequests += r.request.path.endsWith(QLatin1String("sys010"));
    QCOMPARE(codeRequests, 1);

    QTimer* timer = w->resendTimer();
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 1000);
    QStringList shown;
    // Emitting timeout by hand plays sixty seconds at once. The first tick shows 59, the second
    // 58, the fifty-ninth 1, and the sixtieth restores the first caption and stops the timer.
    for (int i = 0; i < 60; ++i) {
        emit timer->timeout({});
        shown << w->lineEditVercode->button()->text();
    }
    QCOMPARE(shown.first(), QStringLiteral("重新获取(59)"));
    QCOMPARE(shown.at(1), QStringLiteral("重新获取(58)"));
    QCOMPARE(shown.last(), QStringLiteral("获取验证码"));
    QVERIFY(w->lineEditVercode->button()->isEnabled());
    QVERIFY(!timer->isActive());

    // The code login carries the verification id.
    w->lineEditVercode->setText(QStringLiteral("123456"));
    w->pushButtonLogin_2->click();
    QTRY_COMPARE(m_business->logins(), 1);
    // Model 1 marks the login by code, with the phone number as its id.
    QCOMPARE(m_business->loginModels.first(), 1u);
    QCOMPARE(m_business->loginIds.first(), QStringLiteral("13800001001"));
}

void TstFrmLogin::smsCodeFailure()
{
    initPlatform({});
    m_server.setDefaultReply(
        FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "errMsg", "too often" } }));
    auto w = makeWindow();
    QSignalSpy loaded(w.get(), &frmlogin::loginsLoaded);
    QVERIFY(loaded.wait());
    w->tabWidget->setCurrentIndex(1);
    w->comboBoxAccount_2->setEditText(QStringLiteral("13800001001"));
    w->lineEditVercode->button()->click();
    // The request runs in the background, so the box appears only after the event loop has run for
    // a while.
    QTRY_COMPARE(m_infoTexts.size(), 1);
    QVERIFY(m_infoTexts.first().startsWith(QStringLiteral("获取验证码失败,")));
    // The server's own reason is part of the text, after the fixed beginning.
    QVERIFY(m_infoTexts.first().contains(QStringLiteral("too often")));
    QVERIFY(w->lineEditVercode->button()->isEnabled());
    // The countdown starts only after a success, so the user can ask for another code at once.
    QVERIFY(!w->resendTimer());
}

void TstFrmLogin::codeTabOffersOnlyPhoneNumbers_data()
{
    QTest::addColumn<QString>("newest");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("listed");

    // The number field stays empty, although an older number is on offer in the list: only the
    // newest login is ever filled in.
    QTest::newRow("newest is a user name") << "liuyang"
                                           << "" << QStringList { "13800001009" };
    QTest::newRow("newest is a number") << "13800001004"
                                        << "13800001004" << QStringList { "13800001004", "13800001009" };
}

void TstFrmLogin::codeTabOffersOnlyPhoneNumbers()
{
    QFETCH(QString, newest);
    QFETCH(QString, number);
    QFETCH(QStringList, listed);

    // The middle login is a number in both rows and the oldest is a name, so the filter has
    // something to keep and something to drop.
    initPlatform({ saved(newest, 300, true, false, QStringLiteral("secret1")),
        saved(QStringLiteral("13800001009"), 200, true, false, QStringLiteral("secret2")),
        saved(QStringLiteral("wangfang"), 100, true, false, QStringLiteral("secret3")) });
    auto w = makeWindow({ QStringLiteral("quorvel"), QStringLiteral("skip_update"), QStringLiteral("logout") });
    QSignalSpy loaded(w.get(), &frmlogin::loginsLoaded);
    QVERIFY(loaded.wait());
    QCOMPARE(w->comboBoxAccount_2->currentText(), number);
    QCOMPARE(comboItems(w->comboBoxAccount_2), listed);
    QCOMPARE(w->comboBoxAccount->currentText(), newest);
    // The password tab accepts names and numbers, so its list keeps all three.
    QCOMPARE(comboItems(w->comboBoxAccount).size(), 3);
}

void TstFrmLogin::codeTabNumberWarningGoesWhenNumberIsRight_data()
{
    // Chooses which of the two buttons raises the warning: the one that requests a code or the one
    // that logs in.
    QTest::addColumn<bool>("byCodeButton");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("stays");

    QTest::newRow("code button, wrong number") << true << "1380000"
                                               << ""
                                               << "请输入正确的手机号码！" << false;
    // The same wrong number as above, but the login button's text has no exclamation mark. The
    // comparison is exact, so both forms have to be kept.
    QTest::newRow("login, wrong number") << false << "1380000"
                                         << "123456"
                                         << "请输入正确的手机号码" << false;
    QTest::newRow("login, no number") << false << ""
                                      << "123456"
                                      << "手机号不能为空" << false;
    // A warning about the code is not the number's to take away.
    QTest::newRow("login, code missing") << false << "13800001002"
                                         << ""
                                         << "验证码不能为空" << true;
}

void TstFrmLogin::codeTabNumberWarningGoesWhenNumberIsRight()
{
    QFETCH(bool, byCodeButton);
    QFETCH(QString, number);
    QFETCH(QString, code);
    QFETCH(QString, warning);
    QFETCH(bool, stays);

    initPlatform({});
    auto w = makeWindow();
    QSignalSpy loaded(w.get(), &frmlogin::loginsLoaded);
    QVERIFY(loaded.wait());
    w->tabWidget->setCurrentIndex(1);
    w->lineEditVercode->setText(code);
    w->comboBoxAccount_2->setEditText(number);
    (byCodeButton ? w->lineEditVercode->button() : w->pushButtonLogin_2)->click();
    QCOMPARE(w->labelErrorTip_2->text(), warning);
    QVERIFY(!w->frameErrorTip_2->isHidden());

    // Typing on, still not a number: the warning stays.
    w->comboBoxAccount_2->setEditText(QStringLiteral("138000010"));
    // Nine digits are still too few. A change of the text alone must not hide the warning.
    QVERIFY(!w->frameErrorTip_2->isHidden());
    w->comboBoxAccount_2->setEditText(QStringLiteral("13800001001"));
    // The full number hides a warning about the number; the one about the missing code remains.
    QCOMPARE(w->frameErrorTip_2->isHidden(), !stays);
}

void TstFrmLogin::returnLogsInOnEitherTab_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("password tab") << 0;
    QTest::newRow("code tab") << 1;
}

void TstFrmLogin::returnLogsInOnEitherTab()
{
    QFETCH(int, tab);

    initPlatform({});
    auto w = makeWindow();
    QSignalSpy loaded(w.get(), &frmlogin::loginsLoaded);
    QVERIFY(loaded.wait());
    // Switched there and back: the default follows the tab shown.
    w->tabWidget->setCurrentIndex(1 - tab);
    // The change back matters: a default button set only once would then belong to the wrong tab.
    w->tabWidget->setCurrentIndex(tab);
    QLineEdit* field = nullptr;
    if (tab == 0) {
        w->comboBoxAccount->setEditText(QStringLiteral("liuyang"));
        w->lineEditPass->setText(QStringLiteral("secret1"));
        field = w->lineEditPass;
    } else {
        w->comboBoxAccount_2->setEditText(QStringLiteral("13800001004"));
        w->lineEditVercode->setText(QStringLiteral("123456"));
        field = w->lineEditVercode;
    }
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(m_business->logins(), 1);
    // The login model has the same value as the tab index: 0 for password, 1 for code.
    QCOMPARE(m_business->loginModels.first(), uint(tab));
    QCOMPARE(m_business->loginIds.first(), tab == 0 ? QStringLiteral("liuyang") : QStringLiteral("13800001004"));
}

void TstFrmLogin::updateCheck_data()
{
    QTest::addColumn<int>("remoteVersion");
    QTest::addColumn<int>("forcible");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("started");

    QTest::newRow("equal is not newer") << 100 << 0 << true << 0 << false;
    QTest::newRow("newer, declined") << 101 << 0 << false << 1 << false;
    QTest::newRow("newer, accepted") << 101 << 0 << true << 1 << true;
    // Only a value above zero forces the update, so -1 still asks the user.
    QTest::newRow("negative forcible asks") << 101 << -1 << true << 1 << true;
    // The prepared answer is no, yet the updater starts, because the question is never put.
    QTest::newRow("forcible, no question") << 101 << 1 << false << 0 << true;
}

void TstFrmLogin::updateCheck()
{
    QFETCH(int, remoteVersion);
    QFETCH(int, forcible);
    QFETCH(bool, answer);
    QFETCH(int, questions);
    QFETCH(bool, started);

    initPlatform({});
    // The leading blank here and in the slogan must survive, and the quotes and line break in the
    // description have to be escaped on their way to the updater.
    QGuiApplication::setApplicationDisplayName(QStringLiteral(" 易采汇"));
    HVConfiger::instance()->setAppSlogan(QStringLiteral(" 口号"));
    m_answerUpdate = answer;
    const QString description = QStringLiteral("修复 \"问题\"\n和改进");
    m_server.setDefaultReply(FakeRestServer::json(QVariantMap { { "retCode", "200" },
        { "result",
            QVariantMap { { "appVersion",
                QVariantMap { { "versionCode", remoteVersion }, { "versionName", "4.3" },
                    { "downloadPath", "http://127.0.0.1:1/pkg.zip" }, { "isForcible", forcible },
                    { "description", description } } } } } }));
    const QString log = m_home.filePath(QStringLiteral("updater.log"));
    // A log left by an earlier row would satisfy the wait at the end with an old line.
    QFile::remove(log);
    // A started program inherits the environment, so the variable has to be set before the window
    // can launch it.
    qputenv("FAKE_PROGRAM_LOG", log.toLocal8Bit());

    // The arguments lack skip_update and the updater exists, so this window really asks for the
    // version.
    auto w = makeWindow({ QStringLiteral("quorvel") }, QStringLiteral(QUORVEL_FAKE_PROGRAM));
    QSignalSpy loaded(w.get(), &frmlogin::loginsLoaded);
    QSignalSpy updater(w.get(), &frmlogin::updaterStarted);
    // The window ends its check in one of two ways, by loading the logins or by starting the
    // updater, and either signal ends the wait.
    QTRY_VERIFY_WITH_TIMEOUT(loaded.count() + updater.count() > 0, 10000);
    QCOMPARE(m_questions, questions);
    QCOMPARE(updater.count(), started ? 1 : 0);
    QCOMPARE(loaded.count(), started ? 0 : 1);
    int versionRequests = 0;
    for (const auto& r : m_server.requests())
        versionRequests += r.request.path.endsWith(QLatin1String("sys901"));
    QCOMPARE(versionRequests, 1);
    if (!started) {
        QVERIFY(w->isVisible());
        return;
    }
    QVERIFY(!w->isVisible());
    // A raw string, so the backslashes stay as the JSON escapes they are. QJsonObject keeps its
    // keys sorted, which gives the order from appName to url; %1 becomes this program's path.
    const QString expected = QStringLiteral(R"({"appName":" 易采汇","appPath":"%1","desc":"修复 \"问题\"\n和改进",)"
                                            R"("title":" 口号","url":"http://127.0.0.1:1/pkg.zip"})")
                                 .arg(QCoreApplication::applicationFilePath());
    QCOMPARE(updater.first().at(1).toString(), expected);
    // Gives an empty text while the log cannot be opened yet, so the wait below simply tries
    // again.
    const auto logged = [&log] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // The program creates its log before it writes its line: wait for the line's end.
    QTRY_VERIFY(logged().endsWith(QLatin1Char('\n')));
    // The line has two fields parted by a tab; the second is the argument as the started program
    // received it, which shows that it survived the command line.
    const QStringList recorded = logged().trimmed().split(QLatin1Char('\t'));
    QCOMPARE(recorded.size(), 2);
    QCOMPARE(recorded.at(1), expected);
}

void TstFrmLogin::updateSkipped_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("updaterPresent");
    // The updater is present and the flag comes after another argument, so it has to be found at
    // any position.
    QTest::newRow("skip_update") << QStringList { "quorvel", "x", "skip_update" } << true;
    // Without the flag, the missing updater alone is enough to skip the check.
    QTest::newRow("no updater") << QStringList { "quorvel" } << false;
}

void TstFrmLogin::updateSkipped()
{
    QFETCH(QStringList, args);
    QFETCH(bool, updaterPresent);
    initPlatform({});
    auto w = makeWindow(args, updaterPresent ? QStringLiteral(QUORVEL_FAKE_PROGRAM) : QString());
    QSignalSpy loaded(w.get(), &frmlogin::loginsLoaded);
    QVERIFY(loaded.wait());
    // The logins have loaded by now, so a version request, which comes before them, would already
    // be recorded.
    for (const auto& r : m_server.requests())
        QVERIFY(!r.request.path.endsWith(QLatin1String("sys901")));
}

// Widgets need the full application object that this macro creates; the guiless variant would not
// do.
QTEST_MAIN(TstFrmLogin)
#include "tst_frmlogin.moc"
