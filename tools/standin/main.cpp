// The local stand-in community: the business REST service over a seeded data
// set, a prosody with TLS and accounts for the seeded users, and an object
// store, all on 127.0.0.1. Runs until SIGINT or SIGTERM, or until the
// process that started it ends (unless told to keep running), and stops its
// children then; prosody also ends when the stand-in is killed. The ports are
// kept in the state folder, so a client configured once stays pointed at it.
#include "FakeOssServer.h"
#include "ProsodyServer.h"
#include "StandinRestServer.h"
#include "StandinSeed.h"
#include "StandinUpdate.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTextStream>
#include <QTimer>
#include <QUuid>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = { -1, -1 };

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

bool installSignalHandlers()
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : { SIGINT, SIGTERM, SIGHUP }) {
        if (sigaction(sig, &action, nullptr) != 0)
            return false;
    }
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

// Called from the REST service's threads too.
void say(const QString& line)
{
    static QMutex mutex;
    QMutexLocker locker(&mutex);
    QTextStream out(stdout);
    out << line << '\n';
    out.flush();
}

void complain(const QString& line)
{
    QTextStream err(stderr);
    err << "standin: " << line << '\n';
}

QString imPassword(const QString& domain, const QString& imToken)
{
    // What the client sends after a password or SMS-code login.
    return QStringLiteral("_2|%1####PC####%2").arg(domain.toUpper(), imToken);
}

QString luaString(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    s.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// The seeded rooms and users for the prosody module that keeps the rooms.
QByteArray roomList(const StandinSeed& seed)
{
    QJsonArray rooms;
    for (const StandinSeed::Room& room : seed.rooms) {
        QJsonArray members;
        for (int id : room.members) {
            if (const StandinSeed::User* user = seed.userById(id))
                members.append(user->buId);
        }
        rooms.append(QJsonObject { { "id", room.id }, { "title", room.title }, { "members", members } });
    }
    QJsonObject users;
    for (const StandinSeed::User& user : seed.users) {
        users.insert(user.buId,
            QJsonObject { { "id", user.id }, { "organ", user.organId }, { "agent", user.isCs },
                { "serviceRooms", QJsonArray { QStringLiteral("jzt_0_") + user.buId, seed.serviceRoomId(user) } } });
    }
    return QJsonDocument(QJsonObject { { "rooms", rooms }, { "users", users } }).toJson();
}

// Ports kept from the last run, by name.
QJsonObject readPorts(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The stored port when it is still free, else 0 (a new one).
quint16 usablePort(const QJsonObject& ports, const QString& name)
{
    const int port = ports.value(name).toInt();
    if (port <= 0 || port > 65535)
        return 0;
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, static_cast<quint16>(port))) {
        complain(QStringLiteral("port %1 of the %2 service is taken; a new one is used").arg(port).arg(name));
        return 0;
    }
    return static_cast<quint16>(port);
}

