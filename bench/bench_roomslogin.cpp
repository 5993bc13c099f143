// A user with many rooms, measured on the whole program: for each room count
// a fresh stand-in community is grown through its own services (a contact of
// the user makes the rooms with the user as member, as the program makes a
// group chat, and posts a few lines in each over XMPP); then the program
// (e2e_quorvel: the real program with its stdin driver) starts in a fresh
// base folder and logs in. Timed from the process start: the main window
// shown, and the conversation list holding every one of the rooms. Then the
// program starts again on the same folder (the list comes from local
// history), and the list is scrolled through and back at about 60 Hz: the
// longest gap between two paints of the list counts.
//
// Run: build/bin/bench_roomslogin [--runs N] [--rooms 100,500] [--perf FILE]
// [--auto-login] [--backlog LINES [--idle SECONDS]] [--busy-home] [--held LINES] under an X server
// (DISPLAY). --auto-login: the first login ticks the login window's
// auto-login box, so the restart logs in by itself after its delay, timed
// from the process start as well. --perf
// records the first login of the first run with the most rooms, and the
// scroll after its restart, with `perf record` on the program, the
// stand-in and its chat server (FILE.login, FILE.scroll); with --backlog,
// the first run's first login with the lines and its returning login
// (FILE.backlog, FILE.returning).
//
// --backlog: a first login that meets a backlog, beside one that does not;
// and a returning user: the same home logs in again after LINES came while
// away (a tenth more rooms new since), beside its login with nothing new.
// Both logins with lines stand beside a bare client of this program's own
// (BareXmppClient.h: a TLS socket, the login with stream management as the
// program does it, the kept lines, every room entered without history) that
// takes the same lines as another member of the rooms on the same chat
// server right before or after (in turn from run to run): the program's chat
// connection to its list complete against the bare client's connection to its
// last stanza (and, for the returning user, to its last kept line), and the
// chat server's processor time (prosody's alone) for each, read once the
// server is done with the login (the joins answered). The returning user's
// processor time (all the program's threads) from the chat connection to the
// list complete is judged per 10,000 kept lines. Each figure is the median
// of the runs, with their spread; a goal within the spread is said so.
// For each room count a second community is grown alike, and then the
// contact posts LINES more lines over its rooms while the user is away, which
// the chat server keeps in the user's offline store. Each first login is
// timed to the list complete (every room listed with its lines as unread)
// and to the list settled (no row, order or count changes for a while); then
// the program's memory and its web helpers' are read, and the processor
// time the program spends in the SECONDS (60) after.
//
// --held: a home that holds LINES lines more than it showed, unread in its
// rooms: its restart beside the one before they were added, the program's
// peak memory a line and its time to the chat connection per 10,000.
//
// --busy-home: a new home at busy rooms: for each room count a community
// whose rooms hold kBusyLines lines each, which another computer of the
// user took while this one did not exist; then a new home logs in. Its
// history requests against the rooms and the pages they need, the longest
// stall of its GUI thread, its memory and its store, beside what the older
// client took (one line a room).

#include "BareXmppClient.h"
#include "ChildProcess.h"
#include "HVConfiger.h"
#include "ProcessWatch.h"
#include "Spread.h"
#include "StandinCommunity.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <functional>

#include <signal.h>
#include <unistd.h>

namespace {

constexpr int kLinesPerRoom = 3;
// The list counts as settled once its rows stay as they are this long.
constexpr int kSettledMs = 5000;
// The chat server is done with a login once it has used no processor tick
// (10 ms) for this long.
constexpr int kServerIdleMs = 1000;
constexpr int kStartMs = 60000;
// A first login with many rooms on a loaded machine.
constexpr int kLoginMs = 300000;
const QString kRoomPrefix = QStringLiteral("jzt_1_bench");
const QString kUser = QStringLiteral("zhangwei");
// A contact of the user, in a partner organisation.
const QString kContact = QStringLiteral("wangfang");

QString roomId(int i)
{
    return kRoomPrefix + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
}

void note(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Lines of the room files the chat service appends to, counted for the
// bench's rooms.
QSet<QString> heldRoomsWith(const QString& file, const QString& memberPrefix)
{
    QSet<QString> rooms;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return rooms;
    while (!in.atEnd()) {
        const QJsonObject entry = QJsonDocument::fromJson(in.readLine()).object();
        const QString room = entry.value(QStringLiteral("room")).toString();
        if (room.startsWith(kRoomPrefix) && entry.value(QStringLiteral("member")).toString().startsWith(memberPrefix)
            && entry.value(QStringLiteral("affiliation")).toString() == QLatin1String("member"))
            rooms.insert(room);
    }
    return rooms;
}

int archivedLines(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return 0;
    int lines = 0;
    while (!in.atEnd()) {
        const QJsonObject entry = QJsonDocument::fromJson(in.readLine()).object();
        lines += entry.value(QStringLiteral("room")).toString().startsWith(kRoomPrefix);
    }
    return lines;
}

// The bench's rooms the chat server keeps. A room its maker leaves before
// making it persistent is gone, and the user's login would make it anew.
int keptRooms(const StandinCommunity& standin)
{
    int kept = 0;
    QDirIterator it(standin.statePath(QStringLiteral("prosody/data")), { QStringLiteral("jzt%5f1%5fbench*.dat") },
        QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        kept += it.next().contains(QLatin1String("/config/"));
    return kept;
}

int countLines(const ChildProcess& child, const QString& start)
{
    const QStringList lines = child.output().split(QLatin1Char('\n'));
    return int(std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(start); }));
}

// The chat server keeps at most this many stanzas for a user who is away
// and refuses the newer ones; the room's history on joining brings some of
// those again.
constexpr int kKeptOffline = 10000;

// What room i may show as unread once the contact has posted kLinesPerRoom
// lines and then backlog lines over rooms rooms, round the rooms: at least
// the lines the chat server kept for the user (less one: a room the client
// learns of by its first line), at most every line posted.
struct Unread
{
    int least = 0;
    int most = 0;
};

Unread unreadOf(int i, int rooms, int backlog)
{
    Unread unread;
    for (int line = 0; line < kLinesPerRoom; ++line) {
        ++unread.most;
        unread.least += line * rooms + i < kKeptOffline;
    }
    for (int n = i; n < backlog; n += rooms) {
        ++unread.most;
        unread.least += rooms * kLinesPerRoom + n < kKeptOffline;
    }
    unread.least = std::max(0, unread.least - 1);
    return unread;
}

// The stand-in grown as a busy trading community is: the contact makes the rooms
// from made up to rooms with the user as member and posts a few lines in
// each; then backlog lines more over all the rooms, while the user is away.
// roomsMade, when given, runs once the rooms are made, before any line.
bool grow(StandinCommunity& standin, int rooms, int backlog, int made = 0,
    const std::function<bool()>& roomsMade = {})
{
    const QString member = QStringLiteral("bu1001a") + standin.group();
    const QString archive = standin.statePath(QStringLiteral("room-archive.jsonl"));
    const int archivedBefore = archivedLines(archive);
    QTemporaryDir home;
    ChildProcess contact(QStringLiteral(E2E_CLIENT_PROGRAM));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUORVEL_HOME"), home.path());
    contact.start({ QStringLiteral("--api"), standin.apiUrl(), QStringLiteral("--ca"), standin.caFile(),
                      QStringLiteral("--user"), kContact, QStringLiteral("--password"), standin.password(kContact) },
        environment);
    if (!QTest::qWaitFor([&] { return contact.hasLine(QStringLiteral("online")); }, kStartMs)) {
        note(QStringLiteral("the contact did not come online:\n") + contact.report());
        return false;
    }
    for (int i = made; i < rooms; ++i)
        contact.write(QStringLiteral("room %1 %2 配件群%3").arg(roomId(i), member).arg(i));
    const QString held = standin.statePath(QStringLiteral("rooms-held.jsonl"));
    if (!QTest::qWaitFor(
            [&] {
                return countLines(contact, QStringLiteral("room ")) >= rooms - made
                    && heldRoomsWith(held, member + QLatin1Char('@')).size() >= rooms;
            },
            kLoginMs)
        || countLines(contact, QStringLiteral("room ")) != countLines(contact, QStringLiteral("room jzt_1_bench"))
        || contact.output().contains(QLatin1String(" failed "))) {
        note(QStringLiteral("the rooms were not made:\n") + contact.report().right(3000));
        return false;
    }
    if (roomsMade && !roomsMade())
        return false;
    for (int line = 0; line < kLinesPerRoom; ++line) {
        for (int i = made; i < rooms; ++i)
            contact.write(QStringLiteral("send %1 bench-%2-%3 报价第%3条：刹车片%2套").arg(roomId(i)).arg(i).arg(line));
    }
    // Numbered after any posted before, so that every line is one of its own.
    // Posted a share at a time, each once the chat server has taken the one
    // before: tens of thousands at once, it drops some.
    const int first = archivedBefore;
    constexpr int kShare = 5000;
    for (int n = 0; n < backlog; ++n) {
        if (n > 0 && n % kShare == 0
            && !QTest::qWaitFor([&] { return archivedLines(archive) >= archivedBefore + (rooms - made) * kLinesPerRoom + n; },
                kLoginMs)) {
            note(QStringLiteral("only %1 lines reached the rooms").arg(archivedLines(archive) - archivedBefore));
            return false;
        }
        contact.write(QStringLiteral("send %1 backlog-%2 离线消息第%2条：刹车片%3套").arg(roomId(n % rooms)).arg(first + n).arg(n % 7));
    }
    const int expected = archivedBefore + (rooms - made) * kLinesPerRoom + backlog;
    if (!QTest::qWaitFor([&] { return archivedLines(archive) >= expected; }, kLoginMs * 4)) {
        note(QStringLiteral("only %1 lines reached the rooms").arg(archivedLines(archive) - archivedBefore));
        return false;
    }
    if (!QTest::qWaitFor([&] { return keptRooms(standin) >= rooms; }, kLoginMs)) {
        note(QStringLiteral("the chat server kept only %1 of the rooms").arg(keptRooms(standin)));
        return false;
    }
    contact.write(QStringLiteral("quit"));
    contact.process().waitForFinished(10000);
    return true;
}

// A returning user: rooms more rooms, a tenth, are new while the user was
// away, and the backlog's lines go round old and new rooms alike.
int newRoomsOf(int rooms)
{
    return std::max(1, rooms / 10);
}

// Lines the chat server keeps for a returning user: the new rooms' first
// lines and the backlog, up to what it keeps at most.
int returningKept(int rooms, int backlog)
{
    return std::min(kKeptOffline, newRoomsOf(rooms) * kLinesPerRoom + backlog);
}

// What room i may show as unread at the return: what it showed before
// (nothing for a new room) and every line the chat server kept since, at
// least (less one for a new room: the client learns of it by its first line).
Unread returningUnreadOf(int i, int rooms, int backlog)
{
    const int all = rooms + newRoomsOf(rooms);
    Unread unread = i < rooms ? unreadOf(i, rooms, 0) : Unread { kLinesPerRoom - 1, kLinesPerRoom };
    for (int n = i; n < backlog; n += all) {
        ++unread.most;
        ++unread.least;
    }
    return unread;
}

// The chat server goes on with what the contact left (its rooms' presences,
// the user's offline store) after the contact has gone: the login starts on
// a quiet server, as the user's would.
bool settle(qint64 standin)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kLoginMs) {
        const qint64 before = busyTicks(standin);
        QTest::qWait(500);
        // Less than a tenth of a processor (ticks are 10 ms).
        if (busyTicks(standin) - before < 5)
            return true;
    }
    return false;
}

