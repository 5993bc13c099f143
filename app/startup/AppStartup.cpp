#include "AppStartup.h"

#include "AppHelper.h"
#include "AttachmentSendQueue.h"
#include "BusinessImplExt.h"
#include "CHVMessageBox.h"
#include "DefaultPersistenceService.h"
#include "DesktopTools.h"
#include "GraphicsWarmUp.h"
#include "HVBrokenPipe.h"
#include "HVCodecImpl.h"
#include "HVConfiger.h"
#include "HVContextEvent.h"
#include "HVEventMessage.h"
#include "HVLoginInfo.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "HVShadow.h"
#include "HvPaths.h"
#include "IContextService.h"
#include "LocalServer.h"
#include "LogManager.h"
#include "LoggerHelper.h"
#include "ProgramWindows.h"
#include "SessionData.h"
#include "WebEngine.h"
#include "frmlogin.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextCodec>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>
#include <QUuid>
#include <QtCore/private/qlocale_p.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

QStringList g_restartArgs;
QString g_strFontFamily = QStringLiteral("微软雅黑");

namespace {

constexpr auto kFontResource = "WenQuanYi Micro Hei.FOT";
// The family of the bundled font, under its Chinese and its English name:
// the font list names a family in the system's language only.
constexpr auto kFallbackFontFamily = "文泉驿微米黑";
constexpr auto kFallbackFontFamilyEnglish = "WenQuanYi Micro Hei";
constexpr int kMinThreads = 10;
constexpr int kReloginSeconds = 6;
constexpr int kReloginIntervalMs = 100;
// The identity text was read into a buffer of 1000 bytes.
constexpr int kIdentityBytes = 999;

// Qt's translation that, while it lives, also makes the system locale
// Chinese: Qt's file dialogs date their files in the system locale, which on
// a machine set to C or English names the months in English.
class QtChineseTranslator final : public QTranslator
{
    class ChineseSystemLocale final : public QSystemLocale
    {
    public:
        // Nothing from the machine: formats come from the fallback, names
        // from its locale (Qt takes a system locale's names from C's tables).
        QVariant query(QueryType type, QVariant in) const override
        {
            const QLocale chinese = fallbackUiLocale();
            const int index = in.toInt();
            switch (type) {
            case MonthNameLong:
                return chinese.monthName(index, QLocale::LongFormat);
            case MonthNameShort:
                return chinese.monthName(index, QLocale::ShortFormat);
            case StandaloneMonthNameLong:
                return chinese.standaloneMonthName(index, QLocale::LongFormat);
            case StandaloneMonthNameShort:
                return chinese.standaloneMonthName(index, QLocale::ShortFormat);
            case DayNameLong:
                return chinese.dayName(index, QLocale::LongFormat);
            case DayNameShort:
                return chinese.dayName(index, QLocale::ShortFormat);
            default:
                return QVariant();
            }
        }
        QLocale fallbackUiLocale() const override { return QLocale(QLocale::Chinese, QLocale::China); }
    };

    ChineseSystemLocale m_systemLocale;
};

MainWindowHooks& mainWindowHooks()
{
    static MainWindowHooks hooks;
    return hooks;
}

struct ScreensInstaller
{
    std::function<bool()> install;
    bool tried = false;
    bool installed = false;
};

ScreensInstaller& screensInstaller()
{
    static ScreensInstaller installer;
    return installer;
}

// Runs the installer the first time and reports its failure then, in a box
// over parent; later calls give the first answer.
bool screensReady(QWidget* parent)
{
    ScreensInstaller& installer = screensInstaller();
    if (!installer.tried) {
        installer.tried = true;
        installer.installed = !installer.install || installer.install();
        if (!installer.installed)
            CHVMessageBox::error(parent, QStringLiteral("启动失败"), QStringLiteral("程序文件不完整，请重新安装。"));
    }
    return installer.installed;
}

bool screensFailed()
{
    const ScreensInstaller& installer = screensInstaller();
    return installer.tried && !installer.installed;
}

// Opens the screens once the login window has painted: the engine they bring
// is the slowest part of a start, and the window needs none of it.
class InstallScreensAfterPaint final : public QObject
{
public:
    explicit InstallScreensAfterPaint(QDialog* login)
        : QObject(login)
        , m_login(login)
    {
        login->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_login && event->type() == QEvent::Paint) {
            m_login->removeEventFilter(this);
            // Windows made from now on may hold the pages' GL views.
            QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, false);
            // After this paint has reached the screen.
            QTimer::singleShot(0, m_login, [login = m_login] {
                GraphicsWarmUp::finish();
                if (!screensReady(login))
                    login->reject();
            });
        }
        return false;
    }

