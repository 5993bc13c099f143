#pragma once

#include "ValueObject.h"

#include <QReadWriteLock>
#include <QString>

#include <atomic>
#include <memory>

class QSettings;
template <typename T> class HVSingletonHolder;

// Process-wide configuration: INI settings, run-time values (IM server,
// identity, single group) and the texts derived from them.
class HVConfiger : public ValueObject
{
public:
    // Relative to the program's base folder (HvPaths::path).
    static constexpr auto kConfigFile = "config/jztwfn.sys";

    static HVConfiger* instance();

    ~HVConfiger() override;
    HVConfiger(const HVConfiger&) = delete;
    HVConfiger& operator=(const HVConfiger&) = delete;

    void init(const QString& path);

    QString getApiUrl();
    void setApiUrl(QString url);
    QString getAutoUpdateUrl();
    void setAutoUpdateUrl(QString url);
    QString getAboutUrl();
    void setAboutUrl(QString url);
    QString getHelpUrl();
    void setHelpUrl(QString url);
    // Display name of the configured client type number.
    QString getClientType();
    void setClientType(QString type);

    QString getToolsHost();
    // An empty text is ignored; never written to the file.
    void setToolsHost(QString host);

    void setImServer(QString baseDomain, QString host, unsigned port);
    QString getBaseDomain();
    QString getImHost();
    unsigned getImPort();
    // Read from other threads while the login thread sets the IM server.
    bool isImConfigReady() const;

    QString getDomain();
    QString getDomainSub();
    QString getMucDomain();
    QString getMucBaseDomain();

    QString getBusinessBaseUrl();

    const QString& getAppKey() const;
    void setAppKey(const QString& key);
    const QString& getAppSlogan() const;
    void setAppSlogan(const QString& slogan);
    const QString& getSingleGroup() const;
    void setSingleGroup(const QString& group);
    int getVersionCode() const;
    void setVersionCode(int code);
    bool debugMode() const;
    void setDebugMode(bool on);

    bool enableDevTools() const;

    QString getValue(const QString& key) const;

protected:
    HVConfiger();

private:
    friend class HVSingletonHolder<HVConfiger>;
    static HVConfiger* createInstance();

    void writeSetting(const QString& key, const QString& value);

    QString m_apiUrl;
    QString m_baseDomain;
    QString m_autoUpdateUrl;
    QString m_businessBaseUrl;
    QString m_imHost;
    QString m_aboutUrl;
    QString m_helpUrl;
    unsigned m_imPort = 0;
    QString m_toolsHost;
    QString m_settingsPath;
    std::unique_ptr<QSettings> m_settings;
    QString m_clientType;
    QString m_appKey;
    QString m_appSlogan;
    QString m_singleGroup;
    QString m_devTools;
    std::atomic<bool> m_imConfigReady { false };
    int m_versionCode = 0;
    bool m_debugMode = false;

    // Guards the IM values, which the XMPP threads read.
    mutable QReadWriteLock m_imLock;
};
