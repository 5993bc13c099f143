#pragma once

#include "ApiResponse.h"
#include "ApiResponseHeader.h"
#include "ApiServiceBase.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <exception>
#include <type_traits>

template <typename T> class HVSingletonHolder;

// Reply bodies and request records of the session, directory, customer-service,
// chat-room, registration, business-group, news and collection endpoints.
struct AppVersionBody;
struct HctRolesBody;
struct IndExtBody;
struct IndustryBody;
struct InviteInfo;
struct LocationCityBody;
struct LoginRespBody;
struct MakersBody;
struct MyCategoryBody;
struct NewsListBody;
struct OfflineOrganBody;
struct OrganFullInfoBody;
struct OrganMemberBody;
struct RegisterParam;
struct SeriesListBody;
struct SessionUserInfo;
struct VerificationCodes;
struct VipInfoExtBody;

// ---- Strict selection: reply body ----
struct StrictSelectionInfo;
// ---- end of strict selection ----

// The program's client of the business REST service. Endpoint methods build
// a parameter map and run request<T>, which posts it in the envelope and
// parses the reply into the caller's ApiResponse<T>. They block their thread
// for the whole exchange; callers run them through BackgroundWorker.
// Endpoint families live in ApiService_<family>.cpp files.
class ApiService : public ApiServiceBase
{
    Q_OBJECT

public:
    // Created once, owned by the GUI thread whichever thread asks first.
    static ApiService* instance();

    ~ApiService() override;

    void wrapParams(QVariantMap& params) override;
    // The session's token goes only to the configured service's host.
    void wrapParamsFor(const QString& url, QVariantMap& params) override;
    QString buildUrl(const QString& path) override;

    // Single-group mode switches the "tks2" root to "tks2-self".
    static QString groupPath(const QString& path);

    // Returns true when the reply arrived and parsed (whatever its retCode);
    // reply holds the outcome either way.
    template <typename T>
    bool request(
        const QString& path, QVariantMap& params, QString bodyKey, ApiResponse<T>* reply, int attempts, int timeout);

    // A reply whose body is one member of "result": the request runs into a
    // local map reply (never quiet), whose header is copied into reply; the
    // member goes into reply's body, when onlyOnSuccess only after success.
    template <typename V>
    void requestValue(const QString& path, QVariantMap& params, const QString& valueKey, ApiResponse<V>* reply,
        bool onlyOnSuccess, int attempts = DefaultAttempts, int timeout = DefaultTimeout);

    // ---- Login, session and client report ------------------------------
    void login(const QString& userName, const QString& passWord, ApiResponse<LoginRespBody>* reply);
    void loginByVerifyCode(
        const QString& bindPhone, const QString& verId, const QString& vcode, ApiResponse<LoginRespBody>* reply);
    void refreshLoginInfo(ApiResponse<LoginRespBody>* reply);
    // A negative state sends none.
    void logout(int workStatus, ApiResponse<void*>* reply);
    void setWorkStatus(int workStatus, ApiResponse<void*>* reply);
    void getVerificationCode(const QString& bindPhone, ApiResponse<VerificationCodes>* reply);
    void reportClientLog(int type, ApiResponse<void*>* reply);
    void reportUserOperation(
        int operatorType, const QString& bindPhone, const QString& modelID, ApiResponse<void*>* reply);
    // Asks only in single-group mode; otherwise reply stays as constructed.
    void getAppVersion(const QString& appCode, ApiResponse<AppVersionBody>* reply);
    void getHctRoles(ApiResponse<HctRolesBody>* reply);
    void getVipInfo(ApiResponse<VipInfoExtBody>* reply);

    // ---- Directory --------------------------------------------------------
    void getSessionUserInfo(int userId, ApiResponse<SessionUserInfo>* reply);
    void getSessionUserInfoByBuId(const QString& buId, ApiResponse<SessionUserInfo>* reply);
    void getUserTelephone(const QString& uid, ApiResponse<QString>* reply);
    void getGroupUserTelephone(const QString& grpId, ApiResponse<QString>* reply);
    void getOrganInfo(int organId, ApiResponse<OrganFullInfoBody>* reply);
    void getOrganEmployees(int organId, int type, int purchasing, ApiResponse<OrganMemberBody>* reply);
    void getHctProjectRoomTitle(const QString& roomId, ApiResponse<QString>* reply);

    // ---- Registration and reference data ---------------------------------
    void getRegisterVerificationCode(const QString& telephone, ApiResponse<VerificationCodes>* reply);
    void registerAccount(RegisterParam param, ApiResponse<LoginRespBody>* reply);
    void getInviteInfo(const QString& phone, ApiResponse<InviteInfo>* reply);
    void getOfflineOrgan(const QString& organName, const QString& telephone, ApiResponse<OfflineOrganBody>* reply);
    void getIndustryList(ApiResponse<IndExtBody>* reply);
    void getCompanyTypes(int indId, ApiResponse<IndustryBody>* reply);
    void getLocationCities(int provinceID, int cityID, int areaID, ApiResponse<LocationCityBody>* reply);
    void getFactories(ApiResponse<MakersBody>* reply);
    void getCarSeries(const QString& makeID, ApiResponse<SeriesListBody>* reply);
    void getMyCategories(ApiResponse<MyCategoryBody>* reply);

