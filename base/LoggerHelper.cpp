/*
 * Turns Qt's log messages into timestamped, redacted lines in a size-rotated spdlog file.
 * Initialisation reads the INI settings, opens the logger, stores both in one shared LogState and
 * only then hooks Qt's message handler and category filter; shutdown unhooks them before it closes
 * the file. A message is checked against its category's level, then against the ignore list, then
 * redacted and written. The handler and the filter both take the state's read lock, so code that
 * holds the write lock must not log through Qt or install a filter.
 */
#include "LoggerHelper.h"

#include "HvPaths.h"
#include "LogManager.h"
#include "LogRedactor.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QReadWriteLock>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <memory>

namespace {

constexpr auto kDefaultFile = "logs/quorvel.log";
constexpr qint64 kDefaultMaxFileSize = 10 * 1024 * 1024;
// spdlog counts the rotated files beside the current one: with 5, quorvel.log is joined by
// quorvel.1.log to quorvel.5.log, about 60 MB in all at the default size.
constexpr int kDefaultMaxFiles = 5;

struct LogConfig
{
    QString file;
    QtMsgType level = QtInfoMsg;
    qint64 maxFileSize = kDefaultMaxFileSize;
    int maxFiles = kDefaultMaxFiles;
    bool console = false;
    QHash<QString, QtMsgType> categories;
};

// Qt's QtMsgType values are not ordered by severity (info comes after fatal).
int severity(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 0;
    case QtInfoMsg:
        return 1;
    case QtWarningMsg:
        return 2;
    case QtCriticalMsg:
        return 3;
    case QtFatalMsg:
        return 4;
    }
    return 0;
}

// An unknown word returns false and leaves *level as it was, which lets readConfig() keep its
// default after a typing error. "off" maps to fatal, so fatal messages are still logged.
bool parseLevel(const QString& text, QtMsgType* level)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("debug") || t == QLatin1String("trace") || t == QLatin1String("all"))
        *level = QtDebugMsg;
    else if (t == QLatin1String("info"))
        *level = QtInfoMsg;
    else if (t == QLatin1String("warning") || t == QLatin1String("warn"))
        *level = QtWarningMsg;
    else if (t == QLatin1String("critical") || t == QLatin1String("error"))
        *level = QtCriticalMsg;
    else if (t == QLatin1String("fatal") || t == QLatin1String("off"))
        *level = QtFatalMsg;
    else
        return false;
    return true;
}