private:
    QDialog* m_login;
};

RestartTicket& ticketStore()
{
    static RestartTicket ticket;
    return ticket;
}

// What is left of the shutdown once the user has chosen to leave (the IM
// account, REST calls still on the pool, the exit routines) must not keep the
// program alive when a peer is slow or gone.
constexpr int kShutdownGraceMs = 1500;
// Most of that grace goes to the tasks still on the pool.
constexpr int kTaskDrainMs = 1000;
constexpr int kDrainSliceMs = 10;

void armShutdownDeadline(int code)
{
    LoggerHelper::flush();
    armExitDeadline(kShutdownGraceMs, code);
}

QString fontFile()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/font/wqy-microhei.ttc");
}

bool isRestartArg(const QString& arg)
{
    return arg.startsWith(QLatin1String("restart"));
}

// Watches the first platform event after a silent re-login starts.
class ReloginObserver final : public QObject
{
    Q_OBJECT

public:
    bool done = false;
    bool success = false;

public slots:
    void onEvent(uint type, HVEventMessage)
    {
        if (done)
            return;
        success = type == 1;
        done = true;
    }
};

// Stands in for the main window until its own area provides one.
QWidget* createPlaceholderMainWindow()
{
    auto* window = new QMainWindow;
    window->setWindowTitle(QGuiApplication::applicationDisplayName());
    auto* label = new QLabel(QStringLiteral("已登录"), window);
    label->setAlignment(Qt::AlignCenter);
    window->setCentralWidget(label);
    window->resize(800, 600);
    return window;
}

void takeAccountKeyAfterLogin(bool& loggedIn)
{
    IContextService* context = HVPlatform::instance()->getContextService();
    HVLoginInfo* info = context ? context->GetLoginInfo() : nullptr;
    // A token login carries no account; the ticket names the one it restarts.
    QString id = info ? info->getID() : QString();
    if (id.isEmpty())
        id = startupRestartTicket().account;
    if (!AppHelper::registerKeyInSharedMemory(frmlogin::loggedInAccountKey(id), QString())) {
        qWarning() << "silent re-login refused: the account is logged in elsewhere";
        HVPlatform::instance()->LoginOut();
        loggedIn = false;
    }
}

} // namespace