// The stand-in started and grown (see grow), its chat server quiet again;
// what failed is noted and the stand-in stopped.
bool startGrown(StandinCommunity& standin, int rooms, int backlog, const std::function<bool()>& roomsMade = {})
{
    if (!standin.start(kStartMs)) {
        note(QStringLiteral("the stand-in did not start:\n") + standin.report());
        return false;
    }
    if (!grow(standin, rooms, backlog, 0, roomsMade) || !settle(standin.process().processId())) {
        note(QStringLiteral("the stand-in was not grown or did not settle"));
        standin.stop();
        return false;
    }
    return true;
}

// The chat server's own process, which the stand-in runs; 0 when unknown.
qint64 prosodyPid(const StandinCommunity& standin)
{
    QFile file(standin.statePath(QStringLiteral("prosody/prosody.pid")));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

// The seeded users the bare client logs in as: the one who takes a returning
// login's lines beside the program, and the contact, who owns the rooms.
constexpr int kBareUser = 1004;
constexpr int kContactUser = 1003;

// A seeded user's chat account, as the stand-in registered it.
BareXmppClient::Account chatAccount(const StandinCommunity& standin, int user)
{
    const auto read = [&](const QString& name) {
        QFile file(standin.statePath(name));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    };
    const QString domain = read(QStringLiteral("standin.json")).value(QStringLiteral("imDomain")).toString();
    const QString token = read(QStringLiteral("accounts.json"))
                              .value(QStringLiteral("bu%1").arg(user))
                              .toObject()
                              .value(QStringLiteral("imToken"))
                              .toString();
    BareXmppClient::Account account;
    account.domain = domain;
    account.node = QStringLiteral("bu%1").arg(user)
        + (standin.group().isEmpty() ? QString() : QLatin1Char('a') + standin.group());
    // What the program sends after a password login.
    account.password = QStringLiteral("_2|%1####PC####%2").arg(domain.toUpper(), token);
    account.caFile = standin.caFile();
    account.port = standin.imPort();
    return account;
}

QStringList roomJids(const BareXmppClient::Account& account, int rooms)
{
    QStringList jids;
    for (int i = 0; i < rooms; ++i)
        jids << roomId(i) + QStringLiteral("@muc.") + account.domain;
    return jids;
}

// The contact makes the bare client's user a member of the rooms, so that
// the chat server keeps for her what it keeps for the user.
bool affiliateBareUser(const StandinCommunity& standin, int rooms)
{
    const BareXmppClient::Account owner = chatAccount(standin, kContactUser);
    const BareXmppClient::Account member = chatAccount(standin, kBareUser);
    BareXmppClient client(owner);
    if (!client.logIn(kStartMs) || !client.affiliate(roomJids(owner, rooms), member.node + QLatin1Char('@') + member.domain, kLoginMs)) {
        note(QStringLiteral("the bare client's user was not made a member of the rooms: ") + client.error());
        return false;
    }
    return true;
}

// The floor of a returning login: the bare client takes the lines the chat
// server kept (kept of them), then enters every room without its history.
struct BareLogin
{
    double lastStanza = -1; // seconds from the connection's start
    double prosodyCpuSeconds = -1; // until then
    double loggedIn = -1; // bound, from the connection's start
    double keptTaken = -1; // the last kept line read
    // Stream management: the server's requests answered and our own asked.
    int acksAnswered = 0;
    int acksAsked = 0;
};

// Reads the chat server's processor ticks until it has been idle
// kServerIdleMs (the client answering its requests meanwhile); the ticks at
// the end of its work.
qint64 serverDoneTicks(BareXmppClient& client, qint64 prosody)
{
    qint64 ticks = processTicks(prosody);
    QElapsedTimer idle;
    idle.start();
    client.waitUntil(
        [&] {
            if (const qint64 now = processTicks(prosody); now != ticks) {
                ticks = now;
                idle.restart();
            }
            return idle.elapsed() >= kServerIdleMs || client.failed();
        },
        kLoginMs);
    return ticks;
}

bool bareLogin(const StandinCommunity& standin, int rooms, int kept, BareLogin* out)
{
    const BareXmppClient::Account account = chatAccount(standin, kBareUser);
    const qint64 prosody = prosodyPid(standin);
    const qint64 before = processTicks(prosody);
    BareXmppClient client(account);
    const auto failed = [&](const QString& why) {
        note(QStringLiteral("the bare client %1: %2").arg(why, client.error()));
        return false;
    };
    if (!client.logIn(kStartMs))
        return failed(QStringLiteral("did not log in"));
    out->loggedIn = client.seconds();
    client.sendPresence();
    // The kept lines come in parts, with no mark at their end: as many as
    // the chat server kept.
    client.waitUntil(
        [&] {
            return client.keptLines() >= kept || client.failed()
                || (client.keptLines() > 0 && client.secondsSinceLastStanza() > 10);
        },
        kLoginMs);
    if (client.keptLines() < kept)
        return failed(QStringLiteral("took %1 of %2 kept lines").arg(client.keptLines()).arg(kept));
    out->keptTaken = client.lastStanzaSeconds();
    client.join(roomJids(account, rooms));
    // A room's subject ends its entry.
    client.waitUntil(
        [&] {
            return client.failed() || client.refused() > 0
                || (client.entered() >= rooms && (client.subjects() >= rooms || client.secondsSinceLastStanza() > 2));
        },
        kLoginMs);
    if (client.failed() || client.refused() > 0 || client.entered() < rooms)
        return failed(QStringLiteral("entered %1 of %2 rooms (%3 refused)").arg(client.entered()).arg(rooms).arg(client.refused()));
    out->lastStanza = client.lastStanzaSeconds();
    out->acksAnswered = client.acksAnswered();
    out->acksAsked = client.acksAsked();
    // Read as the program's is: once the chat server is done.
    out->prosodyCpuSeconds = seconds(serverDoneTicks(client, prosody) - before);
    if (client.failed())
        return failed(QStringLiteral("lost its stream"));
    return true;
}

struct Login
{
    double mainWindow = -1; // seconds from the process start
    double listFull = -1;
    // With a backlog check (first logins of --backlog only):
    double listComplete = -1; // every room listed with its unread count
    // The stand-in's and its chat server's processor time until then: what
    // the server spends handing the lines out, before the program sees them.
    double serverCpuSeconds = -1;
    double programCpuSeconds = -1; // the program's, from its start
    double connected = -1; // the chat connection's start, from the process start
    double cpuAtConnection = -1; // the program's processor time (all its threads) until then
    // The program's own (all its threads), from the chat connection's start
    // to the list complete: its work on what the stream brought.
    double programCpuFromConnection = -1;
    QString programCpuByThread; // that time by the program's threads' names, the busiest first
    // The chat server's alone, from the process start to the end of its
    // work for the login (its answers to the joins out: at 500 rooms they
    // come after the list is complete), and when that was.
    double prosodyCpuSeconds = -1;
    double prosodyDone = -1;
    double listSettled = -1; // the rows' last change
    double programMiB = 0; // resident, once settled
    double peakMiB = -1; // the program's peak resident memory, once the list is full
    double helpersMiB = 0; // the web engine's processes
    double idleCpuSeconds = -1; // processor time in the idle period after
    double longestGapMs = -1; // while scrolling, after a restart
    // With a backlog check, once settled: the rooms' history pages asked,
    // and the longest the GUI thread was busy since the main window showed.
    int historyRequests = -1;
    double stallMs = -1;
    int frames = 0;
    int steps = 0; // scroll bar moves
    double scrollMs = 0;
};

// The program on a base folder, driven over its stdin.
class Program
{
public:
    Program(StandinCommunity& standin, const QString& home)
        : m_standinPid(standin.process().processId())
        , m_prosodyPid(prosodyPid(standin))
        , m_imPort(standin.imPort())
        , m_child(QStringLiteral(E2E_QUORVEL_PROGRAM))
    {
        QDir(home).mkpath(QStringLiteral("config"));
        QFile config(QDir(home).filePath(QString::fromLatin1(HVConfiger::kConfigFile)));
        if (config.open(QIODevice::WriteOnly))
            config.write(QStringLiteral("[General]\nApiUrl=%1\nImCaFile=%2\nToolsHost=%3\n")
                             .arg(standin.apiUrl(), standin.caFile(), standin.webUrl())
                             .toUtf8());
        m_home = home;
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("QUORVEL_HOME"), home);
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    }

    // The login ticks the auto-login box; or, with a login saved so, the
    // program logs in by itself and nothing is typed.
    enum class AutoLogin { Off, Tick, Saved };
    void setAutoLogin(AutoLogin mode) { m_autoLogin = mode; }
    // Run on until the chat connection is seen, not only the list full.
    void setAwaitConnection(bool await) { m_awaitConnection = await; }
    // Whether the chat connection's start is timed: each look costs about
    // 10 ms of processor on a machine with a few thousand sockets, so
    // looking every millisecond keeps one busy beside the program.
    void setTimeConnection(bool time) { m_timeConnection = time; }

    // Logged in, timed from the process start; scrolled through when asked.
    // With unread (the expected count of each room), the list is also waited
    // for until complete and settled, and the program watched while idle.
    bool run(const QString& password, int rooms, bool scroll, const QString& perfFile, Login* out,
        const std::function<Unread(int)>& unread = {}, int idleSeconds = 0)
    {
        QElapsedTimer clock;
        clock.start();
        m_serverTicks = busyTicks(m_standinPid);
        m_prosodyTicks = processTicks(m_prosodyPid);
        // The chat connection's start, looked for at each turn of the waits.
        QTimer connection;
        QObject::connect(&connection, &QTimer::timeout, [&] {
            if (connectingTo(m_imPort)) {
                out->connected = clock.nsecsElapsed() / 1e9;
                m_programTicksAtConnection = processTicks(m_child.process().processId());
                m_threadTicksAtConnection = threadTicks(m_child.process().processId());
                out->cpuAtConnection = seconds(m_programTicksAtConnection);
                connection.stop();
            }
        });
        if (m_timeConnection)
            connection.start(1);
        m_child.start({}, m_environment);
        m_child.process().waitForStarted();
        Recorder recorder;
        if (!scroll)
            recorder.start(perfFile, busyProcesses(m_child.process().processId(), m_standinPid));
        if (m_autoLogin != AutoLogin::Saved) {
            if (!QTest::qWaitFor([&] { return m_child.hasLine(QStringLiteral("login-window")); }, kLoginMs))
                return fail(QStringLiteral("no login window"));
            if (m_autoLogin == AutoLogin::Tick)
                m_child.write(QStringLiteral("auto-login"));
            m_child.write(QStringLiteral("login %1 %2").arg(kUser, password));
        }
        if (!QTest::qWaitFor([&] { return m_child.hasLine(QStringLiteral("main-window")); }, kLoginMs))
            return fail(QStringLiteral("no main window"));
        out->mainWindow = clock.nsecsElapsed() / 1e9;
        int listed = 0;
        while (clock.elapsed() < kLoginMs) {
            const int asked = countLines(m_child, QStringLiteral("row-count "));
            m_child.write(QStringLiteral("row-count ") + kRoomPrefix);
            if (!QTest::qWaitFor([&] { return countLines(m_child, QStringLiteral("row-count ")) > asked; }, kStartMs))
                return fail(QStringLiteral("no row count"));
            const QString output = m_child.output();
            const int at = output.lastIndexOf(QLatin1String("row-count "));
            listed = output.mid(at + 10, output.indexOf(QLatin1Char('\n'), at) - at - 10).toInt();
            if (listed >= rooms) {
                out->listFull = clock.nsecsElapsed() / 1e9;
                break;
            }
            QTest::qWait(50);
        }
        // A restart lists its rooms from its store, before it connects.
        if (out->listFull >= 0 && m_awaitConnection
            && !QTest::qWaitFor([&] { return out->connected >= 0; }, kLoginMs))
            return fail(QStringLiteral("no chat connection"));
        if (out->listFull >= 0 && unread && !settle(rooms, unread, clock, out))
            return false;
        recorder.stop();
        if (out->listFull < 0)
            return fail(QStringLiteral("%1 of %2 rooms listed").arg(listed).arg(rooms));
        if (unread) {
            out->historyRequests = ask(QStringLiteral("history-requests ") + kRoomPrefix).toInt();
            out->stallMs = ask(QStringLiteral("stall")).toDouble();
            watchIdle(idleSeconds, out);
        }
        if (scroll) {
            recorder.start(perfFile, busyProcesses(m_child.process().processId(), m_standinPid));
            m_child.write(QStringLiteral("scroll"));
            if (!QTest::qWaitFor([&] { return m_child.hasLineStarting(QStringLiteral("scrolled ")); }, kLoginMs))
                return fail(QStringLiteral("did not scroll"));
            recorder.stop();
            const QStringList lines = m_child.output().split(QLatin1Char('\n'));
            const QString line
                = *std::find_if(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith("scrolled "); });
            out->frames = line.section(QLatin1Char(' '), 1, 1).toInt();
            out->longestGapMs = line.section(QLatin1Char(' '), 2, 2).toDouble();
            out->scrollMs = line.section(QLatin1Char(' '), 3, 3).toDouble();
            out->steps = line.section(QLatin1Char(' '), 4, 4).toInt();
        }
        out->peakMiB = peakKiB(m_child.process().processId()) / 1024.0;
        if (m_child.hasLineStarting(QStringLiteral("error ")) || m_child.hasLineStarting(QStringLiteral("box ")))
            note(QStringLiteral("(the program reported errors or boxes; see below)\n") + m_child.output().right(2000));
        return end();
    }

