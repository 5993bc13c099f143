// The service's routing table, the envelope in and out, and the lookups of
// members and organisations every area uses. The services themselves live in
// StandinRestServer_<area>.cpp, the test hooks in StandinPushHook.cpp and
// StandinHoldHook.cpp.
#include "StandinRestServer.h"

#include "StandinPages.h"
#include "StandinRestServerUtil.h"

#include <QJsonDocument>

#include <exception>

using namespace StandinRestServerUtil;

namespace {

// Code inside the envelope, not an HTTP status: handle() leaves the response's status alone once
// dispatch() has run, so a client tells success from refusal by retCode.
constexpr auto kOk = "200";

// Builds the envelope for successes and failures alike. The readable text goes into retMsg in both
// cases and errMsg stays empty; a paged list's "total" is added afterwards by dispatch().
QVariantMap reply(const QString& code, const QString& message, const QVariant& result, const QVariant& reqSeq)
{
    QVariantMap map;
    map.insert(QStringLiteral("retCode"), code);
    map.insert(QStringLiteral("retMsg"), message);
    map.insert(QStringLiteral("errMsg"), QString());
    // Inserted even when invalid, as for a body that could not be parsed: the key then goes out as
    // JSON null.
    map.insert(QStringLiteral("reqSeq"), reqSeq);
    // An invalid result leaves the key out altogether, which is how services bound to nothing()
    // answer. An empty but valid map or list is still sent, so a handler can tell the client
    // "none" rather than "no result".
    if (result.isValid())
        map.insert(QStringLiteral("result"), result);
    return map;
}

// Whether a request's Content-Type says JSON. A web page may post any text as
// text/plain without asking first; JSON it may post only where it is allowed.
bool isJsonType(const QByteArray& contentType)
{
    // Parameters and letter case are ignored: "Application/JSON; charset=utf-8" is cut at the
    // semicolon, trimmed and lowered to "application/json". An empty value still splits into one
    // empty piece, so constFirst() has something to return and the answer is false.
    return contentType.split(';').constFirst().trimmed().toLower() == "application/json";
}

// dispatch() hides the services named here unless Peers::testHooks is set. A new hook needs its
// name here as well as its row in the handler table; with the row alone it would be answered
// without the switch.
bool isTestHook(const QString& service)
{
    return service == QLatin1String("standinpush") || service == QLatin1String("standinhold");
}

} // namespace

// The journals take their file names from m_peers, not from the parameter, which has been moved
// from by then; this relies on m_peers being declared before them in the class. The flag in each
// table row says whether dispatch() must find a logged-in user first. A handler registered with
// false gets call.user as null and must not count on it.
StandinRestServer::StandinRestServer(StandinSeed seed, Peers peers, std::function<void(const QString&)> log)
    : m_seed(std::move(seed))
    , m_peers(std::move(peers))
    , m_archive(m_peers.archiveFile)
    , m_held(m_peers.heldFile)
    , m_log(std::move(log))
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
    // This body fills m_createdRooms, m_nickNames and m_joinedOrgans without taking their mutexes,
    // so no request may be handled before construction is over.
    m_createdRooms = readCreatedRooms(m_peers.createdFile);
    // Later entries are later changes; a member or an organisation registered
    // here comes before its own changes.
    for (const QJsonObject& change : readJsonLines(m_peers.changesFile)) {
        // Comes before the two lookups below, which also search the members and organisations
        // registered here: an entry that both registers someone and carries a change finds its own
        // record.
        replayRegistration(change);
        // Entries have no kind to switch on; each one passes through the steps below and takes
        // effect where its keys are present. A missing "user" reads as 0 and a missing "nickName"
        // as empty text, and the nickname is then skipped.
        const StandinSeed::User* user = userById(change.value(QStringLiteral("user")).toInt());
        const QString nick = change.value(QStringLiteral("nickName")).toString();
        if (user && !nick.isEmpty())
            m_nickNames.insert(user->id, nick);
        // A missing key reads as 0. An id that no organisation has is dropped, and a repeated one
        // changes nothing because the target is a set.
        const int joined = change.value(QStringLiteral("joinedGroup")).toInt();
        if (organById(joined))
            m_joinedOrgans.insert(joined);
    }
}

