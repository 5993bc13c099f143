#include "FakePlugins.h"
#include "HVConfiger.h"
#include "HVContextEvent.h"
#include "HVContextServiceImpl.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "TestHome.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// The facade is process-wide: each test hands it fresh plug-ins.
class TestHVPlatform : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // While the IM configuration is not ready yet.
    void endingTheLoginEndsTheImStartUpWait_data();
    void endingTheLoginEndsTheImStartUpWait();
    void loginOutBeforeTheImStartsStartsNoIm();
    // The IM configuration is process-wide and becomes ready here.
    void imStartUpWaitsForConfiguration();
    void loginOutEndsThePlatformLogin();
    // After the configuration is ready (imStartUpWaitsForConfiguration).
    void stopLoginKeepsTheAccount();
    void successfulLoginEventOrder();
    void failedLoginGivesEvent2();
    void secondLoginDuringALoginIsIgnored();
    void imPasswordForms_data();
    void imPasswordForms();
    void initLeavesTheHostsAllocatorAlone();

private:
    TestHome m_home;
    FakeBusiness* m_business = nullptr;
    FakePersistence* m_persistence = nullptr;
    std::unique_ptr<EventLog> m_events;
    // The IM services the platform made; it makes them on a pool thread.
    QList<FakeImService*> created() const
    {
        std::lock_guard<std::mutex> lock(m_createdLock);
        QList<FakeImService*> copy;
        for (FakeImService* service : m_created)
            copy << service;
        return copy;
    }
    mutable std::mutex m_createdLock;
    QList<FakeImService*> m_created;
    QMetaObject::Connection m_connection;
    void login(unsigned int model, const QString& password = QString());
};

void TestHVPlatform::initTestCase()
{
    HVConfiger::instance()->init(m_home.filePath("config/jztwfn.sys"));
    HVPlatform::instance()->setLoginTimings(0, 20);
    HVPlatform::instance()->setImServiceFactory([this] {
        auto* service = new FakeImService;
        std::lock_guard<std::mutex> lock(m_createdLock);
        m_created << service;
        return service;
    });
}

void TestHVPlatform::init()
{
    m_business = new FakeBusiness;
    m_persistence = new FakePersistence;
    HVPlatform::instance()->init(m_business, m_persistence, new FakeCodec);
    m_events = std::make_unique<EventLog>();
    m_connection = connect(HVPlatform::instance()->getContextServiceImpl()->eventHub(), &HVContextEvent::HVEvent,
                           m_events.get(), &EventLog::onEvent, Qt::DirectConnection);
    std::lock_guard<std::mutex> lock(m_createdLock);
    m_created.clear();
}

void TestHVPlatform::cleanup()
{
    QTRY_VERIFY(!HVPlatform::instance()->isLogining());
    disconnect(m_connection);
    HVPlatform::instance()->uninit();
    HVPlatform::instance()->setLoginTimings(0, 20);
}

void TestHVPlatform::login(unsigned int model, const QString& password)
{
    HVLoginInfo info;
    info.setID("1001");
    info.setLoginModel(model);
    info.setPassword(password);
    HVPlatform::instance()->DoLogin(info);
}

void TestHVPlatform::successfulLoginEventOrder()
{
    login(2, "pw");
    QTRY_COMPARE(created().size(), 1);
    QTRY_COMPARE(m_events->types().size(), 3);
    QCOMPARE(m_events->types(), (QList<uint>{1, 3, 5}));
    QVERIFY(m_persistence->calls().contains("login:1001"));
    QVERIFY(HVPlatform::instance()->getLoginfoList().isEmpty());
}

