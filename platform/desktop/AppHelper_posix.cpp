// Account registry over flock lock files and the crash hook over sigaction.
#include "AppHelper.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLoggingCategory>

#include "HvPaths.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef HV_BUILD_VERSION
#define HV_BUILD_VERSION "unknown"
#endif

namespace {

Q_LOGGING_CATEGORY(lcRegistry, "hvplatform")

// ---------------------------------------------------------------------------
// Account registry
// ---------------------------------------------------------------------------

// The lock file that stands for this process's registration. The kernel drops
// the lock when the descriptor closes, also when the process dies.
struct KeyLock
{
    QString key;
    int fd = -1;
};

KeyLock* g_keyLock = nullptr;
// The descriptor again, for the crash hook, which must not touch g_keyLock.
std::atomic<int> g_lockFd { -1 };

// A registration that races with a reader's short shared lock tries again
// for this long before it gives up.
constexpr int kLockAttempts = 50;
constexpr long kLockRetryNanoseconds = 1000000;

// Per-user folder, private to the user, shared by all copies of the program.
QString lockFolder(QString* error)
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString folder;
    if (!base.isEmpty() && QDir(base).exists())
        folder = base + QStringLiteral("/quorvel-accounts");
    else
        folder = QStringLiteral("/tmp/quorvel-accounts-%1").arg(::getuid());

    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    struct stat st
    {
    };
    if (::lstat(native.constData(), &st) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    // Someone else's folder in /tmp could let them fake or steal a login.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        *error = QStringLiteral("lock folder %1 is not private").arg(folder);
        return {};
    }
    return folder;
}

// Keys may hold any text; the file name is a digest of it.
QString lockFilePath(const QString& key, QString* error)
{
    const QString folder = lockFolder(error);
    if (folder.isEmpty())
        return {};
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    return folder + QStringLiteral("/key-") + QString::fromLatin1(digest) + QStringLiteral(".lock");
}

// Opens the lock file of `key` without creating it; -1 with `error` set when
// there is none.
int openExisting(const QString& key, QString* error)
{
    const QString path = lockFilePath(key, error);
    if (path.isEmpty())
        return -1;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        *error = errno == ENOENT ? QStringLiteral("not found") : QString::fromLocal8Bit(std::strerror(errno));
    return fd;
}

// True when another open file description holds the lock of `fd`.
bool isHeldElsewhere(int fd, QString* error)
{
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
        *error = QStringLiteral("not found");
        return false;
    }
    if (errno == EWOULDBLOCK)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool lockExclusive(int fd)
{
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const timespec pause { 0, kLockRetryNanoseconds };
        ::nanosleep(&pause, nullptr);
    }
    errno = EWOULDBLOCK;
    return false;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Crash hook. Everything the handler needs is prepared when it is installed;
// the handler itself uses async-signal-safe calls only.
// ---------------------------------------------------------------------------

constexpr int kFatalSignals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS };
// A shutdown action that deadlocks (a lock held by the crashed code) must not
// keep the dead process alive.
constexpr unsigned kActionSeconds = 5;
constexpr size_t kAltStackSize = 256 * 1024;

char g_dumpDir[4096];
char g_version[64];
std::atomic<void (*)()> g_action { nullptr };
std::atomic<pid_t> g_actionThread { 0 };
std::atomic<long> g_utcOffset { 0 };
std::atomic<bool> g_handling { false };
alignas(16) char g_altStack[kAltStackSize];

// Small fixed-buffer text builder; no allocation.
struct Text
{
    char buf[1024];
    size_t len = 0;

    void add(const char* s)
    {
        while (*s && len + 1 < sizeof buf)
            buf[len++] = *s++;
        buf[len] = '\0';
    }
    void addNumber(unsigned long long v, unsigned base = 10, int width = 0)
    {
        char digits[32];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[v % base];
            v /= base;
        } while (v && n < 32);
        while (n < width && n < 32)
            digits[n++] = '0';
        while (n > 0 && len + 1 < sizeof buf)
            buf[len++] = digits[--n];
        buf[len] = '\0';
    }
};

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    case SIGSYS:
        return "SIGSYS";
    default:
        return "?";
    }
}

struct CivilTime
{
    long long year;
    unsigned month, day, hour, minute, second;
};

