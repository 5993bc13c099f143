// End to end against the stand-in community: two platform instances (two
// client processes) log in as seeded users, one by password and one by SMS
// code, and chat through the stand-in's prosody; the REST service's own
// rules; its rooms are members-only; it keeps its ports across restarts and
// its prosody ends with it.
#include "ApiService.h"
#include "BrandsBody.h"
#include "BusiGroupAdBody.h"
#include "BusinessGroupBody.h"
#include "ChatRoomDetail.h"
#include "ConfigBody.h"
#include "FriendsBody.h"
#include "GroupAgreementBody.h"
#include "GroupAgreementStatus.h"
#include "GroupChat.h"
#include "GroupServiceStaffInfoListBody.h"
#include "GrpAdBody.h"
#include "HVConfiger.h"
#include "JoinChatBody.h"
#include "LoginRespBody.h"
#include "MsgCollectProjects.h"
#include "MsgRecordsBody.h"
#include "OrganInfo.h"
#include "OrganMemberBody.h"
#include "ProjectFile.h"
#include "RegisterParam.h"
#include "ServiceRespBody.h"
#include "ServiceSessionListBody.h"
#include "SessionData.h"
#include "SessionListBody.h"
#include "SessionUserInfo.h"
#include "StandinCommunity.h"
#include "TestHome.h"
#include "TransferOrderMsgRecordsBody.h"
#include "VerificationCodes.h"
#include "VipInfoExtBody.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <gloox/client.h>
#include <gloox/connectionlistener.h>
#include <gloox/connectiontcpclient.h>
#include <gloox/disco.h>
#include <gloox/discohandler.h>
#include <gloox/error.h>
#include <gloox/message.h>
#include <gloox/messagehandler.h>
#include <gloox/presence.h>
#include <gloox/presencehandler.h>
#include <gloox/pubsubevent.h>
#include <gloox/tag.h>
#include <gloox/tlsdefault.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

#include <sys/socket.h>

namespace {

// Upper bounds in milliseconds. The longer one covers waits that include starting a process or a
// whole client login, the shorter one exchanges with servers that are already up. The QTRY macros
// return as soon as their condition holds, so large values cost time just when something fails.
constexpr int kStartMs = 60000;
constexpr int kChatMs = 30000;

using Account = StandinAccount;

// A bare XMPP client for what the program never does on purpose: it joins,
// posts and creates rooms by raw stanzas and records every answer. gloox runs
// on a thread of its own; the records are read under the lock.
class XmppProbe final : public gloox::ConnectionListener,
                        public gloox::MessageHandler,
                        public gloox::PresenceHandler,
                        public gloox::DiscoHandler
{
public:
    // Resumable: its stream asks for resumption, so the server holds its
    // session when the connection ends unclosed.
    XmppProbe(const QString& jid, const QString& password, quint16 port, const QString& caFile, bool resumable = false)
        : m_client(gloox::JID((jid + QStringLiteral("/probe")).toStdString()), password.toStdString())
    {
        // The first argument turns stream management on, the second asks for resumption. Both
        // follow the one flag, so an ordinary probe uses neither, and the server has nothing to
        // hold for it once its connection is gone.
        m_client.setStreamManagement(resumable, resumable);
        m_client.setServer("127.0.0.1");
        m_client.setPort(port);
        m_client.registerConnectionListener(this);
        m_client.registerMessageHandler(this);
        m_client.registerStanzaExtension(new gloox::PubSub::Event());
        m_client.registerPresenceHandler(this);
        auto* tls = new gloox::TLSDefault(
            &m_client, m_client.jid().server(), gloox::TLSDefault::VerifyingClient);
        tls->init();
        tls->setCACerts({ caFile.toStdString() });
        m_client.setEncryptionImpl(tls);
        // Started last, when the client is fully set up. m_thread is declared before the flags and
        // the mutex, yet it is merely assigned here, by which time those members exist. From this
        // point until the join in the destructor, the client belongs to this thread, and other
        // threads reach it through post().
        m_thread = std::thread([this] {
            // With false, connect() returns once the connection is opened and leaves the reading
            // to the loop below. A failure to connect is shown by ended() being true while
            // connected() stays false.
            if (!m_client.connect(false)) {
                m_ended = true;
                return;
            }
            // Queued calls run between two reads. recv() waits at most 20000 microseconds, so a
            // posted call or a stop request is picked up within about 20 ms even when the server
            // is silent. A timeout counts as ConnNoError; another result means that the connection
            // is over.
            while (!m_stop && !m_ended) {
                runPosted();
                if (m_client.recv(20000) != gloox::ConnNoError)
                    break;
            }
            m_ended = true;
        });
    }
    ~XmppProbe() override
    {
        // The order matters: the flag ends the loop, the join makes sure that the thread no longer
        // touches the client, and then disconnect() may be called from this thread. It can still
        // call back into onDisconnect, which works because the members are not yet destroyed.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        m_client.disconnect();
    }

    // Set once the login has gone through and not reset afterwards, so it says that the probe got
    // in, not that it is still connected. For the latter ask ended() as well.
    bool connected() const { return m_connected; }
    bool ended() const { return m_ended; }

    // Ends the connection under the stream, as a killed program does.
    void dropConnection()
    {
        // Shuts the socket down beneath gloox, so no closing stream tag is sent and the server
        // sees a broken connection. The next recv() then fails, the loop ends and ended() becomes
        // true. If the connection is of another kind, the cast gives null and nothing happens.
        post([this] {
            if (auto* tcp = dynamic_cast<gloox::ConnectionTCPClient*>(m_client.connectionImpl()))
                ::shutdown(tcp->socket(), SHUT_RDWR);
        });
    }

    // Enter a room under a nickname (asking for its history).
    void join(const QString& room, const QString& nick)
    {
        // The captures are copies, because the call runs later on the probe's thread, when the
        // caller's strings may be gone. No history limit is put in the request, so the room sends
        // what it sends by default.
        post([this, room, nick] {
            auto* presence = new gloox::Tag("presence");
            presence->addAttribute("to", (room + kMuc + QLatin1Char('/') + nick).toStdString());
            // The constructor hangs the new tag under presence, which owns it from then on; send()
            // in turn takes over presence. That is why neither raw pointer is deleted here.
            new gloox::Tag(presence, "x", "xmlns", "http://jabber.org/protocol/muc");
            m_client.send(presence);
        });
    }
    void post(const QString& room, const QString& body)
    {
        // Nothing checks that the probe has entered the room. Tests depend on that: an outsider
        // can send to a room and see the refusal arrive as an "error" line.
        post([this, room, body] {
            gloox::Message message(gloox::Message::Groupchat, gloox::JID((room + kMuc).toStdString()),
                body.toStdString());
            m_client.send(message);
        });
    }
    void listRooms()
    {
        // Asks the chat service itself, not a room, for its items. The answer comes back on the
        // probe's thread through handleDiscoItems or handleDiscoError, as a line starting with
        // "rooms".
        post([this] { m_client.disco()->getDiscoItems(gloox::JID("muc.quorvel.test"), "", this, 0); });
    }

    // What came back, one line each: "joined ROOM", "refused ROOM CONDITION",
    // "error ROOM CONDITION", "message ROOM BODY", "rooms A,B,...".
    QStringList events() const
    {
        // Returns a copy made under the lock, so a test can go through it while the probe's thread
        // adds more lines.
        QMutexLocker locker(&m_mutex);
        return m_events;
    }
    bool has(const QString& line) const { return events().contains(line); }
    // For lines whose end is unknown or unimportant, such as the condition number after "refused
    // ROOM". It compares plain prefixes: "rooms" also matches "rooms-error", while "rooms " with
    // its space matches just a real list, and a room id matches longer ids that begin with it.
    bool hasStarting(const QString& start) const
    {
        const QStringList all = events();
        return std::any_of(all.begin(), all.end(), [&](const QString& l) { return l.startsWith(start); });
    }

private:
    static constexpr auto kMuc = "@muc.quorvel.test";

    // Queues a call for the probe's thread and returns at once, before it has run. A test learns
    // of the effect by waiting for a line in events(). The public post() with a room and a text
    // goes through here too.
    void post(std::function<void()> call)
    {
        QMutexLocker locker(&m_mutex);
        m_posted << std::move(call);
    }
    void runPosted()
    {
        // The queue is swapped out under the lock and run without it. A call may make gloox invoke
        // a handler at once, which would take the same non-recursive mutex in record(); holding it
        // here would then block the thread for good. Calls posted meanwhile wait for the next
        // round.
        QList<std::function<void()>> calls;
        {
            QMutexLocker locker(&m_mutex);
            calls.swap(m_posted);
        }
        for (const auto& call : calls)
            call();
    }
    void record(const QString& line)
    {
        QMutexLocker locker(&m_mutex);
        m_events << line;
    }
    static QString condition(const gloox::Stanza& stanza)
    {
        // Gives the number of gloox's StanzaError value, not its name. A test that cares which
        // refusal it was compares with the enumerator cast to int, as historyNamesTheRealSender
        // does with StanzaErrorNotAcceptable.
        const gloox::Error* error = stanza.error();
        return error ? QString::number(error->error()) : QStringLiteral("?");
    }

    void onConnect() override { m_connected = true; }
    void onDisconnect(gloox::ConnectionError) override { m_ended = true; }
    // Returning false makes gloox give the connection up, so a probe that reports connected() has
    // also verified the certificate against the CA file from the constructor.
    bool onTLSConnect(const gloox::CertInfo& info) override { return info.status == gloox::CertOk; }
    void handleMessage(const gloox::Message& message, gloox::MessageSession*) override
    {
        // The user part of a room address is the room's id. The sender's nickname is the resource
        // and is not recorded, so a "message" line tells where a text was seen but not who wrote
        // it.
        const QString room = QString::fromStdString(message.from().username());
        // Errors must be tested before the body, since an error reply may carry the refused text
        // back. Taken as an ordinary message, it would make a refused post look delivered, and
        // nonMemberCannotJoinReadOrPost checks for exactly that difference.
        if (message.subtype() == gloox::Message::Error)
            record(QStringLiteral("error %1 %2").arg(room, condition(message)));
        else if (!message.body().empty())
            record(QStringLiteral("message %1 %2").arg(room, QString::fromStdString(message.body())));
        else if (const auto* event = message.findExtension<gloox::PubSub::Event>(gloox::ExtPubSubEvent)) {
            // A notice: its JSON text.
            for (const gloox::PubSub::Event::ItemOperation* item : event->items()) {
                // An item can come without a payload, for instance when it reports a removal;
                // there is no text to record then.
                if (!item || !item->payload)
                    continue;
                // The text is in an element named "content", which is either the payload itself or
                // a direct child of it. Both shapes give the same "notice" line, and a payload
                // with neither is passed over.
                const gloox::Tag* content
                    = item->payload->name() == "content" ? item->payload : item->payload->findChild("content");
                if (content)
                    record(QStringLiteral("notice ") + QString::fromStdString(content->cdata()));
            }
        }
    }
    void handlePresence(const gloox::Presence& presence) override
    {
        const QString room = QString::fromStdString(presence.from().username());
        // A refused entry comes back as an error presence from the room. Otherwise presence from
        // an address in the chat service that has a nickname part counts as having entered,
        // because a room shows its occupants to those it let in. Presence of plain accounts on the
        // main domain is left out.
        if (presence.subtype() == gloox::Presence::Error)
            record(QStringLiteral("refused %1 %2").arg(room, condition(presence)));
        else if (presence.from().resource() != "" && presence.from().server() == "muc.quorvel.test")
            record(QStringLiteral("joined ") + room);
    }
    void handleDiscoInfo(const gloox::JID&, const gloox::Disco::Info&, int) override { }
    void handleDiscoItems(const gloox::JID&, const gloox::Disco::Items& items, int) override
    {
        // Sorted, so that a test can compare the whole answer with one fixed line whatever order
        // the server uses: rooms b and a give "rooms a,b". An empty list gives "rooms " with
        // nothing after it.
        QStringList rooms;
        for (const gloox::Disco::Item* item : items.items())
            rooms << QString::fromStdString(item->jid().username());
        rooms.sort();
        record(QStringLiteral("rooms ") + rooms.join(QLatin1Char(',')));
    }
    void handleDiscoError(const gloox::JID&, const gloox::Error*, int) override { record(QStringLiteral("rooms-error")); }

    gloox::Client m_client;
    std::thread m_thread;
    // The three flags are atomic because they cross threads without the lock: the test's thread
    // sets m_stop and the probe's reads it, while the other two go the opposite way.
    std::atomic_bool m_stop { false };
    std::atomic_bool m_ended { false };
    std::atomic_bool m_connected { false };
    // Guards m_events and m_posted, the two lists that both threads use. It is mutable so that the
    // const events() can take it.
    mutable QMutex m_mutex;
    QStringList m_events;
    QList<std::function<void()>> m_posted;
};

} // namespace

