// Users and organisations: the own organisation's staff, partner
// organisations, recent sessions, organisation stores.
#include "StandinRestServer.h"

#include "EmployeeExt.h"
#include "FriendsBody.h"
#include "OrganFullInfoBody.h"
#include "ResultCount.h"
#include "SessionListBody.h"
#include "SimpleOrganBody.h"
#include "StandinRestServerUtil.h"
#include "StoreManage.h"
#include "StrictSelectionInfo.h"

#include <algorithm>

using namespace StandinRestServerUtil;

// No organisation of this community is in the strict selection.
QVariant StandinRestServer::strictSelection(const Call&)
{
    // The default-constructed record is the whole answer, whichever organisation is asked about.
    return StrictSelectionInfo().toMap();
}

// The organisation's store, opened or closed: only its own.
QVariant StandinRestServer::storeManage(const Call& call)
{
    // The requested status is echoed back and stored nowhere. The organisation is the session's,
    // so one named in the parameters has no effect.
    StoreManage body;
    body.organId = call.user->organId;
    body.status = call.param.value(QStringLiteral("status")).toInt();
    return body.toMap();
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
    // Decided by comparing ids alone, without asking partners(): 0 for the caller's own
    // organisation, 1 for any other that was found.
    body.isOrganFriends = organ->id != call.user->organId ? 1 : 0;
    return body.toMap();
}

// The record includes the phone number, so each caller has to decide who may see it: employees()
// stays within the caller's organisation, and organEmployees() takes the number out for outsiders.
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
    // Without queryOrganId the caller's own organisation is meant. An id that no user belongs to
    // gives an empty list rather than a refusal.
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
        // The word may be any part of a name or number, so "138" finds each phone containing it,
        // and upper and lower case differ. An empty word lists the whole staff.
        if (!matches(query, { user.nickName, user.staffName, user.phone }))
            continue;
        list << employee(user);
    }
    return QVariantMap { { QStringLiteral("employeeList"), list } };
}

// Partnership is not stored but derived: each seeded organisation is a partner of each other
// seeded one. With seeds 1, 2 and 3, organisation 2 gets 1 and 3. The pointers lead into
// m_seed.organs and hold only while that list is left unchanged.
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
    // The word filters organisations by name or abbreviation, not their people: a partner that
    // matches brings its seeded users along, and one without users is still listed with none.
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
        // There is a single group, so each partner is shown under it; isGroupMember is not asked.
        item.grpId = m_seed.group.id;
        item.grpName = m_seed.group.name;
        item.grpAbbr = m_seed.group.abbr;
        body.organs << item;
    }
    // The list is not paged, so the total is simply its length.
    body.total = body.organs.size();
    return body.toMap();
}

QVariant StandinRestServer::friendCount(const Call& call)
{
    ResultCount body;
    // The empty word switches the filter off, so the count equals what friends() lists when no
    // keyWord is given.
    body.count = partners(call.user->organId, QString()).size();
    return body.toMap();
}

// Turns the client's session keys into display names, in the order asked. Since unknown keys are
// dropped, the reply may be shorter than the request, and entries have to be matched by
// sessionKey, not by position.
QVariant StandinRestServer::sessionInfos(const Call& call)
{
    SessionListBody body;
    const QVariantList keys = call.param.value(QStringLiteral("sessionKeys")).toList();
    for (const QVariant& key : keys) {
        const QString text = key.toString();
        // Takes what follows the first underscore, later ones included: "x_ab_12" gives "ab_12".
        // The part before it is not looked at, so the id alone decides between a user and a room,
        // with users tried first.
        const QString id = text.section(QLatin1Char('_'), 1);
        SessionItem item;
        item.sessionKey = text;
        if (const StandinSeed::User* user = userByBuId(id)) {
            const StandinSeed::Organ* organ = organById(user->organId);
            item.name = nickOf(*user);
            item.abbr = organ ? organ->abbr : QString();
            item.buid = user->buId;
        } else if (const StandinSeed::Room* room = m_seed.roomById(id)) {
            // A room has a title only; abbr and buid keep their defaults.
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

// Decides whether userTelephone may hand out a number. Sharing an organisation is enough, as is
// isCs on either side or a common room; being partners is not. The order of the two users makes no
// difference.
bool StandinRestServer::acquainted(const StandinSeed::User& a, const StandinSeed::User& b) const
{
    if (a.organId == b.organId || a.isCs || b.isCs)
        return true;
    for (const StandinSeed::Room& room : m_seed.rooms) {
        if (room.members.contains(a.id) && room.members.contains(b.id))
            return true;
    }
    // Rooms made through the service are added while it runs, so this list is read under m_mutex,
    // unlike the seeded rooms above. Callers must not hold that lock.
    QMutexLocker locker(&m_mutex);
    for (const StandinSeed::Room& room : qAsConst(m_createdRooms)) {
        if (room.members.contains(a.id) && room.members.contains(b.id))
            return true;
    }
    return false;
}

// Unlike acquainted(), this counts partner organisations and ignores shared rooms. A caller whose
// organisation was registered here has no partners, which leaves its own colleagues and users
// marked isCs.
bool StandinRestServer::isContact(const StandinSeed::User& caller, const StandinSeed::User& other) const
{
    if (caller.organId == other.organId || caller.isCs || other.isCs)
        return true;
    const QList<const StandinSeed::Organ*> organs = partners(caller.organId, QString());
    return std::any_of(
        organs.begin(), organs.end(), [&](const StandinSeed::Organ* organ) { return organ->id == other.organId; });
}
