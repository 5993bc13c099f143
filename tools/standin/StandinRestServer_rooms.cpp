// Group chats: made through the service or seeded, their details, their
// history, hand-over cards and applications to join.
#include "StandinRestServer.h"

#include "ChatRoomDetail.h"
#include "GroupChat.h"
#include "MsgRecordsBody.h"
#include "StandinRestServerUtil.h"
#include "TransferOrderMsgRecordsBody.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace StandinRestServerUtil;

namespace StandinRestServerUtil {

// Reads one JSON object per line, in file order. An empty path or a file that won't open gives an
// empty list, just as an empty file does. A line that doesn't parse stays in the list as an empty
// object, so callers must check the fields they need.
QList<QJsonObject> readJsonLines(const QString& path)
{
    QList<QJsonObject> entries;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return entries;
    while (!file.atEnd())
        entries << QJsonDocument::fromJson(file.readLine()).object();
    return entries;
}

// An empty path means nothing is kept on disk and counts as success, so keepCreatedRoom's callers
// go on with the list in memory alone.
bool appendJsonLine(const QString& path, const QJsonObject& entry)
{
    if (path.isEmpty())
        return true;
    QFile file(path);
    // Opening for append creates a missing file, so the permissions can only be narrowed
    // afterwards; a failure to narrow them stops the write.
    if (!file.open(QIODevice::Append) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    // The compact form holds no line breaks. Indented JSON would spread one entry over several
    // lines, and readJsonLines parses each line by itself.
    const QByteArray line = QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n';
    // The write is buffered, so the flush is needed for a failing disk to show up here and not
    // after the caller was told of success.
    return file.write(line) == line.size() && file.flush();
}

// The counterpart of keepCreatedRoom: both must use the same four keys. History isn't among them,
// so a room read back has none of its own, and its lines come from the archive.
QList<StandinSeed::Room> readCreatedRooms(const QString& path)
{
    QList<StandinSeed::Room> rooms;
    for (const QJsonObject& entry : readJsonLines(path)) {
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
    QJsonArray members;
    for (int member : room.members)
        members << member;
    const QJsonObject entry { { QStringLiteral("room"), room.id }, { QStringLiteral("title"), room.title },
        { QStringLiteral("type"), room.type }, { QStringLiteral("members"), members } };
    return appendJsonLine(path, entry);
}

} // namespace StandinRestServerUtil

// This call spells its parameter "roomID", unlike the "roomId" of the other room calls. Membership
// is checked on the result of findRoom, so somebody removed on the chat server since is refused.
QVariant StandinRestServer::projectRoomTitle(const Call& call)
{
    StandinSeed::Room room;
    if (!findRoom(call.param.value(QStringLiteral("roomID")).toString(), &room))
        throw Refusal { QStringLiteral("500"), QStringLiteral("群聊不存在") };
    if (!room.members.contains(call.user->id))
        throw Refusal { QStringLiteral("403"), QStringLiteral("您不是该群成员") };
    return QVariantMap { { QStringLiteral("roomTitle"), room.title } };
}

// Checks everything before it changes anything: the id, then the invited members, then whether the
// id is free. A refusal at any point leaves both the file and the list of created rooms without
// the new room.
QVariant StandinRestServer::createRoom(const Call& call)
{
    StandinSeed::Room room;
    room.id = call.param.value(QStringLiteral("roomId")).toString();
    room.title = call.param.value(QStringLiteral("title")).toString();
    room.type = QStringLiteral("1");
    if (room.id.isEmpty())
        throw Refusal { QStringLiteral("500"), QStringLiteral("群聊编号不能为空") };
    // The creator goes in first because roomDetail reports the first member as the room's creator.
    room.members << call.user->id;
    // Entries may be full addresses or bare ids, with spaces around them: "bu1002@host, bu1003"
    // yields bu1002 and bu1003. An entry that matches no user is passed over without a refusal.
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
    // An id that its own creator holds on the chat server is let through, so the chat server may
    // learn of the room before this service does.
    const QString holder = heldBy(room.id);
    if (findRoom(room.id, &known) || (!holder.isEmpty() && holder != jid(*call.user))
        || room.id.startsWith(QLatin1String("organ_")) || room.id.startsWith(QLatin1String("jzt_0_"))
        || room.id.startsWith(QLatin1String("jzt_4_")))
        throw Refusal { QStringLiteral("500"), QStringLiteral("群聊已存在") };
    {
        // findRoom took and released this mutex by itself, so another request may have added the
        // same id since. The second look and the append share one lock, which lets just one of two
        // simultaneous requests win.
        QMutexLocker locker(&m_mutex);
        for (const StandinSeed::Room& existing : qAsConst(m_createdRooms)) {
            if (existing.id == room.id)
                throw Refusal { QStringLiteral("500"), QStringLiteral("群聊已存在") };
        }
        // The file comes before the list: if the write fails, the caller is refused and no room
        // exists that would vanish at the next start.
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

// Copies the known room into out, then replays the chat server's changes on that copy, so the last
// entry about a member decides. With members 1001 and 1003, an entry making bu1004 a "member" and
// one giving bu1003 "none" leave 1001 and 1004. When the room is unknown, out is left as it was.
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
        // The part before the '@' only finds the candidate; the whole address must then equal that
        // user's own, or the entry is ignored.
        if (!user || jid(*user) != member)
            continue;
        // Three affiliations mean membership. Anything else, a missing value included, takes the
        // user out of the room.
        const QString affiliation = entry.value(QStringLiteral("affiliation")).toString();
        if (affiliation == QLatin1String("member") || affiliation == QLatin1String("admin")
            || affiliation == QLatin1String("owner")) {
            // The check keeps each user in the list once and in place, so a promotion from member
            // to admin doesn't move anybody; roomDetail depends on who stands first.
            if (!out->members.contains(user->id))
                out->members << user->id;
        } else {
            out->members.removeAll(user->id);
        }
    }
    return true;
}

// Tries seeded rooms, service rooms, private chats and created rooms, in that order. Seeded rooms
// come first because they carry history, while a private chat derived further down would have the
// same id but none. Changes from the chat server are not applied here; findRoom does that.
bool StandinRestServer::findKnownRoom(const QString& roomId, StandinSeed::Room* out) const
{
    if (const StandinSeed::Room* seeded = m_seed.roomById(roomId)) {
        *out = *seeded;
        return true;
    }
    // A customer's service room: the customer and the agents.
    for (const StandinSeed::User& user : m_seed.users) {
        // A customer's room answers to two ids. With single group "7", customer 1001 is found
        // under both "jzt_0_bu1001a7" and "jzt_4_7_bu1001a7"; without a single group the two forms
        // are the same. Agents have no such room.
        if (user.isCs
            || (roomId != QLatin1String("jzt_0_") + user.buId && roomId != m_seed.serviceRoomId(user)))
            continue;
        *out = StandinSeed::Room { roomId, QString(), QStringLiteral("0"), { user.id }, {} };
        // The customer stands first and agents follow. The loop has skipped agents as customers,
        // so nobody is listed twice.
        for (const StandinSeed::User* agent : m_seed.agents())
            out->members << agent->id;
        return true;
    }
    // The private chat of any two seeded users.
    for (const StandinSeed::User& a : m_seed.users) {
        for (const StandinSeed::User& b : m_seed.users) {
            // The comparison visits each pair once and never pairs a user with himself;
            // organRoomId gives the same id whichever way round the two are passed.
            if (a.id > b.id && StandinSeed::organRoomId(a, b) == roomId) {
                *out = StandinSeed::Room { roomId, QString(), QStringLiteral("0"), { a.id, b.id }, {} };
                return true;
            }
        }
    }
    // Created rooms grow while the server runs, so this list is read under the lock. The room is
    // copied out, which lets the caller use it after the lock is released.
    QMutexLocker locker(&m_mutex);
    for (const StandinSeed::Room& created : qAsConst(m_createdRooms)) {
        if (created.id == roomId) {
            *out = created;
            return true;
        }
    }
    return false;
}

// The first entry that names an owner decides. An empty result means nobody holds the room, and
// createRoom then leaves the id open to any caller.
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
    // The member list and the domains are filled in the same pass, so they agree in order and both
    // leave out ids that no longer name a user.
    for (int id : qAsConst(room.members)) {
        if (const StandinSeed::User* user = userById(id)) {
            ChatMemberInfo member;
            member.loadMap(memberOf(*user));
            body.list << member;
            domains << user->buId;
        }
    }
    body.info.domains = domains.join(QLatin1Char(','));
    // The first member counts as the creator, as createRoom arranged. If the chat server has
    // removed that member, the next one in order is reported.
    if (const StandinSeed::User* creator = userById(room.members.value(0)))
        body.info.createBuId = creator->buId;
    return body.toMap();
}

// Turns archived entries into records, dropping those whose sender isn't a known user at his exact
// address. Receipts are still among them, and the fields that depend on the whole room are left
// for roomRecords to fill.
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
        // JSON numbers are doubles, which hold a time in milliseconds exactly, so the cast loses
        // nothing.
        record.timePeg = static_cast<qint64>(entry.value(QStringLiteral("ts")).toDouble());
        record.sengderJid = jid(*sender);
        record.senderName = nickOf(*sender);
        record.body = entry.value(QStringLiteral("body")).toString();
        records << record;
    }
    return records;
}

