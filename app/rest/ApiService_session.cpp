// Login, session and client-report endpoints.
#include "ApiService.h"

#include "AppVersionBody.h"
#include "ClientInfo.h"
#include "HVConfiger.h"
#include "HctRolesBody.h"
#include "LoginRespBody.h"
#include "VerificationCodes.h"
#include "VipInfoExtBody.h"

namespace {

// The logins keep their own count, whatever the default becomes.
constexpr int kLoginAttempts = 3;

// The mode is not stored but read from the configuration at each call, so a changed setting
// applies to the next request. Any non-empty group text counts as single group mode.
bool singleGroupMode()
{
    return !HVConfiger::instance()->getSingleGroup().isEmpty();
}

} // namespace

// Both logins send the client data along, route the path through groupPath and pass kLoginAttempts
// explicitly. The other calls in this group leave that argument to its default.
void ApiService::login(const QString& userName, const QString& passWord, ApiResponse<LoginRespBody>* reply)
{
    QVariantMap params;
    params.insert(QStringLiteral("userName"), userName);
    params.insert(QStringLiteral("passWord"), passWord);
    params.insert(QStringLiteral("logInfo"), collectLogInfo());
    callEndpoint(groupPath(QStringLiteral("tks2/oum101")), params, reply, kLoginAttempts);
}

// verId and vcode are separate texts and both are needed: one names the issued code, the other is
// what the user typed. Swapping them would compile.
void ApiService::loginByVerifyCode(
    const QString& bindPhone, const QString& verId, const QString& vcode, ApiResponse<LoginRespBody>* reply)
{
    QVariantMap params;
    params.insert(QStringLiteral("bindPhone"), bindPhone);
    params.insert(QStringLiteral("verId"), verId);
    params.insert(QStringLiteral("vcode"), vcode);
    params.insert(QStringLiteral("logInfo"), collectLogInfo());
    callEndpoint(groupPath(QStringLiteral("tks2/oum102")), params, reply, kLoginAttempts);
}

void ApiService::refreshLoginInfo(ApiResponse<LoginRespBody>* reply)
{
    callEndpoint(groupPath(QStringLiteral("tks2/oum109")), QVariantMap(), reply);
}

void ApiService::logout(int workStatus, ApiResponse<void*>* reply)
{
    QVariantMap params;
    // A negative status means "don't mention it" and leaves the key out. 0 is a real value and is
    // sent, so -1, not 0, is the argument for a plain logout.
    if (workStatus >= 0)
        params.insert(QStringLiteral("workStatus"), workStatus);
    callEndpoint(QStringLiteral("tks2/oum110"), params, reply);
}

void ApiService::setWorkStatus(int workStatus, ApiResponse<void*>* reply)
{
    callEndpoint(QStringLiteral("tks2/oum111"), { { QStringLiteral("workStatus"), workStatus } }, reply);
}

void ApiService::getVerificationCode(const QString& bindPhone, ApiResponse<VerificationCodes>* reply)
{
    const QString path = singleGroupMode() ? QStringLiteral("tks2-self/sys010") : QStringLiteral("sys010");
    callEndpoint(path, { { QStringLiteral("bindPhone"), bindPhone } }, reply);
}

void ApiService::reportClientLog(int type, ApiResponse<void*>* reply)
{
    // collectLogInfo returns a new map each time, so adding type here doesn't leak into the data
    // of later logins. type must go inside logInfo, not beside it.
    QVariantMap logInfo = collectLogInfo();
    logInfo.insert(QStringLiteral("type"), type);
    callEndpoint(QStringLiteral("sys014"), { { QStringLiteral("logInfo"), logInfo } }, reply);
}

void ApiService::reportUserOperation(
    int operatorType, const QString& bindPhone, const QString& modelID, ApiResponse<void*>* reply)
{
    QVariantMap operation;
    operation.insert(QStringLiteral("operatorType"), operatorType);
    operation.insert(QStringLiteral("bindPhone"), bindPhone);
    // An empty model leaves its key out of the nested operation map, while an empty bindPhone is
    // still sent.
    if (!modelID.isEmpty())
        operation.insert(QStringLiteral("modelID"), modelID);
    callEndpoint(QStringLiteral("tks2/sys107"), { { QStringLiteral("userOperator"), operation } }, reply);
}

void ApiService::getAppVersion(const QString& appCode, ApiResponse<AppVersionBody>* reply)
{
    // The version endpoint is asked only in single group mode. Otherwise the method returns before
    // any request is made and leaves reply untouched, so no answer comes through it.
    if (!singleGroupMode())
        return;
    QVariantMap params;
    params.insert(QStringLiteral("appCode"), appCode);
    params.insert(QStringLiteral("versionCode"), HVConfiger::instance()->getVersionCode());
    callEndpoint(QStringLiteral("tks2-self/sys901"), params, reply);
}

void ApiService::getHctRoles(ApiResponse<HctRolesBody>* reply)
{
    callEndpoint(QStringLiteral("hct/ogn002"), QVariantMap(), reply);
}

void ApiService::getVipInfo(ApiResponse<VipInfoExtBody>* reply)
{
    callEndpoint(QStringLiteral("tks2/mbq001"), QVariantMap(), reply);
}