void initMessageBoxStyle()
{
    CHVMessageBox::m_gWidth = 360;
    CHVMessageBox::m_gHeight = 254;
    CHVMessageBox::g_strMsgBoxStyleSheet = QStringLiteral(
        "QDialog{background-color:#ffffff;border:0px;}"
        "QDialog QFrame#dialogbase_titleBackground{min-height:36px;max-height:36px;border-top:1px solid #d3dce6;"
        "border-right:1px solid #d3dce6;border-left:1px solid #d3dce6;border-bottom:0px;background-color:#ffffff;}"
        "QDialog QFrame#dialogbase_contentBackground{border-top:0px;border-right:1px solid #d3dce6;"
        "border-bottom:1px solid #d3dce6;border-left:1px solid #d3dce6;background-color:#ffffff;}"
        "QDialog QLabel#dialogbase_titleText{background-color:transparent;border:0px;font:16px;color:#222222;}"
        "QDialog QPushButton#dialogbase_btnClose{width:36px;height:26px;border:0px;background-color:transparent;"
        "border-image:url(:/Resources/login/X1.png);}"
        "QDialog QPushButton#dialogbase_btnClose:hover{border:0px;background-color:transparent;"
        "border-image:url(:/Resources/login/X2.png);}"
        "QDialog QPushButton#dialogbase_btnClose:pressed{border:0px;background-color:transparent;"
        "border-image:url(:/Resources/login/X2.png);}"
        "QDialog QPushButton[msgBox_btnFun=\"function\"]{width:90px;height:30px;border:1px solid #2087d3;"
        "border-radius:2px;background-color:#ffffff;color:#2087d3;font:14px;}"
        "QDialog QPushButton[msgBox_btnFun=\"function\"]:hover{border:0px solid #2087d3;border-radius:2px;"
        "background-color:#4ab0fb;color:#ffffff;font:14px;}"
        "QDialog QPushButton[msgBox_btnFun=\"function\"]:pressed{border:0px solid #2087d3;border-radius:2px;"
        "background-color:#29a1f7;color:#ffffff;font:14px;}"
        "QDialog QPushButton[msgBox_btnPositive=\"function\"]{width:90px;height:30px;border:0px;border-radius:2px;"
        "background-color:#4ab0fb;color:#ffffff;font:14px;}"
        "QDialog QPushButton[msgBox_btnPositive=\"function\"]:hover{border:0px;border-radius:2px;"
        "background-color:#29a1f7;color:#ffffff;font:14px;}"
        "QDialog QPushButton[msgBox_btnPositive=\"function\"]:pressed{border:0px;border-radius:2px;"
        "background-color:#29a1f7;color:#ffffff;font:14px;}"
        "QDialog QCheckBox#msgChcekBox_question{font:14px;color:#818181;spacing:10px;}"
        "QDialog QCheckBox#msgChcekBox_question::indicator{width:16px;height:16px;}"
        "QDialog QCheckBox#msgChcekBox_question::indicator:checked{border-image:url(:/Resources/login/opt_set.png);}"
        "QDialog QCheckBox#msgChcekBox_question::indicator:checked:hover{"
        "border-image:url(:/Resources/login/opt_set_hover.png);}"
        "QDialog QCheckBox#msgChcekBox_question::indicator:unchecked{border-image:url(:/Resources/login/opt_nor.png);}"
        "QDialog QCheckBox#msgChcekBox_question::indicator:unchecked:hover{"
        "border-image:url(:/Resources/login/opt_nor_hover.png);}"
        "QDialog QLabel#msgBox_text{margin:0px 20px 0px 20px;font:16px;color:#222222;}"
        "QDialog QLabel#msgBox_icon[msgBox_type=\"Information\"]{margin:0px 0px 0px 30px;min-width:35px;max-width:35px;"
        "min-height:35px;max-height:35px;border-image:url(:/Resources/information.png);}"
        "QDialog QLabel#msgBox_icon[msgBox_type=\"Question\"]{margin:0px 0px 0px 30px;min-width:35px;max-width:35px;"
        "min-height:35px;max-height:35px;border-image:url(:/Resources/question.png);}"
        "QDialog QLabel#msgBox_icon[msgBox_type=\"Warning\"]{margin:0px 0px 0px 30px;min-width:35px;max-width:35px;"
        "min-height:35px;max-height:35px;border-image:url(:/Resources/information.png);}"
        "QDialog QLabel#msgBox_icon[msgBox_type=\"Error\"]{margin:0px 0px 0px 30px;min-width:35px;max-width:35px;"
        "min-height:35px;max-height:35px;border-image:url(:/Resources/error.png);}"
        "QDialog QLabel#msgBox_icon[msgBox_type=\"Success\"]{margin:0px 0px 0px 30px;min-width:35px;max-width:35px;"
        "min-height:35px;max-height:35px;border-image:url(:/Resources/success.png);}");
}

void setMainWindowHooks(MainWindowHooks hooks)
{
    mainWindowHooks() = std::move(hooks);
}

void setScreensInstaller(std::function<bool()> install)
{
    screensInstaller() = ScreensInstaller { std::move(install) };
}

QVariantMap parseIdentityRecord(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > kIdentityBytes) {
        bytes.truncate(kIdentityBytes);
        // Never end inside a UTF-8 sequence.
        while (!bytes.isEmpty() && (static_cast<unsigned char>(bytes.back()) & 0xC0) == 0x80)
            bytes.chop(1);
        if (!bytes.isEmpty() && (static_cast<unsigned char>(bytes.back()) & 0x80))
            bytes.chop(1);
    }
    const QString json = QString::fromUtf8(bytes).replace(QLatin1Char('\''), QLatin1Char('"'));
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    return doc.isObject() ? doc.object().toVariantMap() : QVariantMap();
}

