// Application configuration and menus, push acknowledgement, system texts,
// news, reference data, the update check and the bank-code query.
#include "ApiService.h"

#include "AnnouncementBody.h"
#include "AnnouncementDetail.h"
#include "AppMenuRoot.h"
#include "AppUpdateInfo.h"
#include "AreaBody.h"
#include "BrandsBody.h"
#include "CShopFrontPicBody.h"
#include "CategoryBody.h"
#include "ConfigBody.h"
#include "EndpointParams.h"
#include "GCategoryListBody.h"
#include "GoodsListBody.h"
#include "HVConfiger.h"
#include "IndustryCategoryBody.h"
#include "InviteOrganInfo.h"
#include "LatestNews.h"
#include "MakersBody.h"
#include "PubService.h"
#include "SessionData.h"
#include "ShortcutMenuBody.h"
#include "ToolsMenuBody.h"
#include "VerificationCodes.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSysInfo>

using namespace EndpointParams;

namespace {

// The configuration is needed to log in at all: always three tries, whatever
// the default.
constexpr int kAppConfigAttempts = 3;

} // namespace

void ApiService::getAppConfig(ApiResponse<ConfigBody>* reply)
{
    QVariantMap params;
    // The try count departs from the shared settings, while the timeout keeps to DefaultTimeout,
    // so a change to that constant reaches this call too.
    request(groupPath(QStringLiteral("tks2/sys002")), params, QStringLiteral("result"), reply, kAppConfigAttempts,
        DefaultTimeout);
}

void ApiService::ackPushMessage(const QString& seq, const QString& buID, ApiResponse<void*>* reply)
{
    send(QStringLiteral("tks2/sys007"), { { QStringLiteral("seq"), seq }, { QStringLiteral("buID"), buID } }, reply);
}

void ApiService::getSystemContent(int difference, ApiResponse<QString>* reply)
{
    QVariantMap params { { QStringLiteral("difference"), difference } };
    // The reply holds a bare QString instead of a body class, so the field to take from the answer
    // is named here as "content". The compiler can't check that literal against the service.
    requestValue(groupPath(QStringLiteral("tks2/sys101")), params, QStringLiteral("content"), reply, true);
}

void ApiService::getAppMenus(ApiResponse<AppMenuRoot>* reply)
{
    send(QStringLiteral("tks2/sys108"), {}, reply);
}

void ApiService::getLatestNews(int time, ApiResponse<LatestNews>* reply)
{
    send(QStringLiteral("tks2/oas016"), { { QStringLiteral("time"), time } }, reply);
}

void ApiService::getAnnouncements(ApiResponse<AnnouncementBody>* reply)
{
    send(QStringLiteral("tks2/oats001"), {}, reply);
}

void ApiService::getAnnouncementDetail(int id, ApiResponse<AnnouncementDetail>* reply)
{
    send(QStringLiteral("tks2/oats002"), { { QStringLiteral("id"), id } }, reply);
}

void ApiService::getAreas(int grade, int parentID, ApiResponse<AreaBody>* reply)
{
    // Both numbers go out as given. A zero is sent as zero, not left out.
    send(QStringLiteral("vrl/are001"), { { QStringLiteral("grade"), grade }, { QStringLiteral("parentID"), parentID } },
        reply);
}

void ApiService::getCarBrands(ApiResponse<BrandsBody>* reply)
{
    send(QStringLiteral("vrl/car001"), {}, reply);
}

void ApiService::getCarMakers(int brandID, ApiResponse<MakersBody>* reply)
{
    send(QStringLiteral("vrl/car003"), { { QStringLiteral("brandID"), brandID } }, reply);
}

void ApiService::getModelFrontPictures(int modelID, ApiResponse<CShopFrontPicBody>* reply)
{
    send(QStringLiteral("vrl/car007"), { { QStringLiteral("modelID"), modelID } }, reply);
}

