#include "HVPlatform.h"

#include "HVBrokenPipe.h"
#include "HVConfiger.h"
#include "HVContextServiceImpl.h"
#include "HVEventMessage.h"
#include "HVImAccountServiceImpl.h"
#include "HVLoginInfo.h"
#include "HVSingletonHolder.h"
#include "HVStateArgs.h"
#include "HVUser.h"
#include "HvPaths.h"
#include "IBusiProcess.h"
#include "IDataPersitenceService.h"
#include "IHVCodec.h"
#include "IImAccountService.h"

#include <QDateTime>
#include <QFuture>
#include <QMutex>
#include <QWaitCondition>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

namespace {

// The login's life, process-wide like the platform itself. Every LoginOut
// starts a new generation: tasks of an earlier one stop at their next step.
struct LoginLife
{
    std::atomic_int generation { 0 };
    std::atomic_bool stopped { false };
    QMutex mutex; // the IM service's replacement and imTask
    QWaitCondition wake;
    QFuture<void> imTask;
};

// The generation the login or IM start-up task on this thread belongs to.
thread_local int t_generation = 0;

LoginLife& life()
{
    // Never destroyed: a login task still in its REST call may reach it
    // while the process exits.
    static LoginLife* l = new LoginLife;
    return *l;
}

bool loginEnded(int generation)
{
    return life().stopped || life().generation != generation;
}

// Sleeps up to ms; returns early once the login of generation ended.
void pauseLogin(int ms, int generation)
{
    LoginLife& l = life();
    QMutexLocker lock(&l.mutex);
    if (!loginEnded(generation))
        l.wake.wait(&l.mutex, static_cast<unsigned long>(qMax(0, ms)));
}

} // namespace

HVPlatform* HVPlatform::instance()
{
    return HVSingletonHolder<HVPlatform>::instance(&HVPlatform::createInstance);
}

HVPlatform* HVPlatform::createInstance()
{
    return new HVPlatform();
}

HVPlatform::HVPlatform()
{
    qRegisterMetaType<HVEventMessage>("HVEventMessage");
    qRegisterMetaType<HVStateArgs>("HVStateArgs");
    // Message history, logs and dumps live in these folders.
    HvPaths::protectFolders();
    m_context = std::make_unique<HVContextServiceImpl>([this] {
        HVContextServiceImpl::Plugins plugins;
        plugins.business = m_business;
        plugins.persistence = m_persistence;
        plugins.codec = m_codec;
        plugins.imService = m_imService.load();
        return plugins;
    });
    m_imFactory = [] { return new HVImAccountServiceImpl; };
}

HVPlatform::~HVPlatform()
{
    m_context.reset();
    delete m_business;
    delete m_persistence;
    delete m_codec;
    qDeleteAll(m_loginInfos);
}

void HVPlatform::init(IBusiProcess* business, IDataPersitenceService* persistence, IHVCodec* codec)
{
    HVBrokenPipe::ignore(); // a peer that goes mid-write is an error, never a kill
    life().stopped = false;
    if (m_business != business)
        delete m_business;
    if (m_persistence != persistence)
        delete m_persistence;
    if (m_codec != codec)
        delete m_codec;
    m_business = business;
    m_persistence = persistence;
    m_codec = codec;
    qDeleteAll(m_loginInfos);
    m_loginInfos.clear();
    if (!m_persistence)
        return;
    const QMap<QString, HVLoginInfo> stored = m_persistence->LoadLoginInfos(QStringList());
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        auto* copy = new HVLoginInfo;
        copy->copy(it.value());
        m_loginInfos << copy;
    }
}

void HVPlatform::DoLogin(HVLoginInfo info)
{
    bool expected = false;
    if (!m_logining.compare_exchange_strong(expected, true))
        return;
    if (life().stopped) {
        m_logining = false;
        return;
    }
    info.setLoginTime(QDateTime::currentSecsSinceEpoch());
    m_context->OnSetLoginInfo(info);
    const int generation = life().generation;
    QThreadPool::globalInstance()->releaseThread();
    QtConcurrent::run(QThreadPool::globalInstance(), [this, generation] {
        t_generation = generation;
        loginThread();
    });
}

// Ends the current login: a login sequence still running stops before the IM
// start-up, the IM account goes and the login's secrets (password, IM token)
// are dropped.
void HVPlatform::LoginOut()
{
    LoginLife& l = life();
    IImAccountService* service = nullptr;
    {
        QMutexLocker lock(&l.mutex);
        ++l.generation;
        l.wake.wakeAll();
        service = m_imService.exchange(nullptr);
    }
    // Disconnects and waits for the connection thread.
    delete service;
    if (HVLoginInfo* info = m_context->GetLoginInfo())
        info->setPassword(QString());
    if (HVUser* me = m_context->GetMySelf())
        me->setExtendParam(QStringLiteral("imToken"), QString(), QStringLiteral("business"));
}