class TestStandin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void accountsArePrinted();
    void accountsUseTheClientsNames();
    void textMessageBetweenTwoSeededUsers();
    void wrongPasswordIsRefused();
    void servicesNeedALogin();
    void smsCodeWorksOnce();
    void directoryAsTheClientReadsIt();
    // Counts the seeded lines, so it must stay ahead of the tests that write into the same two
    // rooms: the hand-over card test posts into the organisation chat used here, and the offline
    // member test into the partners' group.
    void roomHistoryOnlyForMembers_data();
    void roomHistoryOnlyForMembers();
    void servicesTheClientCalls();
    void collectIntoGroupsAndUngrouped();
    void businessGroupNoticeDetails();
    void noticeParamsGoOutAsAnObject();
    void customerServiceRooms();
    void roomListNamesTheUsersRooms();
    void nonMemberCannotJoinReadOrPost();
    void handOverCardOpensItsLines();
    void readReceiptsBecomeReadLists();
    void handOverRoomAndJoinRequests();
    void roomMessageWaitsForAnOfflineMember_data();
    void roomMessageWaitsForAnOfflineMember();
    void roomsCannotBeClaimed_data();
    void roomsCannotBeClaimed();
    void historyNamesTheRealSender();
    // Last: they stop the stand-in.
    void webPagesForEveryRoute_data();
    void webPagesForEveryRoute();
    // Last before the stand-in ends: it calls every service with no
    // parameters, logging out among them.
    void everyServiceTheClientCallsIsAnswered();
    void childrenEndWithTheStandin();
    void groupChatKeepsItsLinesAndMembersOverARestart();
    void changesAndSeededTimesLastOverARestart();
    void registeredOrganisationLastsOverARestart();
    void restartKeepsPortsAndClearsAStaleProsody();

private:
    // Takes just the path of home. The directory is deleted with its QTemporaryDir, so the caller
    // must keep that alive longer than the returned process; the tests do so by declaring it
    // first.
    std::unique_ptr<ChildProcess> client(const QStringList& arguments, QTemporaryDir& home);
    // Stops the first stand-in and starts this one on its state, with the
    // test hooks.
    bool startOnItsState(ChildProcess& standin);
    bool restLogin(const Account& account, LoginRespBody* body = nullptr);
    QString smsCodeFor(const QString& phone, int seen);
    // A raw XMPP client logged in as the seeded user.
    std::unique_ptr<XmppProbe> probe(const QString& userName, bool resumable = false);
    // Known after initTestCase has logged each account in; an unknown user name gives an empty
    // string.
    QString id(const QString& userName) const { return m_ids.value(userName); }

    TestHome m_home;
    StandinCommunity m_standin { QStringLiteral(STANDIN_PROGRAM) };
    QString m_apiUrl;
    QString m_webUrl;
    QString m_caFile;
    QMap<QString, Account> m_accounts; // by user name
    QMap<QString, QString> m_ids; // member ids (also chat names) by user name
    quint16 m_imPort = 0;
    QString m_group; // the business group the program is built for
};

void TestStandin::initTestCase()
{
    // Every exchange would be logged in full otherwise.
    QLoggingCategory::setFilterRules(QStringLiteral("api.debug=false"));
    // The addresses, accounts and group below are known once the program has started, so a failed
    // start has to end the test run here; the report shows what the program said.
    QVERIFY2(m_standin.start(kStartMs), qPrintable(m_standin.report()));
    m_apiUrl = m_standin.apiUrl();
    m_caFile = m_standin.caFile();
    m_webUrl = m_standin.webUrl();
    QVERIFY(m_apiUrl.startsWith(QLatin1String("http://127.0.0.1:")));
    QVERIFY(QFile::exists(m_caFile));
    m_accounts = m_standin.accounts();
    m_imPort = m_standin.imPort();
    m_group = m_standin.group();

    QVERIFY(m_home.writeFile(
        QString::fromLatin1(HVConfiger::kConfigFile), QStringLiteral("[General]\nApiUrl=%1\n").arg(m_apiUrl).toUtf8()));
    HVConfiger::instance()->init(m_home.filePath(QString::fromLatin1(HVConfiger::kConfigFile)));
    // One login per account, to learn the member ids that id() hands out. The last account in the
    // map's order stays logged in; tests that need a certain user log in as that user themselves.
    for (const Account& account : qAsConst(m_accounts)) {
        LoginRespBody body;
        QVERIFY(restLogin(account, &body));
        m_ids.insert(account.userName, body.user.buID);
    }
}

std::unique_ptr<XmppProbe> TestStandin::probe(const QString& userName, bool resumable)
{
    // A side effect to remember: this logs the whole test process in as userName. A test that
    // creates a probe and then calls ApiService must call restLogin() again if it means to ask as
    // someone else. A refused login gives a null pointer.
    LoginRespBody body;
    if (!restLogin(m_accounts.value(userName), &body))
        return nullptr;
    // The password the client sends after a login.
    const QString password = QStringLiteral("_2|QUORVEL.TEST####PC####") + body.imToken;
    // The address comes from the login reply too, so a probe exercises the names and tokens that
    // the service hands out instead of ones put together by the test.
    return std::make_unique<XmppProbe>(body.user.jid, password, m_imPort, m_caFile, resumable);
}

std::unique_ptr<ChildProcess> TestStandin::client(const QStringList& arguments, QTemporaryDir& home)
{
    auto child = std::make_unique<ChildProcess>(QStringLiteral(E2E_CLIENT_PROGRAM));
    // The child gets the normal environment plus a home of its own, so two clients on one machine
    // do not share stored logins or messages. The address and CA options are put in front of the
    // caller's arguments.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUORVEL_HOME"), home.path());
    child->start(
        QStringList { QStringLiteral("--api"), m_apiUrl, QStringLiteral("--ca"), m_caFile } + arguments, environment);
    return child;
}

bool TestStandin::restLogin(const Account& account, LoginRespBody* body)
{
    // Logs in over REST and, on success, makes this user the one for whom the following ApiService
    // calls are sent. On a refusal it returns before touching the session or body, so the previous
    // user's token stays in place.
    ApiResponse<LoginRespBody> reply;
    ApiService::instance()->login(account.userName, account.password, &reply);
    if (!reply.isSuccess())
        return false;
    if (body)
        *body = reply.body;
    SessionData::setUserInfo(reply.body.user);
    SessionData::setAccessToken(reply.body.accessToken);
    return true;
}

// The code the stand-in printed for phone, after the seen codes before it.
QString TestStandin::smsCodeFor(const QString& phone, int seen)
{
    // seen is an index into the codes printed for this phone so far. With two printed before the
    // request, index 2 is the new one; until it has appeared, value() gives an empty string, so
    // callers can poll.
    return m_standin.smsCodes(phone).value(seen);
}

void TestStandin::accountsArePrinted()
{
    // Four users in two organisations, each with a password of its own.
    QCOMPARE(m_accounts.size(), 4);
    // A set drops duplicates, so four entries mean that no two accounts share a password.
    QSet<QString> passwords;
    for (const Account& account : qAsConst(m_accounts))
        passwords.insert(account.password);
    QCOMPARE(passwords.size(), 4);
    QVERIFY(m_accounts.contains(QStringLiteral("zhangwei")));
    QVERIFY(m_accounts.contains(QStringLiteral("wangfang")));
    // Names a user can type into the login window.
    const QRegularExpression loginName(QStringLiteral("^[0-9A-Za-z]{6,11}$"));
    for (const Account& account : qAsConst(m_accounts))
        QVERIFY2(loginName.match(account.userName).hasMatch(), qPrintable(account.userName));
}

void TestStandin::accountsUseTheClientsNames()
{
    // The program is built for one business group and names its users
    // "<member id>a<group>" in chat; the stand-in's accounts, rooms and
    // history use those names, which its login replies hand out.
    const QString group = m_group;
    QVERIFY(!group.isEmpty());
    LoginRespBody body;
    QVERIFY(restLogin(m_accounts.value(QStringLiteral("zhangwei")), &body));
    QCOMPARE(body.user.buID, QStringLiteral("bu1001a") + group);
    QCOMPARE(body.user.jid, QStringLiteral("bu1001a%1@quorvel.test").arg(group));
    // The REST reply alone would not show that the chat server knows the name. Logging in there
    // with that address does.
    auto zhang = probe(QStringLiteral("zhangwei"));
    QTRY_VERIFY_WITH_TIMEOUT(zhang->connected(), kChatMs);
}