// Joins seeded and archived lines, takes the read receipts out, fills in the fields that need the
// whole room, and sorts by time. Both roomHistory and handedOverRecords build on this order.
QList<MsgRecord> StandinRestServer::roomRecords(const StandinSeed::Room& room) const
{
    QList<MsgRecord> records;
    // Counts only lines with a known sender and ends up in the message key, so keys are the same
    // on every call and receipts can name them. The third line between users 1001 and 1003 gets
    // "bu1003_standin-organ_0_102_101_1003_1001-3" when no single group is set.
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
        // Counted back from the stored seeding time and not from now, so the line keeps its time
        // across calls and restarts. 180 minutes ago is 10800000 ms before it.
        record.timePeg = m_seed.seededAtMs - entry.minutesAgo * 60 * 1000;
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
        // A body that isn't JSON parses to an empty object, has no type, and so stays a line of
        // the room.
        if (message.value(QStringLiteral("type")).toString() != QLatin1String("read")) {
            lines << record;
            continue;
        }
        const QString key = message.value(QStringLiteral("content")).toObject().value(QStringLiteral("msgKey")).toString();
        const QString reader = record.sengderJid.section(QLatin1Char('@'), 0, 0);
        // The members are those of the moment, so a receipt from somebody who has since left no
        // longer counts.
        if (!key.isEmpty() && roommates.contains(reader) && !readers.value(key).contains(reader))
            readers[key] << reader;
    }
    records = lines;
    // Runs only after all receipts are collected, because a receipt may name any line, wherever
    // the two stand in the list. A line nobody has read, or one without a key, gets an empty read
    // list.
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
    // Stable, so lines with the same time keep their order: seeded before archived, and archived
    // ones as the archive gave them.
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
    // Comes before the records are gathered, so the answer is built from what the archive holds
    // once this returns.
    waitWhileHistoryHeld(*call.user);

    QList<MsgRecord> records = roomRecords(room);

    // Oldest first unless the newest are asked for; a time peg keeps only
    // the records beyond it in that order; "size" caps the count.
    const bool newestFirst = call.param.value(QStringLiteral("orderMode")).toString() == QLatin1String("desc");
    const qint64 peg = call.param.value(QStringLiteral("timePeg")).toLongLong();
    // The peg itself is excluded. With lines at 100, 200 and 300 and a peg of 200, ascending order
    // keeps 300 and descending order keeps 100. A missing or unreadable peg becomes 0 and filters
    // nothing.
    if (peg > 0) {
        records.erase(std::remove_if(records.begin(), records.end(),
                          [&](const MsgRecord& r) { return newestFirst ? r.timePeg >= peg : r.timePeg <= peg; }),
            records.end());
    }
    if (newestFirst)
        std::reverse(records.begin(), records.end());
    const int size = call.param.value(QStringLiteral("size")).toInt();
    // Cut last, after filtering and reversing, so the lines nearest the peg are kept: from 100,
    // 200, 300 and 400, descending with peg 400 and size 2 gives 300, then 200. A missing size or
    // 0 means no cap.
    if (size > 0 && records.size() > size)
        records = records.mid(0, size);
    body.msgList = records;
    return body.toMap();
}

