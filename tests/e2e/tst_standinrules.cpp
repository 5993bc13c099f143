// The stand-in community's rules for callers that are not who the client
// expects: SMS codes are limited per number and per asking address, the
// object store's key pair is for logged-in members only and a registration's
// key for its own pictures, registrations at one moment get ids of their
// own, strangers are not put into rooms, organisations and invitations are
// changed and answered only by their own members. Its test hooks are there
// only when it is started with them, it takes JSON only as JSON, answers no
// other web origin, and ends with the process that started it.
#include "ApiService.h"
#include "ConfigBody.h"
#include "FriendsBody.h"
#include "GroupChat.h"
#include "HVConfiger.h"
#include "LoginRespBody.h"
#include "OrganFullInfoBody.h"
#include "OrganInfo.h"
#include "OssClient.h"
#include "RegisterParam.h"
#include "SessionData.h"
#include "StandinCommunity.h"
#include "StandinSmsCodes.h"
#include "TestHome.h"
#include "VerificationCodes.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <thread>

#include <csignal>
#include <sys/types.h>

namespace {

constexpr int kStartMs = 60000;
constexpr int kChatMs = 30000;

QString newPhone()
{
    // The bound is exclusive and the number is padded to eight digits, so the result has eleven
    // digits whatever is drawn: 42 gives 13700000042. A random number keeps the per-number SMS
    // limits of one test from touching another.
    return QStringLiteral("137%1").arg(QRandomGenerator::global()->bounded(100000000), 8, 10, QLatin1Char('0'));
}

// Whether the process runs (an ended one its parent has not reaped yet does not).
bool running(pid_t pid)
{
    // Linux puts the process name in parentheses before the state letter, and that name may itself
    // contain spaces or parentheses. The search therefore starts from the last one: in "42 (a) b)
    // S 1" the state two places after it is S. Z marks a process that has ended but is not yet
    // reaped. A missing file means that there is no such process.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    return end > 0 && line.mid(end + 2, 1) != "Z";
}

// Gives 0 when the file cannot be opened or holds no number. running() answers false for 0, so
// callers can poll a pid file that has not been written yet.
pid_t pidIn(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? static_cast<pid_t>(file.readAll().trimmed().toLongLong()) : 0;
}

} // namespace

class TestStandinRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void smsCodesAreLimitedPerNumber();
    void smsCodesAreLimitedPerAskerAndNumber();
    void oldSmsCodesAndRequestsAreDropped();
    void aStrangersCodeRequestLeavesTheOwnerHisCode();
    void storeKeyBeforeLoginOnlyAddsRegistrationPictures();
    void eachRegistrationHasItsOwnPictureBudget();
    void storeRequestsAreRefusedBeforeTheirBody_data();
    void storeRequestsAreRefusedBeforeTheirBody();
    void registrationsAtOnceGetIdsOfTheirOwn();
    void strangersAreNotPutIntoRooms();
    void onlyTheOwnOrganisationIsCompleted();
    void invitationsAreAnsweredByTheirAddresseeOnly();
    void oversizedBodiesAreRefusedUnread_data();
    void oversizedBodiesAreRefusedUnread();
    void refusedRequestsCloseTheirConnectionAtOnce_data();
    void refusedRequestsCloseTheirConnectionAtOnce();
    void postsAreTakenAsJsonOnly_data();
    void postsAreTakenAsJsonOnly();
    void otherWebOriginsAreNotAnswered_data();
    void otherWebOriginsAreNotAnswered();
    void heldRequestsLeaveTheServiceToOthers();
    void manyAddressesCannotFloodOneNumber();
    void strangersTogetherLeaveTheOwnerHisShare();
    void withoutTheOptionThereAreNoHooksAndNothingHeld();
    void endsWithTheProcessThatStartedIt_data();
    void endsWithTheProcessThatStartedIt();
    // Last: the code asked for by the first test has to be a minute old.
    void aStrangersGuessesLeaveTheOwnerHisCodes();

private:
    // Logs in through the client's own service and, on success, makes that user the current one in
    // SessionData, which later calls then act as. A failed login leaves the session as it was, and
    // body untouched.
    bool logIn(const QString& name, const QString& password, LoginRespBody* body = nullptr);
    // The registration form filled in for a new member, with the SMS code
    // the stand-in sent; no code on failure.
    RegisterParam registrationForm(const QString& phone, const QString& password);
    // The index counts a number's codes from 0, so passing how many there were before a request
    // names the code that request brings. Until it has arrived the result is empty, which is what
    // the waiting loops test for.
    QString smsCode(const QString& phone, int seen) const { return m_standin.smsCodes(phone).value(seen); }
    QVariantMap push(const QVariantMap& param);
    // A request to the object store signed with a key the way the client signs.
    int storeRequest(const QByteArray& method, const ConfigBody& config, const QString& key);
    // Sends the head of a request from a loopback address of the caller's
    // choice, and a body only when given one; the answer's status line.
    QByteArray rawRequest(const QString& from, const QUrl& url, const QByteArray& head, const QByteArray& body);
    // Posts body to a service from a loopback address of the caller's
    // choice, with the Content-Type given (none when empty); the whole answer,
    // head and body.
    QByteArray rawPost(const QString& from, const QString& service, const QByteArray& contentType,
        const QByteArray& body, const QByteArray& extraHead = QByteArray());
    // Drops the access token first and does not put it back, so the session is logged out
    // afterwards and a test that needs a member has to call logIn again. On failure the body is a
    // default one; callers notice by its empty accessKeyId.
    ConfigBody configBeforeLogin();

    TestHome m_home;
    StandinCommunity m_standin { QStringLiteral(STANDIN_PROGRAM) };
    QNetworkAccessManager m_network;
    QString m_group;
    // Registered by registrationsAtOnceGetIdsOfTheirOwn, used after it.
    QString m_memberPhone;
    QString m_memberPassword;
    // The whole login answer, because later tests need the member's user id, chat id and
    // organisation id.
    LoginRespBody m_member;
};

void TestStandinRules::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("api.debug=false"));
    QVERIFY2(m_standin.start(kStartMs), qPrintable(m_standin.report()));
    m_group = m_standin.group();
    QVERIFY(m_home.writeFile(QString::fromLatin1(HVConfiger::kConfigFile),
        QStringLiteral("[General]\nApiUrl=%1\n").arg(m_standin.apiUrl()).toUtf8()));
    HVConfiger::instance()->init(m_home.filePath(QString::fromLatin1(HVConfiger::kConfigFile)));
    HVConfiger::instance()->setSingleGroup(m_group);
}

void TestStandinRules::cleanupTestCase()
{
    m_standin.stop();
}

bool TestStandinRules::logIn(const QString& name, const QString& password, LoginRespBody* body)
{
    ApiResponse<LoginRespBody> reply;
    ApiService::instance()->login(name, password, &reply);
    if (!reply.isSuccess())
        return false;
    // User and token are replaced together, so that the session does not name one user while
    // carrying the token of another.
    SessionData::setUserInfo(reply.body.user);
    SessionData::setAccessToken(reply.body.accessToken);
    if (body)
        *body = reply.body;
    return true;
}

RegisterParam TestStandinRules::registrationForm(const QString& phone, const QString& password)
{
    RegisterParam param;
    // Counted before asking: a number that already had two codes gives 2, and the wait below then
    // looks at index 2, the new code, instead of accepting an old one.
    const int seen = m_standin.smsCodes(phone).size();
    ApiResponse<VerificationCodes> codes;
    ApiService::instance()->getRegisterVerificationCode(phone, &codes);
    if (!codes.isSuccess() || !QTest::qWaitFor([&] { return !smsCode(phone, seen).isEmpty(); }, kChatMs))
        return param;
    param.bindPhone = phone;
    param.organName = QStringLiteral("新注册汽修%1").arg(phone.right(4));
    param.staffName = QStringLiteral("新会员");
    param.passWord = password;
    // The verId comes from the service's answer and the code from the SMS; they belong to the same
    // request and are sent back as a pair. On the early return above both stay unset, so callers
    // test vcode to see whether the form is usable.
    param.verId = codes.body.verId;
    param.vcode = smsCode(phone, seen);
    return param;
}