void HVPlatform::Register(QObject* receiver, const char* slot)
{
    m_context->Regist(receiver, slot);
}

void HVPlatform::RegistPlatFormLog(QObject* receiver, const char* slot)
{
    bool expected = false;
    if (m_platformLogRegistered.compare_exchange_strong(expected, true))
        m_context->RegistPlatFormLog(receiver, slot);
}

// The login ends for good: no IM account is started afterwards. The IM
// start-up task is waited for (it returns once woken); a login task still
// inside its REST call is not: it starts nothing once that returns.
void HVPlatform::uninit()
{
    LoginLife& l = life();
    l.stopped = true;
    LoginOut();
    QFuture<void> imTask;
    {
        QMutexLocker lock(&l.mutex);
        imTask = l.imTask;
    }
    imTask.waitForFinished();
}

void HVPlatform::stopLogin()
{
    LoginLife& l = life();
    QMutexLocker lock(&l.mutex);
    l.stopped = true;
    l.wake.wakeAll();
}

QList<HVLoginInfo*> HVPlatform::getLoginfoList() const
{
    return m_loginInfos;
}

IContextService* HVPlatform::getContextService() const
{
    return m_context.get();
}

void HVPlatform::setImServiceFactory(ImServiceFactory factory)
{
    m_imFactory = std::move(factory);
}

void HVPlatform::setLoginTimings(int configDelayMs, int imRetryMs)
{
    m_configDelayMs = configDelayMs;
    m_imRetryMs = imRetryMs;
}

void HVPlatform::NotifyPlatFormLog(const QString& text)
{
    m_context->NotifyLog(text);
}

void HVPlatform::loginThread()
{
    const int generation = t_generation;
    HVLoginInfo* info = m_context->GetLoginInfo();
    if (info && m_business && !loginEnded(generation)) {
        QString error;
        if (!m_business->Login(error)) {
            m_context->OnFinishedLogin(2, error);
        } else if (!loginEnded(generation)) {
            if (m_persistence)
                m_persistence->SaveLoginInfo(info);
            m_context->OnFinishedLogin(1, QString());
            pauseLogin(m_configDelayMs, generation);
            if (!loginEnded(generation)) {
                loadConfigData();
                {
                    LoginLife& l = life();
                    QMutexLocker lock(&l.mutex);
                    if (!loginEnded(generation))
                        l.imTask = QtConcurrent::run(QThreadPool::globalInstance(), [this, generation] {
                            t_generation = generation;
                            initIMService();
                        });
                }
                QString text;
                const bool ok = m_business->InitBusiness(text);
                HVEventMessage event;
                event.setInfoString(text);
                m_context->Notify(ok ? 5 : 6, event);
            }
        }
    }
    m_logining = false;
}

void HVPlatform::loadConfigData()
{
    if (!m_business)
        return;
    QString text;
    const bool ok = m_business->LoadAppConfig(text);
    HVEventMessage event;
    event.setInfoString(text);
    m_context->Notify(ok ? 3 : 4, event);
}

QString HVPlatform::imPassword(const HVLoginInfo& info) const
{
    const unsigned int model = info.getLoginModel();
    // A silent re-login (model 2) carries no password: the IM account is
    // reached with the token, as the first login of the session did.
    if (model == 0 || model == 1 || (model == 2 && info.getPassword().isEmpty())) {
        const HVUser* me = m_context->GetMySelf();
        const QString token = me ? me->getExtendParam(QStringLiteral("imToken"), QStringLiteral("business")).toString()
                                 : QString();
        return QStringLiteral("_2|%1####PC####%2").arg(HVConfiger::instance()->getBaseDomain().toUpper(), token);
    }
    return QStringLiteral("1|%1").arg(info.getPassword());
}

void HVPlatform::initIMService()
{
    const int generation = t_generation;
    while (!HVConfiger::instance()->isImConfigReady()) {
        if (QCoreApplication::closingDown() || loginEnded(generation))
            return;
        pauseLogin(m_imRetryMs, generation);
        if (loginEnded(generation))
            return;
        loadConfigData();
    }
    HVLoginInfo* info = m_context->GetLoginInfo();
    HVUser* me = m_context->GetMySelf();
    if (!info || !me)
        return;
    const QString password = imPassword(*info);
    const QString userId = me->getID();
    if (!m_imFactory) {
        qCWarning(lcHvPlatform) << "no IM account service available; the IM start-up stops";
        return;
    }
    LoginLife& l = life();
    IImAccountService* old = nullptr;
    {
        QMutexLocker lock(&l.mutex);
        if (loginEnded(generation))
            return;
        old = m_imService.exchange(nullptr);
    }
    delete old;
    IImAccountService* service = m_imFactory();
    if (!service)
        return;
    {
        QMutexLocker lock(&l.mutex);
        // LoginOut came while the old account went: the new one never starts.
        if (!loginEnded(generation)) {
            m_imService = service;
            service->Initalize(userId, password);
            return;
        }
    }
    delete service;
}