// Seconds since the epoch to a calendar date (Howard Hinnant's days_from_civil
// inverse); localtime_r is not async-signal-safe.
CivilTime civilTime(long long seconds)
{
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    CivilTime t {};
    t.day = doy - (153 * mp + 2) / 5 + 1;
    t.month = mp < 10 ? mp + 3 : mp - 9;
    t.year = static_cast<long long>(yoe) + era * 400 + (t.month <= 2 ? 1 : 0);
    t.hour = static_cast<unsigned>(rest / 3600);
    t.minute = static_cast<unsigned>(rest / 60 % 60);
    t.second = static_cast<unsigned>(rest % 60);
    return t;
}

bool tracedByDebugger()
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    buf[n] = '\0';
    const char* p = std::strstr(buf, "TracerPid:");
    if (!p)
        return false;
    p += 10;
    while (*p == ' ' || *p == '\t')
        ++p;
    return *p >= '1' && *p <= '9';
}

void writeText(int fd, const Text& text)
{
    writeAll(fd, text.buf, text.len);
}

void writeDump(int sig, const siginfo_t* info)
{
    // Dumps hold memory contents: the folder and the files are the user's alone.
    ::mkdir(g_dumpDir, 0700);

    const CivilTime t = civilTime(static_cast<long long>(::time(nullptr)) + g_utcOffset.load());
    Text path;
    path.add(g_dumpDir);
    path.add("/");
    path.addNumber(static_cast<unsigned long long>(t.year), 10, 4);
    path.addNumber(t.month, 10, 2);
    path.addNumber(t.day, 10, 2);
    path.add("-");
    path.addNumber(t.hour, 10, 2);
    path.addNumber(t.minute, 10, 2);
    path.addNumber(t.second, 10, 2);
    path.add(".dmp");

    Text note;
    note.add(path.buf);
    note.add("\n");
    writeText(STDERR_FILENO, note);

    const int fd = ::open(path.buf, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;

    Text head;
    head.add("signal: ");
    head.addNumber(static_cast<unsigned>(sig));
    head.add(" (");
    head.add(signalName(sig));
    head.add(")\ncode: ");
    head.addNumber(static_cast<unsigned>(info ? info->si_code : 0));
    head.add("\naddress: 0x");
    head.addNumber(reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr), 16);
    head.add("\nversion: ");
    head.add(g_version);
    head.add("\npid: ");
    head.addNumber(static_cast<unsigned long long>(::getpid()));
    head.add("\nthread: ");
    head.addNumber(static_cast<unsigned long long>(::gettid()));
    head.add("\nbacktrace:\n");
    writeText(fd, head);

    void* frames[128];
    const int count = ::backtrace(frames, 128);
    ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
}

void restoreDefaults()
{
    for (int sig : kFatalSignals) {
        struct sigaction sa
        {
        };
        sa.sa_handler = SIG_DFL;
        ::sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
}

void onFatalSignal(int sig, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    restoreDefaults();
    // A second fatal signal on another thread while this one is handled ends
    // the process with the default action.
    if (g_handling.exchange(true)) {
        ::raise(sig);
        return;
    }

    if (!tracedByDebugger()) {
        writeDump(sig, info);
        // The action is the program's shutdown routine: it belongs to the
        // thread that installed it and may run once only.
        void (*action)() = g_action.load();
        if (action && ::gettid() == g_actionThread.load()) {
            ::alarm(kActionSeconds);
            action();
        }
        const int fd = g_lockFd.exchange(-1);
        if (fd >= 0)
            ::close(fd);
    }

    errno = savedErrno;
    // Delivered when the handler returns, now with the default action.
    ::raise(sig);
}

} // namespace

bool AppHelper::isKeyRegisterInSharedMemory(const QString& key)
{
    QString error;
    const int fd = openExisting(key, &error);
    bool held = false;
    if (fd >= 0) {
        held = isHeldElsewhere(fd, &error);
        ::close(fd);
    }
    if (!held)
        qCDebug(lcRegistry).noquote() << key << "shared memory attach error: " + error;
    return held;
}

