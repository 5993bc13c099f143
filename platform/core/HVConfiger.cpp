/*
 * Loads settings from an INI file into members, serves them through getters and writes some
 * changes back. init creates the QSettings object that writeSetting and getValue depend on, so it
 * has to run before a setter can reach the file. The IM server arrives later through setImServer,
 * which raises a ready flag that other threads can poll. The domain texts are built from the base
 * domain at each call, while the business base URL is worked out from the tools host and then
 * kept.
 */
#include "HVConfiger.h"

#include "HVSingletonHolder.h"
#include "HvPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

constexpr auto kApiUrl = "ApiUrl";
constexpr auto kAutoUpdateUrl = "AutoUpdateUrl";
constexpr auto kToolsHost = "ToolsHost";
constexpr auto kClientType = "ClientType";
constexpr auto kDevTools = "DevTools";
constexpr auto kSingleGroup = "SingleGroup";
constexpr auto kAboutUrl = "AboutUrl";
constexpr auto kHelpUrl = "HelpUrl";

} // namespace

HVConfiger::HVConfiger()
    : ValueObject(5)
{
}

HVConfiger::~HVConfiger() = default;

// The constructor is protected, so the holder is given this function to build the object.
HVConfiger* HVConfiger::createInstance()
{
    return new HVConfiger();
}

HVConfiger* HVConfiger::instance()
{
    return HVSingletonHolder<HVConfiger>::instance(&HVConfiger::createInstance);
}

void HVConfiger::init(const QString& path)
{
    m_settingsPath = path;
    // Must exist before the setters below run, or writeSetting would drop their values.
    m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);

    const QFileInfo info(path);
    QDir folder = info.absoluteDir();
    if (!folder.exists())
        HvPaths::makePrivateDir(folder.absolutePath());

    if (info.exists()) {
        // A key missing from the file reads as an empty text.
        const auto read
            = [this](const char* key) { return m_settings->value(QLatin1String(key), QString()).toString(); };
        m_autoUpdateUrl = read(kAutoUpdateUrl);
        m_apiUrl = read(kApiUrl);
        m_toolsHost = read(kToolsHost);
        m_clientType = read(kClientType);
        m_devTools = read(kDevTools);
        m_singleGroup = read(kSingleGroup);
    } else {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.close();
        // The IM server is not known yet: the file gets its keys, but the IM
        // configuration is left not ready until setImServer is called.
        setApiUrl(QString());
        setAutoUpdateUrl(QString());
        setToolsHost(QString());
        m_settings->sync();
    }

    // Other threads may be reading the base domain, so clearing it takes the write lock; it stays
    // empty until setImServer.
    QWriteLocker locker(&m_imLock);
    m_baseDomain.clear();
}

// Before init there is no store, so a setter changes its member and nothing on disk.
void HVConfiger::writeSetting(const QString& key, const QString& value)
{
    if (m_settings)
        m_settings->setValue(key, value);
}

QString HVConfiger::getApiUrl()
{
    return m_apiUrl;
}

void HVConfiger::setApiUrl(QString url)
{
    m_apiUrl = url;
    writeSetting(QLatin1String(kApiUrl), url);
}

QString HVConfiger::getAutoUpdateUrl()
{
    return m_autoUpdateUrl;
}

void HVConfiger::setAutoUpdateUrl(QString url)
{
    m_autoUpdateUrl = url;
    writeSetting(QLatin1String(kAutoUpdateUrl), url);
}

QString HVConfiger::getAboutUrl()
{
    return m_aboutUrl;
}

void HVConfiger::setAboutUrl(QString url)
{
    m_aboutUrl = url;
    writeSetting(QLatin1String(kAboutUrl), url);
}

QString HVConfiger::getHelpUrl()
{
    return m_helpUrl;
}

void HVConfiger::setHelpUrl(QString url)
{
    m_helpUrl = url;
    writeSetting(QLatin1String(kHelpUrl), url);
}

QString HVConfiger::getClientType()
{
    // Text that is not a decimal number counts as 0 and takes the default branch, as do an empty
    // text and numbers such as 7; "2" gives an empty name.
    bool ok = false;
    const int type = m_clientType.toInt(&ok, 10);
    switch (ok ? type : 0) {
    case 1:
        return QStringLiteral("试运行");
    case 2:
        return QString();
    case 3:
        return QStringLiteral("开发");
    default:
        return QStringLiteral("测试");
    }
}