void ApiService::getGoodsCategories(int parentID, ApiResponse<GCategoryListBody>* reply)
{
    send(QStringLiteral("vrl/gca001"), { { QStringLiteral("parentID"), parentID } }, reply);
}

void ApiService::getCategoryList(int parentID, const QString& keyWord, ApiResponse<CategoryBody>* reply)
{
    send(QStringLiteral("vrl/gca033"),
        { { QStringLiteral("parentID"), parentID }, { QStringLiteral("keyWord"), keyWord } }, reply);
}

void ApiService::getIndustryCategories(int indId, ApiResponse<IndustryCategoryBody>* reply)
{
    send(QStringLiteral("tks2/inds002"), { { QStringLiteral("indId"), indId } }, reply);
}

void ApiService::searchGoods(int pageno, int pagesize, const QString& goodsName, const QString& brandCode,
    const QString& oeCode, ApiResponse<GoodsListBody>* reply)
{
    // Paging travels under its own "@HEADER" key, apart from the search fields. The organisation
    // comes from the session at the moment of the call, so the same arguments can give another
    // request after a change of login. Empty search texts are still sent as empty values. Map keys
    // are case-sensitive: this one is "organid", while getHctClientId uses "organID".
    QVariantMap params {
        { QStringLiteral("@HEADER"), pagingHeader(pageno, pagesize) },
        { QStringLiteral("goodsName"), goodsName },
        { QStringLiteral("brandCode"), brandCode },
        { QStringLiteral("organid"), SessionData::getUserInfo().organID },
        { QStringLiteral("oeCode"), oeCode },
    };
    // For other sessions the key is missing altogether, not present with an empty value.
    if (SessionData::isHctRoot())
        params.insert(QStringLiteral("appChan"), QStringLiteral("HCT"));
    send(QStringLiteral("cc/out004"), params, reply);
}

void ApiService::getBindVerificationCode(const QString& bindPhone, ApiResponse<VerificationCodes>* reply)
{
    // This path has no part before a slash, while its neighbours start with "tks2/", "vrl/" or
    // "hct/". Paths are passed on exactly as written, so don't add a prefix to make them look
    // alike.
    send(QStringLiteral("sys001"), { { QStringLiteral("bindPhone"), bindPhone } }, reply);
}

void ApiService::sendApplyNotice(
    int applyUnionID, int applyType, const QString& receiveObjectID, const QString& ip, ApiResponse<void*>* reply)
{
    // "applyTyep" is the service's own spelling.
    send(QStringLiteral("sys003"),
        {
            { QStringLiteral("applyUnionID"), applyUnionID },
            { QStringLiteral("applyTyep"), applyType },
            { QStringLiteral("receiveObjectID"), receiveObjectID },
            { QStringLiteral("ip"), ip },
        },
        reply);
}

void ApiService::verifyPhoneCode(
    const QString& phone, const QString& vcode, const QString& verId, ApiResponse<void*>* reply)
{
    send(QStringLiteral("sys015"),
        { { QStringLiteral("phone"), phone }, { QStringLiteral("vcode"), vcode }, { QStringLiteral("verId"), verId } },
        reply);
}

void ApiService::getShortcutMenus(ApiResponse<ShortcutMenuBody>* reply)
{
    send(QStringLiteral("tks2/sys103"), {}, reply);
}

void ApiService::getToolsMenus(ApiResponse<ToolsMenuBody>* reply)
{
    // The client type is fixed here, so a caller can't ask for the tools menu of another kind of
    // client.
    send(QStringLiteral("tks2/tom006"), { { QStringLiteral("clientType"), QStringLiteral("PC") } }, reply);
}

void ApiService::getHctClientId(int organID, ApiResponse<int>* reply)
{
    QVariantMap params { { QStringLiteral("organID"), organID } };
    // The single number "clientID" becomes the whole reply, hence requestValue with
    // ApiResponse<int> instead of send with a body class.
    requestValue(QStringLiteral("hct/clt007"), params, QStringLiteral("clientID"), reply, false);
}