bool AppHelper::registerKeyInSharedMemory(const QString& key, const QString& text)
{
    if (g_keyLock)
        return false;

    const QByteArray bytes = text.toUtf8();
    if (bytes.size() >= kMaxRegisterBytes) {
        qCWarning(lcRegistry).noquote()
            << key << QStringLiteral("shared memory create error: text of %1 bytes does not fit").arg(bytes.size());
        return false;
    }

    g_keyLock = new KeyLock { key, -1 };

    QString error;
    const QString path = lockFilePath(key, &error);
    int fd = -1;
    if (!path.isEmpty()) {
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
        } else if (!lockExclusive(fd)) {
            error = errno == EWOULDBLOCK ? QStringLiteral("already exists")
                                         : QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            fd = -1;
        } else if (::ftruncate(fd, 0) != 0 || !writeAll(fd, bytes.constData(), static_cast<size_t>(bytes.size()))) {
            // Held but unreadable: keep holding, since the account is logged in here.
            qCWarning(lcRegistry).noquote()
                << key << "shared memory write error: " + QString::fromLocal8Bit(std::strerror(errno));
        }
    }
    if (fd < 0) {
        // The object stays, so later registrations stop until unregistration.
        qCWarning(lcRegistry).noquote() << key << "shared memory create error: " + error;
        return false;
    }
    g_keyLock->fd = fd;
    g_lockFd.store(fd);
    return true;
}

QString AppHelper::getRegisterData(const QString& key)
{
    QString error;
    const int fd = openExisting(key, &error);
    if (fd < 0) {
        qCDebug(lcRegistry).noquote() << key << "shared memory attach error: " + error;
        return {};
    }
    if (!isHeldElsewhere(fd, &error)) {
        // A file left by a holder that ended: its text is not current.
        ::close(fd);
        qCDebug(lcRegistry).noquote() << key << "shared memory attach error: " + error;
        return {};
    }
    QByteArray bytes(kMaxRegisterBytes, '\0');
    ssize_t total = 0;
    while (total < kMaxRegisterBytes) {
        const ssize_t n = ::pread(fd, bytes.data() + total, static_cast<size_t>(kMaxRegisterBytes - total), total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += n;
    }
    ::close(fd);
    bytes.truncate(static_cast<int>(total));
    const int end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    QString text = QString::fromUtf8(bytes);
    if (text.isNull())
        text = QLatin1String("");
    return text;
}

void AppHelper::unregisterKeyInSharedMemory()
{
    if (!g_keyLock)
        return;
    if (g_keyLock->fd >= 0) {
        g_lockFd.store(-1);
        // The file stays: removing a lock file that others may be opening
        // would let two processes hold the same key.
        if (::ftruncate(g_keyLock->fd, 0) != 0)
            qCDebug(lcRegistry) << "cannot clear registration text:" << std::strerror(errno);
        ::close(g_keyLock->fd);
    }
    delete g_keyLock;
    g_keyLock = nullptr;
}

void AppHelper::closeDescriptorsOnExec()
{
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder) {
        for (int fd = 3; fd < 1024; ++fd)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        return;
    }
    const int own = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd <= 2 || fd == own)
            continue;
        const int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
    }
    ::closedir(folder);
}

void AppHelper::setUnhandledExceptionFilter(void (*action)())
{
    const QByteArray dir = QFile::encodeName(HvPaths::path(QStringLiteral("dmp")));
    qstrncpy(g_dumpDir, dir.constData(), sizeof g_dumpDir);
    qstrncpy(g_version, HV_BUILD_VERSION, sizeof g_version);

    const time_t now = ::time(nullptr);
    struct tm local
    {
    };
    ::localtime_r(&now, &local);
    g_utcOffset.store(local.tm_gmtoff);

    g_action.store(action);
    g_actionThread.store(::gettid());
    g_handling.store(false);

    // backtrace() loads its unwinder on first use, which is not safe in the handler.
    void* frames[2];
    ::backtrace(frames, 2);

    // Room to run on when the crash is a stack overflow of this thread.
    stack_t stack {};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    if (::sigaltstack(&stack, nullptr) != 0)
        qCWarning(lcRegistry) << "sigaltstack failed:" << std::strerror(errno);

    for (int sig : kFatalSignals) {
        struct sigaction sa
        {
        };
        sa.sa_sigaction = &onFatalSignal;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
}