void HVConfiger::setClientType(QString type)
{
    m_clientType = type;
    writeSetting(QLatin1String(kClientType), type);
}

QString HVConfiger::getToolsHost()
{
    return m_toolsHost;
}

void HVConfiger::setToolsHost(QString host)
{
    if (!host.isEmpty())
        m_toolsHost = host;
}

void HVConfiger::setImServer(QString baseDomain, QString host, unsigned port)
{
    {
        QWriteLocker locker(&m_imLock);
        m_baseDomain = baseDomain;
        m_imHost = host;
        m_imPort = port;
    }
    // Set once all three values are in place. This release store pairs with the acquire load in
    // isImConfigReady, so a thread that reads true also finds the values written above.
    m_imConfigReady.store(true, std::memory_order_release);
}

QString HVConfiger::getBaseDomain()
{
    QReadLocker locker(&m_imLock);
    return m_baseDomain;
}

QString HVConfiger::getImHost()
{
    QReadLocker locker(&m_imLock);
    return m_imHost;
}

unsigned HVConfiger::getImPort()
{
    QReadLocker locker(&m_imLock);
    return m_imPort;
}

bool HVConfiger::isImConfigReady() const
{
    return m_imConfigReady.load(std::memory_order_acquire);
}

// HVUtils appends this text to an id to form an address and cuts an address at it to get the id
// back. With the base domain "corp" it is "@corp"; before a server is set it is just "@".
QString HVConfiger::getDomain()
{
    return QStringLiteral("@%1").arg(getBaseDomain());
}

QString HVConfiger::getDomainSub()
{
    return QStringLiteral("@%1/tkpc").arg(getBaseDomain());
}

QString HVConfiger::getMucDomain()
{
    return QStringLiteral("@muc.%1").arg(getBaseDomain());
}

QString HVConfiger::getMucBaseDomain()
{
    return QStringLiteral("muc.%1").arg(getBaseDomain());
}

// The first non-empty result is cached, so the tools host has to be set before the first call. A
// '#' wins over a slash and is kept: at index 30 it leaves 31 characters. Otherwise a slash at
// index 20 leaves the first 20, and with neither the whole host is used.
QString HVConfiger::getBusinessBaseUrl()
{
    if (m_businessBaseUrl.isEmpty()) {
        const int hash = m_toolsHost.indexOf(QLatin1Char('#'));
        if (hash >= 0) {
            m_businessBaseUrl = m_toolsHost.left(hash + 1);
        } else {
            // From index 10 on, so the slashes after "http://" are skipped.
            const int slash = m_toolsHost.indexOf(QLatin1Char('/'), 10);
            m_businessBaseUrl = slash >= 0 ? m_toolsHost.left(slash) : m_toolsHost;
        }
    }
    return m_businessBaseUrl;
}

const QString& HVConfiger::getAppKey() const
{
    return m_appKey;
}

void HVConfiger::setAppKey(const QString& key)
{
    m_appKey = key;
}

const QString& HVConfiger::getAppSlogan() const
{
    return m_appSlogan;
}

void HVConfiger::setAppSlogan(const QString& slogan)
{
    m_appSlogan = slogan;
}

const QString& HVConfiger::getSingleGroup() const
{
    return m_singleGroup;
}

void HVConfiger::setSingleGroup(const QString& group)
{
    m_singleGroup = group;
}

int HVConfiger::getVersionCode() const
{
    return m_versionCode;
}

void HVConfiger::setVersionCode(int code)
{
    m_versionCode = code;
}

bool HVConfiger::debugMode() const
{
    return m_debugMode;
}

void HVConfiger::setDebugMode(bool on)
{
    m_debugMode = on;
}

bool HVConfiger::enableDevTools() const
{
    // Exact text comparison: "true" or "01" leaves the tools off.
    return m_devTools == QLatin1String("1");
}

QString HVConfiger::getValue(const QString& key) const
{
    if (!m_settings)
        return QString();
    return m_settings->value(key, QString()).toString();
}
