/*
 * Reads an update package into memory, serves it through a file server and describes it in the
 * version check's reply. start has to succeed first: appVersion gives an empty QVariant while the
 * server is not running.
 */
#include "StandinUpdate.h"

#include "AppVersionBody.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

bool StandinUpdate::start(const QString& packageFile, QString* error)
{
    QFile file(packageFile);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the update package %1").arg(packageFile);
        return false;
    }
    const QByteArray package = file.readAll();
    m_sha256 = QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex());
    m_server.setBody(package);
    if (!m_server.start()) {
        *error = QStringLiteral("the update package server did not start");
        return false;
    }
    return true;
}

QVariant StandinUpdate::appVersion(const QVariantMap& param) const
{
    if (!isOffered())
        return QVariant();
    AppVersionBody body;
    body.appVersion.appCode = param.value(QStringLiteral("appCode")).toString();
    // One above whatever the client reports: 41 is offered 42, and a missing or unreadable version
    // counts as 0 and is offered 1.
    body.appVersion.versionCode = param.value(QStringLiteral("versionCode")).toInt() + 1;
    body.appVersion.versionName = QStringLiteral("stand-in update");
    body.appVersion.description = QStringLiteral("本地社区提供的升级包");
    body.appVersion.downloadPath = packageUrl();
    body.appVersion.isForcible = 1;
    body.appVersion.status = 1;
    QVariantMap reply = body.toMap();
    // This is a copy of the nested map, so the digest reaches the reply only through the insert
    // back under the same key.
    QVariantMap version = reply.value(QStringLiteral("appVersion")).toMap();
    version.insert(QStringLiteral("sha256"), m_sha256);
    reply.insert(QStringLiteral("appVersion"), version);
    return reply;
}