LogConfig readConfig(const QString& configFile)
{
    LogConfig config;
    config.file = QString::fromLatin1(kDefaultFile);

    QFile file(configFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return config;

    QTextStream in(&file);
    in.setCodec("UTF-8");
    QString section;
    while (!in.atEnd()) {
        QString line = in.readLine();
        // A comment inside a line needs a blank before its mark: "level = info ; debug" is cut to
        // "level = info", while "file = a;b.log" keeps its semicolon. Lines that begin with a mark
        // are skipped further down.
        const int comment = line.indexOf(QRegularExpression(QStringLiteral("\\s[;#]")));
        if (comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // Category names keep their case because they are compared with the names in the code;
        // section names and the keys of [log] are lowercased. A repeated key overrides the earlier
        // one.
        if (section == QLatin1String("categories")) {
            QtMsgType level;
            if (parseLevel(value, &level))
                config.categories.insert(key, level);
        } else if (section == QLatin1String("log")) {
            const QString k = key.toLower();
            if (k == QLatin1String("file") && !value.isEmpty())
                config.file = value;
            else if (k == QLatin1String("level"))
                parseLevel(value, &config.level);
            else if (k == QLatin1String("maxfilesize") && value.toLongLong() > 0)
                config.maxFileSize = value.toLongLong();
            else if (k == QLatin1String("maxfiles") && value.toInt() > 0)
                config.maxFiles = value.toInt();
            else if (k == QLatin1String("console"))
                config.console = (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1"));
        }
    }
    return config;
}

// The lock guards config, filePath and logger. The installed flag and the previous hooks are used
// without it, so initialize() and shutdown() must not overlap.
struct LogState
{
    QReadWriteLock lock;
    LogConfig config;
    QString filePath;
    std::shared_ptr<spdlog::logger> logger;
    QtMessageHandler previousHandler = nullptr;
    QLoggingCategory::CategoryFilter previousFilter = nullptr;
    bool installed = false;
};

LogState& state()
{
    static LogState s;
    return s;
}

// Separate from the LogState lock, so texts can be added before the logger is set up, and
// isIgnored() runs after the handler has released that lock.
QMutex g_ignoreMutex;
QStringList g_ignored;

std::shared_ptr<spdlog::logger> openLogger(const QString& path, const LogConfig& config, bool ownFolder)
{
    // Our own log folder is private; a folder named in the configuration is
    // only made, never narrowed.
    const QString folder = QFileInfo(path).absolutePath();
    if (ownFolder)
        HvPaths::makePrivateDir(folder);
    else
        QDir().mkpath(folder);
    // The logs hold message traffic: every file, rotated ones too, is the
    // user's alone.
    spdlog::file_event_handlers handlers;
    handlers.after_open = [](const spdlog::filename_t& name, std::FILE*) {
        QFile::setPermissions(QString::fromStdString(name),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    };
    try {
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path.toStdString(),
            static_cast<std::size_t>(config.maxFileSize), static_cast<std::size_t>(config.maxFiles), false, handlers);
        // Built directly instead of through spdlog's factory functions, so it is not entered in
        // spdlog's registry and a second logger of the same name can be opened after a rename.
        auto logger = std::make_shared<spdlog::logger>("quorvel", sink);
        // messageHandler() has already put time, level, category and thread into the line.
        logger->set_pattern("%v");
        // Levels are decided before a line gets here, so spdlog itself must let everything
        // through.
        logger->set_level(spdlog::level::trace);
        // Warnings and worse are flushed at once; debug and info lines may stay buffered until
        // flush() or a later warning.
        logger->flush_on(spdlog::level::warn);
        return logger;
    } catch (const spdlog::spdlog_ex& e) {
        // Written straight to stderr: setLogFileSuffix() calls this with the write lock held, and
        // a qWarning() would come back into messageHandler() and wait for that lock forever.
        std::fprintf(stderr, "log file %s cannot be opened: %s\n", qPrintable(path), e.what());
        return nullptr;
    }
}

// Only the exact name matches: an entry for "api" does not apply to "api.http", which gets the
// general level.
QtMsgType levelFor(const LogConfig& config, const char* category)
{
    return config.categories.value(QString::fromUtf8(category), config.level);
}

void categoryFilter(QLoggingCategory* category)
{
    LogState& s = state();
    // The earlier filter runs first and sets its own choice; the loop below only switches types
    // off, so it can narrow that choice but never widen it.
    if (s.previousFilter)
        s.previousFilter(category);
    QReadLocker locker(&s.lock);
    const int minimum = severity(levelFor(s.config, category->categoryName()));
    for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg}) {
        if (severity(type) < minimum)
            category->setEnabled(type, false);
    }
}

const char* levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "DEBUG";
    case QtInfoMsg:
        return "INFO";
    case QtWarningMsg:
        return "WARN";
    case QtCriticalMsg:
        return "ERROR";
    case QtFatalMsg:
        return "FATAL";
    }
    return "";
}

// The level does not show in the text; it decides whether flush_on() flushes the line.
spdlog::level::level_enum spdLevel(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return spdlog::level::debug;
    case QtInfoMsg:
        return spdlog::level::info;
    case QtWarningMsg:
        return spdlog::level::warn;
    case QtCriticalMsg:
        return spdlog::level::err;
    case QtFatalMsg:
        return spdlog::level::critical;
    }
    return spdlog::level::info;
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogState& s = state();
    std::shared_ptr<spdlog::logger> logger;
    bool console = false;
    {
        QReadLocker locker(&s.lock);
        // The copied pointer keeps the logger alive after the lock is released, even if another
        // thread replaces it meanwhile.
        logger = s.logger;
        console = s.config.console;
        // The default category is not filtered by the category filter.
        const char* category = context.category ? context.category : "default";
        if (type != QtFatalMsg && severity(type) < severity(levelFor(s.config, category)))
            return;
    }
    // Matched against the raw message, before redaction and without the time or category prefix.
    if (LogManager::isIgnored(message))
        return;

    // The several-argument form of arg() fills all places in one pass, so a "%1" inside the
    // message stays as it is.
    const QString line = QStringLiteral("%1 [%2] [%3] [%4] %5")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
                                  QLatin1String(levelName(type)),
                                  QString::fromUtf8(context.category ? context.category : "default"),
                                  QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()), 16),
                                  LogRedactor::redact(message));
    const QByteArray utf8 = line.toUtf8();
    // Passed as plain text and not as a format string, so braces in a message are not interpreted.
    if (logger)
        logger->log(spdLevel(type), std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    if (console || !logger)
        std::fprintf(stderr, "%s\n", utf8.constData());
    if (type == QtFatalMsg) {
        if (logger)
            logger->flush();
        std::abort();
    }
}

