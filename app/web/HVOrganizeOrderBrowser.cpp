#include "HVOrganizeOrderBrowser.h"

#include "CPhpDialog.h"
#include "HVConfiger.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "LocalServer.h"

#include <QUrl>

namespace {

QString queryValue(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

HVUser* mySelf()
{
    IContextService* context = HVPlatform::instance()->getContextService();
    return context ? context->GetMySelf() : nullptr;
}

} // namespace

HVOrganizeOrderBrowser::HVOrganizeOrderBrowser(QWidget* parent)
    : HVBrowserFrame(parent)
{
}

void HVOrganizeOrderBrowser::handleJsCommand(const QString& type, const QVariantMap& params)
{
    if (type != QLatin1String("openOrderDialog"))
        return;
    showOrderDialog(params.value(QStringLiteral("type")).toString(),
        params.value(QStringLiteral("orderuniqsn")).toString());
}

QString HVOrganizeOrderBrowser::orderUrl(const QString& type, const QString& orderSN)
{
    HVUser* me = mySelf();
    if (!me)
        return QString();
    const QString business = QStringLiteral("business");
    // Its own query: no boss flag and no single group.
    QString query = QStringLiteral("?channel=PC&appCode=APP");
    query += QStringLiteral("&userId=") + queryValue(me->getExtendParam(QStringLiteral("userId"), business).toString());
    query += QStringLiteral("&userName=") + queryValue(me->getName());
    query += QStringLiteral("&userbuid=") + queryValue(me->getID());
    query += QStringLiteral("&organId=") + queryValue(me->getOrgId());
    query += QStringLiteral("&organName=") + queryValue(me->getOrgName());
    query += QStringLiteral("&accessToken=")
        + queryValue(me->getExtendParam(QStringLiteral("accessToken"), business).toString());
    query += QStringLiteral("&isDialog=1");
    const QString prefix = localServiceStarted() ? QStringLiteral("/static/jzt/dist/unl.html#") : QString();
    return HVConfiger::instance()->getBusinessBaseUrl() + prefix + QStringLiteral("/account/view/orderdetail") + query
        + QStringLiteral("&orderuniqsn=") + queryValue(orderSN) + QStringLiteral("&type=") + queryValue(type);
}

void HVOrganizeOrderBrowser::showOrderDialog(const QString& type, const QString& orderSN)
{
    // Nothing to show without a user or a tools host: no hidden dialog is
    // left behind either.
    if (!mySelf() || HVConfiger::instance()->getToolsHost().isEmpty())
        return;
    CPhpDialog* dialog = CPhpDialog::createDialog(1124, 700, nullptr, Qt::NonModal);
    dialog->setPageTitle(QStringLiteral("订单"));
    auto* page = new HVBrowserFrame;
    dialog->setBrowser(page);
    m_orderDialog = dialog;
    page->loadUrl(orderUrl(type, orderSN), false);
    dialog->show();
}

void HVOrganizeOrderBrowser::on_apiComplete(void*)
{
}