private:
    // The bench rooms' rows, "id badge" in list order, as the program has them;
    // asked every quarter second, so without making the rows' widgets.
    QStringList benchRows()
    {
        const int asked = countLines(m_child, QStringLiteral("rows-end"));
        const int from = m_child.output().size();
        m_child.write(QStringLiteral("rows counted"));
        if (!QTest::qWaitFor([&] { return countLines(m_child, QStringLiteral("rows-end")) > asked; }, kStartMs))
            return { QStringLiteral("no answer") };
        QStringList rows;
        for (const QString& line : m_child.output().mid(from).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("row ") + kRoomPrefix))
                rows << line.section(QLatin1Char(' '), 1, 2);
        }
        return rows;
    }

    // The driver's one-line answer to command, without the command.
    QString ask(const QString& command)
    {
        const QString start = command.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ');
        const int asked = countLines(m_child, start);
        m_child.write(command);
        if (!QTest::qWaitFor([&] { return countLines(m_child, start) > asked; }, kStartMs))
            return QString();
        const QString output = m_child.output();
        const int at = output.lastIndexOf(QLatin1Char('\n') + start) + 1 + start.size();
        return output.mid(at, output.indexOf(QLatin1Char('\n'), at) - at);
    }

    // Whether every room shows its lines as unread.
    static bool allCounted(const QStringList& rows, int rooms, const std::function<Unread(int)>& unread)
    {
        QHash<QString, int> badges;
        for (const QString& row : rows)
            badges.insert(row.section(QLatin1Char(' '), 0, 0), row.section(QLatin1Char(' '), 1, 1).toInt());
        for (int i = 0; i < rooms; ++i) {
            const int badge = badges.value(roomId(i), -1);
            const Unread expected = unread(i);
            if (badge < expected.least || badge > expected.most)
                return false;
        }
        return true;
    }

    // Until every room shows its lines kept as unread, then until the rows
    // stay as they are for kSettledMs: complete at the first, settled at the
    // rows' last change.
    // Also until the chat server has been idle kServerIdleMs: its work for
    // the login ends with the joins' answers, which need not come before the
    // list is complete.
    bool settle(int rooms, const std::function<Unread(int)>& unread, const QElapsedTimer& clock, Login* out)
    {
        QStringList last;
        qint64 changedAt = clock.elapsed();
        qint64 prosodyTicks = processTicks(m_prosodyPid);
        qint64 prosodyChangedAt = clock.elapsed();
        while (clock.elapsed() < kLoginMs) {
            if (const qint64 ticks = processTicks(m_prosodyPid); ticks != prosodyTicks) {
                prosodyTicks = ticks;
                prosodyChangedAt = clock.elapsed();
            }
            const QStringList rows = benchRows();
            if (rows != last) {
                last = rows;
                changedAt = clock.elapsed();
            }
            if (out->listComplete < 0 && allCounted(rows, rooms, unread)) {
                out->listComplete = clock.nsecsElapsed() / 1e9;
                out->serverCpuSeconds = (busyTicks(m_standinPid) - m_serverTicks) / double(sysconf(_SC_CLK_TCK));
                const qint64 programTicks = processTicks(m_child.process().processId());
                out->programCpuSeconds = seconds(programTicks);
                if (out->connected >= 0) {
                    out->programCpuFromConnection = seconds(programTicks - m_programTicksAtConnection);
                    out->programCpuByThread = byThread(threadTicks(m_child.process().processId()));
                }
            }
            if (out->listComplete >= 0 && clock.elapsed() - changedAt >= kSettledMs
                && clock.elapsed() - prosodyChangedAt >= kServerIdleMs) {
                out->listSettled = changedAt / 1e3;
                out->prosodyCpuSeconds = seconds(prosodyTicks - m_prosodyTicks);
                out->prosodyDone = prosodyChangedAt / 1e3;
                return true;
            }
            // As often as the list's rows are counted above: the time a list
            // becomes complete is read as finely as the time it becomes full.
            QTest::qWait(50);
        }
        return fail(QStringLiteral("the list did not show every room's lines: %1").arg(last.mid(0, 5).join(QLatin1String(", "))));
    }

    void watchIdle(int seconds, Login* out)
    {
        const qint64 pid = m_child.process().processId();
        qint64 helpers = 0;
        for (qint64 child : descendants(pid))
            helpers += residentKiB(child);
        out->programMiB = residentKiB(pid) / 1024.0;
        out->helpersMiB = helpers / 1024.0;
        const qint64 before = processTicks(pid);
        QTest::qWait(seconds * 1000);
        out->idleCpuSeconds = (processTicks(pid) - before) / double(sysconf(_SC_CLK_TCK));
    }

    bool fail(const QString& why)
    {
        note(QStringLiteral("failed: ") + why + QLatin1Char('\n') + m_child.report().right(4000));
        m_child.stop();
        // A crash's dump (its backtrace) goes with the temporary home: shown
        // here, or it is lost.
        const QDir dumps(QDir(m_home).filePath(QStringLiteral("dmp")));
        for (const QString& name : dumps.entryList({ QStringLiteral("*.dmp") }, QDir::Files)) {
            QFile dump(dumps.filePath(name));
            if (dump.open(QIODevice::ReadOnly))
                note(QStringLiteral("--- %1 ---\n%2").arg(name, QString::fromLocal8Bit(dump.read(64 * 1024))));
        }
        return false;
    }

    // The program's own exit, which stores what it holds.
    bool end()
    {
        m_child.write(QStringLiteral("exit"));
        if (!m_child.process().waitForFinished(kStartMs)) {
            note(QStringLiteral("did not exit"));
            m_child.stop();
        }
        return true;
    }

    // The ticks since the connection by thread name, busiest first, those
    // under a twentieth of a second left out.
    QString byThread(const QMap<QString, qint64>& now) const
    {
        QList<QPair<qint64, QString>> used;
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            used.append({ it.value() - m_threadTicksAtConnection.value(it.key()), it.key() });
        std::sort(used.begin(), used.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        QStringList parts;
        for (const auto& thread : qAsConst(used)) {
            if (seconds(thread.first) >= 0.05)
                parts << QStringLiteral("%1 %2").arg(thread.second).arg(seconds(thread.first), 0, 'f', 2);
        }
        return parts.join(QStringLiteral(", "));
    }

    qint64 m_standinPid = 0;
    qint64 m_prosodyPid = 0;
    quint16 m_imPort = 0;
    QString m_home;
    qint64 m_serverTicks = 0;
    qint64 m_prosodyTicks = 0;
    qint64 m_programTicksAtConnection = 0;
    QMap<QString, qint64> m_threadTicksAtConnection;
    QTemporaryDir m_runtime;
    QProcessEnvironment m_environment;
    ChildProcess m_child;
    AutoLogin m_autoLogin = AutoLogin::Off;
    bool m_awaitConnection = false;
    bool m_timeConnection = true;
};

