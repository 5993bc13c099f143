#include "HVWebDlgBrowser.h"

#include "ApiService.h"
#include "BackgroundWorker.h"
#include "CFriendsImpl.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "LoginRespBody.h"
#include "SessionData.h"

#include <memory>

namespace {

// Who the session belongs to never changes while it runs: a record from a
// page or a reply keeps the current user's ids.
UserInfo keepingMyIds(UserInfo user)
{
    const UserInfo current = SessionData::getUserInfo();
    user.id = current.id;
    user.buID = current.buID;
    user.organID = current.organID;
    return user;
}

} // namespace

HVWebDlgBrowser::HVWebDlgBrowser(QWidget* parent)
    : HVBrowserFrame(parent)
{
}

void HVWebDlgBrowser::handleJsCommand(const QString& type, const QVariantMap& params)
{
    if (type != QLatin1String("perfectOrganInfo"))
        return;
    UserInfo user;
    user.loadMap(params.value(QStringLiteral("user")).toMap());
    SessionData::setUserInfo(keepingMyIds(user));
    SessionData::setAccessToken(params.value(QStringLiteral("accessToken")).toString());
    refreshLoginInfo();
}

void HVWebDlgBrowser::refreshLoginInfo()
{
    // One request at a time; a later report while it runs is answered by it.
    if (m_refreshing)
        return;
    m_refreshing = true;
    BackgroundWorker::instance()->start(
        []() -> void* {
            auto* reply = new ApiResponse<LoginRespBody>;
            ApiService::instance()->refreshLoginInfo(reply);
            return reply;
        },
        this, &HVWebDlgBrowser::onLoginInfoRefreshed);
}

void HVWebDlgBrowser::onLoginInfoRefreshed(void* data)
{
    std::unique_ptr<ApiResponse<LoginRespBody>> reply(static_cast<ApiResponse<LoginRespBody>*>(data));
    m_refreshing = false;
    if (!reply || !reply->isSuccess())
        return;
    applyLoginInfo(reply->body);
    emit sgReload();
}

void HVWebDlgBrowser::applyLoginInfo(const LoginRespBody& body)
{
    const UserInfo user = keepingMyIds(body.user);
    SessionData::setUserInfo(user);
    SessionData::setOrganInfo(body.organ);
    SessionData::setAccessToken(body.accessToken);
    SessionData::setVipInfo(body.mbInfoExt);
    SessionData::setLoginResp(body);
    CFriendsImpl::instance()->addUser(user);
    CFriendsImpl::instance()->addOrganize(body.organ);

    IContextService* context = HVPlatform::instance()->getContextService();
    HVUser* me = context ? context->GetMySelf() : nullptr;
    if (!me)
        return;
    const QString business = QStringLiteral("business");
    me->setExtendParam(QStringLiteral("imToken"), body.imToken, business);
    me->setExtendParam(QStringLiteral("organizeAvatar"), body.organ.logoPath, business);
    me->setExtendParam(QStringLiteral("isZpay"), body.organEmployee.isZpay, business);
    me->setExtendParam(QStringLiteral("organPerfect"), body.organ.isPerfect, business);
    me->setExtendParam(QStringLiteral("organType"), body.organ.organTypes, business);
    me->setExtendParam(QStringLiteral("organCertificate"), body.organ.isCertified, business);
}