QVariantMap TestStandinRules::push(const QVariantMap& param)
{
    QNetworkRequest request(QUrl(m_standin.apiUrl() + QStringLiteral("/standinpush")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(
        m_network.post(request, QJsonDocument::fromVariant(QVariantMap { { QStringLiteral("param"), param } }).toJson()));
    // The spy is attached after the request was posted, so a reply that has already finished would
    // not signal again. Asking isFinished() first avoids waiting the full time for a signal that
    // is past.
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(kChatMs);
    return QJsonDocument::fromJson(reply->readAll()).object().toVariantMap().value(QStringLiteral("result")).toMap();
}

int TestStandinRules::storeRequest(const QByteArray& method, const ConfigBody& config, const QString& key)
{
    // The C locale gives English day and month names, as an HTTP date needs, whatever the language
    // of the machine. The time is taken in UTC because the text is marked GMT.
    const QByteArray date
        = QLocale::c().toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1()
        + " GMT";
    const QByteArray resource = '/' + config.oss.bucketName.toUtf8() + '/' + key.toUtf8();
    // The signed text is the method, two empty fields, the date and the resource, as in "DELETE",
    // two empty lines, the date, "/bucket/key". The same date string goes into the Date header and
    // the same resource into the URL; a difference in either would make the signature wrong and
    // hide what the test is asking about.
    const QByteArray text = method + "\n\n\n" + date + '\n' + resource;
    const QByteArray signature
        = QMessageAuthenticationCode::hash(text, config.oss.accessKeySecret.toUtf8(), QCryptographicHash::Sha1)
              .toBase64();
    QNetworkRequest request(QUrl(config.oss.endpoint + QString::fromUtf8(resource)));
    request.setRawHeader("Date", date);
    request.setRawHeader("Authorization", "OSS " + config.oss.accessKeyId.toUtf8() + ':' + signature);
    std::unique_ptr<QNetworkReply> reply(m_network.sendCustomRequest(request, method));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(kChatMs);
    // Without an HTTP answer the attribute is not set and the result is 0, which matches no status
    // a caller expects.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QByteArray TestStandinRules::rawRequest(
    const QString& from, const QUrl& url, const QByteArray& head, const QByteArray& body)
{
    QTcpSocket socket;
    if (!socket.bind(QHostAddress(from)))
        return "bind failed";
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(url.port()));
    if (!socket.waitForConnected(kChatMs))
        return "not connected";
    socket.write(head + "\r\n" + body);
    socket.waitForBytesWritten(kChatMs);
    QByteArray answer;
    QDeadlineTimer deadline(kChatMs);
    while (!answer.contains("\r\n") && !deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState) {
        // At least 1 ms: the time may run out between the loop's check and this call, and a
        // negative value would mean waiting without limit.
        socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        answer += socket.readAll();
    }
    // Bytes that arrived together with the closing of the connection may still be buffered after
    // the loop has ended.
    answer += socket.readAll();
    return answer.left(answer.indexOf("\r\n"));
}

// extraHead is put between the other header lines as it is, so it has to consist of whole lines,
// each with its line break. Content-Length is taken from body, which is sent in full.
QByteArray TestStandinRules::rawPost(const QString& from, const QString& service, const QByteArray& contentType,
    const QByteArray& body, const QByteArray& extraHead)
{
    const QUrl url(m_standin.apiUrl() + QLatin1Char('/') + service);
    QTcpSocket socket;
    if (!socket.bind(QHostAddress(from)))
        return "bind failed";
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(url.port()));
    if (!socket.waitForConnected(kChatMs))
        return "not connected";
    QByteArray head = "POST " + url.path().toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n" + extraHead;
    if (!contentType.isEmpty())
        head += "Content-Type: " + contentType + "\r\n";
    socket.write(head + "\r\n" + body);
    // The stand-in closes every connection after its answer.
    QByteArray answer;
    QDeadlineTimer deadline(kChatMs);
    // There is no parsing of the answer's length: the end of the connection is the end of the
    // answer. A connection left open would cost the full waiting time before the function returns
    // what it has.
    while (!deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}

ConfigBody TestStandinRules::configBeforeLogin()
{
    SessionData::setAccessToken(QString());
    ApiResponse<ConfigBody> config;
    ApiService::instance()->getAppConfig(&config);
    return config.isSuccess() ? config.body : ConfigBody();
}

void TestStandinRules::smsCodesAreLimitedPerNumber()
{
    // Resetting zhangwei's password by guessing codes: one code a minute,
    // five wrong guesses an hour for all of the number's codes.
    const StandinAccount zhang = m_standin.accounts().value(QStringLiteral("zhangwei"));
    // The reply is kept for its verId, which the guesses below have to name. The second request
    // follows directly, well inside the minute, and is expected to be refused.
    ApiResponse<VerificationCodes> first;
    ApiService::instance()->getVerificationCode(zhang.phone, &first);
    QVERIFY2(first.isSuccess(), qPrintable(first.getReturnMsg()));
    ApiResponse<VerificationCodes> again;
    ApiService::instance()->getVerificationCode(zhang.phone, &again);
    QVERIFY2(!again.isSuccess(), "a second code within the minute");
    QTRY_VERIFY_WITH_TIMEOUT(!smsCode(zhang.phone, 0).isEmpty(), kChatMs);
    const QString code = smsCode(zhang.phone, 0);
    // The refused request must not have sent an SMS either, so one code is on record, not two.
    QCOMPARE(m_standin.smsCodes(zhang.phone).size(), 1);

    // The guess has to be wrong for certain. If the code happens to be 000000, 000001 is used
    // instead; for 482913, say, 000000 will do.
    const QString wrong = code == QLatin1String("000000") ? QStringLiteral("000001") : QStringLiteral("000000");
    for (int guess = 0; guess < 5; ++guess) {
        ApiResponse<void*> reset;
        ApiService::instance()->resetPassword(zhang.phone, QStringLiteral("taken0ver"), first.body.verId, wrong, &reset);
        QVERIFY(!reset.isSuccess());
    }
    // Now even the right code is refused, and the password stays.
    ApiResponse<void*> reset;
    // The right code with the right verId: the five guesses before it are the one thing that can
    // make it fail. The logins after it show that no refused call changed the password in spite of
    // its answer.
    ApiService::instance()->resetPassword(zhang.phone, QStringLiteral("taken0ver"), first.body.verId, code, &reset);
    QVERIFY2(!reset.isSuccess(), "the code was taken after five wrong guesses");
    QVERIFY(!logIn(zhang.userName, QStringLiteral("taken0ver")));
    QVERIFY(logIn(zhang.userName, zhang.password));

    // Another number is not held up by this one.
    const QString other = m_standin.accounts().value(QStringLiteral("liuyang")).phone;
    // The same asker with another number gets a code at once, so neither the minute nor the spent
    // guesses are counted for the asker as a whole.
    ApiResponse<VerificationCodes> theirs;
    ApiService::instance()->getVerificationCode(other, &theirs);
    QVERIFY2(theirs.isSuccess(), qPrintable(theirs.getReturnMsg()));
}

void TestStandinRules::smsCodesAreLimitedPerAskerAndNumber()
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    // The clock is a function that reads the local variable by reference. Moving now forward moves
    // time for the object under test, so days pass without waiting.
    StandinSmsCodes codes([&now] { return now; });
    const QString owner = QStringLiteral("127.0.0.1");
    const QString stranger = QStringLiteral("127.0.0.2");
    const QString number = QStringLiteral("13700000001");
    QString verId;
    QString code;
    QString refusal;
    // verId and code are overwritten by a request that succeeds, so the checks further down
    // concern the latest code issued. The reason is cleared first, so that a message left by an
    // earlier refusal is not taken for a new one.
    const auto ask = [&](const QString& phone, const QString& from) {
        refusal.clear();
        return codes.issue(phone, from, &verId, &code, &refusal);
    };

    // The stranger asks for the owner's number all day long, a code a minute.
    QVERIFY(ask(number, stranger));
    QVERIFY2(!ask(number, stranger), "a second code within the minute");
    QVERIFY(!refusal.isEmpty());
    // Starts at 1 because one code has already been issued: for a limit of ten the loop issues
    // nine more. The clock moves before each request, so that the one-a-minute rule is not what is
    // being tested.
    for (int i = 1; i < StandinSmsCodes::kCodesPerNumberPerDay; ++i) {
        now = now.addSecs(StandinSmsCodes::kIntervalSeconds);
        QVERIFY(ask(number, stranger));
    }
    // One more interval, so that the refusal that follows can come from the day's count and not
    // from the minute.
    now = now.addSecs(StandinSmsCodes::kIntervalSeconds);
    QVERIFY2(!ask(number, stranger), "an eleventh code for the number that day");
    // The owner still gets his, at once, and it is his to use.
    QVERIFY2(ask(number, owner), qPrintable(refusal));
    // Checking a right code uses it up: the first check says Right, and the same three values a
    // moment later say Unknown.
    QCOMPARE(codes.check(number, verId, code), StandinSmsCodes::Check::Right);
    QCOMPARE(codes.check(number, verId, code), StandinSmsCodes::Check::Unknown);

    // One address asks for so many codes a day, whatever the numbers; a
    // refusal keeps nothing.
    int asked = 1;
    for (int i = 2; ask(QStringLiteral("1370000%1").arg(i, 4, 10, QLatin1Char('0')), owner); ++i)
        ++asked;
    QCOMPARE(asked, StandinSmsCodes::kCodesPerAddressPerDay);
    // If refused requests were recorded as well, asking on after a refusal would make the held
    // records grow and could keep the asker locked out.
    const int held = codes.heldRequests();
    QVERIFY(!ask(QStringLiteral("13799999999"), owner));
    QCOMPARE(codes.heldRequests(), held);
    // A day later the address asks again.
    now = now.addDays(1).addSecs(1);
    // This request also renews verId and code, and the guesses that follow are made on that new
    // code.
    QVERIFY2(ask(QStringLiteral("13799999999"), owner), qPrintable(refusal));

    // Wrong guesses spend the code they were made on.
    for (int guess = 1; guess < StandinSmsCodes::kWrongGuessesPerCode; ++guess)
        QCOMPARE(codes.check(QStringLiteral("13799999999"), verId, QStringLiteral("x")), StandinSmsCodes::Check::Wrong);
    // With a limit of N, N - 1 wrong guesses answer Wrong and the Nth answers Spent. After that
    // even the right code is Unknown, as if it had not been issued.
    QCOMPARE(codes.check(QStringLiteral("13799999999"), verId, QStringLiteral("x")), StandinSmsCodes::Check::Spent);
    QCOMPARE(codes.check(QStringLiteral("13799999999"), verId, code), StandinSmsCodes::Check::Unknown);
}