void TestStandin::textMessageBetweenTwoSeededUsers()
{
    QTemporaryDir homeA;
    QTemporaryDir homeB;
    const Account zhang = m_accounts.value(QStringLiteral("zhangwei"));
    const Account wang = m_accounts.value(QStringLiteral("wangfang"));
    // Counts the codes printed for this phone by earlier tests, so that smsCodeFor() below picks
    // the code of this login and not an old one.
    const int smsBefore = m_standin.output().count(QStringLiteral("SMS code for ") + wang.phone);

    auto a = client({ QStringLiteral("--user"), zhang.userName, QStringLiteral("--password"), zhang.password }, homeA);
    auto b = client({ QStringLiteral("--user"), wang.phone, QStringLiteral("--sms") }, homeB);

    // b asked for a code by SMS; the stand-in shows it on its console.
    QTRY_VERIFY2_WITH_TIMEOUT(b->hasLine(QStringLiteral("sms-requested")), qPrintable(b->report()), kStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(!smsCodeFor(wang.phone, smsBefore).isEmpty(), 5000);
    b->write(QStringLiteral("code ") + smsCodeFor(wang.phone, smsBefore));

    QTRY_VERIFY2_WITH_TIMEOUT(a->hasLine(QStringLiteral("online")), qPrintable(a->report()), kStartMs);
    QTRY_VERIFY2_WITH_TIMEOUT(b->hasLine(QStringLiteral("online")), qPrintable(b->report()), kStartMs);
    // Not waited for: a client is online after its login has succeeded, so by now the line must be
    // there.
    QVERIFY(a->hasLine(QStringLiteral("login-ok")));
    QVERIFY(b->hasLine(QStringLiteral("login-ok")));

    // Their organisation chat, a room of the two; stored by the sender as
    // it goes out and by the receiver as it arrives.
    const QString room = QStringLiteral("organ_0_102_101_1003_1001");
    // The client's command is "send ROOM KEY TEXT", and it reports "stored ROOM KEY SENDER TEXT".
    // Because the key and the sender's member id are part of the line, the same string can be
    // expected from both clients.
    a->write(QStringLiteral("send %1 e2e-1 王经理，刹车片明天到货").arg(room));
    const QString first = QStringLiteral("stored %1 e2e-1 %2 王经理，刹车片明天到货").arg(room, id("zhangwei"));
    QTRY_VERIFY2_WITH_TIMEOUT(a->hasLine(first), qPrintable(a->report()), kChatMs);
    QTRY_VERIFY2_WITH_TIMEOUT(b->hasLine(first), qPrintable(b->report()), kChatMs);

    // Sent after the first line has reached both sides, so the order of the two in the room's
    // history is settled.
    b->write(QStringLiteral("send %1 e2e-2 收到，谢谢").arg(room));
    const QString second = QStringLiteral("stored %1 e2e-2 %2 收到，谢谢").arg(room, id("wangfang"));
    QTRY_VERIFY2_WITH_TIMEOUT(b->hasLine(second), qPrintable(b->report()), kChatMs);
    QTRY_VERIFY2_WITH_TIMEOUT(a->hasLine(second), qPrintable(a->report()), kChatMs);

    // The service keeps the room's messages: its history now ends with them.
    QVERIFY(restLogin(m_accounts.value(QStringLiteral("zhangwei"))));
    ApiResponse<MsgRecordsBody> history;
    // Asks for two records and gets the newest first: index 0 is wangfang's reply, index 1
    // zhangwei's line. The check holds as long as nobody else writes in this room during the test.
    ApiService::instance()->getRoomMsgRecords(room, 2, false, &history);
    QVERIFY2(history.isSuccess(), qPrintable(history.getReturnMsg()));
    QCOMPARE(history.body.msgList.size(), 2);
    QCOMPARE(history.body.msgList.at(0).sengderJid, id("wangfang") + QStringLiteral("@quorvel.test"));
    QVERIFY(history.body.msgList.at(0).body.contains(QStringLiteral("收到，谢谢")));
    QVERIFY(history.body.msgList.at(1).body.contains(QStringLiteral("刹车片明天到货")));

    // Both clients are told to leave and must end by themselves within the time given; a client
    // that hangs while closing fails the test here.
    a->write(QStringLiteral("quit"));
    b->write(QStringLiteral("quit"));
    QVERIFY(a->process().waitForFinished(15000));
    QVERIFY(b->process().waitForFinished(15000));
}

void TestStandin::wrongPasswordIsRefused()
{
    QTemporaryDir home;
    const Account zhang = m_accounts.value(QStringLiteral("zhangwei"));
    auto c = client(
        { QStringLiteral("--user"), zhang.userName, QStringLiteral("--password"), zhang.password + "x" }, home);
    // Waits for a login failure of whatever wording and compares the exact text afterwards. A
    // different refusal is therefore reported at once with its text, instead of by a timeout.
    QTRY_VERIFY2_WITH_TIMEOUT(c->hasLineStarting(QStringLiteral("login-failed")), qPrintable(c->report()), kStartMs);
    QVERIFY2(c->hasLine(QStringLiteral("login-failed 用户名或密码错误")), qPrintable(c->report()));
    QVERIFY(!c->hasLine(QStringLiteral("online")));
}

void TestStandin::servicesNeedALogin()
{
    // Before a login (the client's placeholder token) the registration form gets the configuration.
    SessionData::setAccessToken(QString());
    ApiResponse<ConfigBody> before;
    ApiService::instance()->getAppConfig(&before);
    QVERIFY2(before.isSuccess(), qPrintable(before.getReturnMsg()));
    QVERIFY(!before.body.oss.endpoint.isEmpty());

    SessionData::setAccessToken(QStringLiteral("made-up-token"));
    ApiResponse<ConfigBody> config;
    ApiService::instance()->getAppConfig(&config);
    QVERIFY(!config.isSuccess());
    // The refusal is in the reply's own return code. The line after it makes sure that a refused
    // reply does not carry the storage secret along.
    QCOMPARE(config.getReturnCode(), QStringLiteral("401"));
    QVERIFY(config.body.oss.accessKeySecret.isEmpty());

    QVERIFY(restLogin(m_accounts.value(QStringLiteral("lina01"))));
    ApiService::instance()->getAppConfig(&config);
    QVERIFY2(config.isSuccess(), qPrintable(config.getReturnMsg()));
    QCOMPARE(config.body.im.imIp, QStringLiteral("127.0.0.1"));
    QVERIFY(config.body.im.imPcPort.toInt() > 0);
    QVERIFY(!config.body.oss.accessKeyId.isEmpty());
    QVERIFY(config.body.oss.endpoint.startsWith(QLatin1String("http://127.0.0.1:")));

    // The silent re-login: no account, no password, the stored token.
    ApiResponse<LoginRespBody> again;
    // With no name and no password the login rests on the token that restLogin() put into
    // SessionData, so it must come back as the same user, lina01.
    ApiService::instance()->login(QString(), QString(), &again);
    QVERIFY2(again.isSuccess(), qPrintable(again.getReturnMsg()));
    QCOMPARE(again.body.user.buID, id("lina01"));

    // A logged-out token is refused again.
    ApiResponse<void*> logout;
    // Logging out has to end both uses of the token checked above: ordinary calls and the silent
    // login. The config object was filled by an earlier success, so the return code is what counts
    // from here on.
    ApiService::instance()->logout(-1, &logout);
    QVERIFY(logout.isSuccess());
    ApiService::instance()->getAppConfig(&config);
    QCOMPARE(config.getReturnCode(), QStringLiteral("401"));
    ApiService::instance()->login(QString(), QString(), &again);
    QCOMPARE(again.getReturnCode(), QStringLiteral("401"));
}

void TestStandin::smsCodeWorksOnce()
{
    const Account liu = m_accounts.value(QStringLiteral("liuyang"));
    const int before = m_standin.output().count(QStringLiteral("SMS code for ") + liu.phone);
    ApiResponse<VerificationCodes> codes;
    ApiService::instance()->getVerificationCode(liu.phone, &codes);
    QVERIFY2(codes.isSuccess(), qPrintable(codes.getReturnMsg()));
    QVERIFY(!codes.body.verId.isEmpty());
    QVERIFY2(codes.body.vcode.isEmpty(), "the code goes by SMS, never in the reply");
    QTRY_VERIFY(!smsCodeFor(liu.phone, before).isEmpty());
    const QString code = smsCodeFor(liu.phone, before);
    const QString wrong = code == QLatin1String("000000") ? QStringLiteral("000001") : QStringLiteral("000000");

    ApiResponse<LoginRespBody> login;
    // The order of the four logins is the point. A wrong code and the right code with another
    // user's phone are both refused, and neither may use the code up, since the third login must
    // succeed with it. The fourth repeats the third and is refused because the code is spent.
    ApiService::instance()->loginByVerifyCode(liu.phone, codes.body.verId, wrong, &login);
    QVERIFY(!login.isSuccess());
    ApiResponse<LoginRespBody> other;
    ApiService::instance()->loginByVerifyCode(m_accounts.value("zhangwei").phone, codes.body.verId, code, &other);
    QVERIFY2(!other.isSuccess(), "a code is good only for the phone it was sent to");

    ApiResponse<LoginRespBody> first;
    ApiService::instance()->loginByVerifyCode(liu.phone, codes.body.verId, code, &first);
    QVERIFY2(first.isSuccess(), qPrintable(first.getReturnMsg()));
    QCOMPARE(first.body.user.buID, id("liuyang"));
    QVERIFY(!first.body.imToken.isEmpty());

    ApiResponse<LoginRespBody> again;
    ApiService::instance()->loginByVerifyCode(liu.phone, codes.body.verId, code, &again);
    QVERIFY(!again.isSuccess());
}

void TestStandin::directoryAsTheClientReadsIt()
{
    QVERIFY(restLogin(m_accounts.value(QStringLiteral("zhangwei"))));

    // The partner organisation with its people, as the contact list reads it.
    ApiResponse<FriendsBody> friends;
    ApiService::instance()->getFriends(0, &friends);
    QVERIFY2(friends.isSuccess(), qPrintable(friends.getReturnMsg()));
    // zhangwei belongs to organisation 101, and its list shows the one partner, 102, with both of
    // its people. The comparison below is with an ordered list, so the order of the people matters
    // as well.
    QCOMPARE(friends.body.friends.size(), 1);
    QCOMPARE(friends.body.friends.first().id, 102);
    QStringList people;
    for (const FriendUser& user : qAsConst(friends.body.friends.first().users))
        people << user.buID;
    QCOMPARE(people, (QStringList { id("wangfang"), id("liuyang") }));

    // The own organisation's staff; another organisation's on request.
    ApiResponse<OrganMemberBody> staff;
    ApiService::instance()->getEmployeeList(QString(), &staff);
    QVERIFY(staff.isSuccess());
    QCOMPARE(staff.body.employeeList.size(), 2);
    QCOMPARE(staff.body.employeeList.first().organId, 101);
    QVERIFY(!staff.body.employeeList.first().bindPhone.isEmpty());
    // Another organisation's staff list names its people, not their phones.
    ApiResponse<OrganMemberBody> theirs;
    ApiService::instance()->getOrganEmployees(102, 0, 0, &theirs);
    QVERIFY(theirs.isSuccess());
    QCOMPARE(theirs.body.employeeList.size(), 2);
    QCOMPARE(theirs.body.employeeList.first().organId, 102);
    for (const EmployeeExt& employee : qAsConst(theirs.body.employeeList))
        QVERIFY(employee.bindPhone.isEmpty());

    ApiResponse<SessionUserInfo> user;
    ApiService::instance()->getSessionUserInfoByBuId(id("liuyang"), &user);
    QVERIFY(user.isSuccess());
    QCOMPARE(user.body.userId, 1004);
    QCOMPARE(user.body.organAbbr, QStringLiteral("江南配件"));
    // The roster asks by the main id, the part of a member id before "a".
    ApiService::instance()->getSessionUserInfoByBuId(id("liuyang").section(QLatin1Char('a'), 0, 0), &user);
    QVERIFY2(user.isSuccess(), qPrintable(user.getReturnMsg()));
    QCOMPARE(user.body.userId, 1004);

    // A nickname its user sets reaches others; a user sets only his own.
    QVERIFY(restLogin(m_accounts.value(QStringLiteral("liuyang"))));
    ApiResponse<void*> renamed;
    ApiService::instance()->updateUserInfo(QString(), QString(), QStringLiteral("小刘"), QString(), QString(), &renamed);
    QVERIFY(renamed.isSuccess());
    // A nickname of 31 characters is too long and is refused. The check further down then finds
    // the earlier name, which shows that the refused one was not stored.
    ApiService::instance()->updateUserInfo(QString(), QString(), QString(31, QLatin1Char('x')), QString(), QString(), &renamed);
    QVERIFY(!renamed.isSuccess());
    // Read back as a different user, to see that the change is visible beyond its owner. The
    // second query shows that zhangwei's own nickname did not change with it.
    QVERIFY(restLogin(m_accounts.value(QStringLiteral("zhangwei"))));
    ApiService::instance()->getSessionUserInfoByBuId(id("liuyang"), &user);
    QCOMPARE(user.body.nickName, QStringLiteral("小刘"));
    ApiService::instance()->getSessionUserInfoByBuId(id("zhangwei"), &user);
    QCOMPARE(user.body.nickName, QStringLiteral("张伟"));
    QVERIFY(restLogin(m_accounts.value(QStringLiteral("liuyang"))));
    ApiService::instance()->updateUserInfo(QString(), QString(), QStringLiteral("刘洋"), QString(), QString(), &renamed);
    QVERIFY(renamed.isSuccess());
    QVERIFY(restLogin(m_accounts.value(QStringLiteral("zhangwei"))));

    // A service the stand-in lacks says so, here and on its console.
    ApiResponse<BrandsBody> brands;
    ApiService::instance()->getCarBrands(&brands);
    QVERIFY(!brands.isSuccess());
    QCOMPARE(brands.getReturnCode(), QStringLiteral("404"));
    // The reply and the console line travel by different ways, so the line may arrive later than
    // the reply and is waited for.
    QTRY_VERIFY(m_standin.hasLine(QStringLiteral("no such service here: car001")));
}

void TestStandin::roomHistoryOnlyForMembers_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("room");
    QTest::addColumn<int>("records"); // -1: refused

    // Rooms the chat test leaves alone.
    const QString liLiu = QStringLiteral("organ_0_102_101_1004_1002");
    QTest::newRow("member of an organisation chat") << "lina01" << liLiu << 1;
    QTest::newRow("other member of it") << "liuyang" << liLiu << 1;
    QTest::newRow("outsider") << "zhangwei" << liLiu << -1;
    // The group's two seeded lines are read by a member from organisation 102, so access here
    // depends on the group's member list and not on a room of two.
    QTest::newRow("group chat") << "liuyang"
                                << "jzt_1_standin_partners" << 2;
}

void TestStandin::roomHistoryOnlyForMembers()
{
    QFETCH(QString, user);
    QFETCH(QString, room);
    QFETCH(int, records);
    QVERIFY(restLogin(m_accounts.value(user)));

    ApiResponse<MsgRecordsBody> reply;
    ApiService::instance()->getRoomMsgRecords(room, 20, false, &reply);
    if (records < 0) {
        QVERIFY(!reply.isSuccess());
        QCOMPARE(reply.getReturnCode(), QStringLiteral("403"));
        return;
    }
    QVERIFY2(reply.isSuccess(), qPrintable(reply.getReturnMsg()));
    QCOMPARE(reply.body.msgList.size(), records);
    // Newest first, each with its sender's address and a body the client's
    // codec reads.
    for (int i = 1; i < reply.body.msgList.size(); ++i)
        QVERIFY(reply.body.msgList.at(i - 1).timePeg > reply.body.msgList.at(i).timePeg);
    for (const MsgRecord& record : qAsConst(reply.body.msgList)) {
        QVERIFY(record.sengderJid.endsWith(QLatin1String("@quorvel.test")));
        // The record's body is itself a JSON text: a type, and a content object with the words in
        // "text". An empty object, as from a body that does not parse, fails the type check.
        const QJsonObject body = QJsonDocument::fromJson(record.body.toUtf8()).object();
        QCOMPARE(body.value("type").toString(), QStringLiteral("text"));
        QVERIFY(!body.value("content").toObject().value("text").toString().isEmpty());
    }
}

