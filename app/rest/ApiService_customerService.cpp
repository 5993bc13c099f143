// Customer service: the platform's own (cs) and a business group's (gpcs),
// and complaints.
#include "ApiService.h"

#include "GroupServiceStaffInfoListBody.h"
#include "QuickReplyBody.h"
#include "QuickReplyFrequencyBody.h"
#include "ServiceRespBody.h"
#include "ServiceSessionListBody.h"
#include "ServiceStaffListBody.h"

// Asks for a single text instead of a body object: requestValue gets "roomId" as the field name,
// and reply is typed for a QString. getGroupServiceRoomId follows the same pattern with a grpId
// added.
void ApiService::getServiceRoomId(ApiResponse<QString>* reply)
{
    QVariantMap params;
    requestValue(QStringLiteral("tks2/cs001"), params, QStringLiteral("roomId"), reply, true);
}

// The answer to a transfer is again a room id, so callers should take the id from reply.
// transferGroupServiceSession differs here: its reply type carries no value.
void ApiService::transferServiceSession(const QString& roomId, int toUserId, ApiResponse<QString>* reply)
{
    QVariantMap params { { QStringLiteral("roomId"), roomId }, { QStringLiteral("toUserId"), toUserId } };
    requestValue(QStringLiteral("tks2/cs005"), params, QStringLiteral("roomId"), reply, true);
}

void ApiService::closeServiceSession(const QString& roomId, ApiResponse<void*>* reply)
{
    callEndpoint(QStringLiteral("tks2/cs008"), { { QStringLiteral("roomId"), roomId } }, reply);
}

// The room id comes from the caller and goes out as it is; nothing here creates or checks one.
void ApiService::createServiceRoom(const QString& roomId, ApiResponse<void*>* reply)
{
    callEndpoint(QStringLiteral("tks2/cs002"), { { QStringLiteral("roomId"), roomId } }, reply);
}

// toUserId and grpId are both int and stand side by side, so swapping them at a call compiles
// without complaint.
void ApiService::transferGroupServiceSession(const QString& roomId, int toUserId, int grpId, ApiResponse<void*>* reply)
{
    QVariantMap params;
    params.insert(QStringLiteral("roomId"), roomId);
    params.insert(QStringLiteral("toUserId"), toUserId);
    params.insert(QStringLiteral("grpId"), grpId);
    callEndpoint(QStringLiteral("tks2/gpcs005"), params, reply);
}

void ApiService::closeGroupServiceSession(const QString& roomId, int grpId, ApiResponse<void*>* reply)
{
    QVariantMap params { { QStringLiteral("roomId"), roomId }, { QStringLiteral("grpId"), grpId } };
    callEndpoint(QStringLiteral("tks2/gpcs008"), params, reply);
}

void ApiService::getGroupServiceRoomId(int grpId, ApiResponse<QString>* reply)
{
    QVariantMap params { { QStringLiteral("grpId"), grpId } };
    requestValue(QStringLiteral("tks2/gpcs001"), params, QStringLiteral("roomId"), reply, true);
}

// Here grpId comes before roomId, the reverse of closeGroupServiceSession.
void ApiService::createGroupServiceRoom(int grpId, const QString& roomId, ApiResponse<void*>* reply)
{
    QVariantMap params { { QStringLiteral("grpId"), grpId }, { QStringLiteral("roomId"), roomId } };
    callEndpoint(QStringLiteral("tks2/gpcs002"), params, reply);
}

// Every argument is sent, including empty texts and zeros, so the server can't tell "not given"
// from "given as empty". The three leading ids are plain ints, as are busiType, isNew and
// strictSelect, so their order at the call needs care.
void ApiService::submitComplaint(int grpId, int fromOrganId, int toOrganId, const QString& content,
    const QString& orderSN, int busiType, int isNew, int strictSelect, const QString& returnGoodsSN,
    ApiResponse<void*>* reply)
{
    QVariantMap params;
    params.insert(QStringLiteral("grpId"), grpId);
    params.insert(QStringLiteral("fromOrganId"), fromOrganId);
    params.insert(QStringLiteral("toOrganId"), toOrganId);
    params.insert(QStringLiteral("content"), content);
    params.insert(QStringLiteral("orderSN"), orderSN);
    params.insert(QStringLiteral("busiType"), busiType);
    params.insert(QStringLiteral("isNew"), isNew);
    params.insert(QStringLiteral("strictSelect"), strictSelect);
    params.insert(QStringLiteral("returnGoodsSN"), returnGoodsSN);
    callEndpoint(QStringLiteral("tks2/gcpt001"), params, reply);
}

void ApiService::requestServiceAgent(int grpId, ApiResponse<ServiceRespBody>* reply)
{
    // A positive grpId picks the group's endpoint; zero or a negative number picks the platform's,
    // which gets no parameters. For example, 12 leads to tks2/gpcs003 with grpId 12, while 0 leads
    // to tks2/cs003. Both branches fill the same ServiceRespBody, so callers need not know which
    // one ran.
    if (grpId > 0)
        requestGroupServiceAgent(grpId, reply);
    else
        callEndpoint(QStringLiteral("tks2/cs003"), QVariantMap(), reply);
}

// Sends grpId without testing it. Callers who may hold 0 for "no group" should go through
// requestServiceAgent, which makes that choice.
void ApiService::requestGroupServiceAgent(int grpId, ApiResponse<ServiceRespBody>* reply)
{
    callEndpoint(QStringLiteral("tks2/gpcs003"), { { QStringLiteral("grpId"), grpId } }, reply);
}

void ApiService::getServiceStaff(ApiResponse<ServiceStaffListBody>* reply)
{
    callEndpoint(QStringLiteral("tks2/cs009"), QVariantMap(), reply);
}

// The group's staff list has its own body type, so it can't share a handler typed for the result
// of getServiceStaff.
void ApiService::getGroupServiceStaff(int grpId, ApiResponse<GroupServiceStaffInfoListBody>* reply)
{
    callEndpoint(QStringLiteral("tks2/gpcs009"), { { QStringLiteral("grpId"), grpId } }, reply);
}

void ApiService::getServiceSessions(ApiResponse<ServiceSessionListBody>* reply)
{
    callEndpoint(QStringLiteral("tks2/cs011"), QVariantMap(), reply);
}

void ApiService::getQuickReplies(const QString& keyword, ApiResponse<QuickReplyBody>* reply)
{
    // Empty paging texts ask for every reply.
    const QVariantMap paging { { QStringLiteral("pageno"), QString() }, { QStringLiteral("pagesize"), QString() } };
    // The paging values sit in a nested map under "@HEADER", while keyword stays at the top level.
    // An empty keyword is still sent.
    QVariantMap params { { QStringLiteral("@HEADER"), paging }, { QStringLiteral("keyword"), keyword } };
    callEndpoint(QStringLiteral("tks2/cs012"), params, reply);
}

// The map built from the body becomes the whole parameter set, with no key wrapped around it.
void ApiService::uploadQuickReplyFrequency(QuickReplyFrequencyBody body, ApiResponse<void*>* reply)
{
    callEndpoint(QStringLiteral("tks2/cs013"), body.toMap(), reply);
}