StandinRestServer::~StandinRestServer()
{
    // Has to happen here rather than be left to the base class: by the time the base destructor
    // runs, the mutexes, tokens and tables that requests use are gone, and virtual calls no longer
    // reach this class's handle() and stopping().
    stopServer();
}

QString StandinRestServer::apiUrl() const
{
    return baseUrl() + QStringLiteral("/tks2");
}

QString StandinRestServer::webUrl() const
{
    // Ends in a slash, unlike apiUrl(), so that the address itself names the "/" page.
    return baseUrl() + QLatin1Char('/');
}

// Problems with the HTTP request itself (method, content type, unknown page) are told by status.
// From the JSON body onwards, failures travel as retCode inside the envelope.
FakeHttpServer::Response StandinRestServer::handle(const Request& request)
{
    Response response;
    if (request.method == "GET") {
        // The community's web pages: what the client's page frames load.
        response.contentType = "text/html; charset=utf-8";
        // Put together anew for each GET, so a nickname changed through the service shows at the
        // next page load. Pages are served without an access token.
        QList<QPair<QString, QString>> people;
        // Walks the seeded users only; members registered here are not offered in the picker. The
        // seed is const and needs no lock, while nickOf() takes the nickname mutex for each user.
        for (const StandinSeed::User& user : m_seed.users)
            people << qMakePair(user.buId, nickOf(user));
        QStringList news;
        for (const StandinSeed::News& item : m_seed.news)
            news << item.title;
        response.body = StandinPages::page(request.path, people, news);
        // An empty body is page()'s sign for an unknown route. The 404 keeps the HTML content type
        // set above, since missingPage() is a page too.
        if (response.body.isEmpty()) {
            response.status = 404;
            response.body = StandinPages::missingPage(request.path);
        }
        return response;
    }
    // Covers OPTIONS as well: a browser that asks ahead of a cross-origin JSON post gets this
    // status, and the post is not sent.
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
    // On a parse error the document is null and object() gives an empty object, so filling the
    // call below does no harm before the error is looked at.
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    Call call;
    call.address = request.remoteAddress;
    // Takes the text after the last slash: "/tks2/oum101" gives "oum101". A trailing slash gives
    // an empty name, which ends as an unknown service.
    call.service = request.path.section(QLatin1Char('/'), -1);
    call.envelope = document.object().toVariantMap();
    // A missing "param", or one that is not an object, becomes an empty map, so handlers see
    // absent keys rather than a special case.
    call.param = call.envelope.value(QStringLiteral("param")).toMap();

    QVariantMap map;
    // The second test catches valid JSON of another shape, such as [1,2], which parses without an
    // error. An empty object passes and goes on to dispatch().
    if (error.error != QJsonParseError::NoError || !document.isObject())
        map = reply(QStringLiteral("400"), QStringLiteral("请求格式错误"), QVariant(), QVariant());
    else
        map = dispatch(call);
    response.body = QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact);
    return response;
}