    // ---- Customer service and chat rooms --------------------------------
    void getServiceRoomId(ApiResponse<QString>* reply);
    void transferServiceSession(const QString& roomId, int toUserId, ApiResponse<QString>* reply);
    void closeServiceSession(const QString& roomId, ApiResponse<void*>* reply);
    void transferGroupServiceSession(const QString& roomId, int toUserId, int grpId, ApiResponse<void*>* reply);
    void closeGroupServiceSession(const QString& roomId, int grpId, ApiResponse<void*>* reply);
    void getGroupServiceRoomId(int grpId, ApiResponse<QString>* reply);
    void createGroupServiceRoom(int grpId, const QString& roomId, ApiResponse<void*>* reply);
    void createServiceRoom(const QString& roomId, ApiResponse<void*>* reply);
    void submitComplaint(int grpId, int fromOrganId, int toOrganId, const QString& content, const QString& orderSN,
        int busiType, int isNew, int strictSelect, const QString& returnGoodsSN, ApiResponse<void*>* reply);
    void removeRoomMembers(const QString& roomId, int type, const QStringList& buIds, ApiResponse<void*>* reply);
    void setRoomTitle(const QString& roomId, const QString& title, ApiResponse<void*>* reply);
    void agreeJoinChatRoom(const QString& buid, const QString& roomId, ApiResponse<void*>* reply);

    // ---- Business groups, news and collections ---------------------------
    void submitBusinessGroupRequest(int grpId, int type, ApiResponse<void*>* reply);
    // The answer's "status"; set only when the request succeeded.
    void replyGroupInvitation(
        int grpId, int createOrganId, int createUserId, int inviteEmpId, int type, ApiResponse<int>* reply);
    void agreeJoinBusinessGroup(int grpId, ApiResponse<void*>* reply);
    // keyWord is sent only when not empty.
    void getNewsList(int aID, int time, const QString& keyWord, ApiResponse<NewsListBody>* reply);
    // The new project's id; set only when the request succeeded.
    void addCollectProject(const QString& remarks, ApiResponse<int>* reply);
    void payOnBehalf(int replaceId, ApiResponse<void*>* reply);
    // ---- Strict selection (ApiService_strictselection.cpp) ----
    // An organisation's strict-selection details ("tks2/osss003").
    void getStrictSelectionInfo(int organId, ApiResponse<StrictSelectionInfo>* reply);
    // ---- end of strict selection ----

signals:
    void setReturnMessage(ApiResponseHeader header);

private:
    friend class HVSingletonHolder<ApiService>;
    ApiService();
    static ApiService* createInstance();

    void wrapEnvelope(QVariantMap& params, bool withToken);

    // The usual endpoint form: the reply's "result" into reply's body, the
    // default time-out.
    template <typename T>
    void callEndpoint(const QString& path, QVariantMap params, ApiResponse<T>* reply, int attempts = DefaultAttempts)
    {
        request<T>(path, params, QStringLiteral("result"), reply, attempts, DefaultTimeout);
    }

    template <typename T> static void failRequest(ApiResponse<T>* reply, const QString& error)
    {
        reply->setSuccess(false);
        reply->setErrorMsg(error);
        reply->setReturnMsg(error);
    }
};

template <typename T>
bool ApiService::request(
    const QString& path, QVariantMap& params, QString bodyKey, ApiResponse<T>* reply, int attempts, int timeout)
{
    QVariantMap result;
    QString error;
    const bool ok = post(path, params, result, error, attempts, timeout);
    reply->setUrl(result.value(QString::fromLatin1(kApiUrl)).toString());
    reply->setPost(result.value(QString::fromLatin1(kApiPost)).toString());
    reply->setResp(result.value(QString::fromLatin1(kApiResp)).toString());
    if (!ok) {
        failRequest(reply, error);
        return false;
    }

    reply->parseHeader(result);
    // A "result" of the wrong kind for the body fails this request instead
    // of escaping from the pool thread.
    try {
        reply->parseBody(result, bodyKey);
    } catch (const QString& text) {
        failRequest(reply, text);
        return false;
    } catch (const std::exception& e) {
        failRequest(reply, QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

template <typename V>
void ApiService::requestValue(const QString& path, QVariantMap& params, const QString& valueKey, ApiResponse<V>* reply,
    bool onlyOnSuccess, int attempts, int timeout)
{
    ApiResponse<QVariantMap> local;
    request<QVariantMap>(path, params, QStringLiteral("result"), &local, attempts, timeout);
    reply->copyHeaders(&local);
    if (onlyOnSuccess && !local.isSuccess())
        return;
    const QVariant value = local.body.value(valueKey);
    if constexpr (std::is_same_v<V, int>)
        reply->setBody(value.toInt());
    else if constexpr (std::is_same_v<V, bool>)
        reply->setBody(value.toBool());
    else if constexpr (std::is_same_v<V, QString>)
        reply->setBody(value.toString());
    else
        static_assert(std::is_same_v<V, int>, "single values are int, bool or QString");
}
