#pragma once

#include "ChatMemberInfo.h"

#include <QHash>
#include <QMutex>
#include <QString>

class HVUser;
struct SessionUserInfo;
template <typename T> class HVSingletonHolder;

// Finds the user behind a user id or business-user id (buId). The users live
// in the platform's context store; a missing or incomplete one is fetched
// from the service (oum114) and written back there, and its avatar thumbnail
// is queued for download. Returned users belong to the context store.
class RosterProvider
{
public:
    static RosterProvider* instance();

    RosterProvider(const RosterProvider&) = delete;
    RosterProvider& operator=(const RosterProvider&) = delete;

    // Blocking forms: fetch on the calling thread when the cached user is
    // missing, incomplete or forceRefresh is set.
    HVUser* getUserById(int userId, const QString& sessionId, bool forceRefresh);
    HVUser* getUserByBuId(const QString& buId, const QString& sessionId, bool forceRefresh);

    // Non-blocking forms: any cached user is returned as it is; otherwise the
    // fetch runs on the global pool, null is returned and the result arrives
    // through the context store's user events. askedBy names the sender of
    // the line that named the id: a sender starts at most kLookupsPerSender
    // look-ups in kUnknownIdMs.
    HVUser* requestUserById(int userId, const QString& sessionId, bool forceRefresh, const QString& askedBy = QString());
    HVUser* requestUserByBuId(
        const QString& buId, const QString& sessionId, bool forceRefresh, const QString& askedBy = QString());

    // Creates or updates the context-store user of a chat-room member.
    void updateUser(ChatMemberInfo member);

    // A line of the user's came under nick, the name it was sent with. A
    // nick other than the one held asks the service for the user's record,
    // on the pool: a rename then reaches every place that shows the user.
    // Names are the sender's to choose, so a sender is asked about at most
    // once in kNameCheckMs, and the same name not again after that.
    void nameSeen(const QString& buId, const QString& nick);

    // How long a sender's names, or an id the service did not know, are not
    // asked about again; and how many such ids and senders are held (when
    // full, the oldest makes room).
    static constexpr qint64 kNameCheckMs = 5 * 60 * 1000;
    static constexpr qint64 kUnknownIdMs = 10 * 60 * 1000;
    static constexpr int kHeldLookups = 4096;
    static constexpr int kLookupsPerSender = 24;

    // Has an id, a user id and the nick and organisation a chat row shows.
    static bool isUserComplete(const HVUser* user);

    virtual HVUser* findUserById(int userId);
    virtual void fetchUserById(int userId, const QString& sessionId);
    virtual void fetchUserByBuId(const QString& buId, const QString& sessionId);
    virtual void downloadAvatar(const QString& sessionId, HVUser* user);

protected:
    RosterProvider() = default;
    virtual ~RosterProvider() = default;

    void storeSessionUserInfo(const SessionUserInfo& info, const QString& sessionId);
    // A monotonic clock in milliseconds for the look-up windows.
    virtual qint64 nowMs() const;
    // How many ids, senders and names each table holds.
    virtual int heldLimit() const { return kHeldLookups; }

private:
    friend class HVSingletonHolder<RosterProvider>;
    static RosterProvider* createInstance();
    // A stored user's nickname changed from oldNick: the sessions that copy
    // it follow.
    static void renamed(const QString& buId, const QString& oldNick);

    // Takes key ("id/…", "bu/…") for a background look-up unless one runs,
    // the service did not know it lately or askedBy has used his look-ups;
    // false: ask nothing.
    bool holdLookup(const QString& key, const QString& askedBy);
    void lookupDone(const QString& key, bool found);

    struct NameCheck
    {
        QString nick;
        qint64 until = 0;
    };
    QMutex m_lookupLock;
    // By base buId: the last name asked about and when the sender may be
    // asked about again.
    QHash<QString, NameCheck> m_nameChecks;
    // Look-ups running or answered "unknown", until they may run again.
    QHash<QString, qint64> m_heldLookups;
    struct SenderLookups
    {
        int started = 0;
        qint64 until = 0;
    };
    // By base buId: the look-ups a sender's lines started in his window.
    QHash<QString, SenderLookups> m_senderLookups;
};
