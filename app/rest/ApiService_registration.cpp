// Registration and the reference lists of the registration form.
#include "ApiService.h"

#include "ClientInfo.h"
#include "HVConfiger.h"
#include "IndExtBody.h"
#include "IndustryBody.h"
#include "InviteInfo.h"
#include "LocationCityBody.h"
#include "LoginRespBody.h"
#include "MakersBody.h"
#include "MyCategoryBody.h"
#include "OfflineOrganBody.h"
#include "RegisterParam.h"
#include "SeriesListBody.h"
#include "VerificationCodes.h"

void ApiService::getRegisterVerificationCode(const QString& telephone, ApiResponse<VerificationCodes>* reply)
{
    // Without a single group the path has no service prefix; with one it goes to tks2-self.
    // getVerificationCode makes the same choice for sys010, so a change to the rule has to reach
    // both.
    const QString path = HVConfiger::instance()->getSingleGroup().isEmpty() ? QStringLiteral("sys011")
                                                                            : QStringLiteral("tks2-self/sys011");
    callEndpoint(path, { { QStringLiteral("bindPhone"), telephone } }, reply);
}

void ApiService::registerAccount(RegisterParam param, ApiResponse<LoginRespBody>* reply)
{
    QVariantMap params = param.toMap();
    // Inserted after toMap, so the freshly collected client data replaces any logInfo entry the
    // parameter map may already hold.
    params.insert(QStringLiteral("logInfo"), collectLogInfo());
    // The edition picks the community; a single group implies its own.
    if (HVConfiger::instance()->getSingleGroup().isEmpty())
        params.insert(QStringLiteral("edition"), HVConfiger::instance()->getValue(QStringLiteral("edition")).toInt());
    // The path passes through groupPath, as the login paths do, whereas the verification code
    // above picks its path by hand.
    callEndpoint(groupPath(QStringLiteral("tks2/oum112")), params, reply);
}

void ApiService::getInviteInfo(const QString& phone, ApiResponse<InviteInfo>* reply)
{
    callEndpoint(QStringLiteral("tks2/sys106"), { { QStringLiteral("phone"), phone } }, reply);
}

// Both texts are sent even when empty, so a search by name alone still carries an empty telephone.
void ApiService::getOfflineOrgan(
    const QString& organName, const QString& telephone, ApiResponse<OfflineOrganBody>* reply)
{
    QVariantMap params { { QStringLiteral("organName"), organName }, { QStringLiteral("telephone"), telephone } };
    callEndpoint(QStringLiteral("tks2/grpos005"), params, reply);
}

void ApiService::getIndustryList(ApiResponse<IndExtBody>* reply)
{
    callEndpoint(QStringLiteral("tks2/inds001"), QVariantMap(), reply);
}

// Takes the id of an industry, so the form needs a chosen industry before it can ask for company
// types.
void ApiService::getCompanyTypes(int indId, ApiResponse<IndustryBody>* reply)
{
    callEndpoint(QStringLiteral("tks2/inds002"), { { QStringLiteral("indId"), indId } }, reply);
}

// All three levels are sent every time, zeros included, and leaving one out is not possible here.
// The arguments are all ints, so keep them in the order province, city, area.
void ApiService::getLocationCities(int provinceID, int cityID, int areaID, ApiResponse<LocationCityBody>* reply)
{
    QVariantMap params;
    params.insert(QStringLiteral("provinceID"), provinceID);
    params.insert(QStringLiteral("cityID"), cityID);
    params.insert(QStringLiteral("areaID"), areaID);
    callEndpoint(QStringLiteral("vrl/are006"), params, reply);
}

void ApiService::getFactories(ApiResponse<MakersBody>* reply)
{
    callEndpoint(QStringLiteral("vrl/car012"), QVariantMap(), reply);
}

// makeID is a text here, unlike the numeric ids of the other lists, and goes out without
// conversion.
void ApiService::getCarSeries(const QString& makeID, ApiResponse<SeriesListBody>* reply)
{
    callEndpoint(QStringLiteral("vrl/car013"), { { QStringLiteral("makeID"), makeID } }, reply);
}

void ApiService::getMyCategories(ApiResponse<MyCategoryBody>* reply)
{
    callEndpoint(QStringLiteral("vrl/gca011"), QVariantMap(), reply);
}
