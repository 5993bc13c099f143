#include "StandinRestServer.h"

#include "AnnouncementBody.h"
#include "AnnouncementDetail.h"
#include "BusiGroupAdBody.h"
#include "BusiGroupMembersBody.h"
#include "BusinessGroupBody.h"
#include "BusinessGroupDetailBody.h"
#include "CategoryBody.h"
#include "ChatRoomDetail.h"
#include "ConfigBody.h"
#include "EmployeeExt.h"
#include "FriendsBody.h"
#include "GroupAgreementBody.h"
#include "GroupAgreementsBody.h"
#include "GroupAgreementStatus.h"
#include "GroupChat.h"
#include "GroupServiceStaffInfoListBody.h"
#include "GrpAdBody.h"
#include "LatestNews.h"
#include "LoginRespBody.h"
#include "MsgCollectProjects.h"
#include "MsgRecordsBody.h"
#include "NewsListBody.h"
#include "OrganFullInfoBody.h"
#include "QuickReplyBody.h"
#include "ResultCount.h"
#include "ServiceRespBody.h"
#include "ServiceSessionListBody.h"
#include "ServiceStaffListBody.h"
#include "SessionListBody.h"
#include "SessionUserInfo.h"
#include "SimpleOrganBody.h"
#include "TransferOrderMsgRecordsBody.h"
#include "StandinPages.h"
#include "StoreManage.h"
#include "StrictSelectionInfo.h"
#include "VerificationCodes.h"
#include "VipInfoExtBody.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <exception>
#include <initializer_list>

namespace {

constexpr auto kOk = "200";
// A registration's key for its pictures lasts as long as filling in a form
// may take; an address holds at most so many at once and is handed its
// newest again beyond them.
constexpr int kRegistrationKeyMinutes = 60;
constexpr int kRegistrationKeysPerAddress = 10;

// A service's refusal: retCode and the message the client shows.
struct Refusal
{
    QString code;
    QString message;
};

// One agreement per member role: 1 buyer, 2 seller.
GroupAgreement agreement(int id, const QString& groupName)
{
    GroupAgreement item;
    item.id = id;
    item.type = id;
    item.title = QStringLiteral("%1%2成员协议").arg(groupName, id == 1 ? QStringLiteral("买家") : QStringLiteral("卖家"));
    item.content = QStringLiteral("<p>第一条 遵守群规，诚信交易。</p><p>第二条 不发布虚假商品信息。</p>");
    return item;
}

CIndustryList categoryOf(int id, const char* name, int parent, int children)
{
    CIndustryList item;
    item.id = id;
    item.name = QString::fromUtf8(name);
    item.parentID = parent;
    item.childCnt = children;
    item.level = parent == 0 ? 1 : 2;
    return item;
}

QString newToken()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

QVariantMap reply(const QString& code, const QString& message, const QVariant& result, const QVariant& reqSeq)
{
    QVariantMap map;
    map.insert(QStringLiteral("retCode"), code);
    map.insert(QStringLiteral("retMsg"), message);
    map.insert(QStringLiteral("errMsg"), QString());
    map.insert(QStringLiteral("reqSeq"), reqSeq);
    if (result.isValid())
        map.insert(QStringLiteral("result"), result);
    return map;
}

bool isMobile(const QString& phone)
{
    static const QRegularExpression pattern(QStringLiteral("\\A1[0-9]{10}\\z"));
    return pattern.match(phone).hasMatch();
}

// A search word matches when it is empty or any of the fields holds it.
bool matches(const QString& keyword, std::initializer_list<QString> fields)
{
    return keyword.isEmpty()
        || std::any_of(fields.begin(), fields.end(), [&](const QString& field) { return field.contains(keyword); });
}

constexpr int kMaxNickLength = 30;

int secondsNow()
{
    return static_cast<int>(QDateTime::currentSecsSinceEpoch());
}

// Group chats made through the service, one JSON object a line, so that a
// restart still knows their titles and members: the chat server keeps their
// lines, and without the room the service would hand out none of them.
QList<StandinSeed::Room> readCreatedRooms(const QString& path)
{
    QList<StandinSeed::Room> rooms;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return rooms;
    while (!file.atEnd()) {
        const QJsonObject entry = QJsonDocument::fromJson(file.readLine()).object();
        StandinSeed::Room room;
        room.id = entry.value(QStringLiteral("room")).toString();
        room.title = entry.value(QStringLiteral("title")).toString();
        room.type = entry.value(QStringLiteral("type")).toString();
        for (const QJsonValue member : entry.value(QStringLiteral("members")).toArray())
            room.members << member.toInt();
        if (!room.id.isEmpty())
            rooms << room;
    }
    return rooms;
}

bool keepCreatedRoom(const QString& path, const StandinSeed::Room& room)
{
    if (path.isEmpty())
        return true;
    QJsonArray members;
    for (int member : room.members)
        members << member;
    const QJsonObject entry { { QStringLiteral("room"), room.id }, { QStringLiteral("title"), room.title },
        { QStringLiteral("type"), room.type }, { QStringLiteral("members"), members } };
    QFile file(path);
    if (!file.open(QIODevice::Append) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const QByteArray line = QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n';
    return file.write(line) == line.size() && file.flush();
}

// Whether a request's Content-Type says JSON. A web page may post any text as
// text/plain without asking first; JSON it may post only where it is allowed.
bool isJsonType(const QByteArray& contentType)
{
    return contentType.split(';').constFirst().trimmed().toLower() == "application/json";
}

bool isTestHook(const QString& service)
{
    return service == QLatin1String("standinpush") || service == QLatin1String("standinhold");
}

} // namespace

StandinRestServer::StandinRestServer(StandinSeed seed, Peers peers, std::function<void(const QString&)> log)
    : m_seed(std::move(seed))
    , m_peers(std::move(peers))
    , m_archive(m_peers.archiveFile)
    , m_held(m_peers.heldFile)
    , m_log(std::move(log))
    , m_startMs(QDateTime::currentMSecsSinceEpoch())
    , m_handlers {
        { QStringLiteral("oum101"), { &StandinRestServer::login, false } },
        { QStringLiteral("sys010"), { &StandinRestServer::sendSmsCode, false } },
        { QStringLiteral("oum102"), { &StandinRestServer::loginBySms, false } },
        { QStringLiteral("sys014"), { &StandinRestServer::nothing, false } },
        { QStringLiteral("sys107"), { &StandinRestServer::nothing, false } },
        { QStringLiteral("sys901"), { &StandinRestServer::appVersion, false } },
        { QStringLiteral("oum109"), { &StandinRestServer::refreshLogin, true } },
        { QStringLiteral("oum110"), { &StandinRestServer::logout, true } },
        { QStringLiteral("oum111"), { &StandinRestServer::nothing, true } },
        // Asked for before a login too, by the registration form.
        { QStringLiteral("sys002"), { &StandinRestServer::appConfig, false } },
        { QStringLiteral("sys011"), { &StandinRestServer::sendRegisterSmsCode, false } },
        { QStringLiteral("oum112"), { &StandinRestServer::registerAccount, false } },
        { QStringLiteral("oum104"), { &StandinRestServer::resetPassword, false } },
        { QStringLiteral("oum207"), { &StandinRestServer::completeOrgan, true } },
        { QStringLiteral("inds001"), { &StandinRestServer::industries, false } },
        { QStringLiteral("inds002"), { &StandinRestServer::companyTypes, false } },
        { QStringLiteral("sys106"), { &StandinRestServer::inviteInfo, false } },
        { QStringLiteral("grpos005"), { &StandinRestServer::offlineOrgan, false } },
        { QStringLiteral("are001"), { &StandinRestServer::areas, false } },
        { QStringLiteral("are006"), { &StandinRestServer::locationCities, false } },
        { QStringLiteral("car012"), { &StandinRestServer::makers, false } },
        { QStringLiteral("car013"), { &StandinRestServer::carSeries, false } },
        { QStringLiteral("sys007"), { &StandinRestServer::nothing, true } },
        { QStringLiteral("oum106"), { &StandinRestServer::updateUserInfo, true } },
        { QStringLiteral("oum114"), { &StandinRestServer::sessionUser, true } },
        { QStringLiteral("oum117"), { &StandinRestServer::userTelephone, true } },
        { QStringLiteral("oum202"), { &StandinRestServer::organInfo, true } },
        { QStringLiteral("sps005"), { &StandinRestServer::organEmployees, true } },
        { QStringLiteral("sys009"), { &StandinRestServer::sessionInfos, true } },
        { QStringLiteral("sps001"), { &StandinRestServer::employees, true } },
        { QStringLiteral("sps002"), { &StandinRestServer::friendOrgans, true } },
        { QStringLiteral("ofm001"), { &StandinRestServer::friends, true } },
        { QStringLiteral("ofm018"), { &StandinRestServer::friends, true } },
        { QStringLiteral("ofm009"), { &StandinRestServer::friendCount, true } },
        // No pinned service organisation in this community.
        { QStringLiteral("ofm027"), { &StandinRestServer::nothing, true } },
        { QStringLiteral("rms001"), { &StandinRestServer::createRoom, true } },
        { QStringLiteral("rms002"), { &StandinRestServer::roomDetail, true } },
        { QStringLiteral("rms004"), { &StandinRestServer::roomHistory, true } },
        { QStringLiteral("rms012"), { &StandinRestServer::applyJoinRoom, true } },
        { QStringLiteral("rms013"), { &StandinRestServer::agreeJoinRoom, true } },
        { QStringLiteral("rms014"), { &StandinRestServer::handedOverRecords, true } },
        { QStringLiteral("cs001"), { &StandinRestServer::serviceRoomId, true } },
        { QStringLiteral("cs002"), { &StandinRestServer::registerServiceRoom, true } },
        { QStringLiteral("cs003"), { &StandinRestServer::serviceAgent, true } },
        { QStringLiteral("cs008"), { &StandinRestServer::nothing, true } },
        { QStringLiteral("cs009"), { &StandinRestServer::serviceStaff, true } },
        { QStringLiteral("gpcs001"), { &StandinRestServer::groupServiceRoomId, true } },
        { QStringLiteral("gpcs002"), { &StandinRestServer::registerServiceRoom, true } },
        { QStringLiteral("gpcs003"), { &StandinRestServer::serviceAgent, true } },
        { QStringLiteral("gpcs008"), { &StandinRestServer::nothing, true } },
        { QStringLiteral("gpcs009"), { &StandinRestServer::groupServiceStaff, true } },
        { QStringLiteral("grpad306"), { &StandinRestServer::groupAds, true } },
        { QStringLiteral("cs011"), { &StandinRestServer::serviceSessions, true } },
        { QStringLiteral("cs012"), { &StandinRestServer::quickReplies, true } },
        { QStringLiteral("cs013"), { &StandinRestServer::nothing, true } },
        { QStringLiteral("oas008"), { &StandinRestServer::newsList, true } },
        { QStringLiteral("oas016"), { &StandinRestServer::latestNews, true } },
        { QStringLiteral("oats001"), { &StandinRestServer::announcements, true } },
        { QStringLiteral("gis006"), { &StandinRestServer::myBusinessGroups, true } },
        { QStringLiteral("gis007"), { &StandinRestServer::myBusinessGroups, true } },
        { QStringLiteral("gis001"), { &StandinRestServer::businessGroupDetail, true } },
        { QStringLiteral("gis013"), { &StandinRestServer::businessGroupMembers, true } },
        { QStringLiteral("grpagree006"), { &StandinRestServer::groupAgreements, true } },
        { QStringLiteral("grpagree003"), { &StandinRestServer::groupAgreement, true } },
        { QStringLiteral("grpagree007"), { &StandinRestServer::nothing, true } },
        { QStringLiteral("gis017"), { &StandinRestServer::groupAgreementStatus, true } },
        { QStringLiteral("grpad307"), { &StandinRestServer::groupAdDetail, true } },
        { QStringLiteral("gis016"), { &StandinRestServer::groupInvitationAnswer, true } },
        { QStringLiteral("mbq001"), { &StandinRestServer::vipInfo, true } },
        // The category tree is public: the registration form edits categories before a login.
        { QStringLiteral("gca033"), { &StandinRestServer::categories, false } },
        { QStringLiteral("gca011"), { &StandinRestServer::goodsCategories, true } },
        { QStringLiteral("ops001"), { &StandinRestServer::collectProjects, true } },
        { QStringLiteral("ops009"), { &StandinRestServer::addCollectProject, true } },
        { QStringLiteral("ops011"), { &StandinRestServer::addCollectFile, true } },
        // The mine page's document management: what the two above stored.
        { QStringLiteral("standinwordmanage"), { &StandinRestServer::collectedFiles, true } },
        { QStringLiteral("oats002"), { &StandinRestServer::announcementDetail, true } },
        { QStringLiteral("osss003"), { &StandinRestServer::strictSelection, true } },
        { QStringLiteral("odss007"), { &StandinRestServer::storeManage, true } },
        { QStringLiteral("cs005"), { &StandinRestServer::transferServiceSession, true } },
        { QStringLiteral("gpcs005"), { &StandinRestServer::transferServiceSession, true } },
        // Room members and titles are the chat server's: it tells the stand-in.
        { QStringLiteral("rms006"), { &StandinRestServer::nothing, true } },
        { QStringLiteral("rms008"), { &StandinRestServer::nothing, true } },
        // No payments, complaints desk or organisation records to change here.
        { QStringLiteral("mmb1011"), { &StandinRestServer::nothing, true } },
        { QStringLiteral("gcpt001"), { &StandinRestServer::nothing, true } },
        { QStringLiteral("oum203"), { &StandinRestServer::nothing, true } },
        // No co-operation projects or service providers: their rooms never
        // come up here.
        { QStringLiteral("pxt005"), { &StandinRestServer::projectRoomTitle, true } },
        { QStringLiteral("ogn002"), { &StandinRestServer::nothing, true } },
        { QStringLiteral("iqm012"), { &StandinRestServer::nothing, true } },
        { QStringLiteral("standinpush"), { &StandinRestServer::pushNotice, false } },
        { QStringLiteral("standinhold"), { &StandinRestServer::holdForUser, false } },
    }
{
    m_createdRooms = readCreatedRooms(m_peers.createdFile);
}

StandinRestServer::~StandinRestServer()
{
    stopServer();
}

QString StandinRestServer::apiUrl() const
{
    return baseUrl() + QStringLiteral("/tks2");
}

QString StandinRestServer::webUrl() const
{
    return baseUrl() + QLatin1Char('/');
}

FakeHttpServer::Response StandinRestServer::handle(const Request& request)
{
    Response response;
    if (request.method == "GET") {
        // The community's web pages: what the client's page frames load.
        response.contentType = "text/html; charset=utf-8";
        QList<QPair<QString, QString>> people;
        for (const StandinSeed::User& user : m_seed.users)
            people << qMakePair(user.buId, nickOf(user));
        QStringList news;
        for (const StandinSeed::News& item : m_seed.news)
            news << item.title;
        response.body = StandinPages::page(request.path, people, news);
        if (response.body.isEmpty()) {
            response.status = 404;
            response.body = StandinPages::missingPage(request.path);
        }
        return response;
    }
    if (request.method != "POST") {
        response.status = 405;
        response.contentType = "text/plain";
        return response;
    }
    if (!isJsonType(request.header("content-type"))) {
        response.status = 415;
        response.contentType = "text/plain";
        return response;
    }
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    Call call;
    call.address = request.remoteAddress;
    call.service = request.path.section(QLatin1Char('/'), -1);
    call.envelope = document.object().toVariantMap();
    call.param = call.envelope.value(QStringLiteral("param")).toMap();

    QVariantMap map;
    if (error.error != QJsonParseError::NoError || !document.isObject())
        map = reply(QStringLiteral("400"), QStringLiteral("请求格式错误"), QVariant(), QVariant());
    else
        map = dispatch(call);
    response.body = QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact);
    return response;
}

