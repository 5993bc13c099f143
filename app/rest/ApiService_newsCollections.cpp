// News list and the user's collections of chat files.
#include "ApiService.h"

#include "NewsListBody.h"

void ApiService::getNewsList(int aID, int time, const QString& keyWord, ApiResponse<NewsListBody>* reply)
{
    QVariantMap params;
    params.insert(QStringLiteral("time"), time);
    params.insert(QStringLiteral("aID"), aID);
    if (!keyWord.isEmpty())
        params.insert(QStringLiteral("keyWord"), keyWord);
    callEndpoint(QStringLiteral("tks2/oas008"), params, reply);
}

void ApiService::addCollectProject(const QString& remarks, ApiResponse<int>* reply)
{
    QVariantMap params { { QStringLiteral("remarks"), remarks } };
    requestValue(QStringLiteral("tks2/ops009"), params, QStringLiteral("projectID"), reply, true);
}

void ApiService::payOnBehalf(int replaceId, ApiResponse<void*>* reply)
{
    callEndpoint(QStringLiteral("tks2/mmb1011"), { { QStringLiteral("replaceId"), replaceId } }, reply);
}
