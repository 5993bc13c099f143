// The stand-in's push hook: a test or a developer sends a business notice of
// any category to a member ("standinpush", no login needed; answered
// only when the stand-in was started with --test-hooks, and it listens on
// 127.0.0.1 only):
//   param {"to": login name, phone or member id,
//          "notice": {"noticeType", "busiType", "title", "content", "params", "icon", ...}}
// A missing "seq" gets a fresh one, a missing "createTime" the server's
// clock (UTC+8), a missing "type" 1. The notice is handed to prosody's
// standinpush module through its spool folder.
#include "StandinRestServer.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>

QVariant StandinRestServer::pushNotice(const Call& call)
{
    const auto refused = [](const QString& why) {
        return QVariantMap { { QStringLiteral("pushed"), false }, { QStringLiteral("reason"), why } };
    };
    const QString to = call.param.value(QStringLiteral("to")).toString();
    const StandinSeed::User* user = userByLogin(to);
    if (!user)
        user = userByBuId(to);
    if (!user)
        return refused(QStringLiteral("no such user: %1").arg(to));
    QVariantMap notice = call.param.value(QStringLiteral("notice")).toMap();
    if (notice.isEmpty())
        return refused(QStringLiteral("no notice"));
    if (m_peers.pushFolder.isEmpty() || !QDir().mkpath(m_peers.pushFolder))
        return refused(QStringLiteral("no push folder"));

    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    if (notice.value(QStringLiteral("seq")).toString().isEmpty())
        notice.insert(QStringLiteral("seq"), QStringLiteral("S") + id.left(16));
    if (!notice.contains(QStringLiteral("createTime"))) {
        const QDateTime server = QDateTime::currentDateTimeUtc().addSecs(8 * 3600);
        notice.insert(QStringLiteral("createTime"), server.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    }
    if (!notice.contains(QStringLiteral("type")))
        notice.insert(QStringLiteral("type"), QStringLiteral("1"));
    // "params" given as JSON text goes out as the object the community's
    // notices carry: the client reads no text there, and a card's buttons
    // would find none of their parameters.
    if (notice.value(QStringLiteral("params")).type() == QVariant::String) {
        const QJsonDocument params
            = QJsonDocument::fromJson(notice.value(QStringLiteral("params")).toString().toUtf8());
        if (!params.isObject())
            return refused(QStringLiteral("params is neither an object nor the JSON text of one"));
        notice.insert(QStringLiteral("params"), params.object().toVariantMap());
    }

    const QJsonObject entry { { QStringLiteral("to"), user->buId },
        { QStringLiteral("content"),
            QString::fromUtf8(QJsonDocument::fromVariant(notice).toJson(QJsonDocument::Compact)) } };
    // Written whole under a temporary name, so the module never reads half a file.
    QSaveFile file(QDir(m_peers.pushFolder).filePath(
        QStringLiteral("push-%1-%2.json").arg(QDateTime::currentMSecsSinceEpoch()).arg(id)));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(entry).toJson()) < 0 || !file.commit())
        return refused(QStringLiteral("cannot write the notice"));
    if (notice.value(QStringLiteral("busiType")).toString() == QLatin1String("8002")) {
        // A business-group invitation: its addressee may answer it.
        QVariantMap params = notice.value(QStringLiteral("params")).toMap();
        if (params.isEmpty())
            params = QJsonDocument::fromJson(notice.value(QStringLiteral("params")).toString().toUtf8()).toVariant().toMap();
        const Invitation invitation { user->organId, params.value(QStringLiteral("grpId")).toInt(),
            params.value(QStringLiteral("inviteOrganId")).toInt(), params.value(QStringLiteral("inviteUserId")).toInt(),
            params.value(QStringLiteral("inviteEmpId")).toInt() };
        QMutexLocker locker(&m_mutex);
        if (!m_invitations.contains(invitation))
            m_invitations << invitation;
    }
    m_log(QStringLiteral("pushed %1 notice %2 to %3")
              .arg(notice.value(QStringLiteral("noticeType")).toString(),
                  notice.value(QStringLiteral("seq")).toString(), user->userName));
    return QVariantMap { { QStringLiteral("pushed"), true }, { QStringLiteral("seq"), notice.value(QStringLiteral("seq")) } };
}