QString takeLauncherIdentity(int& argc, char** argv, const char* appended)
{
    if (!appended || argc < 2 || !argv[argc - 1] || std::strcmp(argv[argc - 1], appended) != 0)
        return QString();
    const QString identity = QString::fromUtf8(argv[argc - 1]);
    --argc;
    return identity;
}

int parseVersionCode(const QString& text)
{
    bool ok = false;
    const int code = text.trimmed().toInt(&ok);
    return ok ? code : 0;
}

bool waitFor(const std::function<bool()>& condition, int seconds, int intervalMs)
{
    QCoreApplication* app = QCoreApplication::instance();
    const bool guiThread = app && QThread::currentThread() == app->thread();
    const QDateTime deadline = QDateTime::currentDateTime().addSecs(seconds);
    for (;;) {
        if (guiThread)
            QCoreApplication::processEvents(QEventLoop::AllEvents, intervalMs);
        else
            QThread::msleep(static_cast<unsigned long>(intervalMs));
        if (condition())
            return true;
        if (QDateTime::currentDateTime() >= deadline || QCoreApplication::closingDown())
            return false;
        // processEvents returns at once when nothing is pending.
        if (guiThread)
            QThread::msleep(static_cast<unsigned long>(qMin(intervalMs, 10)));
    }
}

QString restartTicketDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = HvPaths::path(QStringLiteral("config"));
    return dir;
}

QStringList makeRestartArgs(const QStringList& currentArgs, RestartMode mode, const RestartTicket& ticket)
{
    QStringList args;
    for (int i = 1; i < currentArgs.size(); ++i) {
        const QString& arg = currentArgs.at(i);
        if (isRestartArg(arg) || arg == QLatin1String("logout") || arg == QLatin1String("skip_update"))
            continue;
        args << arg;
    }
    args << QStringLiteral("skip_update");

    QJsonObject secret;
    if (mode == RestartMode::Token && !ticket.token.isEmpty()) {
        secret.insert(QStringLiteral("token"), ticket.token);
        secret.insert(QStringLiteral("account"), ticket.account);
    } else if (mode == RestartMode::Account && !ticket.account.isEmpty()) {
        secret.insert(QStringLiteral("account"), ticket.account);
        secret.insert(QStringLiteral("password"), ticket.password);
    }
    if (secret.isEmpty()) {
        args << QStringLiteral("logout");
        return args;
    }

    const QString dir = restartTicketDir();
    HvPaths::makePrivateDir(dir);
    const QString path = dir + QStringLiteral("/quorvel-restart-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    QFile file(path);
    // 0600 from the first byte: the file never exists with wider rights.
    const mode_t old = ::umask(077);
    const bool opened = file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    ::umask(old);
    if (!opened || file.write(QJsonDocument(secret).toJson(QJsonDocument::Compact)) < 0) {
        qWarning() << "restart ticket not written; the next start shows the login window";
        file.remove();
        args << QStringLiteral("logout");
        return args;
    }
    file.close();
    args << QStringLiteral("restart|") + path;
    return args;
}

RestartTicket readRestartTicket(const QStringList& args)
{
    RestartTicket ticket;
    for (const QString& arg : args) {
        if (!isRestartArg(arg))
            continue;
        const QStringList parts = arg.split(QLatin1Char('|'));
        if (parts.size() != 2)
            continue;
        const QString path = parts.at(1);
        const QFileInfo info(path);
        if (info.absolutePath() != QFileInfo(restartTicketDir()).absoluteFilePath()
            || !info.fileName().startsWith(QLatin1String("quorvel-restart-")))
            break;
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()
            || (st.st_mode & 077) != 0)
            break;
        QFile file(path);
        QByteArray data;
        if (file.open(QIODevice::ReadOnly))
            data = file.read(64 * 1024);
        file.remove();
        const QJsonObject secret = QJsonDocument::fromJson(data).object();
        ticket.token = secret.value(QStringLiteral("token")).toString();
        ticket.account = secret.value(QStringLiteral("account")).toString();
        ticket.password = secret.value(QStringLiteral("password")).toString();
        ticket.present = !ticket.token.isEmpty() || !ticket.account.isEmpty();
        break;
    }
    return ticket;
}