void TestStandin::servicesTheClientCalls()
{
    // What a customer's program asks at login, when chat comes up and on
    // the customer-service row, in single-group mode: all answered.
    QVERIFY(restLogin(m_accounts.value(QStringLiteral("zhangwei"))));
    const int group = m_group.toInt();
    ApiResponse<GrpAdBody> ads;
    ApiService::instance()->getGroupAds(group, &ads);
    QVERIFY2(ads.isSuccess(), qPrintable(ads.getReturnMsg()));
    ApiResponse<QString> room;
    ApiService::instance()->getGroupServiceRoomId(group, &room);
    QVERIFY2(room.isSuccess(), qPrintable(room.getReturnMsg()));
    ApiResponse<ServiceRespBody> agent;
    ApiService::instance()->requestServiceAgent(group, &agent);
    QVERIFY2(agent.isSuccess(), qPrintable(agent.getReturnMsg()));
    ApiResponse<GroupServiceStaffInfoListBody> staff;
    ApiService::instance()->getGroupServiceStaff(group, &staff);
    QVERIFY2(staff.isSuccess(), qPrintable(staff.getReturnMsg()));
    // The names of the conversations the list shows.
    ApiResponse<SessionListBody> names;
    ApiService::instance()->getSessionInfos(
        { qMakePair(1, id("wangfang")), qMakePair(3, QStringLiteral("jzt_1_standin_partners")) }, &names);
    QVERIFY2(names.isSuccess(), qPrintable(names.getReturnMsg()));
    QVERIFY(!names.body.sessionInfoList.isEmpty());
    QCOMPARE(names.body.sessionInfoList.first().name, QStringLiteral("王芳"));
    QVERIFY(!m_standin.output().contains(QLatin1String("no such service here: gp")));
    QVERIFY(!m_standin.output().contains(QLatin1String("no such service here: grpad")));
}

void TestStandin::everyServiceTheClientCallsIsAnswered()
{
    // The services of the REST client's methods that the program calls,
    // read from the sources so that a new call needs a new answer here.
    const QString root = QStringLiteral(QUORVEL_SOURCE_DIR "/app");
    const auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QHash<QString, QStringList> servicesOf; // method -> service codes
    QString callers;
    QDirIterator files(root, { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files,
        QDirIterator::Subdirectories);
    // Finds the definition of a REST method and its body. The body runs to the first closing brace
    // at the start of a line, so this depends on the sources' layout: the function's own brace in
    // the first column, inner ones indented. The [^{;] part keeps declarations and calls from
    // matching.
    static const QRegularExpression method(QStringLiteral("ApiService::(\\w+)\\([^{;]*\\)\\s*\\{(.*?)\\n\\}"),
        QRegularExpression::DotMatchesEverythingOption);
    // A service is written in the sources as a quoted path with one slash; the part after it is
    // the code. From "abc/ops011" this takes ops011: letters followed by three or four digits.
    static const QRegularExpression code(QStringLiteral("\"[a-z0-9]+/([a-z]+[0-9]{3,4})\""));
    while (files.hasNext()) {
        const QString path = files.next();
        const QString text = read(path);
        // Files of the REST client supply the definitions; the text of all other sources is joined
        // into one string that is searched for calls below.
        if (!path.contains(QLatin1String("/app/rest/"))) {
            callers += text;
            continue;
        }
        for (auto m = method.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch found = m.next();
            for (auto c = code.globalMatch(found.captured(2)); c.hasNext();)
                servicesOf[found.captured(1)] << c.next().captured(1);
        }
    }
    QSet<QString> services;
    for (auto it = servicesOf.cbegin(); it != servicesOf.cend(); ++it) {
        // A method counts as called when its name follows an arrow somewhere outside the REST
        // client. A method of the same name on another object counts too, which can add a service
        // to the list but not hide one.
        if (callers.contains(QRegularExpression(QStringLiteral("->\\s*%1\\(").arg(it.key()))))
            services += QSet<QString>(it->cbegin(), it->cend());
    }
    // Guards the scan itself. If the sources moved or their layout changed so that the patterns
    // found nothing, the loop below would have nothing to ask and would pass; the minimum and one
    // known code make that fail instead.
    QVERIFY2(services.size() > 50, qPrintable(QString::number(services.size())));
    QVERIFY(services.contains(QStringLiteral("ops011")));

    QVERIFY(restLogin(m_accounts.value(QStringLiteral("zhangwei"))));
    QNetworkAccessManager network;
    QStringList missing;
    for (const QString& service : qAsConst(services)) {
        QNetworkRequest request(QUrl(m_apiUrl + QLatin1Char('/') + service));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // The same envelope as a real call but with empty parameters. Many services may refuse
        // that, and a refusal is good enough here: just the "no such service" text marks one as
        // missing.
        const QJsonObject envelope { { "accessToken", SessionData::getAccessToken() }, { "reqSeq", "1" },
            { "param", QJsonObject() } };
        std::unique_ptr<QNetworkReply> reply(network.post(request, QJsonDocument(envelope).toJson()));
        // The spy is connected before the event loop runs again, so the finished signal cannot be
        // missed even if the reply comes very quickly.
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(20000));
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        // An answer that is not a JSON object parses to an empty one, so this catches error pages
        // and dropped connections and names the service.
        QVERIFY2(!answer.isEmpty(), qPrintable(service));
        if (answer.value("retMsg").toString().startsWith(QStringLiteral("服务不存在")))
            missing << service;
    }
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
}

void TestStandin::collectIntoGroupsAndUngrouped()
{
    // What the collect dialog does: list the groups, make one, collect a
    // file into it and a text among the ungrouped files.
    LoginRespBody zhang;
    QVERIFY(restLogin(m_accounts.value(QStringLiteral("zhangwei")), &zhang));
    ApiResponse<MsgCollectProjects> before;
    // Taken as a baseline: the number of groups is compared with this value later, so the test
    // does not depend on how many there were at the start.
    ApiService::instance()->getMsgCollectProjects(1, 8, 1001, QString(), &before);
    QVERIFY2(before.isSuccess(), qPrintable(before.getReturnMsg()));

    ApiResponse<int> created;
    ApiService::instance()->addCollectProject(QStringLiteral("报价资料"), &created);
    QVERIFY2(created.isSuccess(), qPrintable(created.getReturnMsg()));
    QVERIFY(created.body > 0);
    ApiResponse<int> empty;
    // A name of blanks is refused. The later count of exactly one more group also shows that this
    // attempt left nothing behind.
    ApiService::instance()->addCollectProject(QStringLiteral("  "), &empty);
    QVERIFY(!empty.isSuccess());

    ProjectFile file;
    file.fileName = QStringLiteral("报价单.xlsx");
    file.fileUrl = QStringLiteral("chat/files/offer.xlsx");
    file.fileSize = 2048;
    file.fileType = QStringLiteral("xlsx");
    file.fileSource = 1;
    ApiResponse<void*> intoGroup;
    // The first argument is 2 with the id of a group, and 1 with 0 for the ungrouped files. The
    // same call takes a file or a text, depending on which fields of ProjectFile are filled; with
    // neither, as tried further down, it is refused.
    ApiService::instance()->addCollectProjectFile(2, created.body, file, &intoGroup);
    QVERIFY2(intoGroup.isSuccess(), qPrintable(intoGroup.getReturnMsg()));
    ProjectFile text;
    text.text = QStringLiteral("明天发货");
    ApiResponse<void*> ungrouped;
    ApiService::instance()->addCollectProjectFile(1, 0, text, &ungrouped);
    QVERIFY2(ungrouped.isSuccess(), qPrintable(ungrouped.getReturnMsg()));
    ProjectFile later;
    later.text = QStringLiteral("下周补货");
    ApiResponse<void*> ungroupedLater;
    ApiService::instance()->addCollectProjectFile(1, 0, later, &ungroupedLater);
    QVERIFY(ungroupedLater.isSuccess());
    ApiResponse<void*> nothing;
    ApiService::instance()->addCollectProjectFile(1, 0, ProjectFile(), &nothing);
    QVERIFY(!nothing.isSuccess());

    ApiResponse<MsgCollectProjects> after;
    ApiService::instance()->getMsgCollectProjects(1, 8, 1001, QString(), &after);
    QVERIFY2(after.isSuccess(), qPrintable(after.getReturnMsg()));
    // One more than before, although two creations were tried, and the new group comes first in
    // the list.
    QCOMPARE(after.total, before.total + 1);
    QCOMPARE(after.body.projects.first().id, created.body);
    QCOMPARE(after.body.projects.first().remarks, QStringLiteral("报价资料"));
    QVERIFY(!after.body.projects.first().projectNo.isEmpty());

    // Another organisation neither sees the group nor collects into it.
    QVERIFY(restLogin(m_accounts.value(QStringLiteral("wangfang"))));
    ApiResponse<MsgCollectProjects> theirs;
    ApiService::instance()->getMsgCollectProjects(1, 8, 1003, QString(), &theirs);
    QVERIFY(theirs.isSuccess());
    for (const MsgCollectProject& project : qAsConst(theirs.body.projects))
        QVERIFY(project.id != created.body);
    ApiResponse<void*> intruder;
    // The group's id is right, but the caller is from another organisation. That the file really
    // stayed out is seen below, where the group still has one file.
    ApiService::instance()->addCollectProjectFile(2, created.body, file, &intruder);
    QVERIFY(!intruder.isSuccess());

    // The mine page's document management lists them: the groups with their
    // files, the ungrouped files, a page at a time, the organisation's only.
    const auto listed = [this](const QString& token, int tab, int page, int size) {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(m_apiUrl + QStringLiteral("/standinwordmanage")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const QVariantMap param { { "activename", tab }, { "pageno", page }, { "pagesize", size } };
        std::unique_ptr<QNetworkReply> reply(network.post(request,
            QJsonDocument::fromVariant(QVariantMap { { "accessToken", token }, { "param", param } }).toJson()));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished())
            finished.wait(kChatMs);
        return QJsonDocument::fromJson(reply->readAll()).object();
    };
    const QJsonObject groups = listed(zhang.accessToken, 2, 1, 10);
    QCOMPARE(groups.value("retCode").toString(), QStringLiteral("200"));
    const QJsonObject group = groups.value("result").toObject().value("rows").toArray().first().toObject();
    QCOMPARE(group.value("remarks").toString(), QStringLiteral("报价资料"));
    QCOMPARE(group.value("files").toArray().size(), 1);
    QCOMPARE(
        group.value("files").toArray().first().toObject().value("fileName").toString(), QStringLiteral("报价单.xlsx"));
    QCOMPARE(groups.value("total").toInt(), after.total);

    // Newest first, a page of one each.
    const QJsonObject firstPage = listed(zhang.accessToken, 3, 1, 1);
    // The total counts all ungrouped files, not those on the page: 2 here, although a page of size
    // 1 brings one row. Page 2 then holds the older text.
    QCOMPARE(firstPage.value("total").toInt(), 2);
    const QJsonArray firstRows = firstPage.value("result").toObject().value("rows").toArray();
    QCOMPARE(firstRows.size(), 1);
    QCOMPARE(firstRows.first().toObject().value("text").toString(), QStringLiteral("下周补货"));
    const QJsonArray secondRows = listed(zhang.accessToken, 3, 2, 1).value("result").toObject().value("rows").toArray();
    QCOMPARE(secondRows.size(), 1);
    QCOMPARE(secondRows.first().toObject().value("text").toString(), QStringLiteral("明天发货"));

    LoginRespBody wang;
    QVERIFY(restLogin(m_accounts.value(QStringLiteral("wangfang")), &wang));
    ApiResponse<void*> theirText;
    text.text = QStringLiteral("后天发货");
    ApiService::instance()->addCollectProjectFile(1, 0, text, &theirText);
    QVERIFY(theirText.isSuccess());
    const QJsonArray theirFiles
        = listed(wang.accessToken, 3, 1, 100).value("result").toObject().value("rows").toArray();
    // A page large enough for everything shows one text, wangfang's own, and none of the two that
    // zhangwei's organisation collected.
    QCOMPARE(theirFiles.size(), 1);
    QCOMPARE(theirFiles.first().toObject().value("text").toString(), QStringLiteral("后天发货"));
    QCOMPARE(listed(QStringLiteral("no-such-token"), 3, 1, 10).value("retCode").toString(), QStringLiteral("401"));
}

