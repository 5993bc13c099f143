/*
 * Writes a prosody configuration from the options, runs the server as a child process and drives
 * it with signals. start() and registerUser() both go through prepare(), which does its work once,
 * so whichever comes first fixes the port, the certificates and the config file. start() then
 * launches the program, polls the port and checks through /proc that this very process owns the
 * listener, moving to another port if it may. Functions that fail return false and leave the
 * reason in m_error.
 */
#include "ProsodyServer.h"

#include "OwnedProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Binding to port 0 lets the kernel choose. The probe closes on return, so the number is only
// likely to be free when prosody binds it, which is why start() checks the owner afterwards. 0
// means no port could be had.
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Quotes text as a Lua string literal: a"b becomes "a\"b". Backslashes must be doubled first, or
// the ones added in front of quotes would be doubled too.
QString luaString(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Whether process pid itself listens on 127.0.0.1:port. A port picked free
// can be taken before the server binds it (by another test's server, which
// then answers in its place while this one runs without a listener).
bool listensItself(qint64 pid, quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return true; // nothing to tell by
    const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    QSet<QByteArray> inodes;
    for (const QByteArray& line : table.readAll().split('\n')) {
        // State 0A is a listening socket. The inode collected here is what ties a table line to a
        // process, as the table itself names no pid.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // sl local_address rem_address st ... inode (the tenth field)
        if (fields.size() > 9 && fields.at(1) == local && fields.at(3) == "0A")
            inodes.insert("socket:[" + fields.at(9) + ']');
    }
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    // Socket descriptors are links to names such as socket:[12345] that exist nowhere on disk, and
    // QDir lists such dangling links only with QDir::System.
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray path = fds.filePath(fd).toLocal8Bit();
        // readlink adds no terminator, so the returned size bounds the name. A descriptor closed
        // since the listing gives -1 and is passed over.
        const ssize_t size = ::readlink(path.constData(), target, sizeof(target) - 1);
        if (size > 0 && inodes.contains(QByteArray(target, int(size))))
            return true;
    }
    return false;
}

} // namespace

ProsodyServer::ProsodyServer()
    : ProsodyServer(Options())
{
}

// A constructor cannot report failure, so an unusable temporary folder leaves m_folder empty and
// prepare() turns that into an error.
ProsodyServer::ProsodyServer(Options options)
    : m_options(std::move(options))
{
    if (m_options.folder.isEmpty()) {
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quorvel-prosody-XXXXXX"));
        if (m_dir->isValid())
            m_folder = m_dir->path();
    } else {
        // Made absolute because the path goes into the config file and onto command lines, where
        // it must not depend on a working directory.
        m_folder = QDir(m_options.folder).absolutePath();
        QDir().mkpath(m_folder);
    }
}

// Stops prosody while the temporary folder still exists; the folder is removed afterwards, with
// the members.
ProsodyServer::~ProsodyServer()
{
    stop();
}

QString ProsodyServer::filePath(const QString& name) const
{
    return QDir(m_folder).filePath(name);
}

QString ProsodyServer::configFile() const
{
    return filePath(QStringLiteral("prosody.cfg.lua"));
}