void TestStandinRules::oldSmsCodesAndRequestsAreDropped()
{
    // Codes for ever new numbers from ever new addresses: what is held goes
    // as the codes expire and their day passes, used or not.
    QDateTime now = QDateTime::currentDateTimeUtc();
    // A clock of its own again, moved by the test, so that the expiry of codes and of requests can
    // be looked at separately.
    StandinSmsCodes codes([&now] { return now; });
    QString verId;
    QString code;
    QString refusal;
    for (int i = 0; i < 100; ++i) {
        QVERIFY(codes.issue(QStringLiteral("1370000%1").arg(i, 4, 10, QLatin1Char('0')),
            QStringLiteral("127.0.%1.%2").arg(i / 200).arg(i % 200 + 2), &verId, &code, &refusal));
    }
    QCOMPARE(codes.heldCodes(), 100);
    // Per address and number, per address, and per number from addresses
    // not known as its owner's.
    QCOMPARE(codes.heldRequests(), 300);
    // One second past the lifetime of a code. heldCodes() is asked before any other call on the
    // object, so the count itself has to leave out expired codes.
    now = now.addSecs(StandinSmsCodes::kCodeMinutes * 60 + 1);
    QCOMPARE(codes.heldCodes(), 0);
    // The number of the loop's last round, i = 99, because verId and code still hold what that
    // round was given. The pair was right and is refused for its age alone.
    QCOMPARE(codes.check(QStringLiteral("13700000099"), verId, code), StandinSmsCodes::Check::Unknown);
    now = now.addDays(1);
    // Requests outlive their codes, since the limits are counted over a day; once that day is over
    // they have to go too.
    QCOMPARE(codes.heldRequests(), 0);
}

void TestStandinRules::aStrangersCodeRequestLeavesTheOwnerHisCode()
{
    // A stranger on another address asks for a code to a number; its owner
    // asks right after and gets one.
    const QString number = newPhone();
    const QUrl url(m_standin.apiUrl() + QStringLiteral("/sys010"));
    const QByteArray body
        = QJsonDocument(QJsonObject { { "accessToken", "kzq" }, { "param", QJsonObject { { "bindPhone", number } } } })
              .toJson(QJsonDocument::Compact);
    const QByteArray head = "POST " + url.path().toUtf8()
        + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n";
    // Written by hand because the client's service offers no choice of the address it asks from.
    // Just the status line comes back, and the wait for the SMS shows that a code really went out.
    QCOMPARE(rawRequest(QStringLiteral("127.0.0.2"), url, head, body), QByteArray("HTTP/1.1 200 OK"));
    QTRY_VERIFY_WITH_TIMEOUT(!smsCode(number, 0).isEmpty(), kChatMs);

    ApiResponse<VerificationCodes> owners;
    // Less than a minute after the stranger's request, so it succeeds only if the interval is
    // counted for asker and number together. The second SMS has to arrive as well, not just a
    // friendly answer.
    ApiService::instance()->getVerificationCode(number, &owners);
    QVERIFY2(owners.isSuccess(), qPrintable(owners.getReturnMsg()));
    QTRY_VERIFY_WITH_TIMEOUT(!smsCode(number, 1).isEmpty(), kChatMs);
}