QVariantMap StandinRestServer::dispatch(Call& call)
{
    const QVariant reqSeq = call.envelope.value(QStringLiteral("reqSeq"));
    auto found = m_handlers.constFind(call.service);
    if (isTestHook(call.service) && !m_peers.testHooks)
        found = m_handlers.constEnd();
    if (found == m_handlers.constEnd()) {
        // Shown, so that whoever builds a screen sees what the stand-in lacks.
        m_log(QStringLiteral("no such service here: %1").arg(call.service));
        return reply(QStringLiteral("404"), QStringLiteral("服务不存在: %1").arg(call.service), QVariant(), reqSeq);
    }
    if (found->second) {
        QMutexLocker locker(&m_mutex);
        const QString token = call.envelope.value(QStringLiteral("accessToken")).toString();
        call.user = userByBuId(m_tokens.value(token));
        if (!call.user)
            return reply(QStringLiteral("401"), QStringLiteral("登录已失效，请重新登录"), QVariant(), reqSeq);
    }
    try {
        const QVariant result = (this->*(found->first))(call);
        QVariantMap answer = reply(QString::fromLatin1(kOk), QStringLiteral("成功"), result, reqSeq);
        if (call.total.isValid())
            answer.insert(QStringLiteral("total"), call.total);
        return answer;
    } catch (const Refusal& refusal) {
        return reply(refusal.code, refusal.message, QVariant(), reqSeq);
    } catch (const std::exception& fault) {
        // A fault of one service must not take the community down.
        m_log(QStringLiteral("service %1 failed: %2").arg(call.service, QString::fromUtf8(fault.what())));
        return reply(QStringLiteral("500"), QStringLiteral("服务异常"), QVariant(), reqSeq);
    }
}

QString StandinRestServer::nickOf(const StandinSeed::User& user) const
{
    QMutexLocker locker(&m_nickMutex);
    return m_nickNames.value(user.id, user.nickName);
}

// The user-info service as the mine page uses it: only the nickname is kept
// (for as long as the stand-in runs), and only the caller's own.
QVariant StandinRestServer::updateUserInfo(const Call& call)
{
    const QString nick = call.param.value(QStringLiteral("nickName")).toString().trimmed();
    if (nick.size() > kMaxNickLength)
        throw Refusal { QStringLiteral("500"), QStringLiteral("昵称过长") };
    if (!nick.isEmpty()) {
        QMutexLocker locker(&m_nickMutex);
        m_nickNames.insert(call.user->id, nick);
    }
    return QVariant();
}

