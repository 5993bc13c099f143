// Chat-room endpoints: rooms, members, history, joining and session names.
#include "ApiService.h"

#include "ChatRoomDetail.h"
#include "ChatRoomMsgBody.h"
#include "GroupChat.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "JoinChatBody.h"
#include "MsgRecordsBody.h"
#include "SessionListBody.h"
#include "TransferOrderMsgRecordsBody.h"

#include <QHash>

namespace {

// Upper-case MM is the month in Qt's date formats; lower-case mm would mean minutes. 5 March 2024
// becomes "2024-03-05".
constexpr auto kDayFormat = "yyyy-MM-dd";

// The member id of the logged-in user; empty before a login.
QString myMemberId()
{
    // Both the context service and the user may be null, and either case ends in an empty id. The
    // history requests below then still go out, with an empty ownerBuId.
    IContextService* context = HVPlatform::instance()->getContextService();
    HVUser* me = context ? context->GetMySelf() : nullptr;
    return me ? me->getID() : QString();
}

// Builds the text form of a session key: (2, "abc") becomes "2_abc". The underscore must stay the
// same as the "separator" that getSessionInfos sends. The number is put in first because it can't
// contain a place mark such as %2, which the second arg() would replace.
QString sessionKeyText(const QPair<int, QString>& key)
{
    return QStringLiteral("%1_%2").arg(key.first).arg(key.second);
}

// A room's lines from a time on, one way: "asc" those after it, "desc"
// those before it.
QVariantMap roomRecordsFrom(const QString& roomId, qint64 timePeg, int size, const char* order)
{
    // The member id is looked up at call time, so the records are requested for whoever is logged
    // in then. The order text must be plain ASCII for QLatin1String.
    QVariantMap params;
    params.insert(QStringLiteral("roomId"), roomId);
    params.insert(QStringLiteral("ownerBuId"), myMemberId());
    params.insert(QStringLiteral("timePeg"), timePeg);
    params.insert(QStringLiteral("size"), size);
    params.insert(QStringLiteral("orderMode"), QLatin1String(order));
    return params;
}

} // namespace

void ApiService::removeRoomMembers(const QString& roomId, int type, const QStringList& buIds, ApiResponse<void*>* reply)
{
    QVariantMap params;
    params.insert(QStringLiteral("roomId"), roomId);
    params.insert(QStringLiteral("type"), type);
    // Leaving a room sends an empty list; the key must still be there.
    params.insert(QStringLiteral("buIds"), QVariant(buIds).toList());
    callEndpoint(QStringLiteral("tks2/rms006"), params, reply);
}

void ApiService::setRoomTitle(const QString& roomId, const QString& title, ApiResponse<void*>* reply)
{
    QVariantMap params { { QStringLiteral("roomId"), roomId }, { QStringLiteral("title"), title } };
    callEndpoint(QStringLiteral("tks2/rms008"), params, reply);
}

void ApiService::agreeJoinChatRoom(const QString& buid, const QString& roomId, ApiResponse<void*>* reply)
{
    // The key is "buid" in lower case here and in applyJoinChatRoom, but other requests use
    // "buIds", "createBuId" and "ownerBuId". Keys are case-sensitive, so keep each spelling.
    QVariantMap params { { QStringLiteral("buid"), buid }, { QStringLiteral("roomId"), roomId } };
    callEndpoint(QStringLiteral("tks2/rms013"), params, reply);
}

void ApiService::createChatRoom(const QString& roomId, const QString& title, const QString& domains,
    const QString& createBuId, int grpId, ApiResponse<GroupChat>* reply)
{
    // The caller supplies the room id and the creator's id; neither is generated here or filled in
    // from myMemberId().
    QVariantMap params;
    params.insert(QStringLiteral("roomId"), roomId);
    params.insert(QStringLiteral("title"), title);
    params.insert(QStringLiteral("domains"), domains);
    params.insert(QStringLiteral("createBuId"), createBuId);
    params.insert(QStringLiteral("grpId"), grpId);
    callEndpoint(QStringLiteral("tks2/rms001"), params, reply);
}

void ApiService::getChatRoomDetail(const QString& roomId, int qryGrp, ApiResponse<ChatRoomDetail>* reply)
{
    QVariantMap params { { QStringLiteral("roomId"), roomId }, { QStringLiteral("qryGrp"), qryGrp } };
    callEndpoint(QStringLiteral("tks2/rms002"), params, reply);
}

void ApiService::getRoomMsgRecords(const QString& roomId, int size, bool today, ApiResponse<MsgRecordsBody>* reply)
{
    QVariantMap params;
    params.insert(QStringLiteral("roomId"), roomId);
    params.insert(QStringLiteral("ownerBuId"), myMemberId());
    // Day and size exclude each other. With today set, a size of 20 is ignored and just the local
    // date is sent; without it, the size is sent and no day.
    if (today)
        params.insert(QStringLiteral("day"), QDate::currentDate().toString(QLatin1String(kDayFormat)));
    else
        params.insert(QStringLiteral("size"), size);
    params.insert(QStringLiteral("orderMode"), QStringLiteral("desc"));
    callEndpoint(QStringLiteral("tks2/rms004"), params, reply);
}