// Later calls return at once, so the options count only as they were at the first success. A
// failure leaves m_prepared false and the next call tries everything again.
bool ProsodyServer::prepare()
{
    if (m_prepared)
        return true;
    if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // One certificate covers the host and both components, so the same pair of files serves all
    // three sections below.
    if (!TestCertificates::generate(filePath(QStringLiteral("certs")), {m_options.domain, mucDomain(), pubsubDomain()},
                                    &m_certs)) {
        m_error = m_certs.error;
        return false;
    }
    m_port = m_options.port != 0 ? m_options.port : freePort();
    if (m_port == 0) {
        m_error = QStringLiteral("no free port");
        return false;
    }
    QDir().mkpath(filePath(QStringLiteral("data")));

    QStringList hostModules = m_options.fixtureModules;
    QStringList paths;
    // fixtureDir goes first so that its modules are found before those of the other folders. Empty
    // entries are dropped, and with none left the plugin_paths line is omitted altogether.
    for (const QString& dir : QStringList{m_options.fixtureDir} + m_options.pluginPaths) {
        if (!dir.isEmpty())
            paths << luaString(dir);
    }
    QString fixtures;
    if (!paths.isEmpty())
        fixtures = QStringLiteral("plugin_paths = { %1 }\n").arg(paths.join(QStringLiteral(", ")));
    QStringList quoted;
    for (const QString& m : hostModules)
        quoted << luaString(m);

    const QString d = m_options.domain;
    QString cfg;
    cfg += QStringLiteral("run_as_root = true\n"
                          "daemonize = false\n"
                          "pidfile = %1\n"
                          "data_path = %2\n"
                          "admin_socket = %3\n")
               .arg(luaString(filePath(QStringLiteral("prosody.pid"))),
                    luaString(filePath(QStringLiteral("data"))),
                    luaString(filePath(QStringLiteral("prosody.sock"))));
    cfg += fixtures;
    cfg += QStringLiteral("log = { { levels = { min = %1 }, to = \"file\", filename = %2 } }\n")
               .arg(luaString(m_options.debugLog ? QStringLiteral("debug") : QStringLiteral("info")),
                    luaString(filePath(QStringLiteral("prosody.log"))));
    // The port is filled in by a call of its own because the arg() overload taking several values
    // accepts strings only. It replaces %1, which leaves %2 and %3 for the two paths.
    cfg += QStringLiteral("c2s_ports = { %1 }\n"
                          "c2s_interfaces = { \"127.0.0.1\" }\n"
                          "s2s_ports = { }\n"
                          "http_ports = { }\n"
                          "https_ports = { }\n"
                          "component_ports = { }\n"
                          "c2s_direct_tls_ports = { }\n"
                          "modules_disabled = { \"s2s\" }\n"
                          "modules_enabled = { \"roster\", \"saslauth\", \"tls\", \"disco\", \"carbons\", \"pep\",\n"
                          "  \"private\", \"vcard_legacy\", \"ping\", \"smacks\", \"offline\", \"posix\" }\n"
                          "c2s_require_encryption = true\n"
                          "allow_unencrypted_plain_auth = false\n"
                          "authentication = \"internal_hashed\"\n"
                          "storage = \"internal\"\n"
                          "certificates = \"certs\"\n"
                          "ssl = { certificate = %2, key = %3 }\n")
               .arg(m_port)
               .arg(luaString(m_certs.certFile), luaString(m_certs.keyFile));
    // Has to stand before the VirtualHost line: in prosody's config, whatever follows such a line
    // belongs to that host. For the same reason extraHost comes before the first Component.
    cfg += m_options.extraGlobal + QLatin1Char('\n');
    cfg += QStringLiteral("VirtualHost %1\n").arg(luaString(d));
    if (!quoted.isEmpty())
        cfg += QStringLiteral("  modules_enabled = { %1 }\n").arg(quoted.join(QStringLiteral(", ")));
    cfg += m_options.extraHost + QLatin1Char('\n');
    QStringList mucModules{QStringLiteral("muc_unique")};
    mucModules += m_options.mucModules;
    for (QString& m : mucModules)
        m = luaString(m);
    cfg += QStringLiteral("Component %1 \"muc\"\n"
                          "  modules_enabled = { %5 }\n"
                          "  restrict_room_creation = false\n"
                          "  ssl = { certificate = %3, key = %4 }\n"
                          "Component %2 \"pubsub\"\n"
                          "  ssl = { certificate = %3, key = %4 }\n")
               .arg(luaString(mucDomain()), luaString(pubsubDomain()), luaString(m_certs.certFile),
                    luaString(m_certs.keyFile), mucModules.join(QStringLiteral(", ")));

    QFile file(configFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(cfg.toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write %1").arg(configFile());
        return false;
    }
    m_prepared = true;
    return true;
}

// timeoutMs bounds only the wait for the port; launching has its own ten seconds, and each move to
// another port starts with the full timeout again. Calling it on a running server succeeds without
// doing anything.
bool ProsodyServer::start(int timeoutMs)
{
    if (isRunning())
        return true;
    if (!prepare())
        return false;
    m_process = std::make_unique<OwnedProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps the output of earlier runs, so logText() still shows it after a restart.
    m_process->setStandardOutputFile(filePath(QStringLiteral("stdout.log")), QIODevice::Append);
    // -F keeps prosody in the foreground, so the process id held here is the server's own. The
    // signals and the listener check depend on that.
    m_process->start(QStringLiteral("prosody"), {QStringLiteral("-F"), QStringLiteral("--config"), configFile()});
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("prosody did not start: %1").arg(m_process->errorString());
        return false;
    }
    if (!waitForPort(timeoutMs)) {
        m_error = QStringLiteral("prosody did not open port %1\n%2").arg(m_port).arg(logText());
        stop();
        return false;
    }
    // An answer on the port proves only that some process listens there, so ownership is checked
    // separately.
    if (!listensItself(m_process->processId(), m_port)) {
        stop();
        // A first start may move to another port; clients set up for this
        // server's port keep it across restarts.
        if (m_options.port != 0 || m_startedOnce || m_portRetries >= 3) {
            m_error = QStringLiteral("port %1 is another process's").arg(m_port);
            return false;
        }
        ++m_portRetries;
        // Makes prepare() pick a fresh port and write the config and certificates anew. The data
        // folder stays, so accounts registered before the move remain. With at most three moves, a
        // first start makes up to four attempts.
        m_prepared = false;
        return start(timeoutMs);
    }
    m_startedOnce = true;
    return true;
}