void TestStandin::noticeParamsGoOutAsAnObject()
{
    // A trade notice whose params were given as JSON text: its card reads
    // the buyer from an object, as the community sends it.
    auto wang = probe(QStringLiteral("wangfang"));
    QTRY_VERIFY_WITH_TIMEOUT(wang->connected(), kChatMs);
    const auto push = [this](const QVariant& params) {
        const QVariantMap notice { { "noticeType", 100 }, { "busiType", "INQ_S_001" }, { "title", "询价" },
            { "content", "新询价" }, { "params", params } };
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(m_apiUrl + QStringLiteral("/standinpush")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(network.post(request,
            QJsonDocument::fromVariant(
                QVariantMap { { "param", QVariantMap { { "to", "wangfang" }, { "notice", notice } } } })
                .toJson()));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished())
            finished.wait(kChatMs);
        return QJsonDocument::fromJson(reply->readAll()).object().value("result").toObject();
    };
    // Text that is not JSON cannot be turned into an object, so it must be refused. Being refused,
    // it leaves no notice that the wait below could mistake for the right one.
    QVERIFY(!push(QStringLiteral("buyerUserId=1003")).value("pushed").toBool());
    QVERIFY(push(QStringLiteral("{\"buyerUserId\":1003,\"roomId\":\"r1\"}")).value("pushed").toBool());
    QTRY_VERIFY2_WITH_TIMEOUT(wang->hasStarting(QStringLiteral("notice ")),
        qPrintable(wang->events().join(QLatin1Char('|'))), kChatMs);
    QString line;
    for (const QString& event : wang->events()) {
        // The seven characters cut off are "notice " with its space; what remains is the JSON. If
        // several notices came in, the last one is kept.
        if (event.startsWith(QLatin1String("notice ")))
            line = event.mid(7);
    }
    // The params went out as a string and must arrive as an object. Were they still a string,
    // toObject() would give an empty object and the next check would fail with the whole notice
    // shown.
    const QJsonObject params = QJsonDocument::fromJson(line.toUtf8()).object().value("params").toObject();
    QVERIFY2(!params.isEmpty(), qPrintable(line));
    QCOMPARE(params.value("buyerUserId").toInt(), 1003);
    QCOMPARE(params.value("roomId").toString(), QStringLiteral("r1"));
}

void TestStandin::businessGroupNoticeDetails()
{
    // What the business-group notices' details ask: the agreement to accept,
    // the announcement.
    QVERIFY(restLogin(m_accounts.value(QStringLiteral("zhangwei"))));
    const int group = m_group.toInt();
    ApiResponse<GroupAgreementStatus> status;
    ApiService::instance()->getGroupAgreementStatus(group, &status);
    QVERIFY2(status.isSuccess(), qPrintable(status.getReturnMsg()));
    ApiResponse<GroupAgreementBody> agreement;
    // The agreement is asked for by the id that the status call has just given, so the status has
    // to be fetched first.
    ApiService::instance()->getGroupAgreement(group, status.body.id, &agreement);
    QVERIFY2(agreement.isSuccess(), qPrintable(agreement.getReturnMsg()));
    QVERIFY(!agreement.body.grpAgreement.content.isEmpty());
    ApiResponse<BusiGroupAdBody> announcement;
    ApiService::instance()->getBusiGroupAdDetail(1, group, &announcement);
    QVERIFY2(announcement.isSuccess(), qPrintable(announcement.getReturnMsg()));
    QVERIFY(!announcement.body.grpAd.title.isEmpty());

    // Answers to invitations: tst_standinrules.
    QVERIFY(!m_standin.output().contains(QLatin1String("no such service here: gis")));
}

void TestStandin::customerServiceRooms()
{
    // The customer's room of the group, which the chat service and the
    // room service both know: the customer and the seeded agent.
    QVERIFY(restLogin(m_accounts.value(QStringLiteral("zhangwei"))));
    ApiResponse<QString> room;
    ApiService::instance()->getGroupServiceRoomId(m_group.toInt(), &room);
    QVERIFY(room.isSuccess());
    // The room's id is made of the group and the customer's member id, so each customer has a room
    // of his own in the group.
    const QString roomId = QStringLiteral("jzt_4_%1_%2").arg(m_group, id("zhangwei"));
    QCOMPARE(room.body, roomId);

    ApiResponse<ServiceRespBody> agent;
    ApiService::instance()->requestServiceAgent(m_group.toInt(), &agent);
    QCOMPARE(agent.body.userJId, id("lina01") + QStringLiteral("@quorvel.test"));

    // The order is part of the expectation: the customer first, then the agent. Both of them ask,
    // and both must get the same list.
    const QStringList expected { id("zhangwei"), id("lina01") };
    for (const QString& user : { QStringLiteral("zhangwei"), QStringLiteral("lina01") }) {
        QVERIFY(restLogin(m_accounts.value(user)));
        ApiResponse<ChatRoomDetail> detail;
        ApiService::instance()->getChatRoomDetail(roomId, 1, &detail);
        QVERIFY2(detail.isSuccess(), qPrintable(user + QLatin1Char(' ') + detail.getReturnMsg()));
        QStringList members;
        for (const ChatMemberInfo& member : qAsConst(detail.body.list))
            members << member.buId;
        QCOMPARE(members, expected);
    }
    // The agent's list of sessions names the same room.
    ApiResponse<ServiceSessionListBody> sessions;
    // Asked as lina01, the last user of the loop above, whose login is still in force.
    ApiService::instance()->getServiceSessions(&sessions);
    QVERIFY(sessions.isSuccess());
    QStringList rooms;
    for (const ServiceSession& session : qAsConst(sessions.body.list))
        rooms << session.roomId;
    QVERIFY2(rooms.contains(roomId), qPrintable(rooms.join(QLatin1Char(' '))));

    // Another customer is no member of it.
    QVERIFY(restLogin(m_accounts.value(QStringLiteral("wangfang"))));
    ApiResponse<ChatRoomDetail> outsider;
    ApiService::instance()->getChatRoomDetail(roomId, 1, &outsider);
    QCOMPARE(outsider.getReturnCode(), QStringLiteral("403"));
}

void TestStandin::roomListNamesTheUsersRooms()
{
    // The chat service's room list, as the program asks it at login.
    auto liu = probe(QStringLiteral("liuyang"));
    QTRY_VERIFY_WITH_TIMEOUT(liu->connected(), kChatMs);
    liu->listRooms();
    // Without a space after "rooms" the wait also ends on "rooms-error", and the next check then
    // fails at once and shows the events.
    QTRY_VERIFY_WITH_TIMEOUT(liu->hasStarting(QStringLiteral("rooms")), kChatMs);
    // The exact list, in the probe's sorted order. It holds just while no test has given liuyang
    // another room, so this test has to run before those on handing over, which create one with
    // him in it.
    QVERIFY2(liu->has(QStringLiteral("rooms jzt_1_standin_partners,organ_0_102_101_1004_1002")),
        qPrintable(liu->events().join(QLatin1Char('\n'))));
}

void TestStandin::nonMemberCannotJoinReadOrPost()
{
    const QString room = QStringLiteral("organ_0_102_101_1003_1001"); // 张伟 and 王芳
    auto liu = probe(QStringLiteral("liuyang"));
    auto zhang = probe(QStringLiteral("zhangwei"));
    QTRY_VERIFY_WITH_TIMEOUT(liu->connected() && zhang->connected(), kChatMs);

    // A member's words in the room, for anyone who may read them.
    zhang->join(room, id("zhangwei"));
    QTRY_VERIFY_WITH_TIMEOUT(zhang->has(QStringLiteral("joined ") + room), kChatMs);
    // A room sends a posted line back to its author as well, so seeing it in the sender's own
    // events shows that the room took it.
    zhang->post(room, QStringLiteral("only for members"));
    QTRY_VERIFY_WITH_TIMEOUT(zhang->has(QStringLiteral("message %1 only for members").arg(room)), kChatMs);

    // The outsider cannot enter (so reads no history) ...
    liu->join(room, id("liuyang"));
    QTRY_VERIFY_WITH_TIMEOUT(liu->hasStarting(QStringLiteral("refused ") + room), kChatMs);
    QVERIFY2(!liu->has(QStringLiteral("joined ") + room), qPrintable(liu->events().join(QLatin1Char('\n'))));
    // ... nor post: the room refuses, no member sees it, the history lacks it.
    liu->post(room, QStringLiteral("intruder"));
    QTRY_VERIFY_WITH_TIMEOUT(liu->hasStarting(QStringLiteral("error ") + room), kChatMs);
    // A second message from the member marks the point where the first
    // would have arrived.
    zhang->post(room, QStringLiteral("still private"));
    QTRY_VERIFY_WITH_TIMEOUT(zhang->has(QStringLiteral("message %1 still private").arg(room)), kChatMs);
    // The records of both probes together: the refused text must not have reached the member, nor
    // have come back to the outsider as an ordinary message.
    const QStringList seen = zhang->events() + liu->events();
    QVERIFY2(!seen.contains(QStringLiteral("message %1 intruder").arg(room)), qPrintable(seen.join('\n')));
    QVERIFY(!liu->hasStarting(QStringLiteral("message ") + room));

    // Nor can it make the room of two others, or another customer's
    // service room, before they do.
    const QString others = QStringLiteral("organ_0_101_101_1002_1001"); // 李娜 and 张伟
    const QString service = QStringLiteral("jzt_4_%1_%2").arg(m_group, id("zhangwei"));
    // In each of these rooms zhangwei belongs and liuyang does not. Entering a room that does not
    // exist would normally create it, so the refusal has to come from the room's id and not from
    // an existing member list.
    for (const QString& target : { others, service }) {
        liu->join(target, id("liuyang"));
        QTRY_VERIFY_WITH_TIMEOUT(liu->hasStarting(QStringLiteral("refused ") + target), kChatMs);
        QVERIFY(!liu->has(QStringLiteral("joined ") + target));
    }

    // Creating the probes left the process logged in as the last of them. History is for members,
    // so the login is made explicit here.
    QVERIFY(restLogin(m_accounts.value(QStringLiteral("zhangwei"))));
    ApiResponse<MsgRecordsBody> history;
    ApiService::instance()->getRoomMsgRecords(room, 50, false, &history);
    QVERIFY(history.isSuccess());
    for (const MsgRecord& record : qAsConst(history.body.msgList))
        QVERIFY(!record.body.contains(QLatin1String("intruder")));
}

