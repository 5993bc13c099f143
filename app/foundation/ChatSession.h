#pragma once

#include "NoticeMessage.h"
#include "PushMessage.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class HVMessage;
class HVSession;
class HVUser;
struct MsgRecordsBody;

// The kind of a session follows from its id's prefix.
enum ChatSessionKind : int
{
    ChatSessionOther = 0,
    ChatSessionOrgan = 1, // "organ_0_": two users keyed by their organisations
    ChatSessionService = 2, // "jzt_0_": platform customer service
    ChatSessionGroup = 3, // "jzt_1_", "jzt_2_"
    ChatSessionKeyedGroup = 4, // "jzt_3_<key>_"
    ChatSessionGroupService = 5, // "jzt_4_": a business group's customer service
    ChatSessionUnion = 6, // "union_": an organisation chat inside a business group
    ChatSessionProjectRoom = 7, // "hctprojectroom_"
    ChatSessionCoRoom = 8, // "hctcoroom_"
    ChatSessionPush = 9, // "pushSession_<category>"
};

// The program's view of a chat session. The platform's context store keeps
// every session as an HVSession; a ChatSession either views one of those
// (it never owns or copies it) or holds a new local session that is being
// built to be handed to the store or the IM service. Its data are business
// parameters of the session, so they are saved and restored with it.
//
// Member lists are changed by the operations below under a lock of their own
// per session, so completions running on pool threads do not interleave.
class ChatSession
{
public:
    // A new local session with "unionId" "0", "unionName" "" and "isHidden" false.
    ChatSession();
    // A view on a session held elsewhere; the session must outlive the view.
    explicit ChatSession(HVSession* session);

    HVSession* session() const { return m_session; }
    HVSession* operator->() const { return m_session; }
    bool isNull() const { return m_session == nullptr; }

    int getSessionKind() const;
    static int getSessionKind(const QString& id);
    QString getDisplayName() const;
    // The names the title is made of, each as its owner chose it: shown
    // through PeerText, joined by its separator they give getDisplayName().
    QStringList displayNames() const;
    // An organisation chat's title: its principals' labels, kept apart
    // from the separator so a label may hold one.
    QStringList titleNames() const;
    void setTitleNames(const QStringList& names);
    void setPeerUser(HVUser* user, const QString& buid);
    void updateFromMessage(HVMessage* message, bool notify);

    QString getUnionId() const;
    void setUnionId(const QString& id);
    QString getUnionName() const;
    void setUnionName(const QString& name);
    bool getIsHidden() const;
    void setIsHidden(bool hidden);
    // Past this count a badge shows "99+" when the count is known only to
    // exceed it (a home of an earlier run counted so).
    static constexpr int kUnreadBound = 99;
    // The unread count covers only the newest lines: more were unread.
    bool getUnreadBeyondBound() const;
    void setUnreadBeyondBound(bool beyond);
    // The badge's text for the session's unread count; empty for none.
    QString unreadText() const;
    // When the user pinned the row (milliseconds); 0 when not pinned.
    qint64 getStickTime() const;
    void setStickTime(qint64 msecs);
    QString getNick() const;
    void setNick(const QString& nick);
    QString getUserId() const;
    void setUserId(const QString& id);
    QString getBuid() const;
    void setBuid(const QString& buid);
    QString getOrganId() const;
    void setOrganId(const QString& id);
    QString getOrganName() const;
    void setOrganName(const QString& name);
    QString getOrganAbbr() const;
    void setOrganAbbr(const QString& abbr);
    QString getAvatarUrl() const;
    void setAvatarUrl(const QString& url);
    QString getAvatarLocal() const;
    void setAvatarLocal(const QString& path);
    int getSubType() const;
    void setSubType(int category);

    // Not saved: state of this run.
    bool isDetailLoaded() const;
    void setDetailLoaded(bool loaded);
    bool isHistoryLoaded() const;
    void setHistoryLoaded(bool loaded);
    // Lines held here tell nothing of what the user read in this room: it
    // holds none, or only lines this run brought (kept for her while away)
    // to a home whose store held none of the room at login, and its history
    // has not been merged since.
    bool awaitsHistory() const;
    void setHistorySeeded(bool seeded);

    // Context-store look-ups; null when unknown.
    static HVSession* findSession(const QString& id);
    static HVSession* getSession(const QString& id);
    static HVMessage* findMessage(const QString& sessionId, const QString& messageId);