// Each try may take 250 ms to connect and 50 ms to sleep, so the wait can overrun timeoutMs
// slightly. With a timeout of 0 no connection is tried and the result is false.
bool ProsodyServer::waitForPort(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (m_process->state() == QProcess::NotRunning)
            return false;
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (socket.waitForConnected(250)) {
            socket.disconnectFromHost();
            return true;
        }
        // Nothing to wait on but the port itself.
        QThread::msleep(50);
    }
    return false;
}

// A paused prosody acts on SIGTERM only once it is continued, so stopping one uses up the ten
// seconds and ends with SIGKILL, which works on a stopped process too.
void ProsodyServer::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

// The port stays because m_prepared is still set and start() does not choose again. If another
// process took it meanwhile, the restart fails once an earlier start has succeeded.
bool ProsodyServer::restart(int timeoutMs)
{
    stop();
    return start(timeoutMs);
}

void ProsodyServer::pause()
{
    // The check matters: without a running process the id is 0, and kill() with 0 signals the
    // caller's whole process group.
    if (isRunning())
        ::kill(static_cast<pid_t>(m_process->processId()), SIGSTOP);
}

void ProsodyServer::resume()
{
    if (isRunning())
        ::kill(static_cast<pid_t>(m_process->processId()), SIGCONT);
}

// The files in the folder stay as the killed process left them, and start() can be called again
// afterwards.
void ProsodyServer::crash()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(5000);
    m_process.reset();
}

// A paused server still counts as running, which is what lets resume() reach it.
bool ProsodyServer::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

// user is the part before the @; the domain comes from the options. prepare() comes first because
// prosodyctl finds the data folder through the config file. A program that cannot be started, runs
// beyond 30 seconds or exits with a nonzero code counts as failure, with its output in m_error.
bool ProsodyServer::registerUser(const QString& user, const QString& password)
{
    if (!prepare())
        return false;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("prosodyctl"),
            {QStringLiteral("--config"), configFile(), QStringLiteral("register"), user, m_options.domain, password});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        m_error = QStringLiteral("prosodyctl register %1: %2").arg(user, QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}

// A file that cannot be opened adds nothing, so the result may be empty. The server's log comes
// first, then its console output.
QString ProsodyServer::logText() const
{
    QString text;
    for (const char* name : {"prosody.log", "stdout.log"}) {
        QFile f(filePath(QString::fromLatin1(name)));
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(f.readAll());
    }
    return text;
}
