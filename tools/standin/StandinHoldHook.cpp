// The stand-in's hold hook: a test holds back, for one seeded user, what a
// login of hers meets ("standinhold", no login needed; answered only when the
// stand-in was started with --test-hooks, and it listens on 127.0.0.1 only),
// to see a client take it in either order:
//   param {"user": login name, phone or member id,
//          "what": "history" (her requests for a room's lines wait) or
//                  "offline" (the lines the chat server kept for her wait),
//          "held": true to hold, false to let go}
// A held history request is answered when let go, or after kMaxHoldMs;
// beyond kMaxHeldRequests held at once, at once. The kept lines are held
// through a flag file that prosody's standinoffline module reads.
#include "StandinRestServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

namespace {

constexpr int kMaxHoldMs = 120 * 1000;

} // namespace

QVariant StandinRestServer::holdForUser(const Call& call)
{
    const auto refused = [](const QString& why) {
        return QVariantMap { { QStringLiteral("held"), false }, { QStringLiteral("reason"), why } };
    };
    const QString name = call.param.value(QStringLiteral("user")).toString();
    const StandinSeed::User* user = m_seed.userByLogin(name);
    if (!user)
        user = m_seed.userByBuId(name);
    if (!user)
        return refused(QStringLiteral("no such user: %1").arg(name));
    const QString what = call.param.value(QStringLiteral("what")).toString();
    const bool held = call.param.value(QStringLiteral("held")).toBool();
    if (what == QLatin1String("history")) {
        QMutexLocker locker(&m_holdMutex);
        if (held)
            m_historyHeld.insert(user->buId);
        else
            m_historyHeld.remove(user->buId);
        m_holdReleased.wakeAll();
    } else if (what == QLatin1String("offline")) {
        if (m_peers.holdFolder.isEmpty() || !QDir().mkpath(m_peers.holdFolder))
            return refused(QStringLiteral("no hold folder"));
        // Named by the chat account, as the module knows the user.
        QFile flag(QDir(m_peers.holdFolder).filePath(QStringLiteral("offline-") + user->buId));
        if (held ? !flag.open(QIODevice::WriteOnly) : (flag.exists() && !flag.remove()))
            return refused(QStringLiteral("cannot change %1").arg(flag.fileName()));
    } else {
        return refused(QStringLiteral("nothing to hold: %1").arg(what));
    }
    m_log(QStringLiteral("%1 %2 of %3")
              .arg(held ? QStringLiteral("holding") : QStringLiteral("let go"), what, user->userName));
    return QVariantMap { { QStringLiteral("held"), held } };
}

void StandinRestServer::waitWhileHistoryHeld(const StandinSeed::User& user)
{
    QDeadlineTimer deadline(kMaxHoldMs);
    QMutexLocker locker(&m_holdMutex);
    if (!m_historyHeld.contains(user.buId))
        return;
    if (m_heldRequests >= kMaxHeldRequests) {
        m_log(QStringLiteral("%1 requests held already: a history request of %2 is answered")
                  .arg(kMaxHeldRequests)
                  .arg(user.userName));
        return;
    }
    ++m_heldRequests;
    while (m_historyHeld.contains(user.buId) && !deadline.hasExpired())
        m_holdReleased.wait(&m_holdMutex, deadline);
    --m_heldRequests;
}

void StandinRestServer::stopping()
{
    // The server waits for every request it serves before it stops: all
    // are let go.
    QMutexLocker locker(&m_holdMutex);
    m_historyHeld.clear();
    m_holdReleased.wakeAll();
}