void TestStandin::readReceiptsBecomeReadLists()
{
    // 李娜 receipts 刘洋's seeded line twice; 张伟, no member, cannot post.
    const QString room = QStringLiteral("organ_0_102_101_1004_1002"); // 李娜 and 刘洋
    // Seeded lines have the key "SENDER_standin-ROOM-N". This is the first line of the room,
    // written by liuyang.
    const QString key = QStringLiteral("%1_standin-%2-1").arg(id("liuyang"), room);
    // A receipt is itself a message with a key of its own, made of the sender's id and the current
    // time. The line it refers to is named by room and key inside the content.
    const auto receipt = [&](const QString& sender) {
        return QStringLiteral("{\"sendMsgKey\":\"%1_%2\",\"type\":\"read\",\"content\":{\"roomId\":\"%3\","
                              "\"msgKey\":\"%4\"}}")
            .arg(id(sender), QString::number(QDateTime::currentMSecsSinceEpoch()), room, key);
    };
    auto li = probe(QStringLiteral("lina01"));
    QTRY_VERIFY_WITH_TIMEOUT(li->connected(), kChatMs);
    li->join(room, id("lina01"));
    QTRY_VERIFY_WITH_TIMEOUT(li->hasStarting(QStringLiteral("joined ") + room), kChatMs);
    li->post(room, receipt(QStringLiteral("lina01")));
    li->post(room, receipt(QStringLiteral("lina01")));

    // The history lists her once as a reader of that line, and has no
    // receipt among its lines.
    QVERIFY(restLogin(m_accounts.value(QStringLiteral("liuyang"))));
    MsgRecord line;
    // Fetches the history anew on each try, because the receipts reach it some time after they
    // were posted. A receipt found among the lines gives false, so one that stays there makes the
    // wait run out and the test fail.
    const auto fetched = [&] {
        ApiResponse<MsgRecordsBody> history;
        ApiService::instance()->getRoomMsgRecords(room, 50, false, &history);
        for (const MsgRecord& record : qAsConst(history.body.msgList)) {
            if (record.body.contains(QLatin1String("\"read\"")))
                return false;
            if (record.body.contains(key))
                line = record;
        }
        return !line.readmates.isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(fetched(), kChatMs);
    // Readers are given as one string with commas between them. Had the second receipt been
    // counted too, her id would be in it twice and this comparison would fail.
    QCOMPARE(line.readmates, id("lina01"));
    QCOMPARE(line.roommates.split(QLatin1Char(',')).size(), 2);
}

void TestStandin::handOverCardOpensItsLines()
{
    // 王芳 hands 张伟 over to 刘洋 with two lines of her chat with him; only
    // her card in the colleague's room opens them to 刘洋.
    const QString source = QStringLiteral("organ_0_102_101_1003_1001"); // 王芳 and 张伟
    const QString handed = QStringLiteral("organ_0_102_101_1004_1001"); // 刘洋 and 张伟
    const QString theirs = QStringLiteral("organ_0_102_101_1004_1002"); // 李娜 and 刘洋
    const QString first = QStringLiteral("%1_standin-%2-1").arg(id("wangfang"), source);
    const QString third = QStringLiteral("%1_standin-%2-3").arg(id("wangfang"), source);
    // The first and the third line, leaving out the second, so the test can tell chosen lines from
    // a plain range. The card's text is this list, and the same text is sent when the lines are
    // asked for.
    const QString chosen = first + QLatin1Char(',') + third;
    const auto ask = [&](const QString& user, const QString& text, ApiResponse<TransferOrderMsgRecordsBody>* reply) {
        // A failing QVERIFY in here leaves the lambda, not the test. The reply then stays empty,
        // and the caller's check of its code or content fails next.
        QVERIFY(restLogin(m_accounts.value(user)));
        ApiService::instance()->getTransferMsgRecords(text, source, reply);
    };
    // Builds the card as the client's JSON message of type "pack": the room the lines come from
    // and their keys. The sender and the keys are parameters, so that the same form can be used
    // for the forged card below.
    const auto card = [&](const QString& sender, const QString& text) {
        return QStringLiteral("{\"sendMsgKey\":\"%1_%2\",\"type\":\"pack\",\"content\":{\"roomId\":\"%3\","
                              "\"text\":\"%4\",\"linkTitle\":\"聊天记录\"}}")
            .arg(id(sender), QString::number(QDateTime::currentMSecsSinceEpoch()), source, text);
    };

    ApiResponse<TransferOrderMsgRecordsBody> before;
    // Before a card has been posted, the request that succeeds further down is refused; this shows
    // that it is the card that opens the lines.
    ask(QStringLiteral("liuyang"), chosen, &before);
    QCOMPARE(before.getReturnCode(), QStringLiteral("403"));

    auto wang = probe(QStringLiteral("wangfang"));
    QTRY_VERIFY_WITH_TIMEOUT(wang->connected(), kChatMs);
    wang->join(handed, id("wangfang"));
    QTRY_VERIFY_WITH_TIMEOUT(wang->hasStarting(QStringLiteral("joined ") + handed), kChatMs);
    wang->post(handed, card(QStringLiteral("wangfang"), chosen));

    // The colleague gets the chosen lines, oldest first, as they were written.
    // A reply accumulates what it is given: a fresh one for each try.
    QList<TransferOrderMsgRecord> lines;
    // Polled, since the card has to get from the chat server to the service first. Each try logs
    // in again as the colleague, because ask() sets the session.
    const auto fetched = [&] {
        ApiResponse<TransferOrderMsgRecordsBody> reply;
        ask(QStringLiteral("liuyang"), chosen, &reply);
        lines = reply.body.msgList;
        return reply.isSuccess();
    };
    QTRY_VERIFY_WITH_TIMEOUT(fetched(), kChatMs);
    QCOMPARE(lines.size(), 2);
    QStringList texts;
    for (const TransferOrderMsgRecord& record : qAsConst(lines)) {
        QCOMPARE(record.sengderJid, id("wangfang") + QStringLiteral("@quorvel.test"));
        QCOMPARE(record.ts, QString::number(record.timePeg));
        texts << QJsonDocument::fromJson(record.body.toUtf8())
                     .object()
                     .value("content")
                     .toObject()
                     .value("text")
                     .toString();
    }
    QCOMPARE(texts, (QStringList { "张总，前刹车片还有货吗？", "好的，麻烦报个价。" }));
    // The room's own members read any of its lines.
    ApiResponse<TransferOrderMsgRecordsBody> member;
    ask(QStringLiteral("zhangwei"), first, &member);
    QVERIFY2(member.isSuccess(), qPrintable(member.getReturnMsg()));
    QCOMPARE(member.body.msgList.size(), 1);

    // Not to anyone else, nor other lines than the card named, nor through
    // a card of someone outside the room.
    ApiResponse<TransferOrderMsgRecordsBody> outsider;
    ask(QStringLiteral("lina01"), chosen, &outsider);
    QCOMPARE(outsider.getReturnCode(), QStringLiteral("403"));
    ApiResponse<TransferOrderMsgRecordsBody> other;
    // This key is one of the two on the card, but alone it is not what the card says. The request
    // is refused because it does not match the card's whole list.
    ask(QStringLiteral("liuyang"), first, &other);
    QCOMPARE(other.getReturnCode(), QStringLiteral("403"));
    auto liu = probe(QStringLiteral("liuyang"));
    QTRY_VERIFY_WITH_TIMEOUT(liu->connected(), kChatMs);
    liu->join(theirs, id("liuyang"));
    QTRY_VERIFY_WITH_TIMEOUT(liu->hasStarting(QStringLiteral("joined ") + theirs), kChatMs);
    // liuyang was handed these lines but is no member of the room they come from, so a card that
    // he posts must not pass them on to lina01.
    const QString forgedCard = card(QStringLiteral("liuyang"), first);
    liu->post(theirs, forgedCard);
    // Kept by the chat server by the time the room hands it back.
    QTRY_VERIFY_WITH_TIMEOUT(liu->has(QStringLiteral("message %1 %2").arg(theirs, forgedCard)), kChatMs);
    ApiResponse<TransferOrderMsgRecordsBody> forged;
    ask(QStringLiteral("lina01"), first, &forged);
    QCOMPARE(forged.getReturnCode(), QStringLiteral("403"));
}

void TestStandin::handOverRoomAndJoinRequests()
{
    // 王芳 hands her customer 张伟 over to her colleague 刘洋: she may make
    // their room; 刘洋 may not make the room of 李娜, with whom only he chats,
    // and 王芳, whose customer she is not.
    const QString handed = QStringLiteral("organ_0_102_101_1004_1001"); // 刘洋 and 张伟
    const QString notHis = QStringLiteral("organ_0_102_101_1003_1001"); // 王芳 and 张伟
    auto wang = probe(QStringLiteral("wangfang"));
    QTRY_VERIFY_WITH_TIMEOUT(wang->connected(), kChatMs);
    wang->join(handed, id("wangfang"));
    QTRY_VERIFY2_WITH_TIMEOUT(
        wang->has(QStringLiteral("joined ") + handed), qPrintable(wang->events().join(QLatin1Char('\n'))), kChatMs);
    // The room service counts the maker in.
    QVERIFY(restLogin(m_accounts.value(QStringLiteral("wangfang"))));
    ApiResponse<ChatRoomDetail> detail;
    ApiService::instance()->getChatRoomDetail(handed, 1, &detail);
    QVERIFY2(detail.isSuccess(), qPrintable(detail.getReturnMsg()));
    QStringList members;
    for (const ChatMemberInfo& member : qAsConst(detail.body.list))
        members << member.buId;
    // Three people although the id names two: wangfang, who made the room to hand her customer
    // over, is counted in besides the pair.
    QVERIFY2(members.contains(id("wangfang")) && members.contains(id("liuyang")) && members.contains(id("zhangwei")),
        qPrintable(members.join(QLatin1Char(' '))));

    // Joining a room one is not in: asked, applied for once, let in by a member.
    QVERIFY(restLogin(m_accounts.value(QStringLiteral("liuyang"))));
    // The last number chooses the action: 1 just asks, 3 applies. The result is "EXIST APPLAY",
    // whether the user is in the room and whether he has applied, or an empty string when the call
    // fails.
    const auto ask = [&](int check) {
        ApiResponse<JoinChatBody> reply;
        ApiService::instance()->applyJoinChatRoom(id("liuyang"), notHis, check, &reply);
        return reply.isSuccess() ? QStringLiteral("%1 %2").arg(reply.body.exist).arg(reply.body.applay) : QString();
    };
    QCOMPARE(ask(1), QStringLiteral("0 0"));
    // The application answers with the state from before it, still "0 0"; the next query shows "0
    // 1".
    QCOMPARE(ask(3), QStringLiteral("0 0"));
    QCOMPARE(ask(1), QStringLiteral("0 1"));
    ApiResponse<void*> byOutsider;
    // The session is still liuyang's, so this is the applicant trying to let himself in. zhangwei,
    // a member, makes the same call below and succeeds.
    ApiService::instance()->agreeJoinChatRoom(id("liuyang"), notHis, &byOutsider);
    QCOMPARE(byOutsider.getReturnCode(), QStringLiteral("403"));
    QVERIFY(restLogin(m_accounts.value(QStringLiteral("zhangwei"))));
    ApiResponse<void*> byMember;
    // From here on liuyang has been let into this room. Tests that need him as an outsider there,
    // such as nonMemberCannotJoinReadOrPost, must run before this one.
    ApiService::instance()->agreeJoinChatRoom(id("liuyang"), notHis, &byMember);
    QVERIFY(byMember.isSuccess());
    ApiResponse<JoinChatBody> member;
    ApiService::instance()->applyJoinChatRoom(id("zhangwei"), notHis, 1, &member);
    QCOMPARE(member.body.exist, 1);
}

void TestStandin::roomMessageWaitsForAnOfflineMember_data()
{
    QTest::addColumn<bool>("leftUnclosed");
    QTest::newRow("not connected") << false;
    // His session waits to be resumed, without a connection: a new login
    // replaces it, and the line must not go with it.
    QTest::newRow("connection left unclosed") << true;
}

void TestStandin::roomMessageWaitsForAnOfflineMember()
{
    QFETCH(bool, leftUnclosed);
    const QString room = QStringLiteral("jzt_1_standin_partners");
    // The name of the data row is part of the text, so the second run cannot be satisfied by the
    // line that the first one left in the room.
    const QString line = QStringLiteral("while you were away: ") + QTest::currentDataTag();
    if (leftUnclosed) {
        // Limited to this block: the old session must be broken off and its probe gone before the
        // line is posted and before liuyang logs in again.
        auto gone = probe(QStringLiteral("liuyang"), true);
        QVERIFY(gone);
        QTRY_VERIFY_WITH_TIMEOUT(gone->connected(), kChatMs);
        // Answered, so the server has read the stream's request to resume.
        gone->listRooms();
        QTRY_VERIFY_WITH_TIMEOUT(gone->hasStarting(QStringLiteral("rooms ")), kChatMs);
        gone->dropConnection();
        QTRY_VERIFY_WITH_TIMEOUT(gone->ended(), kChatMs);
    }
    auto zhang = probe(QStringLiteral("zhangwei"));
    QTRY_VERIFY_WITH_TIMEOUT(zhang->connected(), kChatMs);
    zhang->join(room, id("zhangwei"));
    QTRY_VERIFY_WITH_TIMEOUT(zhang->has(QStringLiteral("joined ") + room), kChatMs);
    zhang->post(room, line);
    QTRY_VERIFY_WITH_TIMEOUT(zhang->has(QStringLiteral("message %1 %2").arg(room, line)), kChatMs);
    // 刘洋 was not connected: the line waits for his next login.
    auto liu = probe(QStringLiteral("liuyang"));
    QTRY_VERIFY2_WITH_TIMEOUT(liu->has(QStringLiteral("message %1 %2").arg(room, line)),
        qPrintable(liu->events().join(QLatin1Char('\n'))), kChatMs);
}

void TestStandin::roomsCannotBeClaimed_data()
{
    QTest::addColumn<QString>("roomId");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("a new id") << QStringLiteral("jzt_1_claim_new") << true;
    QTest::newRow("the room the caller holds") << QStringLiteral("jzt_1_claim_mine") << true;
    QTest::newRow("a room another user holds") << QStringLiteral("jzt_1_claim_theirs") << false;
    QTest::newRow("a seeded room") << QStringLiteral("jzt_1_standin_partners") << false;
    QTest::newRow("an organisation chat") << QStringLiteral("organ_0_102_101_1003_1001") << false;
    // The data functions run after initTestCase, so the member ids are known here.
    QTest::newRow("another's service room") << QStringLiteral("jzt_0_") + id("wangfang") << false;
}

void TestStandin::roomsCannotBeClaimed()
{
    QFETCH(QString, roomId);
    QFETCH(bool, accepted);

    // Rooms made on the chat server first, by the caller and by another.
    auto zhang = probe(QStringLiteral("zhangwei"));
    auto wang = probe(QStringLiteral("wangfang"));
    QTRY_VERIFY_WITH_TIMEOUT(zhang->connected() && wang->connected(), kChatMs);
    // These rooms are entered anew for each data row. The first row makes them, later rows find
    // them made by the same users, so the ownership that the table speaks of is the same each
    // time.
    const QString mine = QStringLiteral("jzt_1_claim_mine");
    const QString theirs = QStringLiteral("jzt_1_claim_theirs");
    zhang->join(mine, id("zhangwei"));
    wang->join(theirs, id("wangfang"));
    QTRY_VERIFY_WITH_TIMEOUT(zhang->hasStarting(QStringLiteral("joined ") + mine), kChatMs);
    QTRY_VERIFY_WITH_TIMEOUT(wang->hasStarting(QStringLiteral("joined ") + theirs), kChatMs);

    QVERIFY(restLogin(m_accounts.value(QStringLiteral("zhangwei"))));
    ApiResponse<GroupChat> reply;
    // zhangwei is the caller and names himself as the maker. The calls are alike but for the
    // room's id, so the id alone decides whether it is accepted.
    ApiService::instance()->createChatRoom(roomId, QStringLiteral("claimed"), id("liuyang"), id("zhangwei"), 0, &reply);
    QCOMPARE(reply.isSuccess(), accepted);
}

void TestStandin::historyNamesTheRealSender()
{
    // A member cannot enter under another member's name as his nickname;
    // under his own, what he posts is kept as his.
    const QString room = QStringLiteral("jzt_1_standin_partners");
    auto zhang = probe(QStringLiteral("zhangwei"));
    QTRY_VERIFY_WITH_TIMEOUT(zhang->connected(), kChatMs);
    zhang->join(room, id("wangfang"));
    QTRY_VERIFY_WITH_TIMEOUT(
        zhang->has(QStringLiteral("refused %1 %2").arg(room).arg(int(gloox::StanzaErrorNotAcceptable))), kChatMs);
    zhang->join(room, id("zhangwei"));
    QTRY_VERIFY_WITH_TIMEOUT(zhang->has(QStringLiteral("joined ") + room), kChatMs);
    zhang->post(room, QStringLiteral("who wrote this"));
    QTRY_VERIFY_WITH_TIMEOUT(zhang->has(QStringLiteral("message %1 who wrote this").arg(room)), kChatMs);

    // History names a sender as everything else does, by his nickname now.
    QVERIFY(restLogin(m_accounts.value(QStringLiteral("zhangwei"))));
    ApiResponse<void*> renamed;
    ApiService::instance()->updateUserInfo(QString(), QString(), QStringLiteral("张经理"), QString(), QString(), &renamed);
    QVERIFY(renamed.isSuccess());
    // Restores the seeded nickname however the test ends: a failed check returns early, and the
    // guard still runs. It logs in again first, because by then another user's session is in force
    // and a user can rename just himself.
    const auto rename = qScopeGuard([&] {
        QVERIFY(restLogin(m_accounts.value(QStringLiteral("zhangwei"))));
        ApiService::instance()->updateUserInfo(QString(), QString(), QStringLiteral("张伟"), QString(), QString(), &renamed);
        QVERIFY(renamed.isSuccess());
    });

    QVERIFY(restLogin(m_accounts.value(QStringLiteral("liuyang"))));
    ApiResponse<MsgRecordsBody> history;
    // The comma expression fetches the history on each poll before the conditions are tested. The
    // probe posted plain words and not the client's JSON, so the newest body is compared with the
    // words themselves.
    QTRY_VERIFY_WITH_TIMEOUT(
        (ApiService::instance()->getRoomMsgRecords(room, 1, false, &history), history.isSuccess()
            && !history.body.msgList.isEmpty() && history.body.msgList.first().body == "who wrote this"),
        kChatMs);
    QCOMPARE(history.body.msgList.first().sengderJid, id("zhangwei") + QStringLiteral("@quorvel.test"));
    QCOMPARE(history.body.msgList.first().senderName, QStringLiteral("张经理"));

    // The seeded lines too by their record's name; their bodies, which
    // clients show, keep the name they were sent with.
    ApiService::instance()->getRoomMsgRecords(room, 50, false, &history);
    QVERIFY(history.isSuccess());
    QStringList seededNames;
    for (const MsgRecord& record : qAsConst(history.body.msgList)) {
        const QJsonObject message = QJsonDocument::fromJson(record.body.toUtf8()).object();
        // Two filters: the "@" after the id keeps a longer id with the same beginning out, and a
        // body that is not JSON, such as the line posted above, gives an empty object and is
        // skipped. What remains are zhangwei's seeded lines.
        if (record.sengderJid.startsWith(id("zhangwei") + QLatin1Char('@')) && !message.isEmpty())
            seededNames << record.senderName << message.value("user").toObject().value("nick").toString();
    }
    // One seeded line gives two names: the record's, which follows the present nickname, and the
    // one inside the body, which stays as it was sent.
    QCOMPARE(seededNames, (QStringList { "张经理", "张伟" }));
}

void TestStandin::webPagesForEveryRoute_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("commands");
    QTest::newRow("tools") << "?channel=PC&appCode=APP" << 200
                           << QStringList { "ScreenShotStart", "myintegral", "updateAgent" };
    QTest::newRow("mine") << "mine/view/companymessage?channel=PC" << 200
                          << QStringList { "updateUserInfo", "updateOrganInfo", "pay_success", "logout",
                                 "mineLoadingSuccess", "/tks2/oum106", "mine_wordmanage", "/tks2/standinwordmanage" };
    // The news the news list service gives, listed.
    QTest::newRow("news") << "news/view/index" << 200
                          << QStringList { "updateNewsTime", "newsGroup", "新到一批刹车片", "周末仓库盘点" };
    QTest::newRow("ads answer at once") << "tools/common/index" << 200 << QStringList { "ads" };
    // The people to choose and the topic a themed chat needs.
    QTest::newRow("member picker") << "tools/dialog/selectuser" << 200
                                   << QStringList { "onGetSelectedUsers", "id=\"topic\"", "defaultTitle", "张伟" };
    QTest::newRow("order") << "account/view/orderdetail" << 200 << QStringList { "closewindow" };
    // The route contains "<b>" in percent encoding. The page may mention the route it does not
    // know, but the last check of the test makes sure that the tag does not come back unescaped.
    QTest::newRow("unknown") << "no/such/%3Cb%3Eroute" << 404 << QStringList {};
}