double median(std::vector<double> values)
{
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }), values.end());
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Prints "what: median unit, spread lowest-highest unit (goal <= G; reference
// R unit)" and the verdict: a figure over the runs against a goal of times
// the reference's median (the reference's own spread beside it), or against
// a fixed goal when reference holds that one value.
void judge(const QString& what, const std::vector<double>& runs, const QString& unit, const std::vector<double>& reference,
    double times)
{
    const double value = median(runs);
    const double base = median(reference);
    const double goal = base >= 0 ? base * times : -1;
    const bench::Spread spread = bench::spreadOf(runs);
    const bench::Spread referenceSpread = bench::spreadOf(reference);
    note(QStringLiteral("%1: %2 %3, spread %4-%5 %3 (goal <= %6; reference %7 %3)%8%9")
             .arg(what)
             .arg(value, 0, 'f', 2)
             .arg(unit)
             .arg(spread.lo, 0, 'f', 2)
             .arg(spread.hi, 0, 'f', 2)
             .arg(goal, 0, 'f', 2)
             .arg(base, 0, 'f', 2)
             .arg(QString::fromLatin1(bench::verdict(value, goal, spread)))
             .arg(reference.size() > 1 ? QStringLiteral("  [reference spread %1-%2 %3]")
                                             .arg(referenceSpread.lo, 0, 'f', 2)
                                             .arg(referenceSpread.hi, 0, 'f', 2)
                                             .arg(unit)
                                       : QString()));
}