// "../a b" first becomes ".._a_b" and then, without its leading dots, "_a_b". A suffix of dots
// alone ends up empty, and setLogFileSuffix() then changes nothing.
QString sanitizedSuffix(const QString& suffix)
{
    QString out;
    for (const QChar c : suffix) {
        // Names may hold any script; only path-significant characters go.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.isSpace() || c.unicode() < 0x20
            || QStringLiteral(":*?\"<>|").contains(c))
            out += QLatin1Char('_');
        else
            out += c;
    }
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    return out;
}

} // namespace

void LogManager::addIgnoreLogText(const QString& text)
{
    // Every line contains the empty text, so storing it would drop the whole log.
    if (text.isEmpty())
        return;
    QMutexLocker locker(&g_ignoreMutex);
    if (!g_ignored.contains(text))
        g_ignored << text;
}

QStringList LogManager::ignoredTexts()
{
    QMutexLocker locker(&g_ignoreMutex);
    return g_ignored;
}

bool LogManager::isIgnored(const QString& line)
{
    QMutexLocker locker(&g_ignoreMutex);
    for (const QString& text : qAsConst(g_ignored)) {
        if (line.contains(text))
            return true;
    }
    return false;
}

bool LoggerHelper::initialize(const QString& configFile)
{
    LogState& s = state();
    LogConfig config = readConfig(configFile);
    QString path = config.file;
    const bool ownFolder = QFileInfo(path).isRelative();
    if (ownFolder)
        path = HvPaths::path(path);
    // Opened before any state changes: on failure an earlier logger and its hooks go on working.
    auto logger = openLogger(path, config, ownFolder);
    if (!logger)
        return false;
    {
        // The lock must be released before installFilter(), which calls categoryFilter() for the
        // registered categories on this same thread, and that takes the read lock.
        QWriteLocker locker(&s.lock);
        s.config = config;
        s.filePath = path;
        s.logger = logger;
    }
    // The previous hooks are saved once only. Saving them again would record our own functions as
    // the previous ones, and categoryFilter() would then call itself without end.
    if (!s.installed) {
        s.installed = true;
        s.previousHandler = qInstallMessageHandler(&messageHandler);
        s.previousFilter = QLoggingCategory::installFilter(&categoryFilter);
    } else {
        // Re-run the filter over every category with the new levels.
        QLoggingCategory::installFilter(&categoryFilter);
    }
    return true;
}

void LoggerHelper::setLogFileSuffix(const QString& suffix)
{
    LogState& s = state();
    QWriteLocker locker(&s.lock);
    if (!s.logger)
        return;
    const QString clean = sanitizedSuffix(suffix);
    if (clean.isEmpty())
        return;
    const QFileInfo current(s.filePath);
    // The suffix always goes after the configured name, not after a previous suffix.
    QString configured = s.config.file;
    const bool ownFolder = QFileInfo(configured).isRelative();
    if (ownFolder)
        configured = HvPaths::path(configured);
    const QFileInfo base(configured);
    const QString ext = base.suffix();
    // With "logs/app.v2.log" and the suffix "u1" the name is "app.v2_u1.log". config.file is never
    // changed here, so a following "u2" gives "app.v2_u2.log".
    const QString target = base.absolutePath() + QLatin1Char('/') + base.completeBaseName() + QLatin1Char('_') + clean
                           + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
    if (target == current.absoluteFilePath())
        return;

    s.logger->flush();
    // Released before the rename, since Windows normally refuses to rename a file that is open.
    s.logger.reset();
    // An existing target is kept and appended to, and the old file then stays under its own name.
    // Files already rotated are not renamed.
    if (!QFile::exists(target))
        QFile::rename(current.absoluteFilePath(), target);
    s.logger = openLogger(target, s.config, ownFolder);
    s.filePath = target;
    if (!s.logger) {
        // Keep logging somewhere rather than nowhere.
        s.logger = openLogger(current.absoluteFilePath(), s.config, ownFolder);
        s.filePath = current.absoluteFilePath();
    }
}

QString LoggerHelper::logFilePath()
{
    LogState& s = state();
    QReadLocker locker(&s.lock);
    return s.filePath;
}

void LoggerHelper::flush()
{
    LogState& s = state();
    QReadLocker locker(&s.lock);
    if (s.logger)
        s.logger->flush();
}

void LoggerHelper::shutdown()
{
    LogState& s = state();
    if (s.installed) {
        // Qt's hooks go back first, so new messages no longer arrive here when the logger is
        // released. A second call finds nothing installed and skips this.
        qInstallMessageHandler(s.previousHandler);
        QLoggingCategory::installFilter(s.previousFilter);
        s.installed = false;
    }
    QWriteLocker locker(&s.lock);
    if (s.logger)
        s.logger->flush();
    s.logger.reset();
    s.filePath.clear();
}
