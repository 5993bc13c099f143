/*
 * Brings the updater process up and down: private folders, file log, libcurl, download policy,
 * arguments, then the window and its event loop. runUpdater() fixes the order, since the log needs
 * its folder and the argument check already logs. The message handler may be called from the
 * transfer thread as well as the GUI thread, so its file access goes through one mutex. The parsed
 * parameters are handed to the window, which carries out the update.
 */
#include "UpdaterStartup.h"

#include "CMessageBox.h"
#include "HVConfiger.h"
#include "HVShadow.h"
#include "HvPaths.h"
#include "auto_updater.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QJsonDocument>
#include <QMutex>
#include <QRegularExpression>
#include <QSettings>
#include <QTextCodec>
#include <QToolTip>
#include <QVariantMap>

#include <curl/curl.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr auto kLogFile = "config/update.log";

QMutex& logMutex()
{
    static QMutex mutex;
    return mutex;
}

void showErrorBox(const QString& title, const QString& text)
{
    CMessageBox::information(nullptr, title, text, CMessageBox::Ok, 0, true);
}

} // namespace

QString updaterLogPath()
{
    return HvPaths::path(QString::fromLatin1(kLogFile));
}

QString updaterLogLine(QtMsgType type, const QMessageLogContext& context, const QString& message, const QDateTime& time)
{
    QString level;
    // Other types, such as QtInfoMsg, keep an empty level, so their line starts with a blank.
    switch (type) {
    case QtDebugMsg:
        level = QStringLiteral("Debug:");
        break;
    case QtWarningMsg:
        level = QStringLiteral("Warning:");
        break;
    case QtCriticalMsg:
        level = QStringLiteral("Critical:");
        break;
    case QtFatalMsg:
        level = QStringLiteral("Fatal:");
        break;
    default:
        break;
    }
    // Qt passes a null file name when the build leaves out message context, as release builds do
    // by default.
    const QString where = QStringLiteral("File:(%1) Line:(%2)")
                              .arg(QString::fromUtf8(context.file ? context.file : ""))
                              .arg(context.line);
    const QString when = QStringLiteral("(%1)").arg(time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ddd")));
    // The four-argument arg() replaces all markers in one pass, so a "%1" inside the message text
    // stays as it is; chained calls would fill it in.
    return QStringLiteral("%1 %2 %3 %4").arg(level, where, message, when);
}

void updaterMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString line = updaterLogLine(type, context, message, QDateTime::currentDateTime());
    // Held until the line is written, so messages from two threads do not interleave.
    QMutexLocker locker(&logMutex());
    const QByteArray path = QFile::encodeName(updaterLogPath());
    // Private from the first byte; one open-append-close per line.
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray bytes = line.toLocal8Bit() + "\r\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    ::close(fd);
}

QString redactUrlQueries(const QString& text)
{
    static const QRegularExpression query(
        QStringLiteral("(https?://[^?#\\s\"]*)[?#][^\\s\"]*"), QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    return result.replace(query, QStringLiteral("\\1?***"));
}

bool parseUpdaterArgs(UpdaterParams& params)
{
    return parseUpdaterArgs(params, QCoreApplication::arguments(), &showErrorBox);
}

bool parseUpdaterArgs(UpdaterParams& params, const QStringList& arguments, const UpdaterErrorBox& errorBox)
{
    // Without an extra argument the last one is the program's own path; that is no JSON, so
    // parsing rejects it below.
    const QString argument = arguments.isEmpty() ? QString() : arguments.last();
    qDebug() << QStringLiteral("updater启动参数: ") << redactUrlQueries(argument);
    if (argument.isEmpty()) {
        qDebug() << QStringLiteral("未接收到升级参数！");
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(argument.toUtf8());
    if (document.isNull()) {
        qDebug() << QStringLiteral("升级参数格式不合理！");
        return false;
    }
    // JSON that is not an object, such as an array, gives an empty map and is then refused for its
    // missing appPath.
    const QVariantMap map = document.toVariant().toMap();
    // Fields are filled as the checks proceed, so after a false return params may be partly set.
    params.appPath = map.value(QStringLiteral("appPath")).toString();
    if (params.appPath.isEmpty()) {
        qDebug() << QStringLiteral("缺少启动程序路径参数: appPath！");
        return false;
    }
    if (!QFile::exists(params.appPath)) {
        errorBox(QStringLiteral("错误提示"), QStringLiteral("未找到启动程序: ") + params.appPath);
        return false;
    }
    params.appName = map.value(QStringLiteral("appName")).toString();
    params.title = map.value(QStringLiteral("title")).toString();
    params.url = map.value(QStringLiteral("url")).toString();
    if (params.url.isEmpty()) {
        errorBox(QStringLiteral("错误提示"), QStringLiteral("缺少下载地址参数: url！"));
        return false;
    }
    return true;
}

Downloader::Policy updaterPolicy(const QString& configFile)
{
    // Without a configuration file the defaults hold: the system's CAs and https only.
    Downloader::Policy policy;
    if (!QFile::exists(configFile))
        return policy;
    const QSettings settings(configFile, QSettings::IniFormat);
    policy.caFile = settings.value(QStringLiteral("UpdateCaFile")).toString();
    policy.allowPlainHttp
        = settings.value(QStringLiteral("ApiUrl")).toString().trimmed().startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
    return policy;
}

int runUpdater(int argc, char** argv)
{
    // Comes first: fonts, widgets and QCoreApplication::arguments() depend on the application
    // object.
    QApplication app(argc, argv);
    HvPaths::makePrivateDir(HvPaths::path(QStringLiteral("log")));
    // The log lives in config/: without the folder every line would be lost.
    HvPaths::makePrivateDir(HvPaths::path(QStringLiteral("config")));
    qInstallMessageHandler(&updaterMessageHandler);
    HVShadow::Initialize();

    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    QToolTip::setFont(font);
    app.setStyleSheet(QStringLiteral("QToolTip{min-height:30px;max-height:30px;border:1px solid #20a0ff;"
                                     "border-radius:2px;background:white;font-size:12px;}"));

    // Global setup belongs before any transfer thread exists, because libcurl does not promise
    // that it is thread-safe in every build.
    const CURLcode init = curl_global_init(CURL_GLOBAL_ALL);
    if (init != CURLE_OK)
        qCritical() << QStringLiteral("init libcurl failed: ") + QString::fromUtf8(curl_easy_strerror(init));
    Downloader::setPolicy(updaterPolicy(HvPaths::path(QString::fromLatin1(HVConfiger::kConfigFile))));

    auto* params = new UpdaterParams;
    if (parseUpdaterArgs(*params)) {
        auto* window = new auto_updater(params);
        window->show();
        QApplication::exec();
        // The window's destructor waits for the transfer to end, so no libcurl call is running
        // when the global cleanup follows.
        delete window;
    } else {
        // Deleted here only when no window was made from it.
        delete params;
    }

    qDebug() << QStringLiteral("updater exit");
    curl_global_cleanup();
    // Comes after the last log line; a null handler restores Qt's default output.
    qInstallMessageHandler(nullptr);
    return 0;
}