void TestStandinRules::storeKeyBeforeLoginOnlyAddsRegistrationPictures()
{
    // Before a login: the configuration the registration form reads.
    SessionData::setAccessToken(QString());
    // Two configurations are fetched, one without a token and one as a member, and their key ids
    // must differ. The rest of the test compares what each pair of keys is allowed to do on the
    // same bucket.
    ApiResponse<ConfigBody> before;
    ApiService::instance()->getAppConfig(&before);
    QVERIFY2(before.isSuccess(), qPrintable(before.getReturnMsg()));
    QVERIFY(!before.body.oss.accessKeyId.isEmpty());
    QVERIFY(logIn(QStringLiteral("zhangwei"), m_standin.password(QStringLiteral("zhangwei"))));
    ApiResponse<ConfigBody> member;
    ApiService::instance()->getAppConfig(&member);
    QVERIFY(member.isSuccess());
    QVERIFY2(member.body.oss.accessKeyId != before.body.oss.accessKeyId, "the store's key pair went out before a login");

    const QString bucket = before.body.oss.bucketName;
    OssClient anonymous(before.body.oss.endpoint, before.body.oss.accessKeyId, before.body.oss.accessKeySecret);
    OssClient logged(member.body.oss.endpoint, member.body.oss.accessKeyId, member.body.oss.accessKeySecret);
    // The buffer has to be opened for reading before the client can take the upload from it. The
    // lambda reduces the result to done or refused, so the checks can read as permissions.
    const auto put = [&](OssClient& client, const QString& key, const QByteArray& data) {
        QBuffer source;
        source.setData(data);
        source.open(QIODevice::ReadOnly);
        return client.putObject(bucket, key, &source).isSuccess();
    };
    const QString logo = QStringLiteral("logo/zhangwei.png");
    // Stored first, so that the refused attempts below meet an object that exists: a failure to
    // overwrite, read or delete it is then not simply a missing object.
    QVERIFY(put(logged, logo, "zhangwei's logo"));

    // The form's own picture goes in, once.
    const QString picture = QStringLiteral("organ/0_%1.png").arg(QRandomGenerator::global()->generate(), 8, 16);
    // The first upload under a fresh key succeeds and the second under the same key fails, so the
    // registration's key can add but not replace, even its own picture.
    QVERIFY(put(anonymous, picture, "licence"));
    QVERIFY2(!put(anonymous, picture, "replaced"), "an upload replaced an object");
    // Nothing else: no other place, no reading, no deleting.
    QVERIFY(!put(anonymous, logo, "defaced"));
    // Even the picture just added with this key cannot be looked at with it.
    QVERIFY(!anonymous.headObject(bucket, picture).isSuccess());
    QBuffer read;
    read.open(QIODevice::WriteOnly);
    QVERIFY(!anonymous.getObject(bucket, logo, &read).isSuccess());
    // Sent by hand with a valid signature of the registration's key. The exact status is compared,
    // so a 404 or a missing answer does not pass for a refusal, and it is 403 for the key's own
    // picture as well.
    QCOMPARE(storeRequest("DELETE", before.body, logo), 403);
    QCOMPARE(storeRequest("DELETE", before.body, picture), 403);

    // Pictures of a licence's size, and only so many of them.
    const auto newPicture = [] {
        return QStringLiteral("organ/0_%1.png").arg(QRandomGenerator::global()->generate(), 8, 16);
    };
    QVERIFY2(!put(anonymous, newPicture(), QByteArray(6 * 1024 * 1024, 'p')), "a picture of 6 MB went in");
    // Starts at 1 for the picture already stored, so at the end it is the number of small pictures
    // that went in. The bound of 200 ends the loop if there were no limit, and the check after it
    // then fails with the count.
    int added = 1;
    while (added <= 200 && put(anonymous, newPicture(), "licence"))
        ++added;
    QVERIFY2(added <= 100, qPrintable(QString::number(added)));
    // The member's upload comes after the registration's key has been used up, to show that its
    // limit does not reach members.
    QVERIFY(put(logged, QStringLiteral("logo/after.png"), "a member's upload"));

    // A member reads both as they were.
    for (const auto& [key, content] : { std::make_pair(logo, QByteArray("zhangwei's logo")),
             std::make_pair(picture, QByteArray("licence")) }) {
        // Comparing the contents at the end proves that the refused uploads and deletions had no
        // effect: a refusal that had still written "replaced" or "defaced" would show here.
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        QVERIFY(logged.getObject(bucket, key, &sink).isSuccess());
        QCOMPARE(sink.data(), content);
    }
}

void TestStandinRules::eachRegistrationHasItsOwnPictureBudget()
{
    // A stranger's uploads spend his registration's pictures only: the next
    // registration form gets a key of its own and adds its licence.
    const ConfigBody stranger = configBeforeLogin();
    QVERIFY(!stranger.oss.accessKeyId.isEmpty());
    // Takes the whole configuration, so that each call signs with the key of the registration it
    // stands for. The key of the object is random, because an existing object cannot be replaced
    // and a repeated name would be refused for that reason.
    const auto put = [](const ConfigBody& config, const QByteArray& data) {
        OssClient client(config.oss.endpoint, config.oss.accessKeyId, config.oss.accessKeySecret);
        QBuffer source;
        source.setData(data);
        source.open(QIODevice::ReadOnly);
        const QString key = QStringLiteral("organ/0_%1.png").arg(QRandomGenerator::global()->generate(), 8, 16);
        return client.putObject(config.oss.bucketName, key, &source).isSuccess();
    };
    // Counts from 0 until the first refusal. Ten uploads succeed and the eleventh ends the loop;
    // the bound of 100 is there so that it ends in any case.
    int added = 0;
    while (added <= 100 && put(stranger, "x"))
        ++added;
    QCOMPARE(added, 10);
    const ConfigBody form = configBeforeLogin();
    // A different key id is what separates the budgets: with the same id the licence would be
    // charged to the ten pictures already spent.
    QVERIFY(form.oss.accessKeyId != stranger.oss.accessKeyId);
    QVERIFY2(put(form, "licence"), "the next registration could not add its picture");

    // One address holds only so many keys at once.
    QSet<QString> keys { stranger.oss.accessKeyId, form.oss.accessKeyId };
    for (int i = 0; i < 12; ++i)
        keys << configBeforeLogin().oss.accessKeyId;
    QVERIFY2(keys.size() <= 10, qPrintable(QString::number(keys.size())));
}

void TestStandinRules::storeRequestsAreRefusedBeforeTheirBody_data()
{
    // Names the part of the request that is falsified. Empty means that key and signature are
    // right and the length alone is at fault.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("status");
    // This length is above the picture limit too, since 6 MB are already refused with 413. The
    // expected 403 therefore also fixes the order: key and signature are judged before the
    // picture's size.
    QTest::newRow("unknown key") << "key" << qint64(10 * 1024 * 1024) << 403;
    QTest::newRow("wrong signature") << "signature" << qint64(10 * 1024 * 1024) << 403;
    QTest::newRow("larger than a registration's picture") << "" << qint64(6 * 1024 * 1024) << 413;
}

void TestStandinRules::storeRequestsAreRefusedBeforeTheirBody()
{
    // The head of an upload whose body never comes: refused at once, from
    // the head alone.
    QFETCH(QString, fault);
    QFETCH(qint64, length);
    QFETCH(int, status);
    const ConfigBody config = configBeforeLogin();
    QVERIFY(!config.oss.accessKeyId.isEmpty());
    const QByteArray date
        = QLocale::c().toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1()
        + " GMT";
    const QByteArray resource = '/' + config.oss.bucketName.toUtf8() + "/organ/0_unread.png";
    // For the wrong signature just the secret is exchanged, so the header stays well formed and
    // names a key the store knows. For the unknown key it is the other way round: the id is wrong
    // and the signature is made with the real secret.
    const QByteArray secret = fault == QLatin1String("signature") ? "not-the-secret" : config.oss.accessKeySecret.toUtf8();
    const QByteArray signature
        = QMessageAuthenticationCode::hash("PUT\n\n\n" + date + '\n' + resource, secret, QCryptographicHash::Sha1).toBase64();
    const QByteArray id = fault == QLatin1String("key") ? "no-such-key" : config.oss.accessKeyId.toUtf8();
    const QByteArray head = "PUT " + resource + " HTTP/1.1\r\nHost: 127.0.0.1\r\nDate: " + date
        + "\r\nAuthorization: OSS " + id + ':' + signature + "\r\nContent-Length: " + QByteArray::number(length)
        + "\r\n";
    // The empty body means that the announced bytes are not sent. If the store waited for them, no
    // status line would come within the time allowed and the comparison would fail.
    const QByteArray answer
        = rawRequest(QStringLiteral("127.0.0.1"), QUrl(config.oss.endpoint), head, QByteArray());
    QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status)), answer.constData());
}