    // Time order: message time, then the "createTime" of "msg_map" (messages
    // without a readable one after those with one), then the order the
    // messages came in.
    static QList<HVMessage*> getSortedMessages(HVSession* session);
    static bool messageTimeLess(HVMessage* a, HVMessage* b);

    // Blocks: asks the server for a unique room name while the IM service is
    // up, else makes one locally (150 ms of pauses).
    static QString newSessionId(int kind, const QString& extra);
    // Empty when a user is unknown to the roster and cannot be fetched; the
    // order of the two users does not matter.
    static QString privateSessionId(const QString& buid1, const QString& buid2);
    static QString unionSessionId(const QString& unionId, const QString& buid1, const QString& buid2);
    static void downloadSessionAvatar(const QString& sessionId);

    // Details and members; synchronous, several REST calls.
    // Pins or unpins the session's row for later runs too.
    static void saveStick(const QString& id, bool stuck);
    // True when it changed what the session shows (its name, members,
    // avatars, tags); false when they were there already or nothing came.
    static bool loadSessionDetail(const QString& id, bool force);
    static void loadRoomMembers(const QString& id);
    static bool hasMyOrganMember(const QString& id);
    // The sessions that keep a copy of the user's nickname (their title,
    // their header's name) take the user's new one in place of oldNick.
    static void renameUser(const QString& buId, const QString& oldNick);

    // History of a room.
    static void loadHistoryAsync(HVSession* session, int count);
    static void loadHistory(HVSession* session, int count);
    static void loadHistoryAscending(HVSession* session, QDate day, bool persist);
    // The body's records oldest first, as the archive holds them: lines of
    // one time keep that order.
    static void mergeHistoryMessages(HVSession* session, const MsgRecordsBody& body, bool persist, bool notify);

    // A stretch of a room's history this home has not fetched: lines from
    // `from` to `to` (milliseconds, both included) may be missing, those
    // outside are held. Kept with the session until filled.
    struct HistoryGap
    {
        qint64 from = 0;
        qint64 to = 0;
        // Its lines came while she was away (kept for her, or in flight to
        // this computer): counted unread when they come.
        bool unread = false;
    };
    // Oldest first.
    QList<HistoryGap> historyGaps() const;
    // Any thread; saves the session.
    static void markHistoryGap(const QString& sessionId, qint64 from, qint64 to, bool unread = false);
    // The lines after `after` and before `before` came after all: what of
    // the gaps lies between them is gone. Any thread; saves the session.
    static void unmarkHistoryGap(const QString& sessionId, qint64 after, qint64 before);
    // Blocks (any thread but the GUI's): fetches the page of lines just
    // before the end of the gap ending at `to`, merges and stores those not
    // held (oldest first, not counted), and shrinks or drops the gap. A
    // millisecond at its end of more lines than the widest page brings the
    // lines of it that page holds and stays a gap of its own; the page goes
    // on before it. False when the service failed (the gap stays as it
    // was), or when the gap was that millisecond alone.
    static bool fillHistoryGap(const QString& sessionId, qint64 to);

    // Push sessions, one per notification category (100, 200, 300, 500, 600).
    static HVSession* getPushSession(int category, bool create);
    static QList<PushMessage> getPushMessages(int category);
    // Creates the system push session when system notices exist and it does
    // not; it shows the newest of them, as every push session does.
    static void initSystemPushSession();
    // Loaded push sessions take their newest notice as last message and its
    // time, as filing it set them: their stored lines are only the merged
    // notices, which may be older. Run once the stored sessions and notices
    // are loaded (the login's success).
    static void restorePushSessions();

    // Opening, joining and leaving.
    static void createSession(HVSession* session, bool waitForServer, bool open);
    static HVSession* openPrivateSession(const QString& buid1, const QString& buid2, const QString& unionId, bool open);
    // False for an unknown session and while there is no IM service.
    static bool joinChatRoom(const QString& id);
    static bool exitChatRoom(const QString& roomId);

    // The user's customer-service session, found (or created) once per run.
    static HVSession* getServiceSession();
    static NoticeMessage makeServiceNotice(HVSession* session);

    // Polls the condition every stepMs (processing events on the GUI thread,
    // sleeping elsewhere) until it holds; false after the given seconds or
    // when the application is closing down.
    static bool waitFor(std::function<bool()> condition, int seconds, int stepMs);

private:
    std::shared_ptr<HVSession> m_own;
    HVSession* m_session = nullptr;
};
