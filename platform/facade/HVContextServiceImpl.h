#pragma once

#include "IContextService.h"
#include "ThreadScopes.h"

#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

Q_DECLARE_LOGGING_CATEGORY(lcHvPlatform)

class HVContext;
class HVContextEvent;
class HVEventMessage;
class IBusiProcess;
class IDataPersitenceService;
class IHVCodec;
class IImAccountService;
class QObject;
class QThreadPool;
struct RoomHistoryLine;

// The context service: keeps the session state in the store, raises a
// platform event for each change, lets the business plug-in filter incoming
// messages and writes through the persistence plug-in.
//
// Locks: the message lock is always taken before the session lock. Plug-in
// calls and event emission happen under them, so a plug-in step may call the
// look-ups and the user, organisation and union operations of this service,
// and OnMessageAdded may also add sessions, but no step may call back into an
// operation that takes the lock it runs under.
class HVContextServiceImpl : public IContextService
{
public:
    // Where the service finds the plug-ins; they may change after creation.
    struct Plugins
    {
        IBusiProcess* business = nullptr;
        IDataPersitenceService* persistence = nullptr;
        IHVCodec* codec = nullptr;
        IImAccountService* imService = nullptr;
    };
    using PluginSource = std::function<Plugins()>;

    explicit HVContextServiceImpl(PluginSource plugins);
    ~HVContextServiceImpl() override;

    void Regist(QObject* receiver, const char* slot);
    void RegistPlatFormLog(QObject* receiver, const char* slot);
    void Notify(unsigned int type, const HVEventMessage& message);
    void NotifyLog(const QString& text);
    // The event hub, for connecting receivers by pointer to member.
    HVContextEvent* eventHub() const { return m_events.get(); }

    void DefineList(QString name, ListManager* list) override;
    void OnDataUpdate(QString listName, QString itemId, bool added) override;
    void OnFinishedLogin(unsigned int type, QString text) override;
    HVUser* GetMySelf() override;
    void OnSetLoginInfo(const HVLoginInfo& info) override;
    HVLoginInfo* GetLoginInfo() override;
    HVUser* OnAddUser(const HVUser& user) override;
    void OnUpdateUser(const HVUser& user) override;
    void OnBatchUser(QList<HVUser> users) override;
    void OnDelUser(HVUser* user) override;
    HVUser* GetUser(const QString& id) override;
    QList<HVUser*> getUsers() const override;
    void OnAddOrg(const HVOrganize& org) override;
    void OnBatchOrg(QMap<QString, HVOrganize> orgs) override;
    void OnDeleteOrg(HVOrganize* org) override;
    HVOrganize* GetOrg(const QString& id) override;
    HVSession* OnAddSession(const HVSession& session) override;
    void OnBatchSession(QMap<QString, HVSession> sessions) override;
    void OnUpdateSession(const HVSession& session, unsigned int kind) override;
    void OnDeleteSession(HVSession* session) override;
    HVSession* GetSession(const QString& id) override;
    HVUnion* OnAddUnion(const HVUnion& unionRecord) override;
    void OnBatchUnion(QMap<QString, HVUnion> unions) override;
    void OnUpdateUnion(const HVUnion& unionRecord) override;
    void OnDeleteUnion(HVUnion* unionRecord) override;
    HVUnion* GetUnion(const QString& id) override;
    void OnAddMessage(const HVMessage& message, bool notify) override;
    void OnBatchAddMessage(const QList<HVMessage>& messages) override;
    HVMessage* GetHVMessage(const QString& sessionId, const QString& id) override;
    QList<HVMessage*> GetHVMessageList(const QString& sessionId) override;
    void OnUpdateMessage(const HVMessage& message) override;
    void OnAddNotifyMessage(const HVMessage& notice) override;
    void OnUpdateNotifyMessage(const HVMessage& notice) override;
    void OnBatchNotifyMessage() override;
    HVMessage* GetNotifyMessage(const QString& id) override;
    QHash<QString, HVMessage*> GetAllNotifyMessage() override;
    void OnPubSub(QHash<QString, QVariant> item) override;
    void OnRosterPresence(bool online, const QString& userId, const QString& resource) override;
    QList<void*> GetSpecificList(QString name) override;
    bool FilterSpecificList(const QString& name, QHash<QString, QVariant> conditions) override;
    QList<void*> GetSpecificFilterList(QString name) override;