void TestStandinRules::registrationsAtOnceGetIdsOfTheirOwn()
{
    // Two forms sent at the same moment; the chat account is made between
    // taking the id and storing the member.
    const QString phones[2] = { newPhone(), newPhone() };
    const QString password = QStringLiteral("member123");
    // Both forms, with their SMS codes, are complete before either is sent. Getting a code takes
    // time, and doing it in between would pull the two registrations apart.
    const RegisterParam forms[2] = { registrationForm(phones[0], password), registrationForm(phones[1], password) };
    for (const RegisterParam& form : forms)
        QVERIFY2(!form.vcode.isEmpty(), qPrintable(m_standin.report()));
    ApiResponse<LoginRespBody> replies[2];
    // One registration runs on its own thread while the other runs here, so the requests overlap.
    // Each writes to its own element of replies, and those are read after join(), when the thread
    // has finished.
    std::thread second([&] { ApiService::instance()->registerAccount(forms[1], &replies[1]); });
    ApiService::instance()->registerAccount(forms[0], &replies[0]);
    second.join();
    LoginRespBody made[2];
    for (int i = 0; i < 2; ++i) {
        QVERIFY2(replies[i].isSuccess(), qPrintable(replies[i].getReturnMsg()));
        made[i] = replies[i].body;
    }
    // Three ids are handed out for a registration: the user's, the chat account's and the
    // organisation's. Each has to be the registration's own, because sharing one would mix two
    // members' data.
    QVERIFY(made[0].user.id != made[1].user.id);
    QVERIFY(made[0].user.buID != made[1].user.buID);
    QVERIFY(made[0].organ.id != made[1].organ.id);

    // Each logs in and reaches the chat server with its own account.
    for (int i = 0; i < 2; ++i) {
        // A home folder for each client, so that the second does not find the first one's local
        // data. It is declared before the client and so is removed after the client object is
        // gone.
        QTemporaryDir home;
        ChildProcess client(QStringLiteral(E2E_CLIENT_PROGRAM));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUORVEL_HOME"), home.path());
        client.start({ QStringLiteral("--api"), m_standin.apiUrl(), QStringLiteral("--ca"), m_standin.caFile(),
                         QStringLiteral("--user"), phones[i], QStringLiteral("--password"), password },
            environment);
        // The client prints this line once it is connected, which takes more than a successful
        // login at the service. The report is shown if it does not come.
        QTRY_VERIFY2_WITH_TIMEOUT(client.hasLine(QStringLiteral("online")), qPrintable(client.report()), kStartMs);
        client.write(QStringLiteral("quit"));
        QVERIFY(client.process().waitForFinished(15000));
    }
    // Stored at the very end, so that m_memberPhone is set only when the whole test went through.
    // The tests that use the member check it first and stop with a clear message.
    m_memberPhone = phones[0];
    m_memberPassword = password;
    m_member = made[0];
}

void TestStandinRules::strangersAreNotPutIntoRooms()
{
    QVERIFY2(!m_memberPhone.isEmpty(), "needs the member registered before");
    LoginRespBody zhang;
    // This login is just for the ids in its answer; the session changes to the new member a few
    // lines on, and the requests that must be refused are sent as that member.
    QVERIFY(logIn(QStringLiteral("zhangwei"), m_standin.password(QStringLiteral("zhangwei")), &zhang));

    // A new member knows nobody yet: no partners, and a room with zhangwei
    // in it is refused, so his phone stays his.
    QVERIFY(logIn(m_memberPhone, m_memberPassword));
    ApiResponse<FriendsBody> friends;
    ApiService::instance()->getFriends(0, &friends);
    QVERIFY(friends.isSuccess());
    QVERIFY(friends.body.friends.isEmpty());
    ApiResponse<GroupChat> room;
    ApiService::instance()->createChatRoom(QStringLiteral("jzt_1_stranger_room"), QStringLiteral("拉人"),
        zhang.user.buID, m_member.user.buID, 0, &room);
    // The code is compared besides the failure, so that a malformed request or a broken connection
    // does not count as the refusal that is meant.
    QVERIFY(!room.isSuccess());
    QCOMPARE(room.getReturnCode(), QStringLiteral("403"));
    ApiResponse<QString> phone;
    // Asked after the room was refused: had the room been made in spite of the answer, sharing it
    // could have opened the phone number to the stranger.
    ApiService::instance()->getUserTelephone(QString::number(zhang.user.id), &phone);
    QVERIFY(!phone.isSuccess());
    QVERIFY(phone.body.isEmpty());

    // Among contacts a room is made as before.
    LoginRespBody wang;
    // The partner logs in first, to learn the chat id, and the creator second, because the session
    // that is open last is the one that sends the request.
    QVERIFY(logIn(QStringLiteral("wangfang"), m_standin.password(QStringLiteral("wangfang")), &wang));
    QVERIFY(logIn(QStringLiteral("zhangwei"), m_standin.password(QStringLiteral("zhangwei"))));
    ApiService::instance()->createChatRoom(
        QStringLiteral("jzt_1_partners_room"), QStringLiteral("伙伴"), wang.user.buID, zhang.user.buID, 0, &room);
    QVERIFY2(room.isSuccess(), qPrintable(room.getReturnMsg()));
}

void TestStandinRules::onlyTheOwnOrganisationIsCompleted()
{
    QVERIFY2(!m_memberPhone.isEmpty(), "needs the member registered before");
    QVERIFY(logIn(m_memberPhone, m_memberPassword));
    OrganInfo fields;
    // The same new name is sent to both organisations, so the two requests differ in the
    // organisation's id alone.
    fields.organName = QStringLiteral("改名汽配");

    // Another organisation: refused, not "done" with nothing done.
    ApiResponse<LoginRespBody> theirs;
    // The member gives his own user id with an organisation that is not his. The name is read back
    // afterwards, since a refusal must also have left the data alone.
    ApiService::instance()->completeOrganInfo(QString::number(m_member.user.id), 101, fields, &theirs);
    QVERIFY(!theirs.isSuccess());
    QCOMPARE(theirs.getReturnCode(), QStringLiteral("403"));
    ApiResponse<OrganFullInfoBody> seeded;
    ApiService::instance()->getOrganInfo(101, &seeded);
    QVERIFY(seeded.isSuccess());
    QVERIFY(seeded.body.organ.organName != QStringLiteral("改名汽配"));

    // The own one changes.
    ApiResponse<LoginRespBody> own;
    // Now with the id from the member's own registration, and read back through a second call
    // instead of trusting the answer to the change.
    ApiService::instance()->completeOrganInfo(QString::number(m_member.user.id), m_member.organ.id, fields, &own);
    QVERIFY2(own.isSuccess(), qPrintable(own.getReturnMsg()));
    ApiResponse<OrganFullInfoBody> mine;
    ApiService::instance()->getOrganInfo(m_member.organ.id, &mine);
    QVERIFY(mine.isSuccess());
    QCOMPARE(mine.body.organ.organName, QStringLiteral("改名汽配"));
}

void TestStandinRules::invitationsAreAnsweredByTheirAddresseeOnly()
{
    // wangfang's organisation is invited into the group by zhangwei's.
    const int group = m_group.toInt();
    // The group and the organisation named here are what an answer has to match. The table below
    // varies one of them, the role or the user at a time.
    const QVariantMap params { { QStringLiteral("grpId"), group }, { QStringLiteral("organName"), QStringLiteral("华东汽配") },
        { QStringLiteral("inviteOrganId"), 101 }, { QStringLiteral("inviteUserId"), 1001 },
        { QStringLiteral("inviteEmpId"), 1001 } };
    const QVariantMap pushed = push({ { QStringLiteral("to"), QStringLiteral("wangfang") },
        { QStringLiteral("notice"),
            QVariantMap { { QStringLiteral("noticeType"), 200 }, { QStringLiteral("busiType"), QStringLiteral("8002") },
                { QStringLiteral("title"), QStringLiteral("商圈邀请") }, { QStringLiteral("params"), params } } } });
    // The hook gives its reason when nothing was delivered; without the invitation in place the
    // refusals below would prove nothing.
    QVERIFY2(pushed.value(QStringLiteral("pushed")).toBool(), qPrintable(pushed.value(QStringLiteral("reason")).toString()));

    // One attempt to answer: who is logged in, the group, organisation and role sent, and whether
    // the service should take it.
    struct Answer
    {
        const char* user;
        int grpId;
        int organId;
        int type;
        bool accepted;
    };
    // The refused rows come first, while the invitation is still unanswered, so they fail for the
    // value that is wrong in them. The last two rows are both accepted, so an answer by a
    // colleague does not keep the addressee from answering too.
    const Answer answers[] = {
        { "zhangwei", group, 101, 1, false }, // not addressed to it
        { "wangfang", group, 102, 1, false }, // an invitation nobody sent
        { "wangfang", group, 101, 7, false }, // no such member role
        { "wangfang", group + 1000, 101, 1, false }, // another group
        { "liuyang", group, 101, 2, true }, // wangfang's colleague
        { "wangfang", group, 101, 1, true },
    };
    for (const Answer& answer : answers) {
        const QString user = QString::fromLatin1(answer.user);
        // The service judges by the session, not by an argument of the call, so each row needs its
        // own login.
        QVERIFY(logIn(user, m_standin.password(user)));
        ApiResponse<int> reply;
        ApiService::instance()->replyGroupInvitation(answer.grpId, answer.organId, 1001, 1001, answer.type, &reply);
        // Success is compared with the expectation in both directions. The message names user,
        // organisation and role, because the loop would otherwise not say which row failed.
        QVERIFY2(reply.isSuccess() == answer.accepted,
            qPrintable(QStringLiteral("%1 %2 %3: %4").arg(user).arg(answer.organId).arg(answer.type).arg(reply.getReturnMsg())));
    }
}

