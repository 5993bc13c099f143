#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class HVContextServiceImpl;
class HVLoginInfo;
class IBusiProcess;
class IContextService;
class IDataPersitenceService;
class IHVCodec;
class IImAccountService;
class QObject;
template <typename T> class HVSingletonHolder;

// The platform's entry point: holds the main program's three plug-ins, the
// context service and the IM account service, and runs the login sequence,
// reporting each step as a platform event.
class HVPlatform
{
public:
    static HVPlatform* instance();
    ~HVPlatform();
    HVPlatform(const HVPlatform&) = delete;
    HVPlatform& operator=(const HVPlatform&) = delete;

    // Takes ownership of the plug-ins (replacing and deleting earlier ones)
    // and keeps copies of the stored login records.
    void init(IBusiProcess* business, IDataPersitenceService* persistence, IHVCodec* codec);
    // Ignored while a login runs.
    void DoLogin(HVLoginInfo info);
    void LoginOut();
    void Register(QObject* receiver, const char* slot);
    // Only the first receiver is connected.
    void RegistPlatFormLog(QObject* receiver, const char* slot);
    void uninit();
    // The login ends for good but the IM account stays: the login and IM
    // start-up tasks leave the thread pool at their next step, so that the
    // tasks still using the account can finish before uninit drops it.
    void stopLogin();

    QList<HVLoginInfo*> getLoginfoList() const;
    IContextService* getContextService() const;
    HVContextServiceImpl* getContextServiceImpl() const { return m_context.get(); }
    IImAccountService* getImAccountService() const { return m_imService.load(); }
    IBusiProcess* getBusiProcess() const { return m_business; }
    IDataPersitenceService* getDataPersistence() const { return m_persistence; }
    IHVCodec* getCodecImpl() const { return m_codec; }
    bool isLogining() const { return m_logining; }

    // Creates the IM account service when the IM start-up has its
    // configuration; set by the XMPP side of the library.
    using ImServiceFactory = std::function<IImAccountService*()>;
    void setImServiceFactory(ImServiceFactory factory);
    // Waits of the login sequence (300 ms before the configuration, 10 s
    // between configuration attempts of the IM start-up).
    void setLoginTimings(int configDelayMs, int imRetryMs);

    void NotifyPlatFormLog(const QString& text);

private:
    friend class HVSingletonHolder<HVPlatform>;
    HVPlatform();
    static HVPlatform* createInstance();

    void loginThread();
    void initIMService();
    void loadConfigData();
    // The IM password: "_2|<DOMAIN>####PC####<imToken>" for token logins
    // (models 0 and 1), "1|<password>" otherwise.
    QString imPassword(const HVLoginInfo& info) const;

    IBusiProcess* m_business = nullptr;
    IDataPersitenceService* m_persistence = nullptr;
    IHVCodec* m_codec = nullptr;
    std::unique_ptr<HVContextServiceImpl> m_context;
    std::atomic<IImAccountService*> m_imService{nullptr};
    QList<HVLoginInfo*> m_loginInfos;
    std::atomic_bool m_logining{false};
    std::atomic_bool m_platformLogRegistered{false};
    ImServiceFactory m_imFactory;
    std::atomic_int m_configDelayMs{300};
    std::atomic_int m_imRetryMs{10000};
};