    virtual void OnDelNotifyMessage(const QString& id);
    using IContextService::OnDelNotifyMessage;

    // Whether the session's message with this id is held or stored, for
    // lines the server may hand out again. The store is asked only for a
    // session whose stored messages were not all read in at login: an
    // offline backlog of new rooms costs no look-up on disk a line. A
    // session that came after the login's read-in is looked at on disk once,
    // at its first such question: held whole when the store has nothing of
    // it that memory lacks (a room new since the last login), as a session
    // read in whole is.
    bool KnowsMessage(const QString& sessionId, const QString& id);

    void OnBatchAddGapMessage(const QList<HVMessage>& messages, bool unread = false) override;
    bool HeldLinesAtLogin(const QString& sessionId) override;
    qint64 OldestKeptLine(const QString& sessionId) override;
    void SetRoomHistorySource(IRoomHistorySource* source) override;
    bool PagesRoomHistory() override;
    void CatchUpRoom(const QString& sessionId) override;
    void CatchUpRooms(const QStringList& sessionIds) override;
    // The chat connection dropped and came back: a room whose catch-up ran
    // this run asks again, as at a login, for what is newer than its newest
    // line that went out or came in, which the drop may have cost it (a line
    // another computer of the user's took is kept for nobody). True when it
    // asks; false for a room that is not caught up from a history.
    bool CatchUpAfterReturn(const QString& sessionId);
    // A stream begins: each room's lines are proven up to its newest line
    // the server dated, and the stream's own lines go on from there.
    void noteStreamStart();
    // The chat connection's stream ended, every line it handed over stored:
    // what it had sent and not yet handed over is lost with it. Each room
    // caught up from a history owes the stretch from its newest line the
    // server dated, marked at once, its lines counted as the stream's would
    // have been (keptLinesEnded: it had handed over the kept lines); asked
    // once the next stream's kept lines are in.
    void StreamEnded(bool keptLinesEnded = true);
    // Returns once no catch-up asked so far is under way or waits for a
    // thread (those waiting for the kept lines excepted): for a caller that
    // then reads what they brought as a whole.
    void WaitForCatchUps();
    // Whether a catch-up of the room is under way or waits for a thread.
    bool CatchingUp(const QString& sessionId);
    void AfterCatchUp(const QString& sessionId, std::function<void()> then) override;
    // How many lines the chat server keeps for a user while she is away
    // from every computer; it refuses the rest. Its own setting, the
    // server's default unless told. The kept lines are counted anew from
    // here, as at a login: the server hands its store over once.
    void SetKeptLineLimit(int lines);
    // The chat server is handing over the lines it kept for the user (from
    // the start of a connection until its end of them, or the stream's). A
    // room's history is asked only once they are in: a line of the same
    // millisecond as a kept one, fetched first, would stand before it.
    void KeptLinesComing(bool coming);
    // A room line held under the room's address (its poster unnamed when
    // it came) is the line a history names heldId's poster's way: taken as
    // held when the history brings it.
    void NoteRoomAddressCopy(const QString& sessionId, const QString& posterId, const QString& heldId);

    // Lines added on this thread between these two change their sessions'
    // rows once, at the end, as they then stand, instead of once a line;
    // their events are raised at the end, in the order the lines came.
    // Bursts nest; the rows go out at the end of the outermost.
    void BeginLineBurst();
    void EndLineBurst();

    // Holds a burst of lines on this thread for its scope.
    class LineBurst
    {
    public:
        explicit LineBurst(HVContextServiceImpl* context)
            : m_context(context)
        {
            if (m_context)
                m_context->BeginLineBurst();
        }
        ~LineBurst()
        {
            if (m_context)
                m_context->EndLineBurst();
        }
        Q_DISABLE_COPY(LineBurst)

        // Sessions a burst of lines changed, in the order first changed.
        struct State
        {
            QStringList sessions;
            QSet<QString> seen;
            // Rooms whose kept lines opened a gap below their catch-up,
            // asked once the burst is in: its later lines may close it.
            QStringList gaps;
            // The lines added (session, message), told in one go at the
            // end: a window takes them in one pass, not one pass a line.
            QList<QPair<QString, QString>> added;
        };