void TestStandinRules::oversizedBodiesAreRefusedUnread_data()
{
    QTest::addColumn<bool>("store");
    QTest::newRow("service") << false;
    QTest::newRow("object store") << true;
}

void TestStandinRules::oversizedBodiesAreRefusedUnread()
{
    // A request that announces 2.1 GB and sends none of it: the answer comes
    // at once, and the stand-in serves on.
    QFETCH(bool, store);
    // Without a token, so that no membership helps: the length has to be refused for a caller
    // nobody knows.
    SessionData::setAccessToken(QString());
    ApiResponse<ConfigBody> config;
    ApiService::instance()->getAppConfig(&config);
    QVERIFY2(config.isSuccess(), qPrintable(config.getReturnMsg()));
    const QUrl url(store ? config.body.oss.endpoint + QStringLiteral("/") + config.body.oss.bucketName
                             + QStringLiteral("/organ/0_big.png")
                         : m_standin.apiUrl() + QStringLiteral("/sys001"));
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(url.port()));
    QVERIFY(socket.waitForConnected(kChatMs));
    // The announced length, 2200000000, is larger than a signed 32-bit number can hold
    // (2147483647), so it also tests that the length is read in a wider type. Ten bytes of body
    // follow and then nothing. The store request carries no signature and still gets 413, so such
    // a length is refused before the key is looked at.
    socket.write((store ? "PUT " : "POST ") + url.path().toUtf8()
        + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
          "Content-Length: 2200000000\r\n\r\n{\"param\":{");
    QVERIFY(socket.waitForBytesWritten(kChatMs));
    QByteArray answer;
    // The condition is evaluated again and again, and each time it adds what has arrived since, so
    // a status line that comes in pieces is put together.
    QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).contains("\r\n"), kChatMs);
    QVERIFY2(answer.startsWith("HTTP/1.1 413"), answer.constData());

    ApiResponse<ConfigBody> after;
    // An ordinary request afterwards shows that the refusal did not bring the service down or
    // leave it waiting.
    ApiService::instance()->getAppConfig(&after);
    QVERIFY2(after.isSuccess(), qPrintable(after.getReturnMsg()));
}

void TestStandinRules::refusedRequestsCloseTheirConnectionAtOnce_data()
{
    QTest::addColumn<bool>("store");
    QTest::newRow("service, too long") << false;
    QTest::newRow("object store, unknown key") << true;
}

void TestStandinRules::refusedRequestsCloseTheirConnectionAtOnce()
{
    // Twenty refused uploads whose bodies come slowly: each connection is
    // closed after its answer, and a member's upload of one byte goes in.
    QFETCH(bool, store);
    const ConfigBody anonymous = configBeforeLogin();
    QVERIFY(!anonymous.oss.accessKeyId.isEmpty());
    const QUrl url(store ? anonymous.oss.endpoint + QLatin1Char('/') + anonymous.oss.bucketName
                             + QStringLiteral("/organ/0_slow.png")
                         : m_standin.apiUrl() + QStringLiteral("/sys002"));
    const QByteArray date
        = QLocale::c().toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1()
        + " GMT";
    // Each head is built to fail for one reason. For the store 1 MB is below the picture limit, so
    // the unknown key decides and gives 403; for the service the key plays no part, and 2 MB is
    // too long and gives 413.
    const QByteArray head = store
        ? "PUT " + url.path().toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nDate: " + date
            + "\r\nAuthorization: OSS no-such-key:c2lnbmF0dXJl\r\nContent-Length: 1000000\r\n\r\n"
        : "POST " + url.path().toUtf8()
            + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: 2000000\r\n\r\n";
    std::vector<std::unique_ptr<QTcpSocket>> refused;
    for (int i = 0; i < 20; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QStringLiteral("127.0.0.1"), quint16(url.port()));
        QVERIFY(socket->waitForConnected(kChatMs));
        socket->write(head + "{\"param\":");
        QVERIFY(socket->waitForBytesWritten(kChatMs));
        refused.push_back(std::move(socket));
    }
    for (const auto& socket : refused) {
        QByteArray answer;
        QTRY_VERIFY_WITH_TIMEOUT((answer += socket->readAll()).contains("\r\n"), kChatMs);
        QVERIFY2(answer.startsWith(store ? "HTTP/1.1 403" : "HTTP/1.1 413"), answer.constData());
        QTRY_VERIFY_WITH_TIMEOUT(socket->state() == QAbstractSocket::UnconnectedState, kChatMs);
    }

    QVERIFY(logIn(QStringLiteral("zhangwei"), m_standin.password(QStringLiteral("zhangwei"))));
    ApiResponse<ConfigBody> member;
    ApiService::instance()->getAppConfig(&member);
    QVERIFY2(member.isSuccess(), qPrintable(member.getReturnMsg()));
    OssClient client(member.body.oss.endpoint, member.body.oss.accessKeyId, member.body.oss.accessKeySecret);
    QBuffer source;
    source.setData("x");
    source.open(QIODevice::ReadOnly);
    // A small upload that must succeed after the twenty refusals, to show that they left the store
    // able to take a member's data.
    QVERIFY(client.putObject(member.body.oss.bucketName, QStringLiteral("logo/one-byte.png"), &source).isSuccess());
}

void TestStandinRules::postsAreTakenAsJsonOnly_data()
{
    // A web page may post any text as text/plain (or as a form) without
    // asking first; JSON only where it is allowed to.
    QTest::addColumn<QString>("service");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("taken");
    // The refused rows cover both a hook and an ordinary service. The look-alike begins with the
    // accepted type, so a comparison of beginnings would let it through; the last row has capitals
    // and a parameter, which must not matter.
    QTest::newRow("hook as text") << "standinhold" << QByteArray("text/plain") << false;
    QTest::newRow("hook as a form") << "standinpush" << QByteArray("application/x-www-form-urlencoded") << false;
    QTest::newRow("hook without a type") << "standinhold" << QByteArray() << false;
    QTest::newRow("service as text") << "sys002" << QByteArray("text/plain;charset=UTF-8") << false;
    QTest::newRow("JSON look-alike") << "sys002" << QByteArray("application/jsonp") << false;
    QTest::newRow("hook as JSON") << "standinhold" << QByteArray("application/json") << true;
    QTest::newRow("service as JSON with a charset") << "sys002" << QByteArray("Application/JSON; charset=utf-8")
                                                    << true;
}

