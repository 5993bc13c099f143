#include "BusinessImplExt.h"

#include "ApiService.h"
#include "AppMenuRoot.h"
#include "HVLoginInfo.h"
#include "HVOrganize.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "HctRolesBody.h"
#include "IContextService.h"
#include "LoginRespBody.h"
#include "QuickReplyBody.h"
#include "SessionData.h"
#include "UserFiles.h"

#include <QDebug>

namespace {

constexpr auto kBusiness = "business";
constexpr unsigned int kSmsCodeLogin = 1;

AppMenu menuItem(const char* name, const char* code, const char* pcLink, int mode, const char* toolsPcLink, int id,
    const char* bindTools)
{
    AppMenu item;
    item.type = 5;
    item.name = QString::fromUtf8(name);
    item.code = QString::fromLatin1(code);
    item.pcLink = QString::fromLatin1(pcLink);
    item.mode = mode;
    item.toolsPcLink = QString::fromLatin1(toolsPcLink);
    item.id = id;
    item.bindTools = QString::fromLatin1(bindTools);
    return item;
}

void fillMySelf(HVUser& me, const LoginRespBody& body, const QString& account)
{
    const QString group = QString::fromLatin1(kBusiness);
    const UserInfo& user = body.user;
    me.setExtendParam(QStringLiteral("accessToken"), body.accessToken, group);
    me.setExtendParam(QStringLiteral("imToken"), body.imToken, group);
    me.setStatus(true);
    me.setAvatarUrl(user.avatar);
    me.setID(SessionData::getUserInfo().buID);
    me.setPhone(user.bindPhone);
    me.setEmail(user.email);
    me.setGeo(QString::number(user.gender));
    me.setIsBoss(user.isMain != 0);
    me.setName(user.nickName);
    me.setNick(user.nickName);
    me.setStaffName(user.staffName);
    // The account's own name, however it was typed (name or phone): the
    // log file is named after it.
    me.setUserName(user.userName.isEmpty() ? account : user.userName);
    me.setExtID(user.id);
    me.setExtendParam(QStringLiteral("userShowZpay"), body.organEmployee.isZpay, group);
    me.setOrgId(QString::number(user.organID > 0 ? user.organID : body.organ.id));
    me.setOrgName(body.organ.organName);
    me.setOrgsName(body.organ.organAbbr);
    me.setExtendParam(QStringLiteral("organizeAvatar"), body.organ.logoPath, group);
    me.setExtendParam(QStringLiteral("friendLimit"), body.moduleVisible, group);
    me.setExtendParam(QStringLiteral("isIndustryManager"), body.organ.indId, group);
}

} // namespace

AppMenuRoot BusinessImplExt::defaultAppMenu()
{
    AppMenuRoot menu;
    menu.pcLeft << menuItem("消息", "5001", "tkMsg", 0, "", 79, "")
                << menuItem("衡结通", "1053", "logistics_sendindex", 2, "logistics_sendindex", 0, "")
                << menuItem("找商家", "1019", "b_findSaler", 2, "b_findSaler", 0, "")
                << menuItem("查配件", "5008", "valuation_index", 2, "valuation_index", 92, "1027")
                << menuItem("业务", "5004", "tkBusinees", 0, "", 82, "")
                << menuItem("企业", "5005", "tkMine", 0, "", 86, "");
    menu.tops << menuItem("询价", "1007", "t_commoninquiry", 0, "1023", 0, "1023")
              << menuItem("收到的报价", "1000", "t_received", 0, "", 0, "")
              << menuItem("订单", "1003", "t_account", 0, "", 0, "")
              << menuItem("对账", "5003", "t_ticket", 0, "1010", 0, "1010")
              // The message page's news entry: without it the news page, its
              // mark and its check are out of every user's reach.
              << menuItem("资讯", "1008", "/news/view/index", 0, "", 0, "");
    return menu;
}

bool BusinessImplExt::Login(QString& error)
{
    IContextService* context = HVPlatform::instance()->getContextService();

    // The previous user's avatars; before the first login there is none.
    const QString avatars = getUserFileDir(QStringLiteral("avatar"));
    if (!avatars.isEmpty())
        clearFolderFiles(avatars);

    HVLoginInfo* info = context->GetLoginInfo();
    if (!info) {
        error = QStringLiteral("获取登录配置失败!");
        qCritical().noquote() << error;
        return false;
    }
    const QString account = info->getID();
    const QString password = info->getPassword();
    ApiResponse<LoginRespBody> reply;
    if (info->getLoginModel() == kSmsCodeLogin) {
        const QString verId = info->getExtendParam(QStringLiteral("VID"), QString::fromLatin1(kBusiness)).toString();
        ApiService::instance()->loginByVerifyCode(account, verId, password, &reply);
    } else {
        ApiService::instance()->login(account, password, &reply);
    }
    if (!reply.isSuccess()) {
        error = reply.getReturnMsg();
        return false;
    }

    const LoginRespBody body = reply.body;
    HVUser* me = context->GetMySelf();
    if (!me) {
        error = QStringLiteral("初始化用户信息失败!");
        qCritical().noquote() << error;
        return false;
    }
    SessionData::setLoginResp(body);
    SessionData::setUserInfo(body.user);
    SessionData::setAccessToken(body.accessToken);
    SessionData::setVipInfo(body.mbInfoExt);
    SessionData::setVekOrgan(body.organ.isVek != 0);

    if (!LoadAppConfig(error))
        return false;

    fillMySelf(*me, body, account);

    HVOrganize organ;
    organ.setID(QString::number(body.organ.id));
    organ.setName(body.organ.organName);
    organ.addUser(body.user.buID);
    context->OnAddOrg(organ);

    if (body.hctRoot == QLatin1String("O")) {
        SessionData::setHctRoot(true);
        ApiResponse<HctRolesBody> roles;
        ApiService::instance()->getHctRoles(&roles);
    }
    if (body.isCs != 0) {
        SessionData::setCustomerService(true);
        ApiResponse<QuickReplyBody> replies;
        ApiService::instance()->getQuickReplies(QString(), &replies);
        if (replies.isSuccess())
            SessionData::setQuickReplies(replies.body.list);
    }
    SessionData::setAppMenuRoot(defaultAppMenu());
    return true;
}
