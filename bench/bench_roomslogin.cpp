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
// under an X server (DISPLAY). --perf records the first login of the first
// run with the most rooms, and the scroll after its restart, with
// `perf record -g` on the program, the stand-in and its chat server
// (FILE.login, FILE.scroll).

#include "ChildProcess.h"
#include "HVConfiger.h"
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
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <signal.h>

namespace {

constexpr int kLinesPerRoom = 3;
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

// The stand-in grown as the issue describes: the contact makes every room
// with the user as member and posts a few lines in each.
bool grow(StandinCommunity& standin, int rooms)
{
    const QString member = QStringLiteral("bu1001a") + standin.group();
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
    for (int i = 0; i < rooms; ++i)
        contact.write(QStringLiteral("room %1 %2 配件群%3").arg(roomId(i), member).arg(i));
    const QString held = standin.statePath(QStringLiteral("rooms-held.jsonl"));
    if (!QTest::qWaitFor(
            [&] {
                return countLines(contact, QStringLiteral("room ")) >= rooms
                    && heldRoomsWith(held, member + QLatin1Char('@')).size() >= rooms;
            },
            kLoginMs)
        || countLines(contact, QStringLiteral("room ")) != countLines(contact, QStringLiteral("room jzt_1_bench"))
        || contact.output().contains(QLatin1String(" failed "))) {
        note(QStringLiteral("the rooms were not made:\n") + contact.report().right(3000));
        return false;
    }
    for (int line = 0; line < kLinesPerRoom; ++line) {
        for (int i = 0; i < rooms; ++i)
            contact.write(QStringLiteral("send %1 bench-%2-%3 报价第%3条：刹车片%2套").arg(roomId(i)).arg(i).arg(line));
    }
    const QString archive = standin.statePath(QStringLiteral("room-archive.jsonl"));
    if (!QTest::qWaitFor([&] { return archivedLines(archive) >= rooms * kLinesPerRoom; }, kLoginMs)) {
        note(QStringLiteral("only %1 lines reached the rooms").arg(archivedLines(archive)));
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

// The processes a first login keeps busy: the program, the stand-in and the
// chat server it runs.
QStringList busyProcesses(qint64 program, qint64 standin)
{
    QStringList pids { QString::number(program), QString::number(standin) };
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(standin));
    if (children.open(QIODevice::ReadOnly))
        pids += QString::fromLatin1(children.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return pids;
}

// Processor ticks the stand-in's processes have used so far.
qint64 busyTicks(qint64 standin)
{
    qint64 ticks = 0;
    for (const QString& pid : busyProcesses(0, standin).mid(1)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // Fields after the command's closing parenthesis; utime and stime
        // are the 14th and 15th of the line.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            ticks += fields.at(11).toLongLong() + fields.at(12).toLongLong();
    }
    return ticks;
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

// `perf record -g` on processes until stop().
class Recorder
{
public:
    void start(const QString& file, const QStringList& pids)
    {
        if (file.isEmpty())
            return;
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->setStandardOutputFile(QProcess::nullDevice());
        m_process->start(QStringLiteral("perf"),
            { QStringLiteral("record"), QStringLiteral("-g"), QStringLiteral("-o"), file, QStringLiteral("-p"),
                pids.join(QLatin1Char(',')) });
        m_process->waitForStarted();
    }
    void stop()
    {
        if (!m_process)
            return;
        ::kill(pid_t(m_process->processId()), SIGINT);
        m_process->waitForFinished(30000);
        m_process.reset();
    }
    ~Recorder() { stop(); }

private:
    std::unique_ptr<QProcess> m_process;
};

struct Login
{
    double mainWindow = -1; // seconds from the process start
    double listFull = -1;
    double longestGapMs = -1; // while scrolling, after a restart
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
        , m_child(QStringLiteral(E2E_QUORVEL_PROGRAM))
    {
        QDir(home).mkpath(QStringLiteral("config"));
        QFile config(QDir(home).filePath(QString::fromLatin1(HVConfiger::kConfigFile)));
        if (config.open(QIODevice::WriteOnly))
            config.write(QStringLiteral("[General]\nApiUrl=%1\nImCaFile=%2\nToolsHost=%3\n")
                             .arg(standin.apiUrl(), standin.caFile(), standin.webUrl())
                             .toUtf8());
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("QUORVEL_HOME"), home);
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    }

    // Logged in, timed from the process start; scrolled through when asked.
    bool run(const QString& password, int rooms, bool scroll, const QString& perfFile, Login* out)
    {
        QElapsedTimer clock;
        clock.start();
        m_child.start({}, m_environment);
        m_child.process().waitForStarted();
        Recorder recorder;
        if (!scroll)
            recorder.start(perfFile, busyProcesses(m_child.process().processId(), m_standinPid));
        if (!QTest::qWaitFor([&] { return m_child.hasLine(QStringLiteral("login-window")); }, kLoginMs))
            return fail(QStringLiteral("no login window"));
        m_child.write(QStringLiteral("login %1 %2").arg(kUser, password));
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
        recorder.stop();
        if (out->listFull < 0)
            return fail(QStringLiteral("%1 of %2 rooms listed").arg(listed).arg(rooms));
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
        if (m_child.hasLineStarting(QStringLiteral("error ")) || m_child.hasLineStarting(QStringLiteral("box ")))
            note(QStringLiteral("(the program reported errors or boxes; see below)\n") + m_child.output().right(2000));
        return end();
    }

private:
    bool fail(const QString& why)
    {
        note(QStringLiteral("failed: ") + why + QLatin1Char('\n') + m_child.report().right(4000));
        m_child.stop();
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

    qint64 m_standinPid = 0;
    QTemporaryDir m_runtime;
    QProcessEnvironment m_environment;
    ChildProcess m_child;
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

struct Figures
{
    std::vector<double> mainWindow, listFull, restartMainWindow, restartListFull, gapMs;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption runsOption(QStringLiteral("runs"), QString(), QStringLiteral("count"), QStringLiteral("3"));
    const QCommandLineOption roomsOption(
        QStringLiteral("rooms"), QString(), QStringLiteral("counts"), QStringLiteral("100,500"));
    const QCommandLineOption perfOption(QStringLiteral("perf"), QString(), QStringLiteral("file"));
    parser.addOptions({ runsOption, roomsOption, perfOption });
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

    std::map<int, Figures> figures;
    for (int run = 0; run < runs; ++run) {
        for (int rooms : counts) {
            QElapsedTimer grown;
            grown.start();
            StandinCommunity standin { QStringLiteral(STANDIN_PROGRAM) };
            if (!standin.start(kStartMs)) {
                note(QStringLiteral("the stand-in did not start:\n") + standin.report());
                return 1;
            }
            if (!grow(standin, rooms) || !settle(standin.process().processId())) {
                note(QStringLiteral("the stand-in was not grown or did not settle"));
                return 1;
            }
            const double growSeconds = grown.nsecsElapsed() / 1e9;
            const QString perf = run == 0 && rooms == most ? parser.value(perfOption) : QString();
            QTemporaryDir home;
            Login first, again;
            {
                Program program(standin, home.path());
                if (!program.run(standin.password(kUser), rooms, false,
                        perf.isEmpty() ? perf : perf + QStringLiteral(".login"), &first))
                    return 1;
            }
            {
                Program program(standin, home.path());
                if (!program.run(standin.password(kUser), rooms, true,
                        perf.isEmpty() ? perf : perf + QStringLiteral(".scroll"), &again))
                    return 1;
            }
            standin.stop();
            note(QStringLiteral("run %1, %2 rooms (grown in %3 s): first login: main window %4 s, list full %5 s; "
                                "restart: main window %6 s, list full %7 s, scrolled: %8 frames for %9 steps in %10 ms, longest gap %11 ms")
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
                     .arg(again.longestGapMs, 0, 'f', 1));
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
        note(QStringLiteral("%1 rooms: first login: main window %2 s, list full %3 s; restart: main window %4 s, "
                            "list full %5 s; longest frame gap while scrolling %6 ms (goal <= 100)%7")
                 .arg(rooms, 3)
                 .arg(median(f.mainWindow), 0, 'f', 2)
                 .arg(median(f.listFull), 0, 'f', 2)
                 .arg(median(f.restartMainWindow), 0, 'f', 2)
                 .arg(median(f.restartListFull), 0, 'f', 2)
                 .arg(gap, 0, 'f', 1)
                 .arg(gap <= 100 ? QString() : QStringLiteral(" MISSED")));
    }
    if (figures.size() >= 2) {
        const Figures& few = figures.begin()->second;
        const Figures& many = figures.rbegin()->second;
        const double ratio = median(many.listFull) / median(few.listFull);
        note(QStringLiteral("list full on a first login, %1 rooms vs %2 rooms: %3 s vs %4 s, ratio %5 (goal <= 2.00)%6")
                 .arg(figures.rbegin()->first)
                 .arg(figures.begin()->first)
                 .arg(median(many.listFull), 0, 'f', 2)
                 .arg(median(few.listFull), 0, 'f', 2)
                 .arg(ratio, 0, 'f', 2)
                 .arg(ratio <= 2.0 ? QString() : QStringLiteral(" MISSED")));
    }
    return 0;
}
