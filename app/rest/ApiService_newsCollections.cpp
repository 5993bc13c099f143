// News list and the user's collections of chat files.
#include "ApiService.h"

#include "MsgCollectProjects.h"
#include "NewsListBody.h"
#include "ProjectFile.h"

void ApiService::getNewsList(int aID, int time, const QString& keyWord, ApiResponse<NewsListBody>* reply)
{
    QVariantMap params;
    params.insert(QStringLiteral("time"), time);
    params.insert(QStringLiteral("aID"), aID);
    // An empty search word leaves the key out, while time and aID are always sent, zero included.
    if (!keyWord.isEmpty())
        params.insert(QStringLiteral("keyWord"), keyWord);
    callEndpoint(QStringLiteral("tks2/oas008"), params, reply);
}

// Delivers the projectID field of the answer as an int, the type in which addCollectProjectFile
// takes its project.
void ApiService::addCollectProject(const QString& remarks, ApiResponse<int>* reply)
{
    QVariantMap params { { QStringLiteral("remarks"), remarks } };
    requestValue(QStringLiteral("tks2/ops009"), params, QStringLiteral("projectID"), reply, true);
}

void ApiService::payOnBehalf(int replaceId, ApiResponse<void*>* reply)
{
    callEndpoint(QStringLiteral("tks2/mmb1011"), { { QStringLiteral("replaceId"), replaceId } }, reply);
}

// Calls the same endpoint as getAllMsgCollectProjects; the "@HEADER" map is the only difference in
// the parameters. An empty queryKey is sent by both.
void ApiService::getMsgCollectProjects(
    int pageno, int pagesize, int queryUserID, const QString& queryKey, ApiResponse<MsgCollectProjects>* reply)
{
    const QVariantMap paging { { QStringLiteral("pageno"), pageno }, { QStringLiteral("pagesize"), pagesize } };
    QVariantMap params;
    params.insert(QStringLiteral("@HEADER"), paging);
    params.insert(QStringLiteral("queryUserID"), queryUserID);
    params.insert(QStringLiteral("queryKey"), queryKey);
    callEndpoint(QStringLiteral("tks2/ops001"), params, reply);
}

void ApiService::getAllMsgCollectProjects(
    int queryUserID, const QString& queryKey, ApiResponse<MsgCollectProjects>* reply)
{
    QVariantMap params { { QStringLiteral("queryUserID"), queryUserID }, { QStringLiteral("queryKey"), queryKey } };
    callEndpoint(QStringLiteral("tks2/ops001"), params, reply);
}

void ApiService::addCollectProjectFile(int type, int projectID, ProjectFile file, ApiResponse<void*>* reply)
{
    constexpr int kIntoProject = 2;
    QVariantMap params;
    params.insert(QStringLiteral("type"), type);
    // The project id counts only for type 2. A call with type 2 and projectID 7 sends both, while
    // type 1 with the same id sends no projectID, so other callers may pass any number there.
    if (type == kIntoProject)
        params.insert(QStringLiteral("projectID"), projectID);
    // The file's map is nested under its own key, so its fields can't collide with type or
    // projectID.
    params.insert(QStringLiteral("projectFile"), file.toMap());
    callEndpoint(QStringLiteral("tks2/ops011"), params, reply);
}