QString StandinRestServer::jid(const StandinSeed::User& user) const
{
    return user.buId + QLatin1Char('@') + m_peers.imDomain;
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
    if (!user || passwordOf(*user) != password)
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

QVariant StandinRestServer::nothing(const Call&)
{
    return QVariant();
}

// The caller's organisation's document groups, newest first, a page of them
// when "@HEADER" asks for one.
QVariant StandinRestServer::collectProjects(const Call& call)
{
    const QString key = call.param.value(QStringLiteral("queryKey")).toString();
    MsgCollectProjects body;
    {
        QMutexLocker locker(&m_collectMutex);
        for (auto it = m_collectProjects.crbegin(); it != m_collectProjects.crend(); ++it) {
            if (it->organID == call.user->organId && matches(key, { it->remarks, it->projectNo }))
                body.projects << *it;
        }
    }
    call.total = body.projects.size();
    const QVariantMap paging = call.param.value(QStringLiteral("@HEADER")).toMap();
    const int size = paging.value(QStringLiteral("pagesize")).toInt();
    if (size > 0) {
        const int page = std::max(1, paging.value(QStringLiteral("pageno")).toInt());
        body.projects = body.projects.mid((page - 1) * size, size);
    }
    return body.toMap();
}

QVariant StandinRestServer::addCollectProject(const Call& call)
{
    const QString remarks = call.param.value(QStringLiteral("remarks")).toString();
    if (remarks.trimmed().isEmpty())
        throw Refusal { QStringLiteral("500"), QStringLiteral("文件分组名称不能为空") };
    MsgCollectProject project;
    project.organID = call.user->organId;
    project.remarks = remarks;
    project.createUID = call.user->id;
    project.createTime = project.updateTime = secondsNow();
    {
        QMutexLocker locker(&m_collectMutex);
        project.id = m_collectProjects.size() + 1;
        project.projectNo = QStringLiteral("WJ%1").arg(project.id, 6, 10, QLatin1Char('0'));
        m_collectProjects << project;
    }
    return QVariantMap { { QStringLiteral("projectID"), project.id } };
}

// Type 2 into one of the organisation's groups, any other type ungrouped.
QVariant StandinRestServer::addCollectFile(const Call& call)
{
    constexpr int kIntoProject = 2;
    ProjectFile file;
    file.loadMap(call.param.value(QStringLiteral("projectFile")).toMap());
    if (file.text.isEmpty() && file.fileUrl.isEmpty())
        throw Refusal { QStringLiteral("500"), QStringLiteral("收藏内容为空") };
    const int projectId = call.param.value(QStringLiteral("type")).toInt() == kIntoProject
        ? call.param.value(QStringLiteral("projectID")).toInt()
        : 0;
    QMutexLocker locker(&m_collectMutex);
    if (projectId != 0
        && std::none_of(m_collectProjects.cbegin(), m_collectProjects.cend(), [&](const MsgCollectProject& project) {
               return project.id == projectId && project.organID == call.user->organId;
           }))
        throw Refusal { QStringLiteral("500"), QStringLiteral("文件分组不存在") };
    file.id = m_collectFiles.size() + 1;
    file.projectID = projectId;
    file.createUID = call.user->id;
    file.createOID = call.user->organId;
    file.createTime = file.updateTime = secondsNow();
    m_collectFiles << file;
    m_log(QStringLiteral("collected: %1 into group %2")
              .arg(file.fileName.isEmpty() ? QStringLiteral("text") : file.fileName)
              .arg(projectId));
    return QVariant();
}

// The caller's organisation's collections as the document management page
// shows them, newest first: "activename" 2 the groups, each with its files,
// 3 the ungrouped files; a page of "pagesize" (10 when not given).
QVariant StandinRestServer::collectedFiles(const Call& call)
{
    constexpr int kGroupsTab = 2;
    constexpr int kUngroupedTab = 3;
    const int tab = call.param.value(QStringLiteral("activename")).toInt();
    if (tab != kGroupsTab && tab != kUngroupedTab)
        throw Refusal { QStringLiteral("500"), QStringLiteral("没有这一页") };
    const int size = std::clamp(call.param.value(QStringLiteral("pagesize"), 10).toInt(), 1, 100);
    const int page = std::max(1, call.param.value(QStringLiteral("pageno")).toInt());
    const auto filesOf = [&](int projectId) {
        QVariantList files;
        for (auto it = m_collectFiles.crbegin(); it != m_collectFiles.crend(); ++it) {
            if (it->createOID == call.user->organId && it->projectID == projectId)
                files << it->toMap();
        }
        return files;
    };
    QMutexLocker locker(&m_collectMutex);
    QVariantList rows;
    if (tab == kGroupsTab) {
        for (auto it = m_collectProjects.crbegin(); it != m_collectProjects.crend(); ++it) {
            if (it->organID != call.user->organId)
                continue;
            QVariantMap group = it->toMap();
            group.insert(QStringLiteral("files"), filesOf(it->id));
            rows << group;
        }
    } else {
        rows = filesOf(0);
    }
    call.total = rows.size();
    return QVariantMap { { QStringLiteral("rows"), rows.mid((page - 1) * size, size) } };
}

QVariant StandinRestServer::announcementDetail(const Call& call)
{
    AnnouncementBody list;
    list.loadMap(announcements(call).toMap());
    const int id = call.param.value(QStringLiteral("id")).toInt();
    for (const AnnouncementInfo& info : list.announcements) {
        if (info.id == id) {
            AnnouncementDetail body;
            body.announcement = info;
            return body.toMap();
        }
    }
    throw Refusal { QStringLiteral("404"), QStringLiteral("公告不存在") };
}

QVariant StandinRestServer::projectRoomTitle(const Call& call)
{
    StandinSeed::Room room;
    if (!findRoom(call.param.value(QStringLiteral("roomID")).toString(), &room))
        throw Refusal { QStringLiteral("500"), QStringLiteral("群聊不存在") };
    if (!room.members.contains(call.user->id))
        throw Refusal { QStringLiteral("403"), QStringLiteral("您不是该群成员") };
    return QVariantMap { { QStringLiteral("roomTitle"), room.title } };
}

// No organisation of this community is in the strict selection.
QVariant StandinRestServer::strictSelection(const Call&)
{
    return StrictSelectionInfo().toMap();
}

// The organisation's store, opened or closed: only its own.
QVariant StandinRestServer::storeManage(const Call& call)
{
    StoreManage body;
    body.organId = call.user->organId;
    body.status = call.param.value(QStringLiteral("status")).toInt();
    return body.toMap();
}

// Only service staff hand a customer over; the room stays the same.
QVariant StandinRestServer::transferServiceSession(const Call& call)
{
    const QString roomId = call.param.value(QStringLiteral("roomId")).toString();
    if (!call.user->isCs)
        throw Refusal { QStringLiteral("403"), QStringLiteral("仅客服可以转接") };
    if (roomId.isEmpty() || !userById(call.param.value(QStringLiteral("toUserId")).toInt()))
        throw Refusal { QStringLiteral("500"), QStringLiteral("转接对象不存在") };
    return QVariantMap { { QStringLiteral("roomId"), roomId } };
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

QVariant StandinRestServer::organInfo(const Call& call)
{
    const StandinSeed::Organ* organ = organById(call.param.value(QStringLiteral("queryOrganId")).toInt());
    if (!organ)
        throw Refusal { QStringLiteral("500"), QStringLiteral("企业不存在") };
    OrganFullInfoBody body;
    body.organ.id = organ->id;
    body.organ.organName = organ->name;
    body.organ.organAbbr = organ->abbr;
    body.organ.telephone = organ->telephone;
    body.organ.address = organ->address;
    body.organ.fullAddress = organ->address;
    body.organ.status = 1;
    body.isOrganFriends = organ->id != call.user->organId ? 1 : 0;
    return body.toMap();
}

QVariantMap StandinRestServer::employee(const StandinSeed::User& user) const
{
    EmployeeExt employee;
    employee.id = user.id;
    employee.organId = user.organId;
    employee.userId = user.id;
    employee.bindPhone = user.phone;
    employee.nickName = nickOf(user);
    employee.staffName = user.staffName;
    employee.isMain = user.isMain ? 1 : 0;
    employee.buId = user.buId;
    employee.jid = jid(user);
    return employee.toMap();
}

QVariant StandinRestServer::organEmployees(const Call& call)
{
    const int organId = call.param.value(QStringLiteral("queryOrganId"), call.user->organId).toInt();
    QVariantList list;
    for (const StandinSeed::User& user : m_seed.users) {
        if (user.organId != organId)
            continue;
        QVariantMap entry = employee(user);
        // Another organisation's staff list names its people, not their phones.
        if (organId != call.user->organId)
            entry.remove(QStringLiteral("bindPhone"));
        list << entry;
    }
    return QVariantMap { { QStringLiteral("employeeList"), list } };
}

QVariant StandinRestServer::employees(const Call& call)
{
    const QString query = call.param.value(QStringLiteral("queryStr")).toString();
    QVariantList list;
    for (const StandinSeed::User& user : m_seed.users) {
        if (user.organId != call.user->organId)
            continue;
        if (!matches(query, { user.nickName, user.staffName, user.phone }))
            continue;
        list << employee(user);
    }
    return QVariantMap { { QStringLiteral("employeeList"), list } };
}

QList<const StandinSeed::Organ*> StandinRestServer::partners(int organId, const QString& keyword) const
{
    QList<const StandinSeed::Organ*> out;
    // An organisation registered here has no partner yet: nobody agreed.
    if (!m_seed.organById(organId))
        return out;
    for (const StandinSeed::Organ& organ : m_seed.organs) {
        if (organ.id == organId)
            continue;
        if (!matches(keyword, { organ.name, organ.abbr }))
            continue;
        out << &organ;
    }
    return out;
}

QVariant StandinRestServer::friends(const Call& call)
{
    const QString keyword = call.param.value(QStringLiteral("keyWord")).toString();
    FriendsBody body;
    for (const StandinSeed::Organ* organ : partners(call.user->organId, keyword)) {
        FriendInfo info;
        info.id = organ->id;
        info.name = organ->name;
        info.organAbbr = organ->abbr;
        info.type = 1;
        for (const StandinSeed::User& user : m_seed.users) {
            if (user.organId != organ->id)
                continue;
            FriendUser friendUser;
            friendUser.userID = user.id;
            friendUser.userName = user.userName;
            friendUser.nickName = nickOf(user);
            friendUser.buID = user.buId;
            friendUser.jid = jid(user);
            info.users << friendUser;
        }
        body.friends << info;
    }
    return body.toMap();
}

QVariant StandinRestServer::friendOrgans(const Call& call)
{
    SimpleOrganBody body;
    for (const StandinSeed::Organ* organ :
        partners(call.user->organId, call.param.value(QStringLiteral("queryKey")).toString())) {
        SimpleOrgan item;
        item.id = organ->id;
        item.organName = organ->name;
        item.organAbbr = organ->abbr;
        item.grpId = m_seed.group.id;
        item.grpName = m_seed.group.name;
        item.grpAbbr = m_seed.group.abbr;
        body.organs << item;
    }
    body.total = body.organs.size();
    return body.toMap();
}

QVariant StandinRestServer::friendCount(const Call& call)
{
    ResultCount body;
    body.count = partners(call.user->organId, QString()).size();
    return body.toMap();
}

QVariant StandinRestServer::sessionInfos(const Call& call)
{
    SessionListBody body;
    const QVariantList keys = call.param.value(QStringLiteral("sessionKeys")).toList();
    for (const QVariant& key : keys) {
        const QString text = key.toString();
        const QString id = text.section(QLatin1Char('_'), 1);
        SessionItem item;
        item.sessionKey = text;
        if (const StandinSeed::User* user = userByBuId(id)) {
            const StandinSeed::Organ* organ = organById(user->organId);
            item.name = nickOf(*user);
            item.abbr = organ ? organ->abbr : QString();
            item.buid = user->buId;
        } else if (const StandinSeed::Room* room = m_seed.roomById(id)) {
            item.name = room->title;
        } else {
            continue; // the service leaves out keys it does not know
        }
        body.sessionInfoList << item;
    }
    // The client never sends this record, so it has no map form of its own.
    QVariantList list;
    for (const SessionItem& item : qAsConst(body.sessionInfoList))
        list << item.toMap();
    return QVariantMap { { QStringLiteral("sessionInfoList"), list } };
}

QVariant StandinRestServer::createRoom(const Call& call)
{
    StandinSeed::Room room;
    room.id = call.param.value(QStringLiteral("roomId")).toString();
    room.title = call.param.value(QStringLiteral("title")).toString();
    room.type = QStringLiteral("1");
    if (room.id.isEmpty())
        throw Refusal { QStringLiteral("500"), QStringLiteral("群聊编号不能为空") };
    room.members << call.user->id;
    const QStringList domains = call.param.value(QStringLiteral("domains")).toString().split(QLatin1Char(','));
    for (const QString& entry : domains) {
        const StandinSeed::User* member = userByBuId(entry.section(QLatin1Char('@'), 0, 0).trimmed());
        // Nobody is put into a room by a stranger (who could then read
        // their phone as a room mate's).
        if (member && !isContact(*call.user, *member))
            throw Refusal { QStringLiteral("403"), QStringLiteral("只能邀请联系人加入群聊") };
        if (member && !room.members.contains(member->id))
            room.members << member->id;
    }
    // A group chat's id is new, or names the room its creator already holds
    // on the chat server: never a seeded room, an organisation chat, a
    // customer-service room or a room another user holds.
    StandinSeed::Room known;
    const QString holder = heldBy(room.id);
    if (findRoom(room.id, &known) || (!holder.isEmpty() && holder != jid(*call.user))
        || room.id.startsWith(QLatin1String("organ_")) || room.id.startsWith(QLatin1String("jzt_0_"))
        || room.id.startsWith(QLatin1String("jzt_4_")))
        throw Refusal { QStringLiteral("500"), QStringLiteral("群聊已存在") };
    {
        QMutexLocker locker(&m_mutex);
        for (const StandinSeed::Room& existing : qAsConst(m_createdRooms)) {
            if (existing.id == room.id)
                throw Refusal { QStringLiteral("500"), QStringLiteral("群聊已存在") };
        }
        if (!keepCreatedRoom(m_peers.createdFile, room))
            throw Refusal { QStringLiteral("500"), QStringLiteral("群聊创建失败") };
        m_createdRooms << room;
    }
    GroupChat body;
    body.info.roomId = room.id;
    body.info.title = room.title;
    body.info.type = 1;
    body.info.domains = call.param.value(QStringLiteral("domains")).toString();
    body.info.createBuId = call.user->buId;
    body.info.createTime = secondsNow();
    body.info.grpId = call.param.value(QStringLiteral("grpId")).toInt();
    return body.toMap();
}

bool StandinRestServer::findRoom(const QString& roomId, StandinSeed::Room* out) const
{
    if (!findKnownRoom(roomId, out))
        return false;
    // Members the chat server added or removed since, in their order.
    const QList<QJsonObject> held = m_held.entries(roomId);
    for (const QJsonObject& entry : held) {
        const QString member = entry.value(QStringLiteral("member")).toString();
        if (member.isEmpty())
            continue;
        const StandinSeed::User* user = userByBuId(member.section(QLatin1Char('@'), 0, 0));
        if (!user || jid(*user) != member)
            continue;
        const QString affiliation = entry.value(QStringLiteral("affiliation")).toString();
        if (affiliation == QLatin1String("member") || affiliation == QLatin1String("admin")
            || affiliation == QLatin1String("owner")) {
            if (!out->members.contains(user->id))
                out->members << user->id;
        } else {
            out->members.removeAll(user->id);
        }
    }
    return true;
}

bool StandinRestServer::findKnownRoom(const QString& roomId, StandinSeed::Room* out) const
{
    if (const StandinSeed::Room* seeded = m_seed.roomById(roomId)) {
        *out = *seeded;
        return true;
    }
    // A customer's service room: the customer and the agents.
    for (const StandinSeed::User& user : m_seed.users) {
        if (user.isCs
            || (roomId != QLatin1String("jzt_0_") + user.buId && roomId != m_seed.serviceRoomId(user)))
            continue;
        *out = StandinSeed::Room { roomId, QString(), QStringLiteral("0"), { user.id }, {} };
        for (const StandinSeed::User* agent : m_seed.agents())
            out->members << agent->id;
        return true;
    }
    // The private chat of any two seeded users.
    for (const StandinSeed::User& a : m_seed.users) {
        for (const StandinSeed::User& b : m_seed.users) {
            if (a.id > b.id && StandinSeed::organRoomId(a, b) == roomId) {
                *out = StandinSeed::Room { roomId, QString(), QStringLiteral("0"), { a.id, b.id }, {} };
                return true;
            }
        }
    }
    QMutexLocker locker(&m_mutex);
    for (const StandinSeed::Room& created : qAsConst(m_createdRooms)) {
        if (created.id == roomId) {
            *out = created;
            return true;
        }
    }
    return false;
}

QString StandinRestServer::heldBy(const QString& roomId) const
{
    const QList<QJsonObject> held = m_held.entries(roomId);
    for (const QJsonObject& entry : held) {
        const QString owner = entry.value(QStringLiteral("owner")).toString();
        if (!owner.isEmpty())
            return owner;
    }
    return QString();
}

bool StandinRestServer::acquainted(const StandinSeed::User& a, const StandinSeed::User& b) const
{
    if (a.organId == b.organId || a.isCs || b.isCs)
        return true;
    for (const StandinSeed::Room& room : m_seed.rooms) {
        if (room.members.contains(a.id) && room.members.contains(b.id))
            return true;
    }
    QMutexLocker locker(&m_mutex);
    for (const StandinSeed::Room& room : qAsConst(m_createdRooms)) {
        if (room.members.contains(a.id) && room.members.contains(b.id))
            return true;
    }
    return false;
}

bool StandinRestServer::isContact(const StandinSeed::User& caller, const StandinSeed::User& other) const
{
    if (caller.organId == other.organId || caller.isCs || other.isCs)
        return true;
    const QList<const StandinSeed::Organ*> organs = partners(caller.organId, QString());
    return std::any_of(
        organs.begin(), organs.end(), [&](const StandinSeed::Organ* organ) { return organ->id == other.organId; });
}

QVariant StandinRestServer::roomDetail(const Call& call)
{
    StandinSeed::Room room;
    if (!findRoom(call.param.value(QStringLiteral("roomId")).toString(), &room))
        throw Refusal { QStringLiteral("500"), QStringLiteral("群聊不存在") };
    if (!room.members.contains(call.user->id))
        throw Refusal { QStringLiteral("403"), QStringLiteral("您不是该群成员") };

    ChatRoomDetail body;
    body.info.roomId = room.id;
    body.info.title = room.title;
    body.info.type = room.type.toInt();
    QStringList domains;
    for (int id : qAsConst(room.members)) {
        if (const StandinSeed::User* user = userById(id)) {
            ChatMemberInfo member;
            member.loadMap(memberOf(*user));
            body.list << member;
            domains << user->buId;
        }
    }
    body.info.domains = domains.join(QLatin1Char(','));
    if (const StandinSeed::User* creator = userById(room.members.value(0)))
        body.info.createBuId = creator->buId;
    return body.toMap();
}

QList<MsgRecord> StandinRestServer::archivedRecords(const QString& roomId) const
{
    QList<MsgRecord> records;
    const QList<QJsonObject> archived = m_archive.entries(roomId);
    for (const QJsonObject& entry : archived) {
        // The sender's real address, never the nickname a client chose.
        const QString from = entry.value(QStringLiteral("from")).toString();
        const StandinSeed::User* sender = userByBuId(from.section(QLatin1Char('@'), 0, 0));
        if (!sender || jid(*sender) != from)
            continue;
        MsgRecord record;
        record.timePeg = static_cast<qint64>(entry.value(QStringLiteral("ts")).toDouble());
        record.sengderJid = jid(*sender);
        record.senderName = nickOf(*sender);
        record.body = entry.value(QStringLiteral("body")).toString();
        records << record;
    }
    return records;
}

QList<MsgRecord> StandinRestServer::roomRecords(const StandinSeed::Room& room) const
{
    QList<MsgRecord> records;
    int serial = 0;
    for (const StandinSeed::HistoryEntry& entry : qAsConst(room.history)) {
        const StandinSeed::User* sender = userById(entry.userId);
        if (!sender)
            continue;
        const StandinSeed::Organ* organ = organById(sender->organId);
        // The body as clients send it over XMPP, with the name it was sent
        // with: a later rename does not reach lines sent before it.
        const QString nick = sender->nickName;
        const QJsonObject user { { "nick", nick }, { "userId", QString::number(sender->id) },
            { "organId", QString::number(sender->organId) }, { "organName", organ ? organ->name : QString() },
            { "organAbbr", organ ? organ->abbr : QString() }, { "unionName", QString() }, { "unionId", QString() } };
        const QJsonObject message { { "type", "text" },
            // Keyed as clients key their own: the sender's id first.
            { "sendMsgKey", QStringLiteral("%1_standin-%2-%3").arg(sender->buId, room.id).arg(++serial) },
            { "content", QJsonObject { { "text", entry.text } } }, { "user", user } };
        MsgRecord record;
        record.timePeg = m_startMs - entry.minutesAgo * 60 * 1000;
        record.sengderJid = jid(*sender);
        record.senderName = nickOf(*sender);
        record.body = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
        records << record;
    }
    records += archivedRecords(room.id);

    QStringList roommates;
    for (int id : qAsConst(room.members)) {
        if (const StandinSeed::User* user = userById(id))
            roommates << user->buId;
    }
    // A read receipt is no line of the room: the service keeps its sender
    // in the read list of the line it names, once, when a member sent it.
    QHash<QString, QStringList> readers; // message key -> readers in order
    QList<MsgRecord> lines;
    for (const MsgRecord& record : qAsConst(records)) {
        const QJsonObject message = QJsonDocument::fromJson(record.body.toUtf8()).object();
        if (message.value(QStringLiteral("type")).toString() != QLatin1String("read")) {
            lines << record;
            continue;
        }
        const QString key = message.value(QStringLiteral("content")).toObject().value(QStringLiteral("msgKey")).toString();
        const QString reader = record.sengderJid.section(QLatin1Char('@'), 0, 0);
        if (!key.isEmpty() && roommates.contains(reader) && !readers.value(key).contains(reader))
            readers[key] << reader;
    }
    records = lines;
    for (MsgRecord& record : records) {
        record.ts = QString::number(record.timePeg);
        record.type = QStringLiteral("text");
        record.roommates = roommates.join(QLatin1Char(','));
        const QString key = QJsonDocument::fromJson(record.body.toUtf8())
                                .object()
                                .value(QStringLiteral("sendMsgKey"))
                                .toString();
        record.readmates = readers.value(key).join(QLatin1Char(','));
    }
    std::stable_sort(
        records.begin(), records.end(), [](const MsgRecord& a, const MsgRecord& b) { return a.timePeg < b.timePeg; });
    return records;
}

QVariant StandinRestServer::roomHistory(const Call& call)
{
    MsgRecordsBody body;
    body.roomId = call.param.value(QStringLiteral("roomId")).toString();
    StandinSeed::Room room;
    if (!findRoom(body.roomId, &room))
        return body.toMap(); // a room the service never heard of has no history
    if (!room.members.contains(call.user->id))
        throw Refusal { QStringLiteral("403"), QStringLiteral("您不是该群成员") };
    waitWhileHistoryHeld(*call.user);

    QList<MsgRecord> records = roomRecords(room);

    // Oldest first unless the newest are asked for; a time peg keeps only
    // the records beyond it in that order; "size" caps the count.
    const bool newestFirst = call.param.value(QStringLiteral("orderMode")).toString() == QLatin1String("desc");
    const qint64 peg = call.param.value(QStringLiteral("timePeg")).toLongLong();
    if (peg > 0) {
        records.erase(std::remove_if(records.begin(), records.end(),
                          [&](const MsgRecord& r) { return newestFirst ? r.timePeg >= peg : r.timePeg <= peg; }),
            records.end());
    }
    if (newestFirst)
        std::reverse(records.begin(), records.end());
    const int size = call.param.value(QStringLiteral("size")).toInt();
    if (size > 0 && records.size() > size)
        records = records.mid(0, size);
    body.msgList = records;
    return body.toMap();
}

bool StandinRestServer::bundlePostedFor(
    const StandinSeed::User& caller, const StandinSeed::Room& source, const QString& text) const
{
    // Only a card its own members posted opens a room's lines to others: a
    // card anyone could write would open every room.
    for (const QString& roomId : m_archive.rooms()) {
        StandinSeed::Room room;
        if (roomId == source.id || !findRoom(roomId, &room) || !room.members.contains(caller.id))
            continue;
        const QList<QJsonObject> archived = m_archive.entries(roomId);
        for (const QJsonObject& entry : archived) {
            const QString from = entry.value(QStringLiteral("from")).toString();
            const StandinSeed::User* sender = userByBuId(from.section(QLatin1Char('@'), 0, 0));
            if (!sender || jid(*sender) != from || !source.members.contains(sender->id))
                continue;
            const QJsonObject card
                = QJsonDocument::fromJson(entry.value(QStringLiteral("body")).toString().toUtf8()).object();
            const QJsonObject content = card.value(QStringLiteral("content")).toObject();
            if (card.value(QStringLiteral("type")).toString() == QLatin1String("pack")
                && content.value(QStringLiteral("roomId")).toString() == source.id
                && content.value(QStringLiteral("text")).toString() == text)
                return true;
        }
    }
    return false;
}

// The lines a hand-over card names ("text": their message ids, "roomId":
// their room), for the room's members and for those the card was posted to.
QVariant StandinRestServer::handedOverRecords(const Call& call)
{
    const QString roomId = call.param.value(QStringLiteral("roomId")).toString();
    const QString text = call.param.value(QStringLiteral("text")).toString();
    const QStringList ids = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    TransferOrderMsgRecordsBody body;
    StandinSeed::Room room;
    if (ids.isEmpty() || !findRoom(roomId, &room))
        return body.toMap();
    if (!room.members.contains(call.user->id) && !bundlePostedFor(*call.user, room, text))
        throw Refusal { QStringLiteral("403"), QStringLiteral("您无权查看该聊天记录") };

    QSet<QString> seen;
    const QList<MsgRecord> records = roomRecords(room);
    for (const MsgRecord& record : records) {
        const QString key = QJsonDocument::fromJson(record.body.toUtf8())
                                .object()
                                .value(QStringLiteral("sendMsgKey"))
                                .toString();
        if (!ids.contains(key) || seen.contains(key))
            continue;
        seen.insert(key);
        TransferOrderMsgRecord line;
        line.rownum = QString::number(body.msgList.size() + 1);
        line.ts = record.ts;
        line.timePeg = record.timePeg;
        line.sengderJid = record.sengderJid;
        line.senderName = record.senderName;
        line.body = record.body;
        body.msgList << line;
    }
    return body.toMap();
}

// Whether the caller may enter the room ("exist") and has applied before
// ("applay"); check 3 is the application. Always about the caller, whatever
// member id the request names.
QVariant StandinRestServer::applyJoinRoom(const Call& call)
{
    const QString roomId = call.param.value(QStringLiteral("roomId")).toString();
    StandinSeed::Room room;
    if (!findRoom(roomId, &room))
        throw Refusal { QStringLiteral("500"), QStringLiteral("群聊不存在") };
    const bool member = room.members.contains(call.user->id);
    const auto key = qMakePair(roomId, call.user->id);
    bool applied = false;
    {
        QMutexLocker locker(&m_mutex);
        applied = m_joinApplications.contains(key);
        if (!member && call.param.value(QStringLiteral("check")).toInt() == 3)
            m_joinApplications.insert(key);
    }
    if (!member && !applied && call.param.value(QStringLiteral("check")).toInt() == 3)
        m_log(QStringLiteral("%1 applies to join %2").arg(call.user->userName, roomId));
    return QVariantMap { { QStringLiteral("exist"), member ? 1 : 0 }, { QStringLiteral("applay"), applied ? 1 : 0 } };
}

// A member lets an applicant in; the agreeing client adds the applicant to
// the room on the chat server itself.
QVariant StandinRestServer::agreeJoinRoom(const Call& call)
{
    const QString roomId = call.param.value(QStringLiteral("roomId")).toString();
    StandinSeed::Room room;
    if (!findRoom(roomId, &room))
        throw Refusal { QStringLiteral("500"), QStringLiteral("群聊不存在") };
    if (!room.members.contains(call.user->id))
        throw Refusal { QStringLiteral("403"), QStringLiteral("您不是该群成员") };
    const StandinSeed::User* applicant = userByBuId(call.param.value(QStringLiteral("buid")).toString());
    if (!applicant)
        throw Refusal { QStringLiteral("500"), QStringLiteral("用户不存在") };
    QMutexLocker locker(&m_mutex);
    m_joinApplications.remove(qMakePair(roomId, applicant->id));
    return QVariant();
}

QVariant StandinRestServer::serviceRoomId(const Call& call)
{
    // Agents serve the rooms of others and have none of their own.
    const QString roomId = call.user->isCs ? QString() : QStringLiteral("jzt_0_") + call.user->buId;
    return QVariantMap { { QStringLiteral("roomId"), roomId } };
}

QVariant StandinRestServer::groupServiceRoomId(const Call& call)
{
    checkGroup(call);
    const QString roomId = call.user->isCs ? QString() : m_seed.serviceRoomId(*call.user);
    return QVariantMap { { QStringLiteral("roomId"), roomId } };
}

QVariant StandinRestServer::registerServiceRoom(const Call& call)
{
    // Every customer has a room already; only that one is accepted.
    const QString roomId = call.param.value(QStringLiteral("roomId")).toString();
    if (m_seed.serviceRoomCustomer(roomId) != call.user
        && roomId != QLatin1String("jzt_0_") + call.user->buId)
        throw Refusal { QStringLiteral("500"), QStringLiteral("客服会话已存在") };
    return QVariant();
}

QVariant StandinRestServer::serviceAgent(const Call&)
{
    for (const StandinSeed::User& user : m_seed.users) {
        if (user.isCs) {
            ServiceRespBody body;
            body.userId = user.id;
            body.userJId = jid(user);
            body.prompt = QStringLiteral("客服%1为您服务").arg(user.nickName);
            body.serverTime = secondsNow();
            return body.toMap();
        }
    }
    throw Refusal { QStringLiteral("500"), QStringLiteral("暂无客服在线") };
}

QVariant StandinRestServer::serviceStaff(const Call&)
{
    ServiceStaffListBody body;
    for (const StandinSeed::User& user : m_seed.users) {
        if (!user.isCs)
            continue;
        ServiceStaffInfo staff;
        staff.staffName = user.staffName;
        staff.nickName = user.nickName;
        staff.id = user.id;
        staff.organId = user.organId;
        staff.employeeId = user.id;
        staff.userId = user.id;
        staff.jid = jid(user);
        body.list << staff;
    }
    return body.toMap();
}

QVariant StandinRestServer::groupServiceStaff(const Call& call)
{
    GroupServiceStaffInfoListBody body;
    for (const StandinSeed::User* user : m_seed.agents()) {
        GroupServiceStaffInfo staff;
        staff.staffName = user->staffName;
        staff.nickName = user->nickName;
        staff.id = user->id;
        staff.grpId = call.param.value(QStringLiteral("grpId")).toInt();
        staff.organId = user->organId;
        staff.employeeId = user->id;
        staff.userId = user->id;
        staff.jid = jid(*user);
        body.list << staff;
    }
    return body.toMap();
}

QVariant StandinRestServer::groupAds(const Call&)
{
    // No advertisements in this community.
    return GrpAdBody().toMap();
}

QVariant StandinRestServer::serviceSessions(const Call& call)
{
    ServiceSessionListBody body;
    if (!call.user->isCs)
        return body.toMap();
    for (const StandinSeed::User& user : m_seed.users) {
        if (user.isCs)
            continue;
        const StandinSeed::Organ* organ = organById(user.organId);
        ServiceSession session;
        session.nickName = nickOf(user);
        session.organAbbr = organ ? organ->abbr : QString();
        session.id = user.id;
        session.roomId = m_seed.serviceRoomId(user);
        session.organId = user.organId;
        session.userId = user.id;
        session.csUId = call.user->id;
        session.lastCsUId = call.user->id;
        session.buID = user.buId;
        // The agent's own sessions, with when each side last wrote.
        session.isSelf = 1;
        session.grpID = m_seed.singleGroup.toInt();
        for (const MsgRecord& record : archivedRecords(session.roomId)) {
            int& last = record.sengderJid == jid(user) ? session.userLastMsgTime : session.csLastMsgTime;
            last = std::max(last, static_cast<int>(record.timePeg / 1000));
        }
        body.list << session;
    }
    return body.toMap();
}

QVariant StandinRestServer::quickReplies(const Call& call)
{
    const QString keyword = call.param.value(QStringLiteral("keyword")).toString();
    QuickReplyBody body;
    for (const StandinSeed::QuickReply& seeded : m_seed.quickReplies) {
        if (!matches(keyword, { seeded.shortcut, seeded.content }))
            continue;
        QuickReply item;
        item.id = seeded.id;
        item.shortcut = seeded.shortcut;
        item.content = seeded.content;
        body.list << item;
    }
    return body.toMap();
}

QVariant StandinRestServer::newsList(const Call& call)
{
    const QString keyword = call.param.value(QStringLiteral("keyWord")).toString();
    NewsListBody body;
    for (int i = 0; i < m_seed.news.size(); ++i) {
        const StandinSeed::News& news = m_seed.news.at(i);
        if (!matches(keyword, { news.title, news.content }))
            continue;
        const StandinSeed::Organ* organ = organById(news.organId);
        NewsDetail detail;
        detail.id = news.id;
        detail.aID = news.id;
        detail.title = news.title;
        detail.content = news.content;
        detail.organID = news.organId;
        detail.organAbbr = organ ? organ->abbr : QString();
        detail.status = 1;
        detail.isOpen = 1;
        detail.createTime = newsTime(i);
        detail.updateTime = detail.createTime;
        body.organActivitys << detail;
    }
    return body.toMap();
}

int StandinRestServer::newsTime(int index) const
{
    // An hour apart, the last seeded an hour before the start: listed oldest
    // first, so a client that keeps the first one's time has news to show.
    return static_cast<int>(m_startMs / 1000) - 3600 * (m_seed.news.size() - index);
}

QVariant StandinRestServer::latestNews(const Call& call)
{
    // Only news newer than the time asked about is new.
    const int since = call.param.value(QStringLiteral("time")).toInt();
    LatestNews body;
    body.now = secondsNow();
    for (int i = 0; i < m_seed.news.size(); ++i) {
        if (newsTime(i) <= since)
            continue;
        const StandinSeed::News& news = m_seed.news.at(i);
        const StandinSeed::Organ* organ = organById(news.organId);
        ++body.hasNewMsg;
        body.title = news.title;
        body.author = organ ? organ->abbr : QString();
    }
    m_log(QStringLiteral("news check by %1 since %2: %3 new").arg(call.user->userName).arg(since).arg(body.hasNewMsg));
    return body.toMap();
}

QVariant StandinRestServer::announcements(const Call&)
{
    AnnouncementBody body;
    AnnouncementInfo info;
    info.id = 1;
    info.title = QStringLiteral("欢迎使用本地社区");
    info.content = QStringLiteral("这是一个本机运行的演示社区，数据仅供试用。");
    info.isEffective = 1;
    info.startTime = secondsNow() - 86400;
    info.endTime = secondsNow() + 86400 * 365;
    body.announcements << info;
    return body.toMap();
}

QVariant StandinRestServer::myBusinessGroups(const Call& call)
{
    const QString key = call.param.value(QStringLiteral("queryKey")).toString();
    const StandinSeed::BusinessGroup& group = m_seed.group;
    BusinessGroupBody body;
    const bool member = isGroupMember(call.user->organId);
    const bool found = matches(key, { group.name, group.abbr });
    if ((call.service == QLatin1String("gis006") && member) || (call.service == QLatin1String("gis007") && found)) {
        BusinessGroupInfo info = groupInfo();
        info.resultType = member ? 1 : 0;
        body.grpInfos << info;
    }
    return body.toMap();
}

QVariant StandinRestServer::businessGroupDetail(const Call& call)
{
    checkGroup(call);
    BusinessGroupDetailBody body;
    body.grpInfo = groupInfo();
    body.grpInfo.introduction = QStringLiteral("<p>本地演示商圈</p>");
    return body.toMap();
}

QVariant StandinRestServer::businessGroupMembers(const Call& call)
{
    checkGroup(call);
    const StandinSeed::BusinessGroup& group = m_seed.group;
    const QString key = call.param.value(QStringLiteral("queryKey")).toString();
    BusiGroupMembersBody body;
    int serial = 0;
    QList<int> members = group.memberOrgans;
    {
        QMutexLocker locker(&m_mutex);
        for (int joined : qAsConst(m_joinedOrgans)) {
            if (!members.contains(joined))
                members << joined;
        }
    }
    for (int organId : qAsConst(members)) {
        const StandinSeed::Organ* organ = organById(organId);
        ++serial;
        if (!organ || !matches(key, { organ->name, organ->abbr }))
            continue;
        BusiGroupMembers member;
        member.id = serial;
        member.grpId = group.id;
        member.organId = organ->id;
        member.organName = organ->name;
        member.sale = 1;
        member.buy = 1;
        body.grpMembers << member;
    }
    return body.toMap();
}


bool StandinRestServer::isGroupMember(int organId) const
{
    if (m_seed.group.memberOrgans.contains(organId))
        return true;
    QMutexLocker locker(&m_mutex);
    return m_joinedOrgans.contains(organId);
}

BusinessGroupInfo StandinRestServer::groupInfo() const
{
    const StandinSeed::BusinessGroup& group = m_seed.group;
    BusinessGroupInfo info;
    info.id = group.id;
    info.organId = group.ownerOrganId;
    info.grpCode = group.code;
    info.grpName = group.name;
    info.grpAbbr = group.abbr;
    info.status = 1;
    info.organName = organById(group.ownerOrganId)->name;
    return info;
}

void StandinRestServer::checkGroup(const Call& call) const
{
    if (call.param.value(QStringLiteral("grpId")).toInt() != m_seed.group.id)
        throw Refusal { QStringLiteral("500"), QStringLiteral("商圈不存在") };
}

QVariant StandinRestServer::groupAgreements(const Call& call)
{
    checkGroup(call);
    GroupAgreementsBody body;
    body.grpAgreements = { agreement(1, m_seed.group.name), agreement(2, m_seed.group.name) };
    return body.toMap();
}

QVariant StandinRestServer::groupAgreement(const Call& call)
{
    checkGroup(call);
    const int id = call.param.value(QStringLiteral("id")).toInt();
    if (id != 1 && id != 2)
        throw Refusal { QStringLiteral("500"), QStringLiteral("协议不存在") };
    GroupAgreementBody body;
    body.grpAgreement = agreement(id, m_seed.group.name);
    return body.toMap();
}

QVariant StandinRestServer::groupAgreementStatus(const Call& call)
{
    checkGroup(call);
    GroupAgreementStatus status;
    status.agreement = 0;
    status.id = 1;
    return status.toMap();
}

QVariant StandinRestServer::groupAdDetail(const Call& call)
{
    checkGroup(call);
    BusiGroupAdBody body;
    body.grpAd.title = QStringLiteral("%1公告").arg(m_seed.group.name);
    body.grpAd.content = QStringLiteral("<p>本群周末照常营业，欢迎询价。</p>");
    return body.toMap();
}

QVariant StandinRestServer::groupInvitationAnswer(const Call& call)
{
    checkGroup(call);
    const int type = call.param.value(QStringLiteral("type")).toInt();
    if (type != 1 && type != 2)
        throw Refusal { QStringLiteral("500"), QStringLiteral("成员类型错误") };
    // Only an invitation pushed to the caller's organisation.
    const Invitation answered { call.user->organId, call.param.value(QStringLiteral("grpId")).toInt(),
        call.param.value(QStringLiteral("createOrganId")).toInt(),
        call.param.value(QStringLiteral("createUserId")).toInt(),
        call.param.value(QStringLiteral("inviteEmpId")).toInt() };
    // No secretary reviews answers here: the organisation joins at once.
    {
        QMutexLocker locker(&m_mutex);
        if (!m_invitations.contains(answered))
            throw Refusal { QStringLiteral("403"), QStringLiteral("邀请不存在") };
        m_joinedOrgans.insert(call.user->organId);
    }
    m_log(QStringLiteral("group invitation accepted: %1 joins group %2 as %3")
              .arg(call.user->userName)
              .arg(m_seed.group.id)
              .arg(type == 1 ? QStringLiteral("buyer") : QStringLiteral("seller")));
    return QVariantMap { { QStringLiteral("status"), 1 } };
}

VipInfoExt StandinRestServer::membership(int organId) const
{
    const StandinSeed::Organ* organ = organById(organId);
    VipInfoExt vip;
    vip.organId = organId;
    vip.organName = organ ? organ->name : QString();
    // A paid membership: nothing of the client is locked.
    vip.grade = QStringLiteral("30");
    vip.status = 1;
    vip.expireTime = QStringLiteral("2099-12-31");
    return vip;
}

QVariant StandinRestServer::vipInfo(const Call& call)
{
    VipInfoExtBody body;
    body.mbInfoExt = membership(call.user->organId);
    return body.toMap();
}

// ---- Members and organisations registered here ------------------------------

const StandinSeed::User* StandinRestServer::registeredUser(const std::function<bool(const StandinSeed::User&)>& match) const
{
    QMutexLocker locker(&m_accountsMutex);
    for (const StandinSeed::User& user : m_newUsers)
        if (match(user))
            return &user;
    return nullptr;
}

const StandinSeed::User* StandinRestServer::userByLogin(const QString& name) const
{
    if (const StandinSeed::User* user = m_seed.userByLogin(name))
        return user;
    return registeredUser(
        [&](const StandinSeed::User& user) { return !name.isEmpty() && (user.userName == name || user.phone == name); });
}

const StandinSeed::User* StandinRestServer::userByBuId(const QString& buId) const
{
    if (const StandinSeed::User* user = m_seed.userByBuId(buId))
        return user;
    return registeredUser([&](const StandinSeed::User& user) { return !buId.isEmpty() && user.buId == buId; });
}

const StandinSeed::User* StandinRestServer::userByMainBuId(const QString& buId) const
{
    if (const StandinSeed::User* user = userByBuId(buId))
        return user;
    // A member id "<main id>a<group>" names a sub-account of its main user;
    // the roster asks by the main id.
    const auto isMain = [&](const StandinSeed::User& user) {
        return !buId.isEmpty() && !buId.contains(QLatin1Char('a'))
            && user.buId.section(QLatin1Char('a'), 0, 0) == buId;
    };
    for (const StandinSeed::User& user : m_seed.users) {
        if (isMain(user))
            return &user;
    }
    return registeredUser(isMain);
}

const StandinSeed::User* StandinRestServer::userById(int id) const
{
    if (const StandinSeed::User* user = m_seed.userById(id))
        return user;
    return registeredUser([&](const StandinSeed::User& user) { return user.id == id; });
}

const StandinSeed::Organ* StandinRestServer::organById(int id) const
{
    if (const StandinSeed::Organ* organ = m_seed.organById(id))
        return organ;
    QMutexLocker locker(&m_accountsMutex);
    for (const StandinSeed::Organ& organ : m_newOrgans)
        if (organ.id == id)
            return &organ;
    return nullptr;
}

QString StandinRestServer::passwordOf(const StandinSeed::User& user) const
{
    QMutexLocker locker(&m_accountsMutex);
    return m_newPasswords.value(user.buId, user.password);
}

QVariant StandinRestServer::sendRegisterSmsCode(const Call& call)
{
    const QString phone = call.param.value(QStringLiteral("bindPhone")).toString();
    if (!isMobile(phone))
        throw Refusal { QStringLiteral("500"), QStringLiteral("请输入正确的手机号") };
    if (userByLogin(phone))
        throw Refusal { QStringLiteral("500"), QStringLiteral("该手机号已注册") };
    return newSmsCode(phone, call.address);
}

QVariant StandinRestServer::registerAccount(const Call& call)
{
    const QVariantMap& p = call.param;
    const QString phone = p.value(QStringLiteral("bindPhone")).toString();
    const QString organName = p.value(QStringLiteral("organName")).toString().trimmed();
    const QString staffName = p.value(QStringLiteral("staffName")).toString().trimmed();
    const QString password = p.value(QStringLiteral("passWord")).toString();
    if (!isMobile(phone))
        throw Refusal { QStringLiteral("500"), QStringLiteral("请输入正确的手机号") };
    if (organName.isEmpty() || staffName.isEmpty() || password.size() < 6 || password.size() > 20)
        throw Refusal { QStringLiteral("500"), QStringLiteral("注册信息不完整") };
    if (userByLogin(phone))
        throw Refusal { QStringLiteral("500"), QStringLiteral("该手机号已注册") };
    checkSmsCode(phone, p.value(QStringLiteral("verId")).toString(), p.value(QStringLiteral("vcode")).toString());

    StandinSeed::User user;
    StandinSeed::Organ organ;
    {
        // Taken for good here: registrations that overlap the slow chat
        // account below must never share an id (and so a chat account).
        QMutexLocker locker(&m_accountsMutex);
        const int serial = ++m_lastSerial;
        organ.id = 5000 + serial;
        user.id = 50000 + serial;
    }
    organ.name = organName;
    organ.abbr = p.value(QStringLiteral("organAbbr")).toString();
    organ.telephone = phone;
    organ.address = p.value(QStringLiteral("address")).toString();
    user.buId = QStringLiteral("bu%1").arg(user.id);
    if (!m_seed.singleGroup.isEmpty())
        user.buId += QLatin1Char('a') + m_seed.singleGroup;
    user.userName = phone;
    user.phone = phone;
    user.nickName = staffName;
    user.staffName = staffName;
    user.organId = organ.id;
    user.isMain = true;
    user.password = password;
    user.imToken = newToken();
    const QString imPasswordText
        = QStringLiteral("_2|%1####PC####%2").arg(m_peers.imDomain.toUpper(), user.imToken);
    if (m_peers.registerImUser && !m_peers.registerImUser(user.buId, imPasswordText))
        throw Refusal { QStringLiteral("500"), QStringLiteral("注册失败，请稍后再试") };
    const StandinSeed::User* stored = nullptr;
    {
        QMutexLocker locker(&m_accountsMutex);
        // Two registrations of one number at once: the first one stands.
        for (const StandinSeed::User& other : m_newUsers)
            if (other.phone == phone)
                throw Refusal { QStringLiteral("500"), QStringLiteral("该手机号已注册") };
        m_newOrgans.push_back(organ);
        m_newUsers.push_back(user);
        stored = &m_newUsers.back();
    }
    m_smsCodes.vouch(phone, call.address);
    m_log(QStringLiteral("registered: %1 (%2)").arg(phone, organName));
    return loginBody(*stored);
}

QVariant StandinRestServer::resetPassword(const Call& call)
{
    const QString phone = call.param.value(QStringLiteral("bindPhone")).toString();
    const QString password = call.param.value(QStringLiteral("passWord")).toString();
    const StandinSeed::User* user = userByLogin(phone);
    if (!user || user->phone != phone)
        throw Refusal { QStringLiteral("500"), QStringLiteral("该手机号未注册") };
    if (password.size() < 6 || password.size() > 20)
        throw Refusal { QStringLiteral("500"), QStringLiteral("密码长度为6～20位") };
    checkSmsCode(phone, call.param.value(QStringLiteral("verId")).toString(),
        call.param.value(QStringLiteral("vcode")).toString());
    {
        QMutexLocker locker(&m_accountsMutex);
        m_newPasswords.insert(user->buId, password);
    }
    m_smsCodes.vouch(phone, call.address);
    m_log(QStringLiteral("password reset: %1").arg(phone));
    return QVariant();
}

QVariant StandinRestServer::completeOrgan(const Call& call)
{
    // Only the caller's own organisation.
    if (call.param.value(QStringLiteral("organId"), call.user->organId).toInt() != call.user->organId)
        throw Refusal { QStringLiteral("403"), QStringLiteral("无权修改其他企业的信息") };
    const QString name = call.param.value(QStringLiteral("organName")).toString().trimmed();
    {
        QMutexLocker locker(&m_accountsMutex);
        for (StandinSeed::Organ& organ : m_newOrgans) {
            if (organ.id != call.user->organId)
                continue;
            if (!name.isEmpty())
                organ.name = name;
            const QString abbr = call.param.value(QStringLiteral("organAbbr")).toString().trimmed();
            if (!abbr.isEmpty())
                organ.abbr = abbr;
            const QString address = call.param.value(QStringLiteral("address")).toString();
            if (!address.isEmpty())
                organ.address = address;
        }
    }
    m_log(QStringLiteral("organisation completed: %1").arg(call.user->organId));
    return loginBody(*call.user);
}

QVariant StandinRestServer::industries(const Call&)
{
    return QVariantMap { { QStringLiteral("list"),
        QVariantList { QVariantMap { { QStringLiteral("id"), 1 }, { QStringLiteral("indName"), QStringLiteral("汽配行业") },
            { QStringLiteral("indCode"), QStringLiteral("QPHY") } } } } };
}

QVariant StandinRestServer::companyTypes(const Call&)
{
    auto role = [](int id, const QString& name, const QString& explain) {
        return QVariantMap { { QStringLiteral("id"), id }, { QStringLiteral("crName"), name },
            { QStringLiteral("explain"), explain } };
    };
    auto type = [](int id, const QString& name, const QVariantList& roles) {
        return QVariantMap { { QStringLiteral("id"), id }, { QStringLiteral("className"), name },
            { QStringLiteral("indId"), 1 }, { QStringLiteral("classifyRolesList"), roles } };
    };
    return QVariantMap { { QStringLiteral("list"),
        QVariantList { type(11, QStringLiteral("汽车修理厂"),
                           { role(111, QStringLiteral("快修店"), QStringLiteral("以保养、快修为主的门店")),
                               role(112, QStringLiteral("综合维修厂"), QString()) }),
            type(6, QStringLiteral("配件批发商"), { role(121, QStringLiteral("全车件经销商"), QString()) }),
            type(5, QStringLiteral("配件零售商"),
                { role(131, QStringLiteral("全车件经销商"), QString()),
                    role(132, QStringLiteral("横向件经销商"), QString()) }) } } };
}

QVariant StandinRestServer::inviteInfo(const Call&)
{
    return QVariantMap { { QStringLiteral("inviteCode"), QString() }, { QStringLiteral("inviteType"), 0 },
        { QStringLiteral("indId"), 0 } };
}

QVariant StandinRestServer::offlineOrgan(const Call&)
{
    // No organisation is known here before it registers.
    return QVariantMap { { QStringLiteral("organ"), QVariantMap { { QStringLiteral("id"), 0 } } } };
}

QVariant StandinRestServer::areas(const Call& call)
{
    const int grade = call.param.value(QStringLiteral("grade")).toInt();
    const int parent = call.param.value(QStringLiteral("parentID")).toInt();
    struct Area
    {
        int grade;
        int parent;
        int id;
        const char* name;
    };
    static const Area all[] = {
        { 2, 0, 31, "上海市" }, { 2, 0, 32, "江苏省" }, { 2, 0, 44, "广东省" },
        { 3, 31, 3101, "上海市" },
        { 3, 32, 3205, "苏州市" }, { 3, 32, 3201, "南京市" },
        { 3, 44, 4401, "广州市" }, { 3, 44, 4403, "深圳市" },
        { 4, 3101, 310114, "嘉定区" }, { 4, 3101, 310115, "浦东新区" },
        { 4, 3205, 320506, "吴中区" }, { 4, 3201, 320102, "玄武区" },
        { 4, 4401, 440106, "天河区" }, { 4, 4403, 440305, "南山区" },
    };
    QVariantList list;
    for (const Area& area : all)
        if (area.grade == grade && area.parent == parent)
            list << QVariantMap { { QStringLiteral("id"), area.id }, { QStringLiteral("name"), QString::fromUtf8(area.name) },
                { QStringLiteral("grade"), area.grade }, { QStringLiteral("parentID"), area.parent } };
    return QVariantMap { { QStringLiteral("areaList"), list } };
}

QVariant StandinRestServer::locationCities(const Call& call)
{
    const int city = call.param.value(QStringLiteral("cityID")).toInt();
    QVariantList list;
    if (city == 3101)
        list << QVariantMap { { QStringLiteral("id"), 7001 }, { QStringLiteral("autoName"), QStringLiteral("嘉定汽配城") },
            { QStringLiteral("cityID"), city } };
    return QVariantMap { { QStringLiteral("partList"), list } };
}

QVariant StandinRestServer::makers(const Call&)
{
    auto maker = [](int id, int brand, const QString& name, const QString& pyf) {
        return QVariantMap { { QStringLiteral("makeID"), id }, { QStringLiteral("brandID"), brand },
            { QStringLiteral("name"), name }, { QStringLiteral("pyf"), pyf }, { QStringLiteral("status"), 1 } };
    };
    return QVariantMap { { QStringLiteral("makesList"),
        QVariantList { maker(5, 50, QStringLiteral("丰田"), QStringLiteral("F")),
            maker(6, 60, QStringLiteral("奥迪"), QStringLiteral("A")),
            maker(7, 70, QStringLiteral("本田"), QStringLiteral("B")) } } };
}

QVariant StandinRestServer::carSeries(const Call& call)
{
    const int make = call.param.value(QStringLiteral("makeID")).toInt();
    QVariantList list;
    const QStringList names = make == 5 ? QStringList { QStringLiteral("卡罗拉"), QStringLiteral("凯美瑞") }
        : make == 6                    ? QStringList { QStringLiteral("A4L"), QStringLiteral("Q5") }
        : make == 7                    ? QStringList { QStringLiteral("雅阁") }
                                       : QStringList();
    for (int i = 0; i < names.size(); ++i)
        list << QVariantMap { { QStringLiteral("seriesid"), make * 100 + i + 1 }, { QStringLiteral("name"), names.at(i) },
            { QStringLiteral("makeID"), make } };
    return QVariantMap { { QStringLiteral("seriesList"), list } };
}

QVariant StandinRestServer::goodsCategories(const Call&)
{
    auto category = [](int id, const char* code, const char* name) {
        return QVariantMap { { QStringLiteral("id"), id }, { QStringLiteral("gcategoryCode"), QString::fromLatin1(code) },
            { QStringLiteral("gcategoryName"), QString::fromUtf8(name) } };
    };
    return QVariantMap { { QStringLiteral("gcategoryList"),
        QVariantList { category(11, "GC011", "活塞"), category(12, "GC012", "机油滤清器"),
            category(13, "GC013", "火花塞"), category(21, "GC021", "刹车片"), category(22, "GC022", "刹车盘"),
            category(3, "GC003", "轮胎"), category(4, "GC004", "灯具") } } };
}

QVariant StandinRestServer::categories(const Call& call)
{
    const int parent = call.param.value(QStringLiteral("parentID")).toInt();
    const QList<CIndustryList> all {
        categoryOf(1, "发动机系统", 0, 3),
        categoryOf(2, "制动系统", 0, 2),
        categoryOf(3, "轮胎", 0, 0),
        categoryOf(4, "灯具", 0, 0),
        categoryOf(11, "活塞", 1, 0),
        categoryOf(12, "机油滤清器", 1, 0),
        categoryOf(13, "火花塞", 1, 0),
        categoryOf(21, "刹车片", 2, 0),
        categoryOf(22, "刹车盘", 2, 0),
    };
    CategoryBody body;
    for (const CIndustryList& item : all) {
        if (item.parentID == parent)
            body.industryList.append(item);
    }
    return body.toMap();
}