// Each run's a / b, -1 where either was not taken.
std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> out;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        out.push_back(a[i] > 0 && b[i] > 0 ? a[i] / b[i] : -1);
    return out;
}

struct Figures
{
    std::vector<double> mainWindow, listFull, restartMainWindow, restartListFull, gapMs;
};

// A first login with and without a backlog, side by side.
struct BacklogFigures
{
    std::vector<double> complete, settled, programMiB, helpersMiB, idleCpu, serverCpu, programCpu;
    // From the chat connection's start, where it was seen (-1 where not).
    std::vector<double> fromConnection, programCpuFromConnection;
    void add(const Login& login)
    {
        complete.push_back(login.listComplete);
        fromConnection.push_back(login.connected >= 0 ? login.listComplete - login.connected : -1);
        programCpuFromConnection.push_back(login.programCpuFromConnection);
        serverCpu.push_back(login.serverCpuSeconds);
        programCpu.push_back(login.programCpuSeconds);
        settled.push_back(login.listSettled);
        programMiB.push_back(login.programMiB);
        helpersMiB.push_back(login.helpersMiB);
        idleCpu.push_back(login.idleCpuSeconds);
    }
};

// A first login of a fresh folder on a community grown with rooms rooms and
// backlog lines kept for the user. With bare, the bare client's user is a
// member of the rooms from before their first line, so the chat server keeps
// her the same lines, and she logs in on the same server before the program
// (bareFirst) or after it: the floor of that login.
bool backlogLogin(int rooms, int backlog, int idleSeconds, const QString& perf, Login* out, BareLogin* bare = nullptr,
    bool bareFirst = false)
{
    StandinCommunity standin { QStringLiteral(STANDIN_PROGRAM) };
    const std::function<bool()> affiliate = [&] { return affiliateBareUser(standin, rooms); };
    if (!startGrown(standin, rooms, backlog, bare ? affiliate : std::function<bool()>()))
        return false;
    const auto stopped = [&](bool ok) {
        standin.stop();
        return ok;
    };
    const int kept = std::min(kKeptOffline, rooms * kLinesPerRoom + backlog);
    const auto bareLogsIn = [&] { return bareLogin(standin, rooms, kept, bare) && settle(standin.process().processId()); };
    if (bare && bareFirst && !bareLogsIn())
        return stopped(false);
    QTemporaryDir home;
    if (!Program(standin, home.path())
             .run(standin.password(kUser), rooms, false, perf, out,
                 [rooms, backlog](int i) { return unreadOf(i, rooms, backlog); }, idleSeconds))
        return stopped(false);
    return stopped(!bare || bareFirst || (settle(standin.process().processId()) && bareLogsIn()));
}

// A returning user: the home of a first login on a community grown with
// rooms rooms logs in again with nothing new, then once more after backlog
// lines came while away, some in rooms new since. Both timed to the list
// complete. On the same chat server, the bare client takes the same lines
// as another member of every room and enters the rooms: the floor. The one
// that goes second meets a server the first has just worked, so the two take
// turns at going first (bareFirst) from run to run.
bool returningLogin(int rooms, int backlog, bool bareFirst, Login* without, Login* with, BareLogin* bare,
    const QString& perf = {})
{
    StandinCommunity standin { QStringLiteral(STANDIN_PROGRAM) };
    if (!startGrown(standin, rooms, 0))
        return false;
    const auto stopped = [&](bool ok) {
        standin.stop();
        return ok;
    };
    const auto before = [rooms](int i) { return unreadOf(i, rooms, 0); };
    QTemporaryDir home;
    Login first;
    if (!Program(standin, home.path()).run(standin.password(kUser), rooms, false, {}, &first, before, 1)
        || !Program(standin, home.path()).run(standin.password(kUser), rooms, false, {}, without, before, 1))
        return stopped(false);
    const int all = rooms + newRoomsOf(rooms);
    // The bare client's user joins every room before the new rooms' first
    // lines: the chat server keeps her what it keeps the user.
    if (!grow(standin, all, backlog, rooms, [&] { return affiliateBareUser(standin, all); })
        || !settle(standin.process().processId())) {
        note(QStringLiteral("the lines while away were not posted or the stand-in did not settle"));
        return stopped(false);
    }
    const int kept = returningKept(rooms, backlog);
    const auto bareLogsIn = [&] { return bareLogin(standin, all, kept, bare) && settle(standin.process().processId()); };
    if (bareFirst && !bareLogsIn())
        return stopped(false);
    if (!Program(standin, home.path())
             .run(standin.password(kUser), all, false, perf, with,
                 [rooms, backlog](int i) { return returningUnreadOf(i, rooms, backlog); }, 1)
        || !settle(standin.process().processId()))
        return stopped(false);
    return stopped(bareFirst || bareLogsIn());
}

// Lines each room of a busy community holds.
constexpr int kBusyLines = 100;
// What the older client took for a new home at 500 busy rooms: it seeded
// one line a room.
constexpr double kOlderClientMiB = 207;
constexpr double kOlderClientStoreMB = 1.9;
constexpr int kOlderClientRooms = 500;