void TestHVPlatform::failedLoginGivesEvent2()
{
    m_business->login = [](QString&) { return false; };
    login(2, "pw");
    QTRY_COMPARE(m_events->types(), QList<uint>{2});
    QCOMPARE(m_events->entries().first().text, QStringLiteral("未知错误"));
    QTRY_VERIFY(!HVPlatform::instance()->isLogining());

    // The flag is cleared: the next attempt runs.
    m_business->login = [](QString& error) {
        error = "密码错误";
        return false;
    };
    login(2, "pw");
    QTRY_COMPARE(m_events->types(), (QList<uint>{2, 2}));
    QCOMPARE(m_events->entries().last().text, QStringLiteral("密码错误"));
}

void TestHVPlatform::secondLoginDuringALoginIsIgnored()
{
    QSemaphore gate;
    m_business->login = [&gate](QString&) {
        gate.acquire();
        return true;
    };
    login(2, "pw");
    QTRY_COMPARE(m_business->loginCalls.load(), 1);
    QVERIFY(HVPlatform::instance()->isLogining());
    login(2, "pw");
    gate.release();
    QTRY_VERIFY(!HVPlatform::instance()->isLogining());
    QCOMPARE(m_business->loginCalls.load(), 1);
    QCOMPARE(m_events->count(1), 1);
}

void TestHVPlatform::imStartUpWaitsForConfiguration()
{
    // The configuration becomes ready only on the fourth attempt.
    m_business->loadConfig = [this](QString& text) {
        if (m_business->configCalls < 4) {
            text = "配置未就绪";
            return false;
        }
        HVConfiger::instance()->setImServer("im.quorvel.test", "127.0.0.1", 5222);
        return true;
    };
    QVERIFY(!HVConfiger::instance()->isImConfigReady());
    login(2, "pw");
    QTRY_COMPARE(created().size(), 1);
    QCOMPARE(m_business->configCalls.load(), 4);
    QCOMPARE(m_events->count(4), 3);
    QCOMPARE(m_events->count(3), 1);
    QCOMPARE(created().first()->initCalls.load(), 1);
    QCOMPARE(created().first()->userId, QStringLiteral("1001"));
    QCOMPARE(HVPlatform::instance()->getImAccountService(), created().first());
}

void TestHVPlatform::endingTheLoginEndsTheImStartUpWait_data()
{
    // uninit drops the account; stopLogin keeps it, so that the exit can
    // wait for the pool before it drops the account.
    QTest::addColumn<bool>("uninit");
    QTest::newRow("uninit") << true;
    QTest::newRow("stop login") << false;
}

void TestHVPlatform::endingTheLoginEndsTheImStartUpWait()
{
    QFETCH(bool, uninit);
    // The next configuration attempt would be an hour away.
    HVPlatform::instance()->setLoginTimings(0, 3600 * 1000);
    m_business->loadConfig = [](QString& text) {
        text = "配置未就绪";
        return false;
    };
    login(2, "pw");
    QTRY_COMPARE(m_events->count(4), 1);
    QTRY_VERIFY(!HVPlatform::instance()->isLogining());
    if (uninit)
        HVPlatform::instance()->uninit();
    else
        HVPlatform::instance()->stopLogin();
    // Nothing of the platform's is left on the pool to hold the exit.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QVERIFY(created().isEmpty());
    QCOMPARE(m_business->configCalls.load(), 1);
}

void TestHVPlatform::stopLoginKeepsTheAccount()
{
    login(2, "pw");
    QTRY_COMPARE(created().size(), 1);
    QTRY_COMPARE(created().first()->initCalls.load(), 1);
    const int destroyedBefore = FakeImService::destroyed;
    HVPlatform::instance()->stopLogin();
    // Tasks still using the account finish before uninit drops it.
    QCOMPARE(HVPlatform::instance()->getImAccountService(), created().first());
    QCOMPARE(FakeImService::destroyed.load(), destroyedBefore);
    HVPlatform::instance()->uninit();
    QVERIFY(!HVPlatform::instance()->getImAccountService());
    QCOMPARE(FakeImService::destroyed.load(), destroyedBefore + 1);
}