void TestStandinRules::postsAreTakenAsJsonOnly()
{
    QFETCH(QString, service);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, taken);
    // Lets go of what nothing holds: harmless when taken.
    const QByteArray body = R"({"param":{"user":"wangfang","what":"offline","held":false}})";
    const QByteArray answer = rawPost(QStringLiteral("127.0.0.1"), service, contentType, body);
    const QByteArray status = answer.left(answer.indexOf("\r\n"));
    if (!taken) {
        QVERIFY2(status.startsWith("HTTP/1.1 415"), answer.constData());
        return;
    }
    QVERIFY2(status.startsWith("HTTP/1.1 200"), answer.constData());
    // Four bytes on from the blank line the body begins. The service reports its own result there,
    // so a 200 in the status line alone does not show that the request was understood.
    const QJsonObject reply = QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
    QCOMPARE(reply.value(QStringLiteral("retCode")).toString(), QStringLiteral("200"));
}

void TestStandinRules::otherWebOriginsAreNotAnswered_data()
{
    QTest::addColumn<QByteArray>("method");
    // Browsers ask with OPTIONS before a page may send JSON to another origin, and look at the
    // answer to the post itself before showing it to the page. Permission must be absent from
    // both.
    QTest::newRow("the question before a JSON post") << QByteArray("OPTIONS");
    QTest::newRow("the post itself") << QByteArray("POST");
}

void TestStandinRules::otherWebOriginsAreNotAnswered()
{
    // A page of any site the user has open asks to hold a user's history:
    // its browser is never told it may.
    QFETCH(QByteArray, method);
    const QUrl url(m_standin.apiUrl() + QStringLiteral("/standinhold"));
    const QByteArray body = R"({"param":{"user":"wangfang","what":"offline","held":false}})";
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(url.port()));
    QVERIFY(socket.waitForConnected(kChatMs));
    // The Origin header is what a browser adds for a page of another site. The OPTIONS request
    // names the method and header it would like to use and has no body.
    QByteArray request = method + ' ' + url.path().toUtf8()
        + " HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://pages.example\r\n";
    if (method == "OPTIONS")
        request += "Access-Control-Request-Method: POST\r\nAccess-Control-Request-Headers: content-type\r\n\r\n";
    else
        request += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
            + body;
    socket.write(request);
    QByteArray answer;
    QDeadlineTimer deadline(kChatMs);
    while (!deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        answer += socket.readAll();
    }
    answer += socket.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 "), answer.constData());
    // Header names may be written in any case, so the head is lowered before the search. The
    // common beginning covers the whole family of permission headers, for origin, methods and
    // headers alike. The status is left open, because it is the missing permission that makes a
    // browser refuse.
    const QByteArray head = answer.left(answer.indexOf("\r\n\r\n")).toLower();
    QVERIFY2(!head.contains("access-control-allow-"), head.constData());
}

void TestStandinRules::heldRequestsLeaveTheServiceToOthers()
{
    // Twenty requests for a room's lines wait while liuyang's history is
    // held; everybody else is served meanwhile.
    LoginRespBody liu;
    QVERIFY(logIn(QStringLiteral("liuyang"), m_standin.password(QStringLiteral("liuyang")), &liu));
    QVERIFY(m_standin.hold(QStringLiteral("liuyang"), QStringLiteral("history"), true, kChatMs));
    const QUrl url(m_standin.apiUrl() + QStringLiteral("/rms004"));
    // The access token is written into the body by hand, because the requests go over plain
    // sockets. It is this user's token that makes them subject to the hold.
    const QByteArray body = QJsonDocument(QJsonObject { { "accessToken", liu.accessToken },
                                              { "param", QJsonObject { { "roomId", "jzt_1_standin_partners" } } } })
                                .toJson(QJsonDocument::Compact);
    std::vector<std::unique_ptr<QTcpSocket>> held;
    // Sent without reading an answer, so that twenty requests are open at the same moment.
    for (int i = 0; i < 20; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QStringLiteral("127.0.0.1"), quint16(url.port()));
        QVERIFY(socket->waitForConnected(kChatMs));
        socket->write("POST " + url.path().toUtf8()
            + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QVERIFY(socket->waitForBytesWritten(kChatMs));
        held.push_back(std::move(socket));
    }
    // Two different calls, one without a login and one that logs in another user, must come back
    // while the twenty wait. If waiting requests used up the service's capacity, these would hang.
    const ConfigBody config = configBeforeLogin();
    QVERIFY(!config.oss.accessKeyId.isEmpty());
    QVERIFY(logIn(QStringLiteral("wangfang"), m_standin.password(QStringLiteral("wangfang"))));

    // Let go, every one of them is answered.
    QVERIFY(m_standin.hold(QStringLiteral("liuyang"), QStringLiteral("history"), false, kChatMs));
    for (const auto& socket : held) {
        QByteArray answer;
        QTRY_VERIFY_WITH_TIMEOUT((answer += socket->readAll()).contains("\r\n"), kChatMs);
        QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
    }
}

void TestStandinRules::manyAddressesCannotFloodOneNumber()
{
    // Forty addresses ask for codes to wangfang's number, one each: they
    // share one allowance, and she still gets hers where she logged in from.
    const StandinAccount wang = m_standin.accounts().value(QStringLiteral("wangfang"));
    const QByteArray ask
        = QJsonDocument(QJsonObject { { "param", QJsonObject { { "bindPhone", wang.phone } } } }).toJson(QJsonDocument::Compact);
    // The service's own result code from the body of a raw answer. Texts such as "bind failed" are
    // not JSON and give an empty string, which equals no expected code.
    const auto retCode = [](const QByteArray& answer) {
        return QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4))
            .object()
            .value(QStringLiteral("retCode"))
            .toString();
    };
    const QString owner = QStringLiteral("127.0.0.5");
    const QByteArray login = QJsonDocument(QJsonObject { { "param",
                                               QJsonObject { { "userName", wang.phone }, { "passWord", wang.password } } } })
                                 .toJson(QJsonDocument::Compact);
    // Logging in from this address is what makes it known as the owner's; the test relies on it
    // for the last request, which comes after the strangers have used up their share.
    QCOMPARE(retCode(rawPost(owner, QStringLiteral("oum101"), "application/json", login)), QStringLiteral("200"));

    // Earlier tests may have caused codes for this number, so the result is measured as a
    // difference.
    const int before = m_standin.smsCodes(wang.phone).size();
    int sent = 0;
    // Each address asks once, so no limit that belongs to a single asker is reached. What stops
    // them is the number's allowance for askers not known as its owner's.
    for (int i = 1; i <= 40; ++i) {
        if (retCode(rawPost(QStringLiteral("127.0.1.%1").arg(i), QStringLiteral("sys010"), "application/json", ask))
            == QLatin1String("200"))
            ++sent;
    }
    QCOMPARE(sent, StandinSmsCodes::kCodesPerNumberFromOthersPerDay);
    QCOMPARE(retCode(rawPost(owner, QStringLiteral("sys010"), "application/json", ask)), QStringLiteral("200"));
    // The codes given to strangers and one for the owner, on top of those there before. The count
    // is awaited because an SMS is recorded some time after its request was answered.
    QTRY_COMPARE_WITH_TIMEOUT(m_standin.smsCodes(wang.phone).size(), before + sent + 1, kChatMs);
}

void TestStandinRules::strangersTogetherLeaveTheOwnerHisShare()
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    StandinSmsCodes codes([&now] { return now; });
    const QString number = QStringLiteral("13700000001");
    QString verId;
    QString code;
    QString refusal;
    const auto ask = [&](const QString& from) { return codes.issue(number, from, &verId, &code, &refusal); };
    // Tells the object directly what a login tells the running service: this address belongs to
    // the owner of the number.
    codes.vouch(number, QStringLiteral("127.0.0.1"));

    int sent = 0;
    // Forty addresses, i from 2 to 41, leaving out the owner's, which ends in 1. The clock stands
    // still, so the whole count falls into one day.
    for (int i = 2; i < 42; ++i)
        sent += ask(QStringLiteral("127.0.0.%1").arg(i)) ? 1 : 0;
    QCOMPARE(sent, StandinSmsCodes::kCodesPerNumberFromOthersPerDay);
    // Succeeds although the strangers' common allowance is spent, because a vouched address is not
    // counted against it.
    QVERIFY2(ask(QStringLiteral("127.0.0.1")), qPrintable(refusal));
    // Another number is not held up by this one.
    QVERIFY(codes.issue(QStringLiteral("13700000002"), QStringLiteral("127.0.0.50"), &verId, &code, &refusal));
    // The owner's address is known as such for so long.
    now = now.addDays(StandinSmsCodes::kOwnerDays).addSecs(1);
    for (int i = 2; i < 2 + StandinSmsCodes::kCodesPerNumberFromOthersPerDay; ++i)
        QVERIFY(ask(QStringLiteral("127.0.0.%1").arg(i)));
    QVERIFY(!ask(QStringLiteral("127.0.0.1")));
    // A day later the strangers ask again.
    now = now.addDays(1).addSecs(1);
    QVERIFY2(ask(QStringLiteral("127.0.0.2")), qPrintable(refusal));
}