void ApiService::getHctInviteOrgans(ApiResponse<InviteOrganInfo>* reply)
{
    send(QStringLiteral("hct/ogn009"), {}, reply);
}

// Bypasses send and the request helpers: the update service has its own address and its own
// envelope. The method therefore builds the JSON itself, posts it, and copies body, success flag,
// message and error into the reply by hand.
void ApiService::checkAppUpdate(bool webContent, const QString& appVersion, ApiResponse<AppUpdateInfo>* reply)
{
    // The application name is the base of the code the service is asked about. With a name of
    // "Demo", web content gives "Demo_PHP" with type "PHP", and the program itself gives "Demo"
    // with "PC" or "PC-XP". Changing the application name therefore changes which product is
    // checked.
    QString appCode = QCoreApplication::applicationName();
    QString osType;
    if (webContent) {
        appCode += QStringLiteral("_PHP");
        osType = QStringLiteral("PHP");
    } else {
        // Lower-casing first makes the test independent of case: "Windows XP" becomes "windows xp"
        // and gives "PC-XP", while "Windows 10" gives "PC".
        osType = QSysInfo::prettyProductName().toLower().contains(QLatin1String("xp")) ? QStringLiteral("PC-XP")
                                                                                       : QStringLiteral("PC");
    }
    const QVariantMap header {
        { QStringLiteral("appcode"), appCode },
        { QStringLiteral("appversion"), appVersion },
        { QStringLiteral("ostype"), osType },
    };
    // The empty "p" map is sent on purpose as a key of its own, so the text has the form
    // {"h":{...},"p":{}}.
    const QVariantMap request { { QStringLiteral("h"), header }, { QStringLiteral("p"), QVariantMap() } };
    QString body = QString::fromUtf8(QJsonDocument::fromVariant(request).toJson(QJsonDocument::Compact));

    QVariantMap result;
    QString error;
    // post fills result and error through its arguments, and the lines below read them as soon as
    // it returns.
    post(HVConfiger::instance()->getAutoUpdateUrl(), body, result, error, DefaultAttempts, DefaultTimeout);

    AppUpdateInfo info;
    // If the answer has no "p", value() gives an invalid variant and toMap() an empty map, so a
    // body is set in that case as well. Callers should look at the success flag before using it.
    info.loadMap(result.value(QStringLiteral("p")).toMap());
    reply->setBody(info);
    // Comparing as text accepts both the number 0 and the string "0". A missing "c" becomes an
    // empty text and counts as failure.
    reply->setSuccess(result.value(QStringLiteral("c")).toString() == QLatin1String("0"));
    reply->setReturnMsg(result.value(QStringLiteral("m")).toString());
    if (!error.isEmpty())
        reply->setErrorMsg(error);
}

void ApiService::queryBankCode(const QString& bankCode, ApiResponse<PubService>* reply)
{
    // Here the fields stand at the top level of the request, without the "h" and "p" envelope that
    // checkAppUpdate uses.
    const QVariantMap request {
        { QStringLiteral("appcode"), QStringLiteral("tks") },
        { QStringLiteral("channel"), QStringLiteral("PC") },
        { QStringLiteral("mmbno"), QStringLiteral("mmbno") },
        { QStringLiteral("bankcode"), bankCode },
    };
    QString body = QString::fromUtf8(QJsonDocument::fromVariant(request).toJson(QJsonDocument::Compact));
    // The two parts are joined without a separator, so the configured "HvpUrl" has to end with its
    // own slash.
    const QString url
        = HVConfiger::instance()->getValue(QStringLiteral("HvpUrl")) + QStringLiteral("hvpapi.do?txid=pub004");

    QVariantMap result;
    QString error;
    post(url, body, result, error, DefaultAttempts, DefaultTimeout);

    PubService service;
    // The whole answer is handed to loadMap, not a nested "p" part as in checkAppUpdate.
    service.loadMap(result);
    reply->setBody(service);
    if (!error.isEmpty())
        reply->setErrorMsg(error);
}