void TestStandin::webPagesForEveryRoute()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QStringList, commands);
    // The client's pages live beside its services.
    QCOMPARE(m_webUrl, m_apiUrl.left(m_apiUrl.lastIndexOf(QLatin1Char('/')) + 1));
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(m_webUrl + path))));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(20000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    QVERIFY(reply->header(QNetworkRequest::ContentTypeHeader).toString().startsWith(QLatin1String("text/html")));
    const QString page = QString::fromUtf8(reply->readAll());
    // Every page reports itself loaded, so the client runs its scripts.
    QVERIFY(page.contains(QStringLiteral("removeloading")));
    for (const QString& command : commands)
        QVERIFY2(page.contains(command), qPrintable(command));
    // Holds for the known pages as well, but it is meant for the route with an encoded tag in it.
    QVERIFY(!page.contains(QStringLiteral("<b>")));
}

void TestStandin::childrenEndWithTheStandin()
{
    QFile pidFile(m_standin.statePath(QStringLiteral("prosody/prosody.pid")));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    // Text that is no number gives 0, and the check that follows is needed before kill(): a pid of
    // 0 would address the test's whole process group.
    const pid_t prosody = static_cast<pid_t>(pidFile.readAll().trimmed().toLongLong());
    QVERIFY(prosody > 0);
    // Signal 0 is not delivered; the call just reports whether the process exists. Without this
    // check, the later one could pass for a prosody that had never run.
    QCOMPARE(::kill(prosody, 0), 0);

    m_standin.process().terminate();
    QVERIFY(m_standin.process().waitForFinished(30000));
    QCOMPARE(m_standin.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_standin.process().exitCode(), 0);
    QVERIFY2(::kill(prosody, 0) != 0, "prosody outlived the stand-in");
    QVERIFY(!QFile::exists(m_standin.statePath(QStringLiteral("standin.json"))));
}

bool TestStandin::startOnItsState(ChildProcess& standin)
{
    m_standin.stop();
    standin.start({ QStringLiteral("--state"), m_standin.statePath(), QStringLiteral("--test-hooks") });
    return QTest::qWaitFor([&] { return standin.hasLine(QStringLiteral("ready")); }, kStartMs);
}

void TestStandin::groupChatKeepsItsLinesAndMembersOverARestart()
{
    // A group chat made through the room service (群聊) and written in, then
    // the stand-in restarted on its state: its members still read its lines
    // and its details, as the chat server still holds both.
    const QString room = QStringLiteral("jzt_1_standin_restarted");
    const QString title = QStringLiteral("重启前的群");
    const QStringList lines { QStringLiteral("第一条"), QStringLiteral("第二条"), QStringLiteral("第三条") };
    // The service gives the newest line first; prepending turns that into the order of writing, so
    // it can be compared with lines. On a refusal the message takes the place of the texts, and a
    // failed comparison shows the reason.
    const auto history = [&] {
        ApiResponse<MsgRecordsBody> reply;
        ApiService::instance()->getRoomMsgRecords(room, 20, false, &reply);
        QStringList texts;
        for (const MsgRecord& record : qAsConst(reply.body.msgList))
            texts.prepend(record.body);
        return reply.isSuccess() ? texts : QStringList { reply.getReturnMsg() };
    };

    ChildProcess before(QStringLiteral(STANDIN_PROGRAM));
    QVERIFY2(startOnItsState(before), qPrintable(before.report()));
    QVERIFY(restLogin(m_accounts.value(QStringLiteral("zhangwei"))));
    ApiResponse<GroupChat> made;
    ApiService::instance()->createChatRoom(room, title, id("wangfang"), id("zhangwei"), 0, &made);
    QVERIFY2(made.isSuccess(), qPrintable(made.getReturnMsg()));
    {
        auto zhang = probe(QStringLiteral("zhangwei"));
        QTRY_VERIFY_WITH_TIMEOUT(zhang->connected(), kChatMs);
        zhang->join(room, id("zhangwei"));
        QTRY_VERIFY2_WITH_TIMEOUT(
            zhang->has(QStringLiteral("joined ") + room), qPrintable(zhang->events().join(QLatin1Char('\n'))), kChatMs);
        for (const QString& line : lines)
            zhang->post(room, line);
        // The lines go out over one connection in order, so when the last has come back the others
        // have been taken as well.
        QTRY_VERIFY_WITH_TIMEOUT(zhang->has(QStringLiteral("message %1 %2").arg(room, lines.last())), kChatMs);
    }
    // Waits until the service has the lines too, before the stop. Otherwise a loss after the
    // restart could not be told from lines that had not arrived before it.
    QTRY_COMPARE_WITH_TIMEOUT(history(), lines, kChatMs);
    before.stop();

    ChildProcess after(QStringLiteral(STANDIN_PROGRAM));
    QVERIFY2(startOnItsState(after), qPrintable(after.report()));
    // Both the maker and the invited member are checked, since each must still be known as a
    // member after the restart. The member lists are sorted on both sides because their order does
    // not matter here.
    for (const char* user : { "zhangwei", "wangfang" }) {
        QVERIFY(restLogin(m_accounts.value(QString::fromLatin1(user))));
        QCOMPARE(history(), lines);
        ApiResponse<ChatRoomDetail> detail;
        ApiService::instance()->getChatRoomDetail(room, 1, &detail);
        QVERIFY2(detail.isSuccess(), qPrintable(detail.getReturnMsg()));
        QCOMPARE(detail.body.info.title, title);
        QStringList members;
        for (const ChatMemberInfo& member : qAsConst(detail.body.list))
            members << member.buId;
        members.sort();
        QStringList expected { id("zhangwei"), id("wangfang") };
        expected.sort();
        QCOMPARE(members, expected);
    }
    after.stop();
}

