// Further forms of endpoints whose main form belongs to another family: the
// visible business groups, the paged quick replies and session details for
// plain ids.
#include "ApiService.h"

#include "BusinessGroupBody.h"
#include "EndpointParams.h"
#include "QuickReplyBody.h"
#include "SessionListBody.h"

#include <QPair>

using namespace EndpointParams;

namespace {

constexpr int kPlainIdKind = 4;

} // namespace

void ApiService::getVisibleBusinessGroups(ApiResponse<BusinessGroupBody>* reply)
{
    send(QStringLiteral("tks2/grpvs001"), {}, reply);
}

void ApiService::getQuickRepliesPaged(
    int pageno, int pagesize, const QString& keyword, ApiResponse<QuickReplyBody>* reply)
{
    send(QStringLiteral("tks2/cs012"),
        { { QStringLiteral("@HEADER"), pagingHeader(pageno, pagesize) }, { QStringLiteral("keyword"), keyword } },
        reply);
}

void ApiService::getSessionInfos(const QStringList& ids, ApiResponse<SessionListBody>* reply)
{
    QList<QPair<int, QString>> keys;
    keys.reserve(ids.size());
    for (const QString& id : ids)
        keys.append(qMakePair(kPlainIdKind, id));
    getSessionInfos(keys, reply);
}
