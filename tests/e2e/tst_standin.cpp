// End to end against the stand-in community: two platform instances (two
// client processes) log in as seeded users, one by password and one by SMS
// code, and chat through the stand-in's prosody; the REST service's own
// rules; the stand-in's children end with it.
#include "ApiService.h"
#include "ConfigBody.h"
#include "FriendsBody.h"
#include "HVConfiger.h"
#include "LoginRespBody.h"
#include "MsgRecordsBody.h"
#include "OrganMemberBody.h"
#include "SessionData.h"
#include "SessionUserInfo.h"
#include "TestHome.h"
#include "VerificationCodes.h"
#include "VipInfoExtBody.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

constexpr int kStartMs = 60000;
constexpr int kChatMs = 30000;

// A child process whose output lines are collected as they come.
class Child
{
public:
    explicit Child(const QString& program)
        : m_program(program)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
            [this] { m_output += QString::fromUtf8(m_process.readAllStandardOutput()); });
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
            [this] { m_errors += QString::fromUtf8(m_process.readAllStandardError()); });
    }
    ~Child()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(15000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    void start(
        const QStringList& arguments, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(m_program, arguments);
    }
    void write(const QString& line) { m_process.write((line + QLatin1Char('\n')).toUtf8()); }
    bool hasLine(const QString& line) const { return m_output.split(QLatin1Char('\n')).contains(line); }
    bool hasLineStarting(const QString& start) const
    {
        const QStringList lines = m_output.split(QLatin1Char('\n'));
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(start); });
    }
    QString output() const { return m_output; }
    QString report() const { return m_output + QStringLiteral("\n--- stderr ---\n") + m_errors.right(4000); }
    QProcess& process() { return m_process; }

private:
    QString m_program;
    QProcess m_process;
    QString m_output;
    QString m_errors;
};

struct Account
{
    QString userName;
    QString phone;
    QString password;
};

} // namespace

class TestStandin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void accountsArePrinted();
    void textMessageBetweenTwoSeededUsers();
    void wrongPasswordIsRefused();
    void servicesNeedALogin();
    void smsCodeWorksOnce();
    void directoryAsTheClientReadsIt();
    void roomHistoryOnlyForMembers_data();
    void roomHistoryOnlyForMembers();
    // Last: it stops the stand-in.
    void childrenEndWithTheStandin();

private:
    std::unique_ptr<Child> client(const QStringList& arguments, QTemporaryDir& home);
    bool restLogin(const Account& account);
    QString smsCodeFor(const QString& phone, int seen);

    TestHome m_home;
    QTemporaryDir m_state;
    Child m_standin { QStringLiteral(STANDIN_PROGRAM) };
    QString m_apiUrl;
    QString m_caFile;
    QMap<QString, Account> m_accounts; // by user name
};

void TestStandin::initTestCase()
{
    // Every exchange would be logged in full otherwise.
    QLoggingCategory::setFilterRules(QStringLiteral("api.debug=false"));
    QVERIFY(m_state.isValid());
    m_standin.start({ QStringLiteral("--state"), m_state.path() });
    QTRY_VERIFY2_WITH_TIMEOUT(m_standin.hasLine(QStringLiteral("ready")), qPrintable(m_standin.report()), kStartMs);

    QFile info(m_state.filePath(QStringLiteral("standin.json")));
    QVERIFY(info.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(info.readAll()).object();
    m_apiUrl = object.value(QStringLiteral("apiUrl")).toString();
    m_caFile = object.value(QStringLiteral("imCaFile")).toString();
    QVERIFY(m_apiUrl.startsWith(QLatin1String("http://127.0.0.1:")));
    QVERIFY(QFile::exists(m_caFile));

    const QRegularExpression line(
        QStringLiteral("^\\s+(\\S+)\\s+phone (\\d+)\\s+password (\\S+)"), QRegularExpression::MultilineOption);
    auto it = line.globalMatch(m_standin.output());
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        m_accounts.insert(m.captured(1), Account { m.captured(1), m.captured(2), m.captured(3) });
    }

    QVERIFY(m_home.writeFile(
        QString::fromLatin1(HVConfiger::kConfigFile), QStringLiteral("[General]\nApiUrl=%1\n").arg(m_apiUrl).toUtf8()));
    HVConfiger::instance()->init(m_home.filePath(QString::fromLatin1(HVConfiger::kConfigFile)));
}

std::unique_ptr<Child> TestStandin::client(const QStringList& arguments, QTemporaryDir& home)
{
    auto child = std::make_unique<Child>(QStringLiteral(E2E_CLIENT_PROGRAM));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUORVEL_HOME"), home.path());
    child->start(
        QStringList { QStringLiteral("--api"), m_apiUrl, QStringLiteral("--ca"), m_caFile } + arguments, environment);
    return child;
}

bool TestStandin::restLogin(const Account& account)
{
    ApiResponse<LoginRespBody> reply;
    ApiService::instance()->login(account.userName, account.password, &reply);
    if (!reply.isSuccess())
        return false;
    SessionData::setUserInfo(reply.body.user);
    SessionData::setAccessToken(reply.body.accessToken);
    return true;
}