// Looks through the archive of every other room the caller is in for a "pack" card that names this
// source room and was posted by one of its present members.
bool StandinRestServer::bundlePostedFor(
    const StandinSeed::User& caller, const StandinSeed::Room& source, const QString& text) const
{
    // Only a card its own members posted opens a room's lines to others: a
    // card anyone could write would open every room.
    for (const QString& roomId : m_archive.rooms()) {
        StandinSeed::Room room;
        // The source room is skipped because the caller was already found not to be a member of
        // it. findRoom is asked again for each room, so the caller's own membership is current
        // too.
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
            // The id list must equal the card's text as a whole. Having been shown "a,b" doesn't
            // open "a", "b,a" or "a,b,c".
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
    // Empty parts are dropped, so "a,,b" names two lines. With no ids at all, or an unknown room,
    // the answer is an empty body and not a refusal.
    const QStringList ids = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    TransferOrderMsgRecordsBody body;
    StandinSeed::Room room;
    if (ids.isEmpty() || !findRoom(roomId, &room))
        return body.toMap();
    // Members pass at once; the search through the archive runs only for outsiders.
    if (!room.members.contains(call.user->id) && !bundlePostedFor(*call.user, room, text))
        throw Refusal { QStringLiteral("403"), QStringLiteral("您无权查看该聊天记录") };

    // Two lines may carry the same key; the earliest in time is handed over and later ones are
    // left out. Ids that match no line are dropped silently.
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
        // Rows count from 1 over the lines handed over, in the room's time order and not in that
        // of the ids: "k3,k1" gives k1 row 1 if it is the older.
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
    // Outsiders aren't refused here as in the other room calls, since they are the ones who apply.
    const bool member = room.members.contains(call.user->id);
    const auto key = qMakePair(roomId, call.user->id);
    bool applied = false;
    {
        QMutexLocker locker(&m_mutex);
        // Read before the insert, so a first application answers 0 and a repeated one 1. Both
        // happen under one lock, so of two simultaneous applications just one counts as the first
        // and is logged below.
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
    // Removing an application that isn't there does nothing, so agreeing twice, or without any
    // application, is harmless. The applicant becomes a member only once findRoom sees the chat
    // server's entry.
    m_joinApplications.remove(qMakePair(roomId, applicant->id));
    return QVariant();
}
