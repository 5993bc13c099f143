// A business push published through a real prosody reaches the context store
// as a notice, decoded by the program's codec from the hash the platform
// builds of the pubsub event.
#include "HVCodecImpl.h"
#include "HVImAccountServiceImpl.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "ImTestConfig.h"
#include "ProsodyServer.h"
#include "TestHome.h"
#include "XmppProbe.h"

#include <QtTest>

#include <gloox/tag.h>

#include <memory>

// Two clients share one Prosody: alice is the program's own IM service, bob a probe that sends the
// message which sets off the push.
class TestCodecPush : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pushBecomesNotice();

private:
    IContextService* ctx() { return HVPlatform::instance()->getContextService(); }

    TestHome m_home;
    // The options are needed when the server is constructed, so a lambda builds them in the
    // initializer. CORE_FIXTURE_DIR has to be a quoted string from the build, as QStringLiteral
    // accepts only a literal.
    ProsodyServer m_prosody { [] {
        ProsodyServer::Options o;
        o.fixtureDir = QStringLiteral(CORE_FIXTURE_DIR);
        o.fixtureModules = QStringList { "hvjsonpush" };
        return o;
    }() };
    std::unique_ptr<HVImAccountServiceImpl> m_service;
    std::unique_ptr<XmppProbe> m_bob;
};

void TestCodecPush::initTestCase()
{
    QVERIFY(m_prosody.registerUser("alice", "pw-a") && m_prosody.registerUser("bob", "pw-b"));
    QVERIFY2(m_prosody.start(), qPrintable(m_prosody.lastError()));
    QVERIFY(configureImServer(m_prosody, m_home));
    // No business or persistence object is needed on this path; only the codec is.
    HVPlatform::instance()->init(nullptr, nullptr, new HVCodecImpl);
    // No login runs here, so the own user gets its id by hand, the same one the service signs in
    // with.
    ctx()->GetMySelf()->setID(QStringLiteral("alice"));
    m_service = std::make_unique<HVImAccountServiceImpl>();
    m_service->Initalize(QStringLiteral("alice"), QStringLiteral("pw-a"));
    m_bob = std::make_unique<XmppProbe>(m_prosody, "bob", "pw-b", "probe");
    m_bob->start();
    // Both have to be online before the push: alice to receive it, bob to send.
    QTRY_VERIFY_WITH_TIMEOUT(m_service->IsActive(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->m_connected.load(), 15000);
}

// Disconnects both clients while the server member still exists.
void TestCodecPush::cleanupTestCase()
{
    m_service.reset();
    m_bob.reset();
}

void TestCodecPush::pushBecomesNotice()
{
    const QString push = QStringLiteral(R"({"type":"2","seq":"seq-77","code":"6001","title":"新订单"})");
    m_bob->post([&] {
        auto* tag = new gloox::Tag("message");
        tag->addAttribute("to", m_prosody.jid("alice").toStdString());
        tag->addAttribute("type", "chat");
        // The new body tag attaches itself to its parent, and send() takes over the whole tree, so
        // nothing is deleted here.
        new gloox::Tag(tag, "body", ("#jsonpush#" + push).toStdString());
        m_bob->client().send(tag);
    });
    // The push's seq is the key of the notice. On a timeout the end of the Prosody log is printed.
    QTRY_VERIFY2_WITH_TIMEOUT(
        ctx()->GetNotifyMessage(QStringLiteral("seq-77")), qPrintable(m_prosody.logText().right(3000)), 10000);
    HVMessage* notice = ctx()->GetNotifyMessage(QStringLiteral("seq-77"));
    // The notice's own type, not the "type":"2" inside the push.
    QCOMPARE(notice->getType(), 1u);
    const QVariantMap map = notice->getExtendParam(QStringLiteral("msg_map"), QStringLiteral("business")).toMap();
    QCOMPARE(map.value(QStringLiteral("code")).toString(), QStringLiteral("6001"));
    // The Chinese title also checks that UTF-8 survives the whole trip.
    QCOMPARE(map.value(QStringLiteral("title")).toString(), QStringLiteral("新订单"));
}

QTEST_GUILESS_MAIN(TestCodecPush)
#include "tst_codecpush.moc"
