/*
 * Loads one page at construction, then turns that page's bridge commands into application events
 * and into changes of the stored session and the cached user. A command type that handleJsCommand
 * does not list is ignored. The two update handlers work on a copy of the session's user info, so
 * their changes reach the session only through the closing setUserInfo call.
 */
#include "HVMineBrowser.h"

#include "AppEventType.h"
#include "CFriendsImpl.h"
#include "CHVMessageBox.h"
#include "EventMessageReceiver.h"
#include "EventUpdateUI.h"
#include "HVEventMessage.h"
#include "HVOrganize.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "RegistrationOutcome.h"
#include "SessionData.h"

#include <QUrl>

namespace {

void post(uint type, const QString& info = QString())
{
    HVEventMessage message;
    if (!info.isEmpty())
        message.setInfoString(info);
    EventMessageReceiver::instance()->sendEvent(type, message);
}

// Gives an empty string when there is no context service or no own user; the page address then
// ends in a bare "&moduleVisible=".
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
    // Percent-encoding keeps the value inside its own parameter: "a&b" goes out as "a%26b" instead
    // of starting a second one.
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
    else if (type == QLatin1String("updateOrganInfo"))
        updateOrganInfo();
    else if (type == QLatin1String("pay_success"))
        post(AppEventRefreshVipInfo);
    else if (type == QLatin1String("logout"))
        // The main window signs off as its own logout does, then restarts.
        post(AppEventRestart, QStringLiteral("1"));
    else if (type == QLatin1String("mineLoadingSuccess"))
        onLoadingSuccess();
}

void HVMineBrowser::updateOrganInfo()
{
    UserInfo stored = SessionData::getUserInfo();
    // The outcome of this request is not checked here; the name compared below is whatever GetOrg
    // holds at that moment. An unknown organisation or an unchanged name leaves the session
    // unwritten.
    CFriendsImpl::instance()->requestOrganInfo(stored.organID);
    IContextService* context = HVPlatform::instance()->getContextService();
    HVOrganize* organ = context ? context->GetOrg(QString::number(stored.organID)) : nullptr;
    if (!organ || organ->getName() == stored.organName)
        return;
    stored.organName = organ->getName();
    SessionData::setUserInfo(stored);
}

void HVMineBrowser::onLoadingSuccess()
{
    // Only outcome 0 goes on to the membership checks: 2 opens the personal info instead, and
    // other values end here without an event.
    const int outcome = registrationOutcome();
    if (outcome == 2) {
        post(AppEventOpenPersonalInfo);
        return;
    }
    if (outcome != 0)
        return;
    const VipInfoExt vip = SessionData::getVipInfo();
    // A non-zero status opens the personal info whether or not the membership is locked; being
    // locked only adds the warning first. With status 0, grade "10" posts the notice, while "20"
    // or text that is no number posts nothing.
    if (vip.status != 0) {
        if (SessionData::isMembershipLocked(vip)) {
            const QString text = vip.grade == QLatin1String("10") ? QStringLiteral("您的试用版会员已到期，请认证后重试！")
                                                                   : QStringLiteral("您的会员已到期，请续费后重试！");
            // This page can be destroyed while the box is open; the QPointer then reads null and
            // nothing more is done.
            const QPointer<HVMineBrowser> self(this);
            CHVMessageBox::warning(this, QStringLiteral("提示"), text, CHVMessageBox::Ok);
            if (!self)
                return;
        }
        post(AppEventOpenPersonalInfo);
        return;
    }
    if (vip.grade.toInt() == 10)
        post(AppEventMembershipNotice);
}

// Updates only the fields that arrive non-empty: params holding just a phone change the user's
// phone and bindPhone, and keep the names. Without a cached user nothing is changed, the session
// included.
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
        // The name goes out with every message the user sends from now on.
        user->setName(nickName);
        user->setNick(nickName);
        stored.nickName = nickName;
    }
    if (!account.isEmpty()) {
        user->setUserName(account);
        stored.userName = account;
    }
    // The page sends a flag here, not a picture or path; a missing value counts as false.
    if (params.value(QStringLiteral("avatar")).toBool()) {
        // The cache gives the local path and fetches the new picture again.
        const QString path = CFriendsImpl::instance()->getImagePath(0, QString::number(user->getExtID()), QString());
        user->setAvatar(path);
        post(AppEventUserInfoUpdated, path);
    }
    // Stored before the notification, so that a listener reading the session finds the new values.
    SessionData::setUserInfo(stored);
    EventUpdateUI::instance()->notifyUpdateUI(stored.buID);
}
