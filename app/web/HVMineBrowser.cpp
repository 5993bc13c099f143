#include "HVMineBrowser.h"

#include "CFriendsImpl.h"
#include "EventMessageReceiver.h"
#include "EventUpdateUI.h"
#include "HVEventMessage.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "SessionData.h"

#include <QUrl>

namespace {

constexpr uint kAppEventAvatarChanged = 1020;

QString moduleVisible()
{
    IContextService* context = HVPlatform::instance()->getContextService();
    HVUser* me = context ? context->GetMySelf() : nullptr;
    if (!me)
        return QString();
    return me->getExtendParam(QStringLiteral("friendLimit"), QStringLiteral("business")).toString();
}

} // namespace

HVMineBrowser::HVMineBrowser(QWidget* parent)
    : HVBrowserFrame(parent)
{
    loadUrl(buildPageUrl(QStringLiteral("/mine/view/companymessage"), QStringLiteral("/static/jzt/dist/mine.html"))
            + QStringLiteral("&moduleVisible=") + QString::fromLatin1(QUrl::toPercentEncoding(moduleVisible())),
        false);
}

void HVMineBrowser::reloadPage()
{
    runScriptNow(QStringLiteral("window.jsBundle.reload(1);"));
}

void HVMineBrowser::handleJsCommand(const QString& type, const QVariantMap& params)
{
    if (type == QLatin1String("updateUserInfo"))
        updateUserInfo(params);
}

void HVMineBrowser::updateUserInfo(const QVariantMap& params)
{
    UserInfo stored = SessionData::getUserInfo();
    IContextService* context = HVPlatform::instance()->getContextService();
    HVUser* user = context ? context->GetUser(stored.buID) : nullptr;
    if (!user)
        return;

    const QString account = params.value(QStringLiteral("account")).toString();
    const QString nickName = params.value(QStringLiteral("nickName")).toString();
    const QString phone = params.value(QStringLiteral("phone")).toString();
    if (!phone.isEmpty()) {
        user->setPhone(phone);
        stored.bindPhone = phone;
    }
    if (!nickName.isEmpty()) {
        user->setNick(nickName);
        stored.nickName = nickName;
    }
    if (!account.isEmpty()) {
        user->setUserName(account);
        stored.userName = account;
    }
    if (params.value(QStringLiteral("avatar")).toBool()) {
        // The cache gives the local path and fetches the new picture again.
        const QString path = CFriendsImpl::instance()->getImagePath(0, QString::number(user->getExtID()), QString());
        user->setAvatar(path);
        HVEventMessage changed;
        changed.setInfoString(path);
        EventMessageReceiver::instance()->sendEvent(kAppEventAvatarChanged, changed);
    }
    SessionData::setUserInfo(stored);
    EventUpdateUI::instance()->notifyUpdateUI(stored.buID);
}