    private:
        HVContextServiceImpl* m_context;
    };

private:
    void raise(unsigned int type, const QString& id, const QString& text);
    // Holds a line's event for the end of the thread's burst, if one is open.
    bool heldForBurst(const QString& sessionId, const QString& messageId);
    // A line whose time the server gave: another's, or one of the user's
    // that the server took; not a line that failed to go or a notice made
    // here, nor one dated past the clock (now: milliseconds).
    static bool serverDated(const HVMessage& message, qint64 now);
    // The session's row as it now stands, unless the session is gone.
    void saveSessionRow(IDataPersitenceService* persistence, const QString& id);
    // The road a line came by: to this computer as it was sent, kept by the
    // server while the user was away from every computer, or a history.
    // A gap's lines are history she scrolls to and reads.
    enum class Road
    {
        Live,
        Kept,
        History,
        Gap,
        // A stretch marked as owed to her: lines kept for her or in flight
        // to this computer that no other road brought.
        Owed,
    };
    // Counts a line of the session unread once, by the one rule: it came
    // live or kept, or by a history past the newest kept line when the kept
    // lines filled the server's store. fresh: just stored; countable:
    // another's shown line. Under the message lock. True when a kept line
    // opened a gap below what the room's catch-up brought: the lines between
    // are to be asked.
    bool settleLine(HVSession* session, const QString& id, qint64 time, Road road, bool fresh, bool countable);
    // Whether a history line of this time came while she was away from
    // every computer. Under the message lock.
    bool historyCounts(qint64 time) const;
    // Whether the room owes her a line of this time, counted whichever road
    // brings it: a gap she scrolls to may come before the pass that owes it,
    // or its mark may say less. Under the message lock.
    bool owes(const QString& sessionId, qint64 time) const;
    // A kept line met: the store may now be full, and the history waiting
    // past its newest line counts. The sessions whose count changed go to
    // *changed; those with lines past their newest kept one still to ask,
    // to *reask. Under the message lock.
    void noteKeptLine(qint64 time, QStringList* changed, QStringList* reask);
    // Raises and stores the rows of sessions whose count changed.
    void saveCounted(const QStringList& sessionIds);
    // Asks for the lines of a gap a kept line opened; within a burst, at its
    // end.
    void askKeptGap(const QString& sessionId);
    // Asks the gaps of sessionId (none when empty) and of others, each once.
    void askKeptGaps(const QString& sessionId, QStringList others);
    // What a merge of history leaves its caller to store.
    struct Merged
    {
        // The lines new here and those the history dated anew, in the
        // history's order.
        QStringList toStore;
        // Whether any line was new here.
        bool brought = false;
    };
    // Adds lines of history, each once, counted by the rule (a gap's never);
    // a held line takes the history's time. What is to be stored goes to
    // *merged when given, the session's row then too. True when lines
    // counted. Under no lock.
    bool mergeHistory(const QList<HVMessage>& messages, Road road = Road::History, Merged* merged = nullptr);
    // What a room's catch-up asks of its history in one pass.
    struct RoadPass;
    // The id a line of history gets once decoded.
    QString decodedId(const QString& sessionId, const RoomHistoryLine& line);
    // Runs a room's catch-up passes until none is due; on a catch-up thread.
    void runRoad(const QString& sessionId);
    // Runs the rooms waiting for their catch-up, one after another, until
    // none waits; on a catch-up thread.
    void runRoads();
    // Queues the rooms' catch-ups; those settled are passed over unless
    // settledToo.
    void queueRoads(const QStringList& sessionIds, bool settledToo);
    // The next pass due for the room, taken as asked; false for none. The
    // pass names the room whenever the room is held.
    bool nextPass(const QString& sessionId, RoadPass* pass);
    // A room's first pass this run: what it asks, from where (Newest: its
    // oldest kept line, when what lies past it is to be proven). Under the
    // message lock.
    struct CatchUp;
    void firstPass(const CatchUp& state, HVSession* session, qint64 newestHeld, RoadPass* pass) const;
    // The stretch the room's first pass marks before it asks, for a room
    // whose first pass was not taken this run; false for none. Under the
    // message lock.
    bool firstPassStretch(const QString& sessionId, qint64 now, QPair<qint64, qint64>* stretch);
    // Those stretches for the rooms, of the rooms with kept lines only when
    // asked. Under the message lock.
    QList<QPair<QString, QPair<qint64, qint64>>> firstPassStretches(
        const QSet<QString>& rooms, qint64 now, bool keptRoomsOnly);
    // Threads for the queued rooms, as many as may run; claimed under the
    // road lock, started outside it.
    int claimRunners();
    void startRunners(int count);
    // Where the lines a room's kept lines do not hold begin: its oldest
    // kept line, or its newest once the kept lines filled the store. Under
    // the message lock.
    qint64 keptLinesEnd(const CatchUp& state) const;
    // Whether the kept lines filled the server's store. Under the message
    // lock.
    bool keptFilledStore() const;
    // Fetches, decodes, merges and stores one pass; raises the room's event.
    // False when the service did not answer.
    bool runPass(IRoomHistorySource* source, const RoadPass& pass);
    // Whether memory holds every stored message of the session; decided once
    // a session, then kept.
    bool holdsAllStored(IDataPersitenceService* persistence, const QString& sessionId);