// A prosody left running on this state folder (the stand-in was killed
// before it could stop it): the lock says no stand-in owns it any more.
void endStaleProsody(const QString& folder)
{
    QFile pidFile(QDir(folder).filePath(QStringLiteral("prosody.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return;
    const pid_t pid = static_cast<pid_t>(pidFile.readAll().trimmed().toLongLong());
    pidFile.close();
    if (pid <= 0)
        return;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return;
    // Only a prosody of this folder's configuration, never another process
    // that has the number now.
    const QByteArray config = QDir(folder).filePath(QStringLiteral("prosody.cfg.lua")).toLocal8Bit();
    const QList<QByteArray> arguments = cmdline.readAll().split('\0');
    if (!arguments.contains(config))
        return;
    complain(QStringLiteral("ending the prosody (pid %1) a previous run left behind").arg(pid));
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i)
        ::usleep(100 * 1000);
    if (::kill(pid, 0) == 0)
        ::kill(pid, SIGKILL);
}

QString randomKey()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

bool writePrivate(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit()
        && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void printAccounts(const StandinSeed& seed)
{
    say(QStringLiteral("Seeded accounts (log in by user name or phone and password; an SMS code login prints its "
                       "code here):"));
    for (const StandinSeed::User& user : seed.users) {
        const StandinSeed::Organ* organ = seed.organById(user.organId);
        QString role = user.isMain ? QStringLiteral("boss") : QStringLiteral("staff");
        if (user.isCs)
            role += QStringLiteral(", customer service");
        say(QStringLiteral("  %1  phone %2  password %3  %4 (%5, %6)")
                .arg(user.userName, -10)
                .arg(user.phone, user.password, user.nickName, organ ? organ->abbr : QString(), role));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Taken first: a starter that ends before the watch below is set up
    // leaves the stand-in with another parent.
    const pid_t starter = ::getppid();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A local stand-in community for the quorvel client."));
    parser.addHelpOption();
    const QCommandLineOption stateOption(
        QStringLiteral("state"), QStringLiteral("Folder for the state (required)."), QStringLiteral("folder"));
    const QCommandLineOption portOption(QStringLiteral("rest-port"),
        QStringLiteral("Port of the REST service (default: a free one)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption domainOption(QStringLiteral("domain"), QStringLiteral("XMPP domain."),
        QStringLiteral("domain"), QStringLiteral("quorvel.test"));
    const QCommandLineOption groupOption(QStringLiteral("group"),
        QStringLiteral("The business group the clients are built for (empty: none)."), QStringLiteral("group"),
        QStringLiteral(STANDIN_APP_GROUP));
    const QCommandLineOption fixturesOption(QStringLiteral("fixtures"),
        QStringLiteral("Folder of the prosody modules of this system."), QStringLiteral("folder"),
        QStringLiteral(STANDIN_FIXTURE_DIR));
    const QCommandLineOption updateOption(QStringLiteral("offer-update"),
        QStringLiteral("Offer clients a newer version with this update package."), QStringLiteral("zip"));
    const QCommandLineOption hooksOption(QStringLiteral("test-hooks"),
        QStringLiteral("Answer the test hooks standinpush and standinhold."));
    const QCommandLineOption keepOption(QStringLiteral("keep-running"),
        QStringLiteral("Keep running when the process that started it ends."));
    parser.addOptions({ stateOption, portOption, domainOption, groupOption, fixturesOption, updateOption, hooksOption,
        keepOption });
    parser.process(app);

    if (!parser.isSet(stateOption)) {
        complain(QStringLiteral("--state is required"));
        return 2;
    }
    bool portOk = false;
    const uint restPort = parser.value(portOption).toUInt(&portOk);
    if (!portOk || restPort > 65535) {
        complain(QStringLiteral("--rest-port must be a port number"));
        return 2;
    }
    const QString domain = parser.value(domainOption).trimmed().toLower();
    const QString state = QDir(parser.value(stateOption)).absolutePath();
    if (!QDir().mkpath(state)
        || !QFile::setPermissions(state, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        complain(QStringLiteral("cannot use %1").arg(state));
        return 1;
    }
    const QDir stateDir(state);

    QLockFile lock(stateDir.filePath(QStringLiteral("standin.lock")));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        complain(QStringLiteral("another stand-in uses %1").arg(state));
        return 1;
    }
    if (!installSignalHandlers()) {
        complain(QStringLiteral("cannot install signal handlers"));
        return 1;
    }
    // A test program that dies would otherwise leave its stand-in and that
    // one's prosody running for good: its end is a SIGTERM here.
    if (!parser.isSet(keepOption)) {
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
            complain(QStringLiteral("cannot watch the process that started the stand-in"));
            return 1;
        }
        if (::getppid() != starter) {
            complain(QStringLiteral("the process that started the stand-in has ended"));
            return 1;
        }
    }

    StandinSeed seed;
    QString error;
    if (!StandinSeed::load(
            stateDir.filePath(QStringLiteral("accounts.json")), parser.value(groupOption).trimmed(), &seed, &error)) {
        complain(error);
        return 1;
    }

    const QString roomsFile = stateDir.filePath(QStringLiteral("rooms.json"));
    if (!writePrivate(roomsFile, roomList(seed))) {
        complain(QStringLiteral("cannot write %1").arg(roomsFile));
        return 1;
    }

    const QString portsFile = stateDir.filePath(QStringLiteral("ports.json"));
    const QJsonObject storedPorts = readPorts(portsFile);

    ProsodyServer::Options options;
    options.domain = domain;
    options.folder = stateDir.filePath(QStringLiteral("prosody"));
    endStaleProsody(options.folder);
    options.port = usablePort(storedPorts, QStringLiteral("xmpp"));
    options.fixtureDir = parser.value(fixturesOption);
    // Server time stamps and delivery reports, an offline store that goes out
    // as it is sent; member lists on the rooms.
    options.fixtureModules = QStringList { QStringLiteral("hvstamp"), QStringLiteral("hvamp"), QStringLiteral("standinpush"),
        QStringLiteral("standinoffline") };
    options.pluginPaths = QStringList { QStringLiteral(STANDIN_MODULE_DIR) };
    options.mucModules
        = QStringList { QStringLiteral("hvroomitems"), QStringLiteral("standinrooms"), QStringLiteral("standinnicks") };
    const QString archiveFile = stateDir.filePath(QStringLiteral("room-archive.jsonl"));
    const QString heldFile = stateDir.filePath(QStringLiteral("rooms-held.jsonl"));
    const QString pushFolder = stateDir.filePath(QStringLiteral("push"));
    QDir().mkpath(pushFolder);
    const QString holdFolder = stateDir.filePath(QStringLiteral("hold"));
    // What a test held when its stand-in was killed is let go: a new run
    // holds nothing.
    QDir(holdFolder).removeRecursively();
    // Rooms stay in the chat server's memory as the community's do: beyond
    // prosody's default of 100 every join would write one out and read one back.
    // Its collector works by generations: a user's offline store of thousands
    // of lines is loaded as one heap, which prosody's default (a full cycle
    // each time memory grows by 5 %) sweeps again and again while sending it.
    options.extraGlobal = QStringLiteral(
        "standin_rooms_file = %1\nstandin_archive_file = %2\nstandin_held_file = %3\nstandin_push_folder = %4\n"
        "standin_hold_folder = %5\nmuc_room_cache_size = 10000\ngc = { mode = \"generational\" }")
                              .arg(luaString(roomsFile), luaString(archiveFile), luaString(heldFile),
                                  luaString(pushFolder), luaString(holdFolder));
    ProsodyServer prosody(options);
    for (const StandinSeed::User& user : seed.users) {
        if (!prosody.registerUser(user.buId, imPassword(domain, user.imToken))) {
            complain(prosody.lastError());
            return 1;
        }
    }
    if (!prosody.start()) {
        complain(prosody.lastError());
        return 1;
    }

    // Fresh keys each run: clients read them with the application configuration.
    FakeOssServer oss(QStringLiteral("standin"), randomKey(), randomKey());
    oss.setMaxBodyBytes(StandinRestServer::kMaxObjectRequestBytes);
    if (!oss.start(usablePort(storedPorts, QStringLiteral("objects")))) {
        complain(QStringLiteral("the object store did not start"));
        return 1;
    }

    StandinRestServer::Peers peers;
    peers.imDomain = domain;
    peers.imHost = prosody.host();
    peers.imPort = prosody.port();
    peers.ossEndpoint = oss.endpoint();
    peers.ossKeyId = oss.accessKeyId();
    peers.ossKeySecret = oss.accessKeySecret();
    peers.addUploadKey = [&oss](const QString& id, const QString& secret) {
        oss.setUploadOnlyKey(id, secret, QString::fromLatin1(StandinRestServer::kRegistrationPictures),
            StandinRestServer::kRegistrationPictureBytes, StandinRestServer::kRegistrationPictureCount);
    };
    peers.dropUploadKey = [&oss](const QString& id) { oss.removeUploadOnlyKey(id); };
    peers.ossBucket = oss.bucket();
    peers.ossImageHost = QStringLiteral("127.0.0.1:%1").arg(oss.port());
    peers.archiveFile = archiveFile;
    peers.heldFile = heldFile;
    peers.createdFile = stateDir.filePath(QStringLiteral("rooms-created.jsonl"));
    peers.changesFile = stateDir.filePath(QStringLiteral("changes.jsonl"));
    StandinUpdate update;
    if (parser.isSet(updateOption) && !update.start(parser.value(updateOption), &error)) {
        complain(error);
        return 1;
    }
    peers.appVersion = [&update](const QVariantMap& param) { return update.appVersion(param); };
    peers.pushFolder = pushFolder;
    peers.holdFolder = holdFolder;
    peers.testHooks = parser.isSet(hooksOption);
    peers.registerImUser = [&prosody](const QString& user, const QString& password) {
        return prosody.registerUser(user, password);
    };
    StandinRestServer rest(seed, peers, &say);
    rest.setMaxBodyBytes(StandinRestServer::kMaxRequestBytes);
    const quint16 wantedRestPort
        = restPort != 0 ? static_cast<quint16>(restPort) : usablePort(storedPorts, QStringLiteral("rest"));
    if (!rest.start(wantedRestPort)) {
        complain(QStringLiteral("the REST service did not start on port %1").arg(wantedRestPort));
        return 1;
    }
    const QJsonObject ports { { "rest", rest.port() }, { "xmpp", prosody.port() }, { "objects", oss.port() } };
    if (!writePrivate(portsFile, QJsonDocument(ports).toJson())) {
        complain(QStringLiteral("cannot write %1").arg(portsFile));
        return 1;
    }

    // For scripts and tests: where the client is to be pointed.
    const QString infoFile = stateDir.filePath(QStringLiteral("standin.json"));
    const QJsonObject info { { "apiUrl", rest.apiUrl() }, { "webUrl", rest.webUrl() }, { "group", seed.singleGroup },
        { "imCaFile", prosody.caFile() }, { "imDomain", domain },
        { "imPort", prosody.port() }, { "ossEndpoint", oss.endpoint() },
        { "pid", static_cast<qint64>(QCoreApplication::applicationPid()) } };
    if (!writePrivate(infoFile, QJsonDocument(info).toJson())) {
        complain(QStringLiteral("cannot write %1").arg(infoFile));
        return 1;
    }

    say(QStringLiteral("Stand-in community running (state in %1)").arg(state));
    say(QStringLiteral("  ApiUrl    %1").arg(rest.apiUrl()));
    say(QStringLiteral("  ToolsHost %1").arg(rest.webUrl()));
    say(QStringLiteral("  ImCaFile  %1").arg(prosody.caFile()));
    say(QStringLiteral("  XMPP      %1 on 127.0.0.1:%2 (TLS required)").arg(domain).arg(prosody.port()));
    say(QStringLiteral("  objects   %1 bucket %2").arg(oss.endpoint(), oss.bucket()));
    printAccounts(seed);
    say(QStringLiteral("ready"));

    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte = 0;
        while (::read(g_signalPipe[0], &byte, 1) > 0) { }
        app.quit();
    });
    // prosody ending on its own leaves clients without chat: end too.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&app, &prosody] {
        if (!prosody.isRunning()) {
            complain(QStringLiteral("prosody ended:\n") + prosody.logText().right(2000));
            app.exit(1);
        }
    });
    watch.start(2000);

    const int code = app.exec();
    say(QStringLiteral("stopping"));
    rest.stop();
    oss.stop();
    prosody.stop();
    QFile::remove(infoFile);
    return code;
}