const RestartTicket& startupRestartTicket()
{
    return ticketStore();
}

void setStartupRestartTicket(const RestartTicket& ticket)
{
    ticketStore() = ticket;
}

void armExitDeadline(int ms, int code)
{
    // Nothing here may touch what the exit is tearing down: no logging.
    std::thread([ms, code] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        ::_exit(code);
    }).detach();
}

bool startSuccessor(const QString& program, const QStringList& args)
{
    // The successor's silent re-login takes this account's key at once; held
    // here until the shutdown, it would be refused as a login elsewhere.
    AppHelper::unregisterKeyInSharedMemory();
    return AppHelper::startDetached(program, args);
}

QTranslator* installQtChinese()
{
    // Calendars take their month and day names from the locale, not from
    // the translations.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto* translator = new QtChineseTranslator;
    if (translator->load(QStringLiteral(":/Resources/qt_zh_CN.qm")))
        QCoreApplication::installTranslator(translator);
    return translator;
}

void initLogging()
{
    LoggerHelper::initialize(HvPaths::path(QStringLiteral("config/hv4_logs.conf")));
    LogManager::addIgnoreLogText(QStringLiteral("libpng warning: iCCP: known incorrect sRGB profile"));
    LogManager::addIgnoreLogText(QStringLiteral("libpng warning: iCCP: cHRM chunk does not match sRGB"));
    LogManager::addIgnoreLogText(QStringLiteral("QFSFileEngine::open: No file name specified"));
}

bool drainTaskPool(int ms)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    const QDeadlineTimer deadline(ms);
    for (;;) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        if (pool->waitForDone(kDrainSliceMs))
            return true;
        if (deadline.hasExpired())
            return false;
    }
}

void shutdownApp()
{
    GraphicsWarmUp::finish();
    shutdownCef();
    HVPlatform::instance()->uninit();
    AppHelper::unregisterKeyInSharedMemory();
    AppHelper::removeFont(QString::fromLatin1(kFontResource), fontFile());
    stopLocalServer();
    HVOssInterface::GetInstance()->UninitOss();
}