void TestHVPlatform::loginOutBeforeTheImStartsStartsNoIm()
{
    // The login window refuses the login (event 1) while the sequence goes on.
    QSemaphore gate;
    m_business->loadConfig = [&gate](QString&) {
        gate.acquire();
        return true;
    };
    login(0);
    QTRY_COMPARE(m_events->count(1), 1);
    HVPlatform::instance()->LoginOut();
    gate.release();
    QTRY_VERIFY(!HVPlatform::instance()->isLogining());
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QVERIFY(created().isEmpty());
    QVERIFY(!HVPlatform::instance()->getImAccountService());
}

void TestHVPlatform::loginOutEndsThePlatformLogin()
{
    m_business->login = [](QString&) {
        HVPlatform::instance()->getContextService()->GetMySelf()->setExtendParam("imToken", "tok-1", "business");
        return true;
    };
    login(0, "secret");
    QTRY_COMPARE(created().size(), 1);
    QTRY_COMPARE(created().first()->initCalls.load(), 1);
    const int destroyedBefore = FakeImService::destroyed;

    HVPlatform::instance()->LoginOut();
    QVERIFY(!HVPlatform::instance()->getImAccountService());
    QCOMPARE(FakeImService::destroyed.load(), destroyedBefore + 1);
    IContextService* context = HVPlatform::instance()->getContextService();
    QVERIFY(context->GetMySelf()->getExtendParam("imToken", "business").toString().isEmpty());
    QVERIFY(context->GetLoginInfo()->getPassword().isEmpty());
    // A later login of the same process works as before.
    login(0, "secret");
    QTRY_COMPARE(created().size(), 2);
}

void TestHVPlatform::imPasswordForms_data()
{
    QTest::addColumn<uint>("model");
    QTest::addColumn<QString>("password"); // the IM password
    QTest::newRow("token login") << 0u << "_2|IM.QUORVEL.TEST####PC####tok-1";
    QTest::newRow("sms token login") << 1u << "_2|IM.QUORVEL.TEST####PC####tok-1";
    QTest::newRow("password login") << 2u << "1|pa|ss#1";
    QTest::newRow("silent re-login with the access token") << 2u << "_2|IM.QUORVEL.TEST####PC####tok-1";
}

void TestHVPlatform::imPasswordForms()
{
    QFETCH(uint, model);
    QFETCH(QString, password);
    HVConfiger::instance()->setImServer("im.quorvel.test", "127.0.0.1", 5222);
    m_business->login = [](QString&) {
        HVPlatform::instance()->getContextService()->GetMySelf()->setExtendParam("imToken", "tok-1", "business");
        return true;
    };
    const bool withPassword = !QByteArray(QTest::currentDataTag()).startsWith("silent");
    login(model, withPassword ? QStringLiteral("pa|ss#1") : QString());
    QTRY_COMPARE(created().size(), 1);
    // The service is made first, then started with its password.
    QTRY_COMPARE(created().first()->initCalls.load(), 1);
    QCOMPARE(created().first()->password, password);
}

void TestHVPlatform::initLeavesTheHostsAllocatorAlone()
{
#if defined(__GLIBC__)
    // The platform is a library in the host's process: glibc's settings are
    // the host's. With its fast-bin limit left at the default (128 bytes),
    // freed chunks of 160 go to the ordinary bins, not the fast ones; raised
    // to take them, every code in the process would pay for it.
    constexpr size_t kRequest = 150; // a chunk of 160 bytes
    constexpr int kBlocks = 64; // well past the thread's own cache of 7
    std::vector<void*> blocks;
    blocks.reserve(kBlocks);
    const size_t before = mallinfo2().fsmblks;
    for (int i = 0; i < kBlocks; ++i)
        blocks.push_back(malloc(kRequest));
    for (void* block : blocks)
        free(block);
    const size_t after = mallinfo2().fsmblks;
    QVERIFY2(after < before + 8 * 160, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
#else
    QSKIP("glibc only");
#endif
}

QTEST_GUILESS_MAIN(TestHVPlatform)
#include "tst_hvplatform.moc"
