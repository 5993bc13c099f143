#include "UserSelectBrowser.h"

#include <QUrl>

UserSelectBrowser::UserSelectBrowser(QWidget* parent)
    : HVBrowserFrame(parent)
{
}

QString UserSelectBrowser::selectPageUrl(const QString& title, int type, int grpId)
{
    QString url = buildPageUrl(QStringLiteral("/tools/dialog/selectuser"),
        QStringLiteral("/static/jzt/dist/unl.html#/tools/dialog/selectuser"));
    url += QStringLiteral("&isDialog=1&type=") + QString::number(type);
    // Encoded, so a title with "&" or "#" stays one value.
    if (!title.isEmpty())
        url += QStringLiteral("&isShowTitle=1&defaultTitle=") + QString::fromLatin1(QUrl::toPercentEncoding(title));
    else
        url += QStringLiteral("&isShowTitle=0");
    if (grpId > 0)
        url += QStringLiteral("&grpId=") + QString::number(grpId);
    return url;
}

void UserSelectBrowser::loadSelectPage(const QString& title, int type, int grpId)
{
    loadUrl(selectPageUrl(title, type, grpId), false);
}

void UserSelectBrowser::handleJsCommand(const QString& type, const QVariantMap& params)
{
    if (type != QLatin1String("onGetSelectedUsers"))
        return;
    m_pickedUserIds.clear();
    m_pickedTargets.clear();
    const QVariantList users = params.value(QStringLiteral("users")).toList();
    for (const QVariant& user : users) {
        const QVariantMap entry = user.toMap();
        SelectTarget target;
        const QString roomId = entry.value(QStringLiteral("roomId")).toString();
        if (!roomId.isEmpty()) {
            target.kind = 2;
            target.roomId = roomId;
        } else {
            target.grpId = entry.value(QStringLiteral("grpId")).toInt();
            target.kind = target.grpId > 0 ? 1 : 0;
            target.buId = entry.value(QStringLiteral("buId")).toString();
            m_pickedUserIds << target.buId;
        }
        m_pickedTargets << target;
    }
    m_pickedTitle = params.value(QStringLiteral("title")).toString();
    emit closeBrowser();
}