void ApiService::getRoomMsgRecordsAfter(
    const QString& roomId, qint64 timePeg, int size, ApiResponse<MsgRecordsBody>* reply)
{
    // All the history methods call tks2/rms004, and the parameters alone decide what is asked for.
    // "asc" reads forward from timePeg.
    callEndpoint(QStringLiteral("tks2/rms004"), roomRecordsFrom(roomId, timePeg, size, "asc"), reply);
}

void ApiService::getRoomMsgRecordsBefore(
    const QString& roomId, qint64 timePeg, int size, ApiResponse<MsgRecordsBody>* reply)
{
    // "desc" reads backward from timePeg. Code that shows the lines in time order must not assume
    // the same direction as in getRoomMsgRecordsAfter.
    callEndpoint(QStringLiteral("tks2/rms004"), roomRecordsFrom(roomId, timePeg, size, "desc"), reply);
}

void ApiService::getRoomMsgRecordsOfDay(const QString& roomId, QDate day, ApiResponse<MsgRecordsBody>* reply)
{
    // Neither size nor timePeg is sent, so this request sets no limit of its own on the number of
    // lines.
    QVariantMap params;
    params.insert(QStringLiteral("roomId"), roomId);
    // An invalid date formats as an empty text.
    params.insert(QStringLiteral("day"), day.toString(QLatin1String(kDayFormat)));
    params.insert(QStringLiteral("orderMode"), QStringLiteral("asc"));
    callEndpoint(QStringLiteral("tks2/rms004"), params, reply);
}

void ApiService::getRoomMsgRecordsByPeg(const QString& roomId, const QString& day, qint64 timePeg,
    const QString& orderMode, int size, ApiResponse<ChatRoomMsgBody>* reply)
{
    // The freest form of the history request: day, start, direction and size all come from the
    // caller. The day is a ready-made text, so the caller must format it like kDayFormat. No
    // ownerBuId is sent, and the answer goes into another body class than in the other history
    // methods.
    QVariantMap params;
    params.insert(QStringLiteral("roomId"), roomId);
    params.insert(QStringLiteral("day"), day);
    params.insert(QStringLiteral("timePeg"), timePeg);
    params.insert(QStringLiteral("orderMode"), orderMode);
    params.insert(QStringLiteral("size"), size);
    callEndpoint(QStringLiteral("tks2/rms004"), params, reply);
}

void ApiService::applyJoinChatRoom(
    const QString& buid, const QString& roomId, int check, ApiResponse<JoinChatBody>* reply)
{
    QVariantMap params;
    params.insert(QStringLiteral("buid"), buid);
    params.insert(QStringLiteral("roomId"), roomId);
    params.insert(QStringLiteral("check"), check);
    callEndpoint(QStringLiteral("tks2/rms012"), params, reply);
}

void ApiService::getTransferMsgRecords(
    const QString& text, const QString& roomId, ApiResponse<TransferOrderMsgRecordsBody>* reply)
{
    QVariantMap params { { QStringLiteral("text"), text }, { QStringLiteral("roomId"), roomId } };
    callEndpoint(QStringLiteral("tks2/rms014"), params, reply);
}

void ApiService::getSessionInfos(const QList<QPair<int, QString>>& keys, ApiResponse<SessionListBody>* reply)
{
    // The texts keep the order of the keys, which the fallback by position below relies on. The
    // hash leads from a text back to its id. A key given twice is sent twice but needs one hash
    // entry, because equal texts come from equal pairs: the number before the first underscore
    // can't contain one itself.
    QVariantList texts;
    QHash<QString, QString> idByKey;
    for (const auto& key : keys) {
        const QString text = sessionKeyText(key);
        texts << text;
        idByKey.insert(text, key.second);
    }
    QVariantMap params { { QStringLiteral("separator"), QStringLiteral("_") },
        { QStringLiteral("sessionKeys"), texts } };
    callEndpoint(QStringLiteral("tks2/sys009"), params, reply);
    // After a failure the list is left untouched, so no ids are assigned.
    if (!reply->isSuccess())
        return;

    // An item that names its key belongs to that key wherever it stands in
    // the list (the service may leave out keys it does not know); only items
    // without a key fall back to their position.
    QList<SessionItem>& items = reply->body.sessionInfoList;
    // Items are changed in place in the reply. For keys (1, "a"), (2, "b"), (3, "c") and an answer
    // of "2_b" and "3_c", the ids become "b" and "c"; going by position would give "a" and "b". A
    // key that wasn't asked for gets an empty id, and an item without a key beyond the end of keys
    // keeps the id it had.
    for (int i = 0; i < items.size(); ++i) {
        SessionItem& item = items[i];
        if (!item.sessionKey.isEmpty())
            item.sessionId = idByKey.value(item.sessionKey);
        else if (i < keys.size())
            item.sessionId = keys.at(i).second;
    }
}
