// Login and the session, the user's own details and the settings a client
// asks for at its start.
#include "StandinRestServer.h"

#include "ChatMemberInfo.h"
#include "ConfigBody.h"
#include "LoginRespBody.h"
#include "SessionUserInfo.h"
#include "StandinRestServerUtil.h"
#include "VerificationCodes.h"

#include <QDateTime>

using namespace StandinRestServerUtil;

namespace {

// A registration's key for its pictures lasts as long as filling in a form
// may take; an address holds at most so many at once and is handed its
// newest again beyond them.
constexpr int kRegistrationKeyMinutes = 60;
constexpr int kRegistrationKeysPerAddress = 10;

constexpr int kMaxNickLength = 30;

} // namespace

// The user-info service as the mine page uses it: only the nickname is kept
// (in the state folder, as the community keeps it), and only the caller's own.
QVariant StandinRestServer::updateUserInfo(const Call& call)
{
    const QString nick = call.param.value(QStringLiteral("nickName")).toString().trimmed();
    if (nick.size() > kMaxNickLength)
        throw Refusal { QStringLiteral("500"), QStringLiteral("昵称过长") };
    if (!nick.isEmpty()) {
        QMutexLocker locker(&m_nickMutex);
        if (!appendJsonLine(m_peers.changesFile,
                QJsonObject { { QStringLiteral("user"), call.user->id }, { QStringLiteral("nickName"), nick } }))
            throw Refusal { QStringLiteral("500"), QStringLiteral("修改失败") };
        m_nickNames.insert(call.user->id, nick);
    }
    return QVariant();
}

QVariantMap StandinRestServer::loginBody(const StandinSeed::User& user)
{
    const StandinSeed::Organ* organ = organById(user.organId);
    LoginRespBody body;
    body.user.id = user.id;
    body.user.userName = user.userName;
    body.user.bindPhone = user.phone;
    body.user.organID = user.organId;
    body.user.isMain = user.isMain ? 1 : 0;
    body.user.status = 1;
    body.user.staffName = user.staffName;
    body.user.nickName = nickOf(user);
    body.user.buID = user.buId;
    body.user.jid = jid(user);
    body.user.organName = organ ? organ->name : QString();
    body.user.loginTime = secondsNow();
    if (organ) {
        body.organ.id = organ->id;
        body.organ.organName = organ->name;
        body.organ.organAbbr = organ->abbr;
        body.organ.telephone = organ->telephone;
        body.organ.address = organ->address;
        body.organ.status = 1;
    }
    body.organEmployee.buID = user.buId;
    body.organEmployee.userID = user.id;
    body.organEmployee.organID = user.organId;
    body.organEmployee.nickName = nickOf(user);
    body.organEmployee.staffName = user.staffName;
    body.organEmployee.bindPhone = user.phone;
    body.organEmployee.isMain = body.user.isMain;
    body.jid = body.user.jid;
    body.userID = user.id;
    body.organID = user.organId;
    body.imToken = user.imToken;
    body.isCs = user.isCs ? 1 : 0;
    // The client keeps the login's membership for the session: its grade
    // decides whether a business-group invitation can be answered.
    body.mbInfoExt = membership(user.organId);
    body.accessToken = newToken();
    {
        QMutexLocker locker(&m_mutex);
        m_tokens.insert(body.accessToken, user.buId);
    }
    return body.toMap();
}

QVariantMap StandinRestServer::memberOf(const StandinSeed::User& user) const
{
    const StandinSeed::Organ* organ = organById(user.organId);
    ChatMemberInfo member;
    member.buId = user.buId;
    member.userId = user.id;
    member.organId = user.organId;
    member.organName = organ ? organ->name : QString();
    member.organAbbr = organ ? organ->abbr : QString();
    member.staffName = user.staffName;
    member.nickName = nickOf(user);
    member.bindPhone = user.phone;
    member.isMain = user.isMain ? 1 : 0;
    return member.toMap();
}

