// Further forms of endpoints whose main form belongs to another family: the
// visible business groups and the paged quick replies.
#include "ApiService.h"

#include "BusinessGroupBody.h"
#include "EndpointParams.h"
#include "QuickReplyBody.h"

using namespace EndpointParams;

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