int appMain(int argc, char** argv, const QString& identityText, const QString& versionText)
{
    HvPaths::pinBaseDir();
    HVBrokenPipe::ignore();
    AppHelper::setUnhandledExceptionFilter(&shutdownApp);

    const QVariantMap identity = parseIdentityRecord(identityText);
    const QString appKey = identity.value(QStringLiteral("AppKey")).toString();
    HVConfiger::instance()->setVersionCode(parseVersionCode(versionText));

    initializeCef();
    HVShadow::Initialize();
    initMessageBoxStyle();

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    auto* app = new QApplication(argc, argv);
    // The bundled font only where the system has neither family: it is five
    // megabytes to read and parse before the login window can paint.
    const QStringList families = QFontDatabase().families();
    const bool systemFallback = families.contains(QString::fromUtf8(kFallbackFontFamily))
        || families.contains(QString::fromLatin1(kFallbackFontFamilyEnglish));
    if (!families.contains(g_strFontFamily) && !systemFallback)
        AppHelper::addFont(QString::fromLatin1(kFontResource), fontFile());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/Resources/tks_logo.png")));
    QCoreApplication::setApplicationVersion(getAppFileVersion());
    QCoreApplication::setApplicationName(identity.value(QStringLiteral("AppCode")).toString());
    QGuiApplication::setApplicationDisplayName(identity.value(QStringLiteral("AppTitle")).toString());

    HvPaths::makePrivateDir(HvPaths::path(QStringLiteral("config")));
    HVConfiger* config = HVConfiger::instance();
    config->init(HvPaths::path(QString::fromLatin1(HVConfiger::kConfigFile)));
    config->setAppKey(appKey);
    config->setAppSlogan(identity.value(QStringLiteral("AppSlogan")).toString());
    if (config->getClientType().isEmpty() || config->getSingleGroup().isEmpty())
        config->setSingleGroup(identity.value(QStringLiteral("AppGroup")).toString());

    QTextCodec::setCodecForLocale(QTextCodec::codecForLocale());

    auto* widgetsTranslator = new QTranslator;
    if (widgetsTranslator->load(QStringLiteral(":/Resources/widgets.qm")))
        QCoreApplication::installTranslator(widgetsTranslator);
    QTranslator* qtTranslator = installQtChinese();

    // Without the first family the second is there: the system's or the bundled one.
    if (!families.contains(g_strFontFamily))
        g_strFontFamily = QString::fromUtf8(kFallbackFontFamily);
    QFont font(g_strFontFamily);
    font.setPixelSize(12);
    QApplication::setFont(font);
    QToolTip::setFont(font);

    initLogging();

    const QStringList args = QCoreApplication::arguments();
    QString joined;
    for (const QString& arg : args)
        joined += arg + QLatin1Char('\n');
    qDebug().noquote() << QStringLiteral("app start : ") + joined;

    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->maxThreadCount() < kMinThreads) {
        pool->setMaxThreadCount(kMinThreads);
        qDebug().noquote() << QStringLiteral("修改最大线程数为%1").arg(pool->maxThreadCount());
    }

    auto* codec = new HVCodecImpl;
    auto* persistence = new DefaultPersistenceService;
    auto* business = new BusinessImplExt;
    HVPlatform::instance()->init(business, persistence, codec);
    // The stores' SQL driver was the last plugin before the login window.
    GraphicsWarmUp::start();
    // Takes up attachments an earlier run left uploading once IM connects.
    AttachmentSendQueue::instance();

    if (joined.contains(QLatin1String("restart")))
        setStartupRestartTicket(readRestartTicket(args));
    const QString token = startupRestartTicket().token;

    bool loggedIn = false;
    // A silent re-login reaches the main window before anything paints.
    if (!token.isEmpty() && screensReady(nullptr)) {
        SessionData::setAccessToken(token);
        ReloginObserver observer;
        HVPlatform::instance()->Register(&observer, SLOT(onEvent(uint, HVEventMessage)));
        HVLoginInfo info;
        info.setLoginModel(2);
        HVPlatform::instance()->DoLogin(info);
        waitFor([&observer] { return observer.done; }, kReloginSeconds, kReloginIntervalMs);
        loggedIn = observer.success;
        if (loggedIn)
            takeAccountKeyAfterLogin(loggedIn);
    }

    if (!loggedIn && !screensFailed()) {
        // The login window draws without GL: as a GL-capable window it would
        // load the GL driver on this thread before its first paint, while
        // the warm-up loads it beside the window.
        QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
        frmlogin login;
        login.setWindowTitle(QGuiApplication::applicationDisplayName());
        new InstallScreensAfterPaint(&login);
        loggedIn = login.exec() == QDialog::Accepted;
        QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, false);
    }
    if (loggedIn && !screensReady(nullptr))
        loggedIn = false;

    registerScreenshotHotKey();
    startLocalServer();

    int result = screensFailed() ? 1 : 0;
    if (loggedIn) {
        MainWindowHooks& hooks = mainWindowHooks();
        g_pMainWindow = hooks.create ? hooks.create() : createPlaceholderMainWindow();
        g_pMainWindow->show();
        // A silent re-login paints no login window: the driver is loaded now.
        GraphicsWarmUp::finish();
        result = QApplication::exec();
        armShutdownDeadline(result);
        if (hooks.release)
            hooks.release(g_pMainWindow);
        else
            delete g_pMainWindow;
        g_pMainWindow = nullptr;
    }

    if (!loggedIn)
        armShutdownDeadline(result);
    if (!g_restartArgs.isEmpty())
        startSuccessor(QCoreApplication::applicationFilePath(), g_restartArgs);

    // Tasks still on the pool (session details, roster look-ups, room notices)
    // use the IM account, the context store and object storage, which the
    // shutdown releases: they finish first, as far as the grace allows. The
    // login's own tasks stop at once.
    HVPlatform::instance()->stopLogin();
    if (!drainTaskPool(kTaskDrainMs))
        qWarning().noquote() << QStringLiteral("exit: tasks still running on the thread pool");
    shutdownApp();

    delete qtTranslator;
    delete widgetsTranslator;
    delete app;
    return result;
}

#include "AppStartup.moc"