QVariant StandinRestServer::login(const Call& call)
{
    const QString name = call.param.value(QStringLiteral("userName")).toString();
    const QString password = call.param.value(QStringLiteral("passWord")).toString();
    if (name.isEmpty() && password.isEmpty()) {
        // The silent re-login after a restart: the stored access token alone.
        QString buId;
        {
            QMutexLocker locker(&m_mutex);
            buId = m_tokens.value(call.envelope.value(QStringLiteral("accessToken")).toString());
        }
        const StandinSeed::User* user = userByBuId(buId);
        if (!user)
            throw Refusal { QStringLiteral("401"), QStringLiteral("登录已失效，请重新登录") };
        return loginBody(*user);
    }
    const StandinSeed::User* user = userByLogin(name);
    if (!user || !passwordMatches(*user, password))
        throw Refusal { QStringLiteral("500"), QStringLiteral("用户名或密码错误") };
    m_log(QStringLiteral("login: %1").arg(user->userName));
    m_smsCodes.vouch(user->phone, call.address);
    return loginBody(*user);
}

QVariantMap StandinRestServer::newSmsCode(const QString& phone, const QString& address)
{
    VerificationCodes body;
    QString code;
    QString refusal;
    if (!m_smsCodes.issue(phone, address, &body.verId, &code, &refusal))
        throw Refusal { QStringLiteral("500"), refusal };
    // There is no SMS here: the console shows the code instead. The reply
    // carries only the code's id; the code is checked here.
    m_log(QStringLiteral("SMS code for %1: %2 (valid %3 minutes)").arg(phone, code).arg(StandinSmsCodes::kCodeMinutes));
    return body.toMap();
}

void StandinRestServer::checkSmsCode(const QString& phone, const QString& verId, const QString& code, bool useUp)
{
    switch (m_smsCodes.check(phone, verId, code, useUp)) {
    case StandinSmsCodes::Check::Right:
        return;
    case StandinSmsCodes::Check::Unknown:
        throw Refusal { QStringLiteral("500"), QStringLiteral("验证码已失效，请重新获取") };
    case StandinSmsCodes::Check::Wrong:
        throw Refusal { QStringLiteral("500"), QStringLiteral("验证码错误") };
    case StandinSmsCodes::Check::Spent:
        throw Refusal { QStringLiteral("500"), QStringLiteral("验证码错误次数过多，请重新获取") };
    }
}

QVariant StandinRestServer::sendSmsCode(const Call& call)
{
    // Login by code and password recovery: any mobile number gets a code; a
    // number without an account learns so when it uses the code.
    const QString phone = call.param.value(QStringLiteral("bindPhone")).toString();
    if (!isMobile(phone))
        throw Refusal { QStringLiteral("500"), QStringLiteral("请输入正确的手机号") };
    return newSmsCode(phone, call.address);
}

QVariant StandinRestServer::loginBySms(const Call& call)
{
    const QString phone = call.param.value(QStringLiteral("bindPhone")).toString();
    const QString verId = call.param.value(QStringLiteral("verId")).toString();
    const QString code = call.param.value(QStringLiteral("vcode")).toString();
    const StandinSeed::User* user = userByLogin(phone);
    if (!user || user->phone != phone) {
        // Checked without using the code up: the client goes on to register
        // the number with the same code.
        checkSmsCode(phone, verId, code, false);
        throw Refusal { QStringLiteral("500"), QStringLiteral("该用户未注册") };
    }
    checkSmsCode(phone, verId, code);
    m_smsCodes.vouch(phone, call.address);
    m_log(QStringLiteral("login by SMS code: %1").arg(user->userName));
    return loginBody(*user);
}

QVariant StandinRestServer::refreshLogin(const Call& call)
{
    return loginBody(*call.user);
}

QVariant StandinRestServer::logout(const Call& call)
{
    QMutexLocker locker(&m_mutex);
    m_tokens.remove(call.envelope.value(QStringLiteral("accessToken")).toString());
    return QVariant();
}

