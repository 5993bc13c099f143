// The bubbles' model access: avatar, names and send status of a bubble's
// message, from the context store or from a session object outside it.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "BubbleFixture.h"
#include "ChatMessage.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "MyChatViewModelAccess.h"
#include "TestHome.h"

namespace {

// Fills the process-wide context store once with users, one session and its messages, then checks
// what the access object reports for a bubble that carries only a message id. The data rows name
// messages by the ids given in initTestCase, which Qt Test runs before the other slots. Each test
// builds its own access object and bubble, so what they share is the store and the two picture
// files.
IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

constexpr auto kSession = "organ_0_7_12";

// Messages differ only in id and sender; the session id is kSession even for the one that
// sessionOutsideStore puts into another session. No send status is set here, and names() expects
// such a message to report 0.
HVMessage message(const QString& id, const QString& sender)
{
    HVMessage m;
    m.setID(id);
    m.setSessionId(QString::fromLatin1(kSession));
    m.setType(2);
    m.setSenderId(sender);
    m.setTime(1765600000000ULL);
    return m;
}

} // namespace

class TestChatViewModelAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void avatar_data();
    void avatar();
    void names_data();
    void names();
    void sessionOutsideStore();

private:
    TestHome m_home;
    // Removes the picture files when the test object goes, so the avatar paths kept in the store
    // hold only for the object's lifetime.
    QTemporaryDir m_dir;
    QString m_goodAvatar;
    QString m_emptyAvatar;
};

void TestChatViewModelAccess::initTestCase()
{
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
    m_goodAvatar = m_dir.filePath(QStringLiteral("good.png"));
    m_emptyAvatar = m_dir.filePath(QStringLiteral("empty.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(m_goodAvatar));
    QFile empty(m_emptyAvatar);
    // Opening for writing creates the file with zero bytes: the path exists but holds no picture,
    // unlike a path to a missing file.
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();

    // The own user is edited in place through the pointer, while the others are added as records.
    HVUser* me = ctx()->GetMySelf();
    me->setID(QStringLiteral("1001"));
    me->setName(QStringLiteral("Me"));
    me->setOrgsName(QStringLiteral("MY"));
    me->setAvatar(m_emptyAvatar);
    const struct
    {
        const char* id;
        const char* name;
        QString avatar;
    } users[] = { { "2002", "Li", m_goodAvatar }, { "3003", "Wu", m_emptyAvatar } };
    for (const auto& u : users) {
        HVUser user;
        user.setID(QString::fromLatin1(u.id));
        // Nick and name are equal, so the "Li" expected for 2002 holds whichever of the two is
        // read.
        user.setNick(QString::fromLatin1(u.name));
        user.setName(QString::fromLatin1(u.name));
        user.setOrgsName(QStringLiteral("ABC"));
        user.setAvatar(u.avatar);
        user.setBelongingtoEnterprise(true);
        ctx()->OnAddUser(user);
    }
    HVSession session;
    session.setID(QString::fromLatin1(kSession));
    ctx()->OnAddSession(session);
    // Sender "service" has no user record, so its name and picture cannot come from one.
    for (const char* sender : { "1001", "2002", "3003", "service" })
        ctx()->OnAddMessage(
            message(QStringLiteral("m_") + QString::fromLatin1(sender), QString::fromLatin1(sender)), false);
    // Sent by 1001, whose own record says "Me" and "MY": "Boss" and "HQ" can only come from the
    // message's parameters.
    HVMessage nick = message(QStringLiteral("m_nick"), QStringLiteral("1001"));
    nick.setExtendParam(QStringLiteral("nick"), QStringLiteral("Boss"), QStringLiteral("business"));
    nick.setExtendParam(QStringLiteral("organAbbr"), QStringLiteral("HQ"), QStringLiteral("business"));
    ctx()->OnAddMessage(nick, false);
}

void TestChatViewModelAccess::avatar_data()
{
    QTest::addColumn<QString>("messageId");
    QTest::addColumn<QString>("expected"); // "good": the user's own file

    const QString fallback = QStringLiteral(":/Resources/person_smalldefaultavater.png");
    QTest::newRow("user with a picture") << "m_2002"
                                         << "good";
    QTest::newRow("empty picture file") << "m_3003" << fallback;
    QTest::newRow("my empty picture") << "m_1001" << fallback;
    QTest::newRow("service") << "m_service" << QStringLiteral(":/Resources/msgpage/serviceHead.png");
    QTest::newRow("unknown message") << "gone" << fallback;
}

void TestChatViewModelAccess::avatar()
{
    QFETCH(QString, messageId);
    QFETCH(QString, expected);
    MyChatViewModelAccess access((QString::fromLatin1(kSession)));
    FixedTalk item(nullptr, false, QSize(10, 10));
    item.getMsgID() = messageId;
    // "good" stands for a path known only at run time; other values are compared as they are.
    QCOMPARE(access.getAvatar(&item), expected == QLatin1String("good") ? m_goodAvatar : expected);
    // Expected for every row, even "gone", which has no message behind it.
    QVERIFY(access.isOnline(&item));
    QCOMPARE(access.getTitlePrefix(&item), QString());
}

void TestChatViewModelAccess::names_data()
{
    QTest::addColumn<QString>("messageId");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("organ");
    QTest::addColumn<int>("status");

    QTest::newRow("me") << "m_1001"
                        << "Me"
                        << "MY" << 0;
    QTest::newRow("other") << "m_2002"
                           << "Li"
                           << "ABC" << 0;
    QTest::newRow("service") << "m_service" << QStringLiteral("客服") << "" << 0;
    QTest::newRow("nick in the message wins, also for me") << "m_nick"
                                                           << "Boss"
                                                           << "HQ" << 0;
    // A null QString compares equal to an empty one, so -1 is what tells a missing message from
    // one with empty names.
    QTest::newRow("deleted message") << "gone" << QString() << QString() << -1;
}

void TestChatViewModelAccess::names()
{
    QFETCH(QString, messageId);
    QFETCH(QString, nick);
    QFETCH(QString, organ);
    QFETCH(int, status);
    MyChatViewModelAccess access((QString::fromLatin1(kSession)));
    FixedTalk item(nullptr, false, QSize(10, 10));
    item.getMsgID() = messageId;
    QCOMPARE(access.getNickName(&item), nick);
    QCOMPARE(access.getOrganName(&item), organ);
    QCOMPARE(access.getSendStatus(&item), status);
}

void TestChatViewModelAccess::sessionOutsideStore()
{
    // Declared before the access object that holds its address, so it is destroyed after it. It is
    // never added to the store.
    HVSession history;
    history.setID(QStringLiteral("history_only"));
    HVMessage m = message(QStringLiteral("old"), QStringLiteral("2002"));
    m.setSendStatus(HVMessage::SendFailed);
    history.addMessage(m);
    MyChatViewModelAccess access(&history);
    FixedTalk item(nullptr, false, QSize(10, 10));
    item.getMsgID() = QStringLiteral("old");
    QCOMPARE(access.getSendStatus(&item), 1);
    // The message comes from the session object, but the name still comes from the store's user
    // 2002.
    QCOMPARE(access.getNickName(&item), QStringLiteral("Li"));
    item.getMsgID() = QStringLiteral("m_2002"); // in the store, not in this session
    // The store's own session would give 0 for this id, so -1 shows that the lookup does not fall
    // back to it.
    QCOMPARE(access.getSendStatus(&item), -1);
}

QTEST_MAIN(TestChatViewModelAccess)
#include "tst_chatviewmodelaccess.moc"
