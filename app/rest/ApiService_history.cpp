// Chat partners and message history of the archive service.
#include "ApiService.h"

#include "EndpointParams.h"
#include "HVConfiger.h"
#include "ImBuddyBody.h"
#include "NormalMsgBody.h"
#include "RoomMsgBody.h"

using namespace EndpointParams;

namespace {

// Names the application to the archive endpoints. It is separate from the "PC" that ClientInfo
// reports under appCode, so the two must not be merged.
constexpr auto kArchiveAppCode = "tks";

} // namespace

// Sends all seven keys every time, so an empty sdate or edate goes out as an empty text. The two
// message queries below pass their dates through insertIfNotEmpty instead. The domain is read from
// the configuration at each call and is not an argument.
void ApiService::getImBuddies(const QString& jid, const QString& queryTp, const QString& empJoinOrgDs,
    const QString& sdate, const QString& edate, ApiResponse<ImBuddyBody>* reply)
{
    send(QStringLiteral("bnso/msg004"),
        {
            { QStringLiteral("jid"), jid },
            { QStringLiteral("queryTp"), queryTp },
            { QStringLiteral("appcode"), QString::fromLatin1(kArchiveAppCode) },
            { QStringLiteral("empJoinOrgDs"), empJoinOrgDs },
            { QStringLiteral("sdate"), sdate },
            { QStringLiteral("edate"), edate },
            { QStringLiteral("domain"), HVConfiger::instance()->getBaseDomain() },
        },
        reply);
}

// The fixed part of the map identifies the conversation: owner, buddy, joining date and domain.
// The narrowing values are added afterwards, one by one. Note the key empJoinOrgDate, where
// getImBuddies uses empJoinOrgDs, and the underscores in owner_id and buddy_id.
void ApiService::getNormalMsgs(const QString& ownerId, const QString& buddyId, const QString& sdate,
    const QString& edate, const QString& empJoinOrgDate, const QString& keywords, const QString& msgType,
    ApiResponse<NormalMsgBody>* reply)
{
    QVariantMap params {
        { QStringLiteral("appcode"), QString::fromLatin1(kArchiveAppCode) },
        { QStringLiteral("owner_id"), ownerId },
        { QStringLiteral("buddy_id"), buddyId },
        { QStringLiteral("empJoinOrgDate"), empJoinOrgDate },
        { QStringLiteral("domain"), HVConfiger::instance()->getBaseDomain() },
    };
    // Dates, keywords and message type are optional; each goes through insertIfNotEmpty on its
    // own, so a caller may give just one of them.
    insertIfNotEmpty(params, QStringLiteral("sdate"), sdate);
    insertIfNotEmpty(params, QStringLiteral("edate"), edate);
    insertIfNotEmpty(params, QStringLiteral("keywords"), keywords);
    insertIfNotEmpty(params, QStringLiteral("msgType"), msgType);
    send(QStringLiteral("bnso/msg005"), params, reply);
}

// Room history needs no domain and no owner, since roomJid names the room. timestamp belongs to
// the fixed part and is sent even when empty, whereas the four values after it are optional.
void ApiService::getRoomMsgs(const QString& roomJid, const QString& timestamp, const QString& sdate,
    const QString& edate, const QString& keywords, const QString& msgType, ApiResponse<RoomMsgBody>* reply)
{
    QVariantMap params {
        { QStringLiteral("appcode"), QString::fromLatin1(kArchiveAppCode) },
        { QStringLiteral("roomJid"), roomJid },
        { QStringLiteral("timestamp"), timestamp },
    };
    insertIfNotEmpty(params, QStringLiteral("sdate"), sdate);
    insertIfNotEmpty(params, QStringLiteral("edate"), edate);
    insertIfNotEmpty(params, QStringLiteral("keywords"), keywords);
    insertIfNotEmpty(params, QStringLiteral("msgType"), msgType);
    send(QStringLiteral("bnso/msg001"), params, reply);
}