void TestStandin::changesAndSeededTimesLastOverARestart()
{
    // What a user changed through the service is the community's, and so are
    // the seeded lines with their times: a restart on the same state keeps
    // both, as clients stored them.
    const QString room = QStringLiteral("organ_0_102_101_1004_1002");
    // Logs in by itself, as a member of the room. A failed login or request gives an empty list;
    // the check for a non-empty one before the restart keeps two empty lists from counting as
    // equal.
    const auto seededTimes = [&] {
        QList<qint64> times;
        ApiResponse<MsgRecordsBody> reply;
        if (restLogin(m_accounts.value(QStringLiteral("lina01"))))
            ApiService::instance()->getRoomMsgRecords(room, 20, false, &reply);
        for (const MsgRecord& record : qAsConst(reply.body.msgList))
            times << qint64(record.timePeg);
        return times;
    };
    const auto nickOfWangFang = [&] {
        ApiResponse<SessionUserInfo> user;
        if (restLogin(m_accounts.value(QStringLiteral("zhangwei"))))
            ApiService::instance()->getSessionUserInfoByBuId(id("wangfang"), &user);
        // On a failure it returns the service's message in place of the name, so that the
        // comparison prints why it failed.
        return user.isSuccess() ? user.body.nickName : user.getReturnMsg();
    };
    const auto rename = [&](const QString& nick) {
        ApiResponse<void*> renamed;
        if (restLogin(m_accounts.value(QStringLiteral("wangfang"))))
            ApiService::instance()->updateUserInfo(QString(), QString(), nick, QString(), QString(), &renamed);
        return renamed.isSuccess();
    };

    ChildProcess before(QStringLiteral(STANDIN_PROGRAM));
    QVERIFY2(startOnItsState(before), qPrintable(before.report()));
    QVERIFY(rename(QStringLiteral("芳姐")));
    QCOMPARE(nickOfWangFang(), QStringLiteral("芳姐"));
    const QList<qint64> times = seededTimes();
    QVERIFY(!times.isEmpty());
    before.stop();

    ChildProcess after(QStringLiteral(STANDIN_PROGRAM));
    QVERIFY2(startOnItsState(after), qPrintable(after.report()));
    QCOMPARE(nickOfWangFang(), QStringLiteral("芳姐"));
    QCOMPARE(seededTimes(), times);
    // The change lasts in the state directory, so it has to be undone there for the tests that
    // follow on the same state.
    QVERIFY(rename(QStringLiteral("王芳")));
    after.stop();
}

void TestStandin::registeredOrganisationLastsOverARestart()
{
    // An organisation registered through the service, completed and let into
    // the business group, then the stand-in restarted on its state: its
    // member logs in and reaches the chat server, the organisation keeps its
    // name and its place in the group, the number stays taken. A password
    // reset (one SMS code a minute: in the next run) lasts over the next
    // restart too.
    const QString phone = QStringLiteral("13900002001");
    // The phone number also serves as the login name of the new account. The two records differ
    // just in the password, before and after the reset.
    const Account first { phone, phone, QStringLiteral("member123") };
    const Account reset { phone, phone, QStringLiteral("member456") };
    const QString renamed = QStringLiteral("重启前改名汽配");
    const auto inGroup = [] {
        ApiResponse<BusinessGroupBody> groups;
        ApiService::instance()->getMyBusinessGroups(&groups);
        return groups.isSuccess() && groups.body.grpInfos.size() == 1;
    };
    const auto firstCode = [&](const ChildProcess& standin) {
        const auto code = [&] { return StandinCommunity::smsCodesIn(standin.output(), phone).value(0); };
        return QTest::qWaitFor([&] { return !code().isEmpty(); }, kChatMs) ? code() : QString();
    };

    ChildProcess before(QStringLiteral(STANDIN_PROGRAM));
    QVERIFY2(startOnItsState(before), qPrintable(before.report()));
    SessionData::setAccessToken(QString());
    ApiResponse<VerificationCodes> codes;
    ApiService::instance()->getRegisterVerificationCode(phone, &codes);
    QVERIFY2(codes.isSuccess(), qPrintable(codes.getReturnMsg()));
    RegisterParam form;
    form.bindPhone = phone;
    form.organName = QStringLiteral("新注册汽修");
    form.staffName = QStringLiteral("新会员");
    form.passWord = first.password;
    // The id from the code request and the code from the console belong together; the registration
    // needs both of the same request.
    form.verId = codes.body.verId;
    form.vcode = firstCode(before);
    ApiResponse<LoginRespBody> registered;
    ApiService::instance()->registerAccount(form, &registered);
    QVERIFY2(registered.isSuccess(), qPrintable(registered.getReturnMsg()));
    const LoginRespBody made = registered.body;

    QVERIFY(restLogin(first));
    OrganInfo fields;
    fields.organName = renamed;
    ApiResponse<LoginRespBody> completed;
    ApiService::instance()->completeOrganInfo(QString::number(made.user.id), made.organ.id, fields, &completed);
    QVERIFY2(completed.isSuccess(), qPrintable(completed.getReturnMsg()));
    // Checked before the invitation, so that the later success shows the effect of the answer and
    // not a membership that came with registering.
    QVERIFY(!inGroup());
    const int group = m_group.toInt();
    const QVariantMap invitation { { QStringLiteral("grpId"), group }, { QStringLiteral("inviteOrganId"), 101 },
        { QStringLiteral("inviteUserId"), 1001 }, { QStringLiteral("inviteEmpId"), 1001 } };
    const QVariantMap notice { { QStringLiteral("noticeType"), 200 },
        { QStringLiteral("busiType"), QStringLiteral("8002") }, { QStringLiteral("params"), invitation } };
    const QVariantMap pushed
        = m_standin.push({ { QStringLiteral("to"), phone }, { QStringLiteral("notice"), notice } }, kChatMs);
    QVERIFY2(
        pushed.value(QStringLiteral("pushed")).toBool(), qPrintable(pushed.value(QStringLiteral("reason")).toString()));
    ApiResponse<int> joined;
    ApiService::instance()->replyGroupInvitation(group, 101, 1001, 1001, 1, &joined);
    QVERIFY2(joined.isSuccess(), qPrintable(joined.getReturnMsg()));
    QVERIFY(inGroup());
    before.stop();

    ChildProcess after(QStringLiteral(STANDIN_PROGRAM));
    QVERIFY2(startOnItsState(after), qPrintable(after.report()));
    LoginRespBody body;
    QVERIFY2(restLogin(first, &body), qPrintable(after.report()));
    // The same ids as before the restart: the organisation was kept, not registered a second time
    // under new numbers.
    QCOMPARE(body.user.id, made.user.id);
    QCOMPARE(body.user.buID, made.user.buID);
    QCOMPARE(body.organ.id, made.organ.id);
    QCOMPARE(body.organ.organName, renamed);
    QVERIFY(inGroup());
    {
        const QString password = QStringLiteral("_2|QUORVEL.TEST####PC####") + body.imToken;
        // Built directly, because probe() looks its user up among the seeded accounts and this one
        // is not there. The token is from the login after the restart.
        XmppProbe member(body.user.jid, password, m_imPort, m_caFile);
        QTRY_VERIFY_WITH_TIMEOUT(member.connected(), kChatMs);
    }
    SessionData::setAccessToken(QString());
    ApiResponse<VerificationCodes> again;
    ApiService::instance()->getRegisterVerificationCode(phone, &again);
    QVERIFY(!again.isSuccess());
    QCOMPARE(again.getReturnMsg(), QStringLiteral("该手机号已注册"));
    ApiResponse<VerificationCodes> resetCodes;
    ApiService::instance()->getVerificationCode(phone, &resetCodes);
    QVERIFY2(resetCodes.isSuccess(), qPrintable(resetCodes.getReturnMsg()));
    ApiResponse<void*> resetDone;
    ApiService::instance()->resetPassword(phone, reset.password, resetCodes.body.verId, firstCode(after), &resetDone);
    QVERIFY2(resetDone.isSuccess(), qPrintable(resetDone.getReturnMsg()));
    after.stop();
    // The state holds no password of hers, only what checks one.
    QFile changes(m_standin.statePath(QStringLiteral("changes.jsonl")));
    QVERIFY(changes.open(QIODevice::ReadOnly));
    const QByteArray kept = changes.readAll();
    // Finding the member id shows that this is the file in which the registration is kept. Without
    // that, the absence of the two passwords would prove nothing.
    QVERIFY(kept.contains(made.user.buID.toUtf8()));
    QVERIFY(!kept.contains(first.password.toUtf8()) && !kept.contains(reset.password.toUtf8()));

    ChildProcess third(QStringLiteral(STANDIN_PROGRAM));
    QVERIFY2(startOnItsState(third), qPrintable(third.report()));
    // After another restart the old password must fail and the new one work, for the same member
    // id: the reset is read back and wins over the password given at registration.
    QVERIFY(!restLogin(first));
    QVERIFY(restLogin(reset, &body));
    QCOMPARE(body.user.buID, made.user.buID);
    third.stop();
}

void TestStandin::restartKeepsPortsAndClearsAStaleProsody()
{
    // Gives 0 while the file is missing or not yet written, so callers wait for a positive number
    // before they use it with kill().
    const auto prosodyPid = [this] {
        QFile file(m_standin.statePath(QStringLiteral("prosody/prosody.pid")));
        return file.open(QIODevice::ReadOnly) ? static_cast<pid_t>(file.readAll().trimmed().toLongLong()) : 0;
    };
    // Same state, same addresses: a client configured before still reaches it.
    ChildProcess second(QStringLiteral(STANDIN_PROGRAM));
    QVERIFY2(startOnItsState(second), qPrintable(second.report()));
    QFile info(m_standin.statePath(QStringLiteral("standin.json")));
    QVERIFY(info.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(info.readAll()).object();
    QCOMPARE(object.value(QStringLiteral("apiUrl")).toString(), m_apiUrl);
    QCOMPARE(object.value(QStringLiteral("imPort")).toInt(), int(m_imPort));

    // Killed outright: its prosody ends with it. Prosody writes its pid file
    // itself, which on a loaded machine can come after the stand-in is ready.
    QTRY_VERIFY_WITH_TIMEOUT(prosodyPid() > 0, kChatMs);
    const pid_t first = prosodyPid();
    QCOMPARE(::kill(first, 0), 0);
    second.process().kill();
    QVERIFY(second.process().waitForFinished(30000));
    QTRY_VERIFY2_WITH_TIMEOUT(::kill(first, 0) != 0, "prosody outlived the killed stand-in", kChatMs);

    // A prosody of this state left running: the next start ends it.
    QProcess stale;
    stale.start(QStringLiteral("prosody"),
        { QStringLiteral("-F"), QStringLiteral("--config"),
            m_standin.statePath(QStringLiteral("prosody/prosody.cfg.lua")) });
    QVERIFY(stale.waitForStarted());
    const auto stalePid = static_cast<pid_t>(stale.processId());
    QTRY_VERIFY_WITH_TIMEOUT(prosodyPid() == stalePid, kChatMs);
    ChildProcess third(QStringLiteral(STANDIN_PROGRAM));
    QVERIFY2(startOnItsState(third), qPrintable(third.report()));
    // Asks QProcess and not kill(): this prosody is a child of the test, and an ended child still
    // answers signal 0 until it has been collected.
    QTRY_VERIFY2_WITH_TIMEOUT(stale.state() == QProcess::NotRunning, qPrintable(third.report()), kChatMs);
    // The pid file then names the new prosody, which writes it itself, possibly
    // after the stand-in is ready (the stale one's pid is gone from QProcess by now).
    QTRY_VERIFY2_WITH_TIMEOUT(prosodyPid() > 0 && prosodyPid() != stalePid, qPrintable(third.report()), kChatMs);
}

// Makes a main with a core application and no display, which is enough here: the network calls and
// the polling need an event loop but no windows.
QTEST_GUILESS_MAIN(TestStandin)
#include "tst_standin.moc"