void TestStandinRules::withoutTheOptionThereAreNoHooksAndNothingHeld()
{
    // A stand-in started without its test hooks, on a state folder where a
    // killed one left wangfang's kept lines held.
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("standin"));
    QVERIFY(QDir().mkpath(state + QStringLiteral("/hold")));
    // An empty flag file as a hold leaves it: its presence is the hold. It is written before the
    // start, since clearing such remains is the job of the start.
    QFile flag(state + QStringLiteral("/hold/offline-bu1003"));
    QVERIFY(flag.open(QIODevice::WriteOnly));
    flag.close();
    ChildProcess standin(QStringLiteral(STANDIN_PROGRAM));
    standin.start({ QStringLiteral("--state"), state });
    QVERIFY2(QTest::qWaitFor([&] { return standin.hasLine(QStringLiteral("ready")); }, kStartMs),
        qPrintable(standin.report()));
    QVERIFY(!flag.exists());

    QFile info(state + QStringLiteral("/standin.json"));
    QVERIFY(info.open(QIODevice::ReadOnly));
    const QUrl api(QJsonDocument::fromJson(info.readAll()).object().value(QStringLiteral("apiUrl")).toString());
    // Paired by index with the hook names below. Both are well-formed calls, so a refusal cannot
    // be put down to their contents.
    const QVariantMap calls[] = {
        { { "user", "wangfang" }, { "what", "history" }, { "held", true } },
        { { "to", "wangfang" }, { "notice", QVariantMap { { "noticeType", 300 }, { "title", "t" } } } },
    };
    const QString hooks[] = { QStringLiteral("standinhold"), QStringLiteral("standinpush") };
    for (int i = 0; i < 2; ++i) {
        QNetworkRequest request(QUrl(api.toString() + QLatin1Char('/') + hooks[i]));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(m_network.post(
            request, QJsonDocument::fromVariant(QVariantMap { { QStringLiteral("param"), calls[i] } }).toJson()));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(reply->isFinished() || finished.wait(kChatMs));
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        // The code is read from the JSON answer, and a "result" must be absent as well, so that a
        // hook which worked but reported 404 would still be noticed.
        QCOMPARE(answer.value(QStringLiteral("retCode")).toString(), QStringLiteral("404"));
        QVERIFY2(!answer.contains(QStringLiteral("result")), qPrintable(hooks[i]));
    }
    // The hold request was the first of the two calls; had it taken effect, it would have left a
    // flag here.
    QVERIFY(!QDir(state + QStringLiteral("/hold")).exists() || QDir(state + QStringLiteral("/hold")).isEmpty());
    standin.stop();
}

void TestStandinRules::endsWithTheProcessThatStartedIt_data()
{
    QTest::addColumn<bool>("keepRunning");
    QTest::newRow("started by a test") << false;
    QTest::newRow("started to keep running") << true;
}

void TestStandinRules::endsWithTheProcessThatStartedIt()
{
    // A shell starts the stand-in and is killed, as a test program that
    // dies would be.
    QFETCH(bool, keepRunning);
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("standin"));
    QProcess shell;
    // $0 is the program and $1 the state folder. $2 is left unquoted on purpose of its use: when
    // it is empty it disappears instead of becoming an empty argument. The output goes to a log
    // file, so the shell's own output carries just the process id from echo, and read keeps the
    // shell alive on its open input until it is killed.
    shell.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), QStringLiteral("\"$0\" --state \"$1\" $2 >\"$1.log\" 2>&1 </dev/null & echo $!; read -r line"),
            QStringLiteral(STANDIN_PROGRAM), state, keepRunning ? QStringLiteral("--keep-running") : QString() });
    QVERIFY(shell.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(shell.canReadLine(), kChatMs);
    const auto standin = static_cast<pid_t>(shell.readLine().trimmed().toLongLong());
    QVERIFY(standin > 0);
    const QString info = state + QStringLiteral("/standin.json");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(info) || !running(standin), kStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(pidIn(state + QStringLiteral("/prosody/prosody.pid")) > 0 || !running(standin), kChatMs);
    // Read before the kill, because the pid file may be gone once the chat server has ended.
    const pid_t prosody = pidIn(state + QStringLiteral("/prosody/prosody.pid"));
    QVERIFY(running(standin));
    QVERIFY(running(prosody));

    shell.kill();
    QVERIFY(shell.waitForFinished(kChatMs));
    if (!keepRunning) {
        QTRY_VERIFY_WITH_TIMEOUT(!running(standin) && !running(prosody), kChatMs);
        return;
    }
    // Still serving once its starter is gone, until told to end.
    QFile file(info);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString api = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("apiUrl")).toString();
    QNetworkRequest request(QUrl(api + QStringLiteral("/sys002")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A real request, since a process may exist and no longer answer. The empty param is enough
    // for a result code of 200.
    std::unique_ptr<QNetworkReply> reply(m_network.post(request, QByteArray(R"({"param":{}})")));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(reply->isFinished() || finished.wait(kChatMs));
    QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("retCode")).toString(),
        QStringLiteral("200"));
    QVERIFY(running(standin));
    QVERIFY(running(prosody));
    QCOMPARE(::kill(standin, SIGTERM), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!running(standin) && !running(prosody), kChatMs);
}

void TestStandinRules::aStrangersGuessesLeaveTheOwnerHisCodes()
{
    // The first test guessed wrong five times on a code asked for
    // zhangwei's number; he still logs in by a code of his own.
    const StandinAccount zhang = m_standin.accounts().value(QStringLiteral("zhangwei"));
    // Taken before the first request, so that the code awaited later is the new one and not the
    // one the first test guessed on.
    const int seen = m_standin.smsCodes(zhang.phone).size();
    ApiResponse<VerificationCodes> codes;
    // One code a minute for a number: asked again until the minute is over.
    QElapsedTimer asked;
    // The condition is polled far more often than a request should go out. The first round asks at
    // once, because the timer is not yet valid, and later rounds ask when a second has passed. Two
    // minutes are allowed, twice the interval between codes.
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (asked.isValid() && asked.elapsed() < 1000)
                return false;
            asked.start();
            ApiService::instance()->getVerificationCode(zhang.phone, &codes);
            return codes.isSuccess();
        },
        120000));
    QTRY_VERIFY_WITH_TIMEOUT(!smsCode(zhang.phone, seen).isEmpty(), kChatMs);
    ApiResponse<LoginRespBody> login;
    // The verId is the one from the request that succeeded. Five wrong guesses were charged to
    // this number in the first test, so the login shows that they do not spoil a code issued
    // afterwards.
    ApiService::instance()->loginByVerifyCode(zhang.phone, codes.body.verId, smsCode(zhang.phone, seen), &login);
    QVERIFY2(login.isSuccess(), qPrintable(login.getReturnMsg()));
    QCOMPARE(login.body.user.userName, zhang.userName);
}

// Runs the tests with an event loop but without a graphical application, so sockets, replies and
// child processes work on a machine with no display.
QTEST_GUILESS_MAIN(TestStandinRules)
#include "tst_standinrules.moc"