// The code the stand-in printed for phone, after the seen codes before it.
QString TestStandin::smsCodeFor(const QString& phone, int seen)
{
    const QRegularExpression pattern(QStringLiteral("SMS code for %1: (\\d{6})").arg(phone));
    QStringList codes;
    auto it = pattern.globalMatch(m_standin.output());
    while (it.hasNext())
        codes << it.next().captured(1);
    return codes.value(seen);
}

void TestStandin::accountsArePrinted()
{
    // Four users in two organisations, each with a password of its own.
    QCOMPARE(m_accounts.size(), 4);
    QSet<QString> passwords;
    for (const Account& account : qAsConst(m_accounts))
        passwords.insert(account.password);
    QCOMPARE(passwords.size(), 4);
    QVERIFY(m_accounts.contains(QStringLiteral("zhangwei")));
    QVERIFY(m_accounts.contains(QStringLiteral("wangfang")));
}

void TestStandin::textMessageBetweenTwoSeededUsers()
{
    QTemporaryDir homeA;
    QTemporaryDir homeB;
    const Account zhang = m_accounts.value(QStringLiteral("zhangwei"));
    const Account wang = m_accounts.value(QStringLiteral("wangfang"));
    const int smsBefore = m_standin.output().count(QStringLiteral("SMS code for ") + wang.phone);

    auto a = client({ QStringLiteral("--user"), zhang.userName, QStringLiteral("--password"), zhang.password }, homeA);
    auto b = client({ QStringLiteral("--user"), wang.phone, QStringLiteral("--sms") }, homeB);

    // b asked for a code by SMS; the stand-in shows it on its console.
    QTRY_VERIFY2_WITH_TIMEOUT(b->hasLine(QStringLiteral("sms-requested")), qPrintable(b->report()), kStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(!smsCodeFor(wang.phone, smsBefore).isEmpty(), 5000);
    b->write(QStringLiteral("code ") + smsCodeFor(wang.phone, smsBefore));

    QTRY_VERIFY2_WITH_TIMEOUT(a->hasLine(QStringLiteral("online")), qPrintable(a->report()), kStartMs);
    QTRY_VERIFY2_WITH_TIMEOUT(b->hasLine(QStringLiteral("online")), qPrintable(b->report()), kStartMs);
    QVERIFY(a->hasLine(QStringLiteral("login-ok")));
    QVERIFY(b->hasLine(QStringLiteral("login-ok")));

    // Their organisation chat, a room of the two; stored by the sender as
    // it goes out and by the receiver as it arrives.
    const QString room = QStringLiteral("organ_0_102_101_1003_1001");
    a->write(QStringLiteral("send %1 e2e-1 王经理，刹车片明天到货").arg(room));
    const QString first = QStringLiteral("stored %1 e2e-1 bu1001 王经理，刹车片明天到货").arg(room);
    QTRY_VERIFY2_WITH_TIMEOUT(a->hasLine(first), qPrintable(a->report()), kChatMs);
    QTRY_VERIFY2_WITH_TIMEOUT(b->hasLine(first), qPrintable(b->report()), kChatMs);

    b->write(QStringLiteral("send %1 e2e-2 收到，谢谢").arg(room));
    const QString second = QStringLiteral("stored %1 e2e-2 bu1003 收到，谢谢").arg(room);
    QTRY_VERIFY2_WITH_TIMEOUT(b->hasLine(second), qPrintable(b->report()), kChatMs);
    QTRY_VERIFY2_WITH_TIMEOUT(a->hasLine(second), qPrintable(a->report()), kChatMs);

    // The service keeps the room's messages: its history now ends with them.
    QVERIFY(restLogin(m_accounts.value(QStringLiteral("zhangwei"))));
    ApiResponse<MsgRecordsBody> history;
    ApiService::instance()->getRoomMsgRecords(room, 2, false, &history);
    QVERIFY2(history.isSuccess(), qPrintable(history.getReturnMsg()));
    QCOMPARE(history.body.msgList.size(), 2);
    QCOMPARE(history.body.msgList.at(0).sengderJid, QStringLiteral("bu1003@quorvel.test"));
    QVERIFY(history.body.msgList.at(0).body.contains(QStringLiteral("收到，谢谢")));
    QVERIFY(history.body.msgList.at(1).body.contains(QStringLiteral("刹车片明天到货")));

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
    QTRY_VERIFY2_WITH_TIMEOUT(c->hasLineStarting(QStringLiteral("login-failed")), qPrintable(c->report()), kStartMs);
    QVERIFY2(c->hasLine(QStringLiteral("login-failed 用户名或密码错误")), qPrintable(c->report()));
    QVERIFY(!c->hasLine(QStringLiteral("online")));
}

void TestStandin::servicesNeedALogin()
{
    SessionData::setAccessToken(QStringLiteral("made-up-token"));
    ApiResponse<ConfigBody> config;
    ApiService::instance()->getAppConfig(&config);
    QVERIFY(!config.isSuccess());
    QCOMPARE(config.getReturnCode(), QStringLiteral("401"));
    QVERIFY(config.body.oss.accessKeySecret.isEmpty());

    QVERIFY(restLogin(m_accounts.value(QStringLiteral("lina"))));
    ApiService::instance()->getAppConfig(&config);
    QVERIFY2(config.isSuccess(), qPrintable(config.getReturnMsg()));
    QCOMPARE(config.body.im.imIp, QStringLiteral("127.0.0.1"));
    QVERIFY(config.body.im.imPcPort.toInt() > 0);
    QVERIFY(!config.body.oss.accessKeyId.isEmpty());
    QVERIFY(config.body.oss.endpoint.startsWith(QLatin1String("http://127.0.0.1:")));

    // The silent re-login: no account, no password, the stored token.
    ApiResponse<LoginRespBody> again;
    ApiService::instance()->login(QString(), QString(), &again);
    QVERIFY2(again.isSuccess(), qPrintable(again.getReturnMsg()));
    QCOMPARE(again.body.user.buID, QStringLiteral("bu1002"));

    // A logged-out token is refused again.
    ApiResponse<void*> logout;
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
    ApiService::instance()->loginByVerifyCode(liu.phone, codes.body.verId, wrong, &login);
    QVERIFY(!login.isSuccess());
    ApiResponse<LoginRespBody> other;
    ApiService::instance()->loginByVerifyCode(m_accounts.value("zhangwei").phone, codes.body.verId, code, &other);
    QVERIFY2(!other.isSuccess(), "a code is good only for the phone it was sent to");

    ApiResponse<LoginRespBody> first;
    ApiService::instance()->loginByVerifyCode(liu.phone, codes.body.verId, code, &first);
    QVERIFY2(first.isSuccess(), qPrintable(first.getReturnMsg()));
    QCOMPARE(first.body.user.buID, QStringLiteral("bu1004"));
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
    QCOMPARE(friends.body.friends.size(), 1);
    QCOMPARE(friends.body.friends.first().id, 102);
    QStringList people;
    for (const FriendUser& user : qAsConst(friends.body.friends.first().users))
        people << user.buID;
    QCOMPARE(people, (QStringList { "bu1003", "bu1004" }));

    // The own organisation's staff; another organisation's on request.
    ApiResponse<OrganMemberBody> staff;
    ApiService::instance()->getEmployeeList(QString(), &staff);
    QVERIFY(staff.isSuccess());
    QCOMPARE(staff.body.employeeList.size(), 2);
    QCOMPARE(staff.body.employeeList.first().organId, 101);
    ApiResponse<OrganMemberBody> theirs;
    ApiService::instance()->getOrganEmployees(102, 0, 0, &theirs);
    QVERIFY(theirs.isSuccess());
    QCOMPARE(theirs.body.employeeList.size(), 2);
    QCOMPARE(theirs.body.employeeList.first().organId, 102);

    ApiResponse<SessionUserInfo> user;
    ApiService::instance()->getSessionUserInfoByBuId(QStringLiteral("bu1004"), &user);
    QVERIFY(user.isSuccess());
    QCOMPARE(user.body.userId, 1004);
    QCOMPARE(user.body.organAbbr, QStringLiteral("江南配件"));

    // A service the stand-in lacks says so, here and on its console.
    ApiResponse<VipInfoExtBody> vip;
    ApiService::instance()->getVipInfo(&vip);
    QVERIFY(!vip.isSuccess());
    QCOMPARE(vip.getReturnCode(), QStringLiteral("404"));
    QTRY_VERIFY(m_standin.hasLine(QStringLiteral("no such service here: mbq001")));
}

void TestStandin::roomHistoryOnlyForMembers_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("room");
    QTest::addColumn<int>("records"); // -1: refused

    // Rooms the chat test leaves alone.
    const QString liLiu = QStringLiteral("organ_0_102_101_1004_1002");
    QTest::newRow("member of an organisation chat") << "lina" << liLiu << 1;
    QTest::newRow("other member of it") << "liuyang" << liLiu << 1;
    QTest::newRow("outsider") << "zhangwei" << liLiu << -1;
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
        const QJsonObject body = QJsonDocument::fromJson(record.body.toUtf8()).object();
        QCOMPARE(body.value("type").toString(), QStringLiteral("text"));
        QVERIFY(!body.value("content").toObject().value("text").toString().isEmpty());
    }
}

void TestStandin::childrenEndWithTheStandin()
{
    QFile pidFile(m_state.filePath(QStringLiteral("prosody/prosody.pid")));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const pid_t prosody = static_cast<pid_t>(pidFile.readAll().trimmed().toLongLong());
    QVERIFY(prosody > 0);
    QCOMPARE(::kill(prosody, 0), 0);

    m_standin.process().terminate();
    QVERIFY(m_standin.process().waitForFinished(30000));
    QCOMPARE(m_standin.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_standin.process().exitCode(), 0);
    QVERIFY2(::kill(prosody, 0) != 0, "prosody outlived the stand-in");
    QVERIFY(!QFile::exists(m_state.filePath(QStringLiteral("standin.json"))));
}

QTEST_GUILESS_MAIN(TestStandin)
#include "tst_standin.moc"