// Bytes of the home's local stores.
qint64 storeBytes(const QString& home)
{
    qint64 bytes = 0;
    QDirIterator it(QDir(home).filePath(QStringLiteral("localdb")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

struct BusyHome
{
    Login login;
    double storeMB = -1;
};

// A new home of a user whose rooms are busy: every room holds kBusyLines
// lines, which another computer of hers took; the new home meets none kept
// for it, so it needs one page of each room's newest lines and no more.
bool busyHomeLogin(int rooms, const QString& perf, BusyHome* out)
{
    StandinCommunity standin { QStringLiteral(STANDIN_PROGRAM) };
    if (!startGrown(standin, rooms, rooms * (kBusyLines - kLinesPerRoom)))
        return false;
    const auto stopped = [&](bool ok) {
        standin.stop();
        return ok;
    };
    const auto any = [](int) { return Unread { 0, kBusyLines }; };
    QTemporaryDir other;
    Login taken;
    // Nothing here reads the connection's start: the stall is not to pay
    // for the looks.
    Program otherComputer(standin, other.path());
    otherComputer.setTimeConnection(false);
    if (!otherComputer.run(standin.password(kUser), rooms, false, {}, &taken, any, 1)
        || !settle(standin.process().processId()))
        return stopped(false);
    QTemporaryDir home;
    // Read elsewhere before this home existed: nothing here is unread.
    const auto none = [](int) { return Unread { 0, 0 }; };
    Program program(standin, home.path());
    program.setTimeConnection(false);
    if (!program.run(standin.password(kUser), rooms, false, perf, &out->login, none, 1))
        return stopped(false);
    out->storeMB = storeBytes(home.path()) / 1e6;
    return stopped(true);
}

int busyHomeMain(int runs, const QList<int>& counts, const QString& perf)
{
    std::map<int, std::vector<BusyHome>> homes;
    for (int run = 0; run < runs; ++run) {
        for (int rooms : counts) {
            BusyHome home;
            if (!busyHomeLogin(rooms, run == 0 ? perf : QString(), &home))
                return 1;
            note(QStringLiteral("run %1, a new home at %2 rooms of %3 lines: list complete %4 s, %5 history "
                                "requests, longest GUI-thread stall %6 ms, program %7 MiB, store %8 MB")
                     .arg(run + 1)
                     .arg(rooms)
                     .arg(kBusyLines)
                     .arg(home.login.listComplete, 0, 'f', 2)
                     .arg(home.login.historyRequests)
                     .arg(home.login.stallMs, 0, 'f', 1)
                     .arg(home.login.programMiB, 0, 'f', 0)
                     .arg(home.storeMB, 0, 'f', 2));
            homes[rooms].push_back(home);
        }
    }
    note(QStringLiteral("\nmedians over %1 runs, a new home at busy rooms:").arg(runs));
    for (const auto& [rooms, runsOf] : homes) {
        std::vector<double> requests, stall, memory, store;
        for (const BusyHome& home : runsOf) {
            requests.push_back(home.login.historyRequests);
            stall.push_back(home.login.stallMs);
            memory.push_back(home.login.programMiB);
            store.push_back(home.storeMB);
        }
        // No line was kept for this home: one page a room is all it needs.
        const int needed = rooms;
        const auto figure = [&](const QString& what, const std::vector<double>& runsOfIt, const QString& unit,
                                double reference, double times) {
            judge(QStringLiteral("%1 rooms, a new home at busy rooms: %2").arg(rooms, 3).arg(what), runsOfIt, unit,
                { reference }, times);
        };
        figure(QStringLiteral("history requests"), requests, QStringLiteral("requests"), needed, 1);
        figure(QStringLiteral("longest GUI-thread stall"), stall, QStringLiteral("ms"), 50, 1);
        // The older client was measured at 500 rooms only.
        if (rooms == kOlderClientRooms) {
            figure(QStringLiteral("program memory"), memory, QStringLiteral("MiB"), kOlderClientMiB, 1.3);
            figure(QStringLiteral("store"), store, QStringLiteral("MB"), kOlderClientStoreMB, 1.3);
        } else {
            note(QStringLiteral("%1 rooms, a new home at busy rooms: program %2 MiB, store %3 MB")
                     .arg(rooms, 3)
                     .arg(median(memory), 0, 'f', 0)
                     .arg(median(store), 0, 'f', 2));
        }
    }
    return 0;
}

// What a held line may cost a start: peak memory, and the time before the
// chat connection per 10,000.
constexpr double kHeldLineKiB = 2;
constexpr double kHeldSecondsPer10k = 0.1;

// Adds lines to the bench rooms of a home's store, its program stopped: each
// a copy of the room's first stored line under its own id, older than every
// line the room holds (the list's newest lines and what the catch-up asks
// stay as they were), counted unread with the room.
bool holdLines(const QString& home, int lines)
{
    const QStringList files = QDir(QDir(home).filePath(QStringLiteral("localdb")))
                                  .entryList({ QStringLiteral("*_msg.db") }, QDir::Files);
    if (files.size() != 1)
        return false;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("held"));
        db.setDatabaseName(QDir(home).filePath(QStringLiteral("localdb/") + files.first()));
        QSqlQuery query(db);
        ok = db.open() && db.transaction()
            && query.exec(QStringLiteral(
                "with recursive n(k) as (select 0 union all select k + 1 from n where k + 1 < %1), "
                "first(r, session_id, row) as (select row_number() over (order by session_id) - 1, session_id, min(rowid) "
                "from hv_message where session_id like '%2%' group by session_id) "
                "insert into hv_message (data_status, extendParam, id, isShow, msg_body, msg_send_status, msg_time, "
                "msg_type, sender_id, session_id) "
                "select m.data_status, m.extendParam, m.id || '_held' || n.k, m.isShow, m.msg_body, m.msg_send_status, "
                "m.msg_time - 1000 - n.k, m.msg_type, m.sender_id, m.session_id from n "
                "join first on first.r = n.k % (select count(*) from first) join hv_message m on m.rowid = first.row")
                              .arg(lines)
                              .arg(kRoomPrefix))
            && query.numRowsAffected() == lines
            && query.exec(QStringLiteral("update hv_session set msg_unread = msg_unread + (select count(*) from "
                                         "hv_message where hv_message.session_id = hv_session.id and id like '%_held%') "
                                         "where id like '%1%'")
                              .arg(kRoomPrefix))
            && db.commit();
        if (!ok)
            note(QStringLiteral("the lines were not held: ") + query.lastError().text());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("held"));
    return ok;
}

// A home that holds lines: its first login, then its restart without them
// and with lines more in its store, timed from the process start.
bool heldLogin(int rooms, int lines, Login* without, Login* with)
{
    StandinCommunity standin { QStringLiteral(STANDIN_PROGRAM) };
    if (!startGrown(standin, rooms, 0))
        return false;
    const auto stopped = [&](bool ok) {
        standin.stop();
        return ok;
    };
    QTemporaryDir home;
    Login first;
    const auto restart = [&](Login* out) {
        Program program(standin, home.path());
        program.setAwaitConnection(true);
        return program.run(standin.password(kUser), rooms, false, {}, out);
    };
    return stopped(Program(standin, home.path()).run(standin.password(kUser), rooms, false, {}, &first) && restart(without)
        && holdLines(home.path(), lines) && restart(with));
}

int heldMain(int runs, const QList<int>& counts, int lines)
{
    std::map<int, std::pair<std::vector<double>, std::vector<double>>> figures; // KiB a line, seconds per 10,000
    // The program's processor time per 10,000 until the connection: on a
    // busy machine the time waits for processors as well.
    std::map<int, std::vector<double>> cpuFigures;
    for (int run = 0; run < runs; ++run) {
        for (int rooms : counts) {
            Login without, with;
            if (!heldLogin(rooms, lines, &without, &with))
                return 1;
            const double kib = (with.peakMiB - without.peakMiB) * 1024 / lines;
            const double per10k = without.connected >= 0 && with.connected >= 0
                ? (with.connected - without.connected) * 10000 / lines
                : -1;
            const double cpuPer10k = without.cpuAtConnection >= 0 && with.cpuAtConnection >= 0
                ? (with.cpuAtConnection - without.cpuAtConnection) * 10000 / lines
                : -1;
            note(QStringLiteral("run %1, %2 rooms, a restart holding %3 lines more: peak %4 MiB vs %5 MiB, chat "
                                "connection %6 s vs %7 s from the process start: %8 KiB and %9 s per 10,000 a line")
                     .arg(run + 1)
                     .arg(rooms)
                     .arg(lines)
                     .arg(with.peakMiB, 0, 'f', 0)
                     .arg(without.peakMiB, 0, 'f', 0)
                     .arg(with.connected, 0, 'f', 2)
                     .arg(without.connected, 0, 'f', 2)
                     .arg(kib, 0, 'f', 2)
                     .arg(per10k, 0, 'f', 3)
                + QStringLiteral("; processor until then %1 s vs %2 s: %3 s per 10,000")
                      .arg(with.cpuAtConnection, 0, 'f', 2)
                      .arg(without.cpuAtConnection, 0, 'f', 2)
                      .arg(cpuPer10k, 0, 'f', 3));
            figures[rooms].first.push_back(kib);
            figures[rooms].second.push_back(per10k);
            cpuFigures[rooms].push_back(cpuPer10k);
        }
    }
    note(QStringLiteral("\nmedians over %1 runs, %2 lines held:").arg(runs).arg(lines));
    for (const auto& [rooms, f] : figures) {
        const QString what = QStringLiteral("%1 rooms, a restart holding %2 lines more: ").arg(rooms, 3).arg(lines);
        judge(what + QStringLiteral("peak memory a held line"), f.first, QStringLiteral("KiB"), { kHeldLineKiB }, 1);
        judge(what + QStringLiteral("time before the chat connection per 10,000 held lines"), f.second,
            QStringLiteral("s"), { kHeldSecondsPer10k }, 1);
        const bench::Spread cpu = bench::spreadOf(cpuFigures[rooms]);
        note(what
            + QStringLiteral("the program's processor time before the chat connection per 10,000 held lines: %1 s, "
                             "spread %2-%3 s")
                  .arg(median(cpuFigures[rooms]), 0, 'f', 3)
                  .arg(cpu.lo, 0, 'f', 3)
                  .arg(cpu.hi, 0, 'f', 3));
    }
    return 0;
}

// The program's processor time a user may spend on kept lines: per 10,000.
constexpr double kCpuPer10kLines = 1.2;

int backlogMain(int runs, const QList<int>& counts, int backlog, int idleSeconds, const QString& perf)
{
    std::map<int, std::pair<BacklogFigures, BacklogFigures>> figures; // without, with
    // The bare client's first login with the same lines, on the same server.
    struct FirstBare
    {
        std::vector<double> lastStanza, keptTaken;
    };
    std::map<int, FirstBare> firstBare;
    // The returning user's login beside the bare client's, on one server.
    struct Returning
    {
        std::vector<double> nothingNew; // list complete from the process start
        std::vector<double> complete; // from the connection's start
        std::vector<double> prosodyCpu;
        std::vector<double> programCpuPer10k; // from the connection's start to the list complete
        std::vector<double> bareComplete; // the bare client's last stanza
        std::vector<double> bareKeptTaken; // and its last kept line
        std::vector<double> bareProsodyCpu;
    };
    std::map<int, Returning> returning;
    const auto bareNote = [](const BareLogin& bare, bool first) {
        return QStringLiteral("the bare client (%1): logged in %2 s, kept lines taken %3 s, last stanza %4 s from the "
                              "connection's start, %5 requests for acknowledgement answered, %6 asked, the chat "
                              "server's processor %7 s")
            .arg(first ? QStringLiteral("before") : QStringLiteral("after"))
            .arg(bare.loggedIn, 0, 'f', 2)
            .arg(bare.keptTaken, 0, 'f', 2)
            .arg(bare.lastStanza, 0, 'f', 2)
            .arg(bare.acksAnswered)
            .arg(bare.acksAsked)
            .arg(bare.prosodyCpuSeconds, 0, 'f', 2);
    };
    for (int run = 0; run < runs; ++run) {
        // Whoever logs in second meets a server the first has just worked:
        // each goes first in every other run.
        const bool bareFirst = run % 2 == 1;
        for (int rooms : counts) {
            for (int lines : { 0, backlog }) {
                Login login;
                BareLogin bare;
                const QString perfFile = run == 0 && lines && !perf.isEmpty() ? perf + QStringLiteral(".backlog") : QString();
                if (!backlogLogin(rooms, lines, idleSeconds, perfFile, &login, lines ? &bare : nullptr, bareFirst))
                    return 1;
                note(QStringLiteral("run %1, %2 rooms, %3 lines kept while away: main window %4 s, list full %5 s, "
                                    "complete %6 s, %14 s from the chat connection's start (processor time until then: "
                                    "the stand-in's %12 s, the program's %13 s, %15 s of it from the chat connection), "
                                    "settled %7 s; "
                                    "program %8 MiB, web helpers %9 MiB; %10 s of processor in the %11 s after")
                         .arg(run + 1)
                         .arg(rooms)
                         .arg(lines)
                         .arg(login.mainWindow, 0, 'f', 2)
                         .arg(login.listFull, 0, 'f', 2)
                         .arg(login.listComplete, 0, 'f', 2)
                         .arg(login.listSettled, 0, 'f', 2)
                         .arg(login.programMiB, 0, 'f', 0)
                         .arg(login.helpersMiB, 0, 'f', 0)
                         .arg(login.idleCpuSeconds, 0, 'f', 1)
                         .arg(idleSeconds)
                         .arg(login.serverCpuSeconds, 0, 'f', 2)
                         .arg(login.programCpuSeconds, 0, 'f', 2)
                         .arg(login.connected >= 0 ? login.listComplete - login.connected : -1, 0, 'f', 2)
                         .arg(login.programCpuFromConnection, 0, 'f', 2)
                     + (lines ? QStringLiteral("; ") + bareNote(bare, bareFirst) : QString()));
                (lines ? figures[rooms].second : figures[rooms].first).add(login);
                if (lines) {
                    firstBare[rooms].lastStanza.push_back(bare.lastStanza);
                    firstBare[rooms].keptTaken.push_back(bare.keptTaken);
                }
            }
            Login again, back;
            BareLogin bare;
            if (!returningLogin(rooms, backlog, bareFirst, &again, &back, &bare,
                    run == 0 && !perf.isEmpty() ? perf + QStringLiteral(".returning") : QString()))
                return 1;
            const double complete = back.connected >= 0 ? back.listComplete - back.connected : -1;
            const int kept = returningKept(rooms, backlog);
            const double cpuPer10k = back.programCpuFromConnection >= 0 ? back.programCpuFromConnection * 10000 / kept : -1;
            note(QStringLiteral("run %1, %2 rooms, returning user: list complete %3 s with nothing new, %4 s after %5 "
                                "lines while away (%6 rooms new), %7 s from the chat connection's start; %8 kept lines, "
                                "the program's processor %9 s from the chat connection to list complete (%13); the chat "
                                "server's processor %10 s, done %11 s from the chat connection's start; %12")
                     .arg(run + 1)
                     .arg(rooms)
                     .arg(again.listComplete, 0, 'f', 2)
                     .arg(back.listComplete, 0, 'f', 2)
                     .arg(backlog)
                     .arg(newRoomsOf(rooms))
                     .arg(complete, 0, 'f', 2)
                     .arg(kept)
                     .arg(back.programCpuFromConnection, 0, 'f', 2)
                     .arg(back.prosodyCpuSeconds, 0, 'f', 2)
                     .arg(back.connected >= 0 ? back.prosodyDone - back.connected : -1, 0, 'f', 2)
                     .arg(bareNote(bare, bareFirst))
                     .arg(back.programCpuByThread));
            Returning& r = returning[rooms];
            r.nothingNew.push_back(again.listComplete);
            r.complete.push_back(complete);
            r.prosodyCpu.push_back(back.prosodyCpuSeconds);
            r.programCpuPer10k.push_back(cpuPer10k);
            r.bareComplete.push_back(bare.lastStanza);
            r.bareKeptTaken.push_back(bare.keptTaken);
            r.bareProsodyCpu.push_back(bare.prosodyCpuSeconds);
        }
    }
    note(QStringLiteral("\nmedians over %1 runs (spread: lowest to highest run), %2 lines kept while away:")
             .arg(runs)
             .arg(backlog));
    for (const auto& [rooms, pair] : figures) {
        const BacklogFigures& without = pair.first;
        const BacklogFigures& with = pair.second;
        const QString first = QStringLiteral("%1 rooms, first login with %2 lines kept while away").arg(rooms, 3).arg(backlog);
        const QString back = QStringLiteral("%1 rooms, returning user after %2 lines while away").arg(rooms, 3).arg(backlog);
        note(QStringLiteral("%1 rooms: first login, list complete %2 s with the lines vs %3 s without; settled %4 s vs %5 s")
                 .arg(rooms, 3)
                 .arg(median(with.complete), 0, 'f', 2)
                 .arg(median(without.complete), 0, 'f', 2)
                 .arg(median(with.settled), 0, 'f', 2)
                 .arg(median(without.settled), 0, 'f', 2));
        // Against the floor: the same lines taken and the same rooms entered
        // by a client that does nothing else, on the same server.
        const FirstBare& fb = firstBare[rooms];
        judge(first + QStringLiteral(": chat connection to list complete (bare client: to its last stanza)"),
            with.fromConnection, QStringLiteral("s"), fb.lastStanza, 1.3);
        const Returning& r = returning[rooms];
        judge(back + QStringLiteral(": chat connection to list complete (bare client: to its last stanza)"), r.complete,
            QStringLiteral("s"), r.bareComplete, 1.3);
        judge(back + QStringLiteral(": chat connection to list complete (bare client: to its last kept line)"), r.complete,
            QStringLiteral("s"), r.bareKeptTaken, 1.3);
        judge(back + QStringLiteral(": chat server's processor time until done (bare client: its own)"), r.prosodyCpu,
            QStringLiteral("s"), r.bareProsodyCpu, 1.2);
        judge(back
                + QStringLiteral(": the program's processor time from the chat connection to list complete, per 10,000 "
                                 "of its %1 kept lines")
                      .arg(returningKept(rooms, backlog)),
            r.programCpuPer10k, QStringLiteral("s"), { kCpuPer10kLines }, 1);
        note(QStringLiteral("%1 rooms: returning user, list complete %2 s from the process start with nothing new")
                 .arg(rooms, 3)
                 .arg(median(r.nothingNew), 0, 'f', 2));
        note(QStringLiteral("%1 rooms: processor time until the list was complete: the stand-in and its chat server "
                            "%2 s vs %3 s, the program %4 s vs %5 s (%6 s of it from the chat connection)")
                 .arg(rooms, 3)
                 .arg(median(with.serverCpu), 0, 'f', 2)
                 .arg(median(without.serverCpu), 0, 'f', 2)
                 .arg(median(with.programCpu), 0, 'f', 2)
                 .arg(median(without.programCpu), 0, 'f', 2)
                 .arg(median(with.programCpuFromConnection), 0, 'f', 2));
        const std::vector<double> memory = ratios(with.programMiB, without.programMiB);
        const bench::Spread memorySpread = bench::spreadOf(memory);
        note(QStringLiteral("%1 rooms: program memory %2 MiB vs %3 MiB, ratio %4 (goal <= 1.30)%5, spread %6-%7; web "
                            "helpers %8 MiB vs %9 MiB")
                 .arg(rooms, 3)
                 .arg(median(with.programMiB), 0, 'f', 0)
                 .arg(median(without.programMiB), 0, 'f', 0)
                 .arg(median(memory), 0, 'f', 2)
                 .arg(QString::fromLatin1(bench::verdict(median(memory), 1.3, memorySpread)))
                 .arg(memorySpread.lo, 0, 'f', 2)
                 .arg(memorySpread.hi, 0, 'f', 2)
                 .arg(median(with.helpersMiB), 0, 'f', 0)
                 .arg(median(without.helpersMiB), 0, 'f', 0));
        note(QStringLiteral("%1 rooms: processor time in the %2 s after the list settled: %3 s vs %4 s")
                 .arg(rooms, 3)
                 .arg(idleSeconds)
                 .arg(median(with.idleCpu), 0, 'f', 1)
                 .arg(median(without.idleCpu), 0, 'f', 1));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption runsOption(QStringLiteral("runs"), QString(), QStringLiteral("count"), QStringLiteral("3"));
    const QCommandLineOption roomsOption(
        QStringLiteral("rooms"), QString(), QStringLiteral("counts"), QStringLiteral("100,500"));
    const QCommandLineOption perfOption(QStringLiteral("perf"), QString(), QStringLiteral("file"));
    const QCommandLineOption backlogOption(QStringLiteral("backlog"), QString(), QStringLiteral("lines"), QStringLiteral("0"));
    const QCommandLineOption idleOption(QStringLiteral("idle"), QString(), QStringLiteral("seconds"), QStringLiteral("60"));
    const QCommandLineOption autoLoginOption(QStringLiteral("auto-login"));
    const QCommandLineOption busyHomeOption(QStringLiteral("busy-home"));
    const QCommandLineOption heldOption(QStringLiteral("held"), QString(), QStringLiteral("lines"), QStringLiteral("0"));
    parser.addOptions(
        { runsOption, roomsOption, perfOption, backlogOption, idleOption, autoLoginOption, busyHomeOption, heldOption });
    parser.process(app);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        note(QStringLiteral("needs an X server: set DISPLAY"));
        return 2;
    }
    const int runs = std::max(1, parser.value(runsOption).toInt());
    QList<int> counts;
    for (const QString& count : parser.value(roomsOption).split(QLatin1Char(',')))
        counts << count.toInt();
    const int most = *std::max_element(counts.begin(), counts.end());
    const int backlog = std::max(0, parser.value(backlogOption).toInt());
    const int idleSeconds = std::max(1, parser.value(idleOption).toInt());
    const bool autoLogin = parser.isSet(autoLoginOption);
    const QString restart = autoLogin ? QStringLiteral("restart by auto-login") : QStringLiteral("restart");
    if (parser.isSet(busyHomeOption))
        return busyHomeMain(runs, counts, parser.value(perfOption));
    if (parser.value(heldOption).toInt() > 0)
        return heldMain(runs, counts, parser.value(heldOption).toInt());
    if (backlog > 0)
        return backlogMain(runs, counts, backlog, idleSeconds, parser.value(perfOption));

    std::map<int, Figures> figures;
    for (int run = 0; run < runs; ++run) {
        for (int rooms : counts) {
            QElapsedTimer grown;
            grown.start();
            StandinCommunity standin { QStringLiteral(STANDIN_PROGRAM) };
            if (!startGrown(standin, rooms, 0))
                return 1;
            const double growSeconds = grown.nsecsElapsed() / 1e9;
            const QString perf = run == 0 && rooms == most ? parser.value(perfOption) : QString();
            QTemporaryDir home;
            Login first, again;
            {
                Program program(standin, home.path());
                if (autoLogin)
                    program.setAutoLogin(Program::AutoLogin::Tick);
                if (!program.run(standin.password(kUser), rooms, false,
                        perf.isEmpty() ? perf : perf + QStringLiteral(".login"), &first))
                    return 1;
            }
            {
                Program program(standin, home.path());
                if (autoLogin)
                    program.setAutoLogin(Program::AutoLogin::Saved);
                if (!program.run(standin.password(kUser), rooms, true,
                        perf.isEmpty() ? perf : perf + QStringLiteral(".scroll"), &again))
                    return 1;
            }
            standin.stop();
            note(QStringLiteral("run %1, %2 rooms (grown in %3 s): first login: main window %4 s, list full %5 s; "
                                "%12: main window %6 s, list full %7 s, scrolled: %8 frames for %9 steps in %10 ms, longest gap %11 ms")
                     .arg(run + 1)
                     .arg(rooms)
                     .arg(growSeconds, 0, 'f', 1)
                     .arg(first.mainWindow, 0, 'f', 2)
                     .arg(first.listFull, 0, 'f', 2)
                     .arg(again.mainWindow, 0, 'f', 2)
                     .arg(again.listFull, 0, 'f', 2)
                     .arg(again.frames)
                     .arg(again.steps)
                     .arg(again.scrollMs, 0, 'f', 0)
                     .arg(again.longestGapMs, 0, 'f', 1)
                     .arg(restart));
            Figures& f = figures[rooms];
            f.mainWindow.push_back(first.mainWindow);
            f.listFull.push_back(first.listFull);
            f.restartMainWindow.push_back(again.mainWindow);
            f.restartListFull.push_back(again.listFull);
            f.gapMs.push_back(again.longestGapMs);
        }
    }

    note(QStringLiteral("\nmedians over %1 runs, seconds from the process start:").arg(runs));
    for (const auto& [rooms, f] : figures) {
        const double gap = median(f.gapMs);
        const bench::Spread gapSpread = bench::spreadOf(f.gapMs);
        note(QStringLiteral("%1 rooms: first login: main window %2 s, list full %3 s; %8: main window %4 s, "
                            "list full %5 s; longest frame gap while scrolling %6 ms (goal <= 100)%7, spread %9-%10 ms")
                 .arg(rooms, 3)
                 .arg(median(f.mainWindow), 0, 'f', 2)
                 .arg(median(f.listFull), 0, 'f', 2)
                 .arg(median(f.restartMainWindow), 0, 'f', 2)
                 .arg(median(f.restartListFull), 0, 'f', 2)
                 .arg(gap, 0, 'f', 1)
                 .arg(QString::fromLatin1(bench::verdict(gap, 100, gapSpread)))
                 .arg(restart)
                 .arg(gapSpread.lo, 0, 'f', 1)
                 .arg(gapSpread.hi, 0, 'f', 1));
    }
    if (figures.size() >= 2) {
        const Figures& few = figures.begin()->second;
        const Figures& many = figures.rbegin()->second;
        const auto compare = [&](const QString& what, const std::vector<double>& manyRuns,
                                 const std::vector<double>& fewRuns, double goal) {
            const double ratio = median(manyRuns) / median(fewRuns);
            const bench::Spread spread = bench::spreadOf(ratios(manyRuns, fewRuns));
            note(QStringLiteral("%1, %2 rooms vs %3 rooms: %4 s vs %5 s, ratio %6 (goal <= %7)%8, spread %9-%10")
                     .arg(what)
                     .arg(figures.rbegin()->first)
                     .arg(figures.begin()->first)
                     .arg(median(manyRuns), 0, 'f', 2)
                     .arg(median(fewRuns), 0, 'f', 2)
                     .arg(ratio, 0, 'f', 2)
                     .arg(goal, 0, 'f', 2)
                     .arg(QString::fromLatin1(bench::verdict(ratio, goal, spread)))
                     .arg(spread.lo, 0, 'f', 2)
                     .arg(spread.hi, 0, 'f', 2));
        };
        // The list grows with what shows: five times the rooms cost half as
        // much again at most, and a restart shows its window as soon.
        compare(QStringLiteral("list full on a first login"), many.listFull, few.listFull, 1.5);
        compare(QStringLiteral("main window after a restart"), many.restartMainWindow, few.restartMainWindow, 1.2);
    }
    return 0;
}