    PluginSource m_plugins;
    std::unique_ptr<HVContextEvent> m_events;
    std::unique_ptr<HVContext> m_store;
    QMutex m_messageLock;
    QMutex m_sessionLock;
    // Taken alone, under either of the others.
    QMutex m_wholeLock;
    // The store was made at this login: whatever it holds is held here too.
    bool m_storeWasNew = false;
    // Sessions held with all their stored messages: read in whole at login,
    // or found so later.
    QSet<QString> m_wholeSessions;
    // Sessions read in at login with at least one stored message, and the
    // time of the newest (milliseconds).
    QSet<QString> m_heldLinesAtLogin;
    QHash<QString, qint64> m_newestAtLogin;
    // Sessions some of whose stored messages are on disk only.
    QSet<QString> m_partSessions;
    // What this run's roads brought each session: the time of the oldest
    // line kept for the user, and the lines a history stored uncounted (by
    // id, with their time), which a later road may count. Under the message
    // lock.
    // Also how far back the room's catch-up reached (milliseconds) and by
    // which line, whether that line was kept for the user too, whether the
    // catch-up was asked, and from which oldest kept line the lines up to
    // its reach were last asked.
    // A stretch of a room the catch-up owes: the lines from `from` up to
    // `to` (0: the newest), marked with the history source until a page
    // covers them; those from countsFrom to countsTo count as unread, the
    // rest by the history's rule.
    struct Owed
    {
        qint64 from = 0;
        qint64 to = 0;
        qint64 countsFrom = 0;
        qint64 countsTo = 0;
        // Past a full store: where the stretch the room's kept lines span
        // begins (0: none before `from`), or the newest line it held at
        // login, where its first page begins. Another computer of hers may
        // have taken lines there, which nothing tells apart: the stretch is
        // marked left out with the owed one, for a page to bring.
        qint64 keptFrom = 0;
    };
    // Marks the stretch with the source: its counted part as owed, the rest
    // as left out. Under no lock.
    static void markOwed(IRoomHistorySource* source, const QString& sessionId, const Owed& owed);
    // A full store refused what came past the room's newest kept line:
    // owed. Under the message lock.
    Owed owePastKept(const QString& sessionId, CatchUp* state);
    // The history source and the rooms caught up from it; holdCatchUps:
    // those to run wait for the next kept lines' end.
    IRoomHistorySource* roadRooms(QSet<QString>* rooms, bool holdCatchUps);
    // As the kept lines end: each room a full store refused lines of owes
    // them, marked at once, before any catch-up or quit.
    void markPastKept();
    // As the kept lines end: each room they brought lines of, its first
    // pass not yet taken, has that pass's stretch marked before any
    // catch-up asks. Stored, its kept lines would move where the next run
    // pages from past the stretch, should this one end before that pass.
    void markKeptRooms();
    // Lines held uncounted inside a stretch the room owes count now: held,
    // no later page would count them after a restart. True when any did.
    // Under the message lock.
    bool countOwed(const QString& sessionId, CatchUp* state);
    // How far on from the newest line held the marked stretches reach,
    // each starting within the reach of those before it.
    static qint64 judgedTo(QList<QPair<qint64, qint64>> marked, qint64 newest);
    // The stretches a room's earlier runs left owed, read once a run.
    void loadOwed(IRoomHistorySource* source, const QString& sessionId);
    // A stream begins at `now`: its bounds taken, and the stretches from
    // the last ends up to it that rooms owe put in *away, to be marked.
    // Under the message lock.
    void markStreamStart(qint64 now, QList<QPair<QString, QPair<qint64, qint64>>>* away);
    struct CatchUp
    {
        qint64 oldestKept = 0;
        qint64 newestKept = 0;
        // The newest line taken live.
        qint64 newestLive = 0;
        QHash<QString, qint64> uncounted;
        bool asked = false;
        qint64 reach = 0;
        QString reachId;
        bool reachKept = false;
        qint64 gapAskedFrom = 0;
        // Its first pass was taken this run, and marked what it proves.
        bool firstPassTaken = false;
        // How far the lines between were asked from the oldest kept line
        // while the store was short of full: pages that go through what it
        // kept end at their bound before the lines it refused.
        qint64 keptGapTo = 0;
        // A stretch a failed page left unfetched: after the last line
        // taken, up to the time given (0: to the newest). Asked again with
        // the room, until it is in.
        qint64 holeAfter = 0;
        qint64 holeBefore = 0;
        // Stretches owed, oldest first; those of earlier runs read in.
        QList<Owed> owed;
        bool owedLoaded = false;
        // The stretch past the newest kept line of a full store is owed.
        bool pastKeptOwed = false;
        // Its stream's end left it owing the stretch its return asks.
        bool dropOwed = false;
        // The newest line the server dated held as the stream began, and
        // the newest the stream brought: its end is proven up to there.
        qint64 streamFrom = 0;
        qint64 streamed = 0;
    };
    QHash<QString, CatchUp> m_catchUp;
    // When the last stream began, and the newest line it brought of any
    // room: it hands lines over in the order the server took them, so what
    // it lost of every room came after that one. Under the message lock.
    qint64 m_streamStart = 0;
    qint64 m_streamed = 0;
    // When the last stream of this run ended: what came before, that
    // stream brought or owes. Under the message lock.
    qint64 m_streamEnd = 0;
    // The kept lines this run met, of every session, and the newest one's
    // time: once they reach the server's limit, it refused what came after
    // that line. Under the message lock.
    int m_keptLimit;
    int m_keptLines = 0;
    qint64 m_newestKept = 0;
    // Taken alone; a standard lock, which ThreadSanitizer follows.
    std::mutex m_burstLock;
    ThreadScopes<LineBurst::State> m_bursts;
    // Rooms' catch-ups: where they read, the rooms under way and those asked
    // again meanwhile, those of them waiting for a thread in the order
    // asked, the threads that run them, and the rooms whose catch-up ended
    // with nothing left to ask. Taken alone.
    std::mutex m_roadLock;
    IRoomHistorySource* m_historySource = nullptr;
    QSet<QString> m_roadRooms;
    QSet<QString> m_roadAgain;
    QSet<QString> m_roadSettled;
    // What waits for a room's catch-up to end, in the order asked.
    QHash<QString, QList<std::function<void()>>> m_roadAfter;
    // Every room whose catch-up was asked this run: caught up from a history.
    QSet<QString> m_roadKnown;
    std::deque<QString> m_roadQueue;
    int m_roadRunners = 0;
    // Per room, the ids a history gives lines held under the room's address,
    // and the ids they are held under. Under the message lock.
    QHash<QString, QHash<QString, QString>> m_roomAddressCopies;
    // While the kept lines come, no thread takes a room from the queue.
    bool m_keptComing = false;
    // Their own threads: a catch-up waits on the network, and a login
    // catches up hundreds of rooms, a few at a time.
    std::unique_ptr<QThreadPool> m_roadPool;
};