// Finds the handler, resolves the login if the table asks for one, runs the handler and wraps its
// outcome. The call is not const because the user is filled in here; handlers receive it as const,
// which is why Call::total is mutable.
QVariantMap StandinRestServer::dispatch(Call& call)
{
    // Read first so that the failure replies below carry it too and the client can match them to
    // its request.
    const QVariant reqSeq = call.envelope.value(QStringLiteral("reqSeq"));
    auto found = m_handlers.constFind(call.service);
    // Treating a switched-off hook as not found gives it the same reply and log line as a service
    // that does not exist.
    if (isTestHook(call.service) && !m_peers.testHooks)
        found = m_handlers.constEnd();
    if (found == m_handlers.constEnd()) {
        // Shown, so that whoever builds a screen sees what the stand-in lacks.
        m_log(QStringLiteral("no such service here: %1").arg(call.service));
        return reply(QStringLiteral("404"), QStringLiteral("服务不存在: %1").arg(call.service), QVariant(), reqSeq);
    }
    // The lock covers only the token and user lookup and ends with this block. Handlers such as
    // pushNotice() lock m_mutex themselves and it is not recursive, so holding it across the
    // handler call would deadlock.
    if (found->second) {
        QMutexLocker locker(&m_mutex);
        const QString token = call.envelope.value(QStringLiteral("accessToken")).toString();
        // An unknown token gives an empty member id, which the search of registered members
        // rejects. That search locks m_accountsMutex while m_mutex is held, so code needing both
        // must take them in this order, m_mutex first.
        call.user = userByBuId(m_tokens.value(token));
        if (!call.user)
            return reply(QStringLiteral("401"), QStringLiteral("登录已失效，请重新登录"), QVariant(), reqSeq);
    }
    try {
        const QVariant result = (this->*(found->first))(call);
        QVariantMap answer = reply(QString::fromLatin1(kOk), QStringLiteral("成功"), result, reqSeq);
        // Set by a handler that returns one page of a longer list: with 20 of 57 entries in the
        // result, a total of 57 goes out beside it. Other replies have no such key.
        if (call.total.isValid())
            answer.insert(QStringLiteral("total"), call.total);
        return answer;
    } catch (const Refusal& refusal) {
        // A handler's ordinary way to say no: its code and message reach the client unchanged,
        // nothing is logged, and a total set before the throw is dropped.
        return reply(refusal.code, refusal.message, QVariant(), reqSeq);
    } catch (const std::exception& fault) {
        // A fault of one service must not take the community down.
        m_log(QStringLiteral("service %1 failed: %2").arg(call.service, QString::fromUtf8(fault.what())));
        return reply(QStringLiteral("500"), QStringLiteral("服务异常"), QVariant(), reqSeq);
    }
}

QString StandinRestServer::nickOf(const StandinSeed::User& user) const
{
    // The nicknames have a mutex of their own, so this can be called while m_mutex or
    // m_accountsMutex is held. A user without an entry keeps the nickname from the user record.
    QMutexLocker locker(&m_nickMutex);
    return m_nickNames.value(user.id, user.nickName);
}

QString StandinRestServer::jid(const StandinSeed::User& user) const
{
    return user.buId + QLatin1Char('@') + m_peers.imDomain;
}

QVariant StandinRestServer::nothing(const Call&)
{
    // The invalid value makes reply() leave out "result", so the client sees plain success. The
    // login demanded by the table row still applies.
    return QVariant();
}

// ---- Members and organisations registered here ------------------------------

const StandinSeed::User* StandinRestServer::registeredUser(const std::function<bool(const StandinSeed::User&)>& match) const
{
    // Held while match runs, so match must not call anything that locks m_accountsMutex again,
    // such as organById(). The pointer is used after the lock is released: records may be appended
    // to the deque, but erasing or inserting in the middle would invalidate pointers already
    // handed out.
    QMutexLocker locker(&m_accountsMutex);
    for (const StandinSeed::User& user : m_newUsers)
        if (match(user))
            return &user;
    return nullptr;
}

const StandinSeed::User* StandinRestServer::userByLogin(const QString& name) const
{
    // Seeded users come first here and in the lookups below, so a seeded record wins over a
    // registered one that matches the same key.
    if (const StandinSeed::User* user = m_seed.userByLogin(name))
        return user;
    // Either the user name or the phone may be given, compared exactly. The empty check keeps a
    // blank login from matching a record whose phone is blank.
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
    // An exact id wins, so "12a5" finds that sub-account itself and the search by main id is
    // reached only when no member has the id as it stands.
    if (const StandinSeed::User* user = userByBuId(buId))
        return user;
    // A member id "<main id>a<group>" names a sub-account of its main user;
    // the roster asks by the main id.
    const auto isMain = [&](const StandinSeed::User& user) {
        // With buId "12", a user "12a5" matches because the part before the "a" is "12". Asked for
        // "12a7", the test fails for everyone, so one sub-account is never answered with another
        // of the same main user.
        return !buId.isEmpty() && !buId.contains(QLatin1Char('a'))
            && user.buId.section(QLatin1Char('a'), 0, 0) == buId;
    };
    // If several sub-accounts share the main id, the first in seed order is returned; registered
    // members are tried only after the seeded ones.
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
    // The same rules as in registeredUser(): the seed is read without a lock, the registered
    // organisations under m_accountsMutex, and the returned pointer relies on the deque leaving
    // its elements in place.
    QMutexLocker locker(&m_accountsMutex);
    for (const StandinSeed::Organ& organ : m_newOrgans)
        if (organ.id == id)
            return &organ;
    return nullptr;
}
