// Customer service: service rooms, agents, staff, their sessions and quick
// replies.
#include "StandinRestServer.h"

#include "GroupServiceStaffInfoListBody.h"
#include "GrpAdBody.h"
#include "QuickReplyBody.h"
#include "ServiceRespBody.h"
#include "ServiceSessionListBody.h"
#include "ServiceStaffListBody.h"
#include "StandinRestServerUtil.h"

#include <algorithm>

using namespace StandinRestServerUtil;

// Only service staff hand a customer over; the room stays the same.
QVariant StandinRestServer::transferServiceSession(const Call& call)
{
    // The answer just echoes the room id; no record of the handover is written here. A missing or
    // non-numeric "toUserId" reads as 0 and is looked up like any other id.
    const QString roomId = call.param.value(QStringLiteral("roomId")).toString();
    if (!call.user->isCs)
        throw Refusal { QStringLiteral("403"), QStringLiteral("仅客服可以转接") };
    if (roomId.isEmpty() || !userById(call.param.value(QStringLiteral("toUserId")).toInt()))
        throw Refusal { QStringLiteral("500"), QStringLiteral("转接对象不存在") };
    return QVariantMap { { QStringLiteral("roomId"), roomId } };
}

// The room id is derived, not looked up: a customer whose buId is "bu50001" gets "jzt_0_bu50001".
// registerServiceRoom builds the same text to recognise it, so the prefix has to stay equal in
// both.
QVariant StandinRestServer::serviceRoomId(const Call& call)
{
    // Agents serve the rooms of others and have none of their own.
    const QString roomId = call.user->isCs ? QString() : QStringLiteral("jzt_0_") + call.user->buId;
    return QVariantMap { { QStringLiteral("roomId"), roomId } };
}

QVariant StandinRestServer::groupServiceRoomId(const Call& call)
{
    // The call's result is not used, so only an exception thrown by checkGroup can keep the room
    // id from being answered. It has to stay ahead of the lookup.
    checkGroup(call);
    const QString roomId = call.user->isCs ? QString() : m_seed.serviceRoomId(*call.user);
    return QVariantMap { { QStringLiteral("roomId"), roomId } };
}

QVariant StandinRestServer::registerServiceRoom(const Call& call)
{
    // Every customer has a room already; only that one is accepted.
    const QString roomId = call.param.value(QStringLiteral("roomId")).toString();
    // Refused only when both tests fail. The first compares pointers, so the seed must map the
    // room to this very user object; the second accepts the id that serviceRoomId hands out.
    if (m_seed.serviceRoomCustomer(roomId) != call.user
        && roomId != QLatin1String("jzt_0_") + call.user->buId)
        throw Refusal { QStringLiteral("500"), QStringLiteral("客服会话已存在") };
    return QVariant();
}

// The first agent in seed order answers each time, with no regard to load. Only m_seed.users is
// searched, so members registered later are not considered, and a seed without an agent ends in
// the refusal at the bottom.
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

// Lists the agents in seed order; with none the list is empty, where serviceAgent refuses instead.
QVariant StandinRestServer::serviceStaff(const Call&)
{
    ServiceStaffListBody body;
    for (const StandinSeed::User& user : m_seed.users) {
        if (!user.isCs)
            continue;
        ServiceStaffInfo staff;
        staff.staffName = user.staffName;
        staff.nickName = user.nickName;
        // There is no separate staff record: id, employeeId and userId all carry the user's own
        // id.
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
        // Echoed from the request into each row; a missing or non-numeric value becomes 0.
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

// No session is stored anywhere for this: one is made up per seeded customer at each call, so
// every agent gets the same customers, each row naming the caller as the agent.
QVariant StandinRestServer::serviceSessions(const Call& call)
{
    ServiceSessionListBody body;
    // A customer gets an empty list rather than a refusal.
    if (!call.user->isCs)
        return body.toMap();
    for (const StandinSeed::User& user : m_seed.users) {
        if (user.isCs)
            continue;
        const StandinSeed::Organ* organ = organById(user.organId);
        ServiceSession session;
        session.nickName = nickOf(user);
        // An organisation id that leads nowhere gives an empty abbreviation instead of a null
        // dereference.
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
        // The seed keeps the group as text; when it is empty this gives 0.
        session.grpID = m_seed.singleGroup.toInt();
        for (const MsgRecord& record : archivedRecords(session.roomId)) {
            // The reference picks the field to raise: the customer's own records count for the
            // user side, those of anyone else in the room for the agent side.
            int& last = record.sengderJid == jid(user) ? session.userLastMsgTime : session.csLastMsgTime;
            // timePeg is in milliseconds and the session in seconds, so 1700000000500 becomes
            // 1700000000. Taking the maximum makes the result independent of the order in which
            // the records come.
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
        // The keyword is tried against both the shortcut and the content, and the hits keep their
        // seed order.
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