QVariant StandinRestServer::appConfig(const Call& call)
{
    // Asked for without a login by the registration form; a session that is
    // no longer valid is still told to log in again.
    // The client sends "kzq" in place of a token before anyone has logged in.
    const QString token = call.envelope.value(QStringLiteral("accessToken")).toString();
    const bool loggedIn = !token.isEmpty() && token != QLatin1String("kzq");
    if (loggedIn) {
        QMutexLocker locker(&m_mutex);
        if (!m_tokens.contains(token))
            throw Refusal { QStringLiteral("401"), QStringLiteral("登录已失效，请重新登录") };
    }
    ConfigBody body;
    body.im.imDomain = m_peers.imDomain;
    body.im.imIp = m_peers.imHost;
    body.im.imPcPort = QString::number(m_peers.imPort);
    body.oss.endpoint = m_peers.ossEndpoint;
    // Before a login only a key that adds one registration's pictures,
    // never the store's own key pair.
    if (loggedIn) {
        body.oss.accessKeyId = m_peers.ossKeyId;
        body.oss.accessKeySecret = m_peers.ossKeySecret;
    } else {
        const RegistrationKey key = registrationKey(call.address);
        body.oss.accessKeyId = key.id;
        body.oss.accessKeySecret = key.secret;
    }
    body.oss.bucketName = m_peers.ossBucket;
    body.oss.imgServer = m_peers.ossImageHost;
    body.oss.serverDateTime = secondsNow();
    body.csTelephone = QStringLiteral("400-000-0000");
    body.csWorkTime = QStringLiteral("周一至周六 8:30-18:00");
    return body.toMap();
}

StandinRestServer::RegistrationKey StandinRestServer::registrationKey(const QString& address)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The object store learns of a key before anyone is handed it.
    QMutexLocker locker(&m_mutex);
    for (auto it = m_registrationKeys.begin(); it != m_registrationKeys.end();) {
        QList<RegistrationKey>& keys = it.value();
        while (!keys.isEmpty() && keys.constFirst().issued.secsTo(now) >= kRegistrationKeyMinutes * 60)
            m_peers.dropUploadKey(keys.takeFirst().id);
        if (keys.isEmpty())
            it = m_registrationKeys.erase(it);
        else
            ++it;
    }
    QList<RegistrationKey>& keys = m_registrationKeys[address];
    if (keys.size() >= kRegistrationKeysPerAddress)
        return keys.constLast();
    RegistrationKey key;
    key.id = newToken();
    key.secret = newToken();
    key.issued = now;
    m_peers.addUploadKey(key.id, key.secret);
    keys << key;
    return key;
}

QVariant StandinRestServer::appVersion(const Call& call)
{
    return m_peers.appVersion ? m_peers.appVersion(call.param) : QVariant();
}

QVariant StandinRestServer::sessionUser(const Call& call)
{
    const StandinSeed::User* user = call.param.contains(QStringLiteral("buId"))
        ? userByMainBuId(call.param.value(QStringLiteral("buId")).toString())
        : userById(call.param.value(QStringLiteral("queryUserId")).toInt());
    if (!user)
        throw Refusal { QStringLiteral("500"), QStringLiteral("用户不存在") };
    const StandinSeed::Organ* organ = organById(user->organId);
    SessionUserInfo body;
    body.userId = user->id;
    body.buId = user->buId;
    body.organId = user->organId;
    body.organName = organ ? organ->name : QString();
    body.organAbbr = organ ? organ->abbr : QString();
    body.staffName = user->staffName;
    body.nickName = nickOf(*user);
    body.isMain = user->isMain ? 1 : 0;
    return body.toMap();
}

QVariant StandinRestServer::userTelephone(const Call& call)
{
    const QVariant uid = call.param.value(QStringLiteral("uid"));
    const StandinSeed::User* user = userById(uid.toInt());
    if (!user)
        user = userByBuId(uid.toString());
    QString telephone;
    if (user && acquainted(*call.user, *user))
        telephone = user->phone;
    else if (user)
        throw Refusal { QStringLiteral("403"), QStringLiteral("无权查看该用户的电话") };
    else if (uid.toInt() == -1)
        telephone = organById(m_seed.group.ownerOrganId)->telephone;
    else
        throw Refusal { QStringLiteral("500"), QStringLiteral("用户不存在") };
    return QVariantMap { { QStringLiteral("telephone"), telephone } };
}

bool StandinRestServer::passwordMatches(const StandinSeed::User& user, const QString& password) const
{
    QString digest;
    {
        QMutexLocker locker(&m_accountsMutex);
        digest = m_passwordDigests.value(user.buId);
    }
    if (!digest.isEmpty())
        return digestMatches(digest, password);
    return !user.password.isEmpty() && user.password == password;
}
