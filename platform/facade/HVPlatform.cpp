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
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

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
    info.setLoginTime(QDateTime::currentSecsSinceEpoch());
    m_context->OnSetLoginInfo(info);
    QThreadPool::globalInstance()->releaseThread();
    QtConcurrent::run(QThreadPool::globalInstance(), [this] { loginThread(); });
}

void HVPlatform::LoginOut() {}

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

void HVPlatform::uninit()
{
    delete m_imService.exchange(nullptr);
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
    HVLoginInfo* info = m_context->GetLoginInfo();
    if (info && m_business) {
        QString error;
        if (!m_business->Login(error)) {
            m_context->OnFinishedLogin(2, error);
        } else {
            if (m_persistence)
                m_persistence->SaveLoginInfo(info);
            m_context->OnFinishedLogin(1, QString());
            QThread::msleep(static_cast<unsigned long>(m_configDelayMs.load()));
            loadConfigData();
            QtConcurrent::run(QThreadPool::globalInstance(), [this] { initIMService(); });
            QString text;
            const bool ok = m_business->InitBusiness(text);
            HVEventMessage event;
            event.setInfoString(text);
            m_context->Notify(ok ? 5 : 6, event);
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
    if (model == 0 || model == 1) {
        const HVUser* me = m_context->GetMySelf();
        const QString token = me ? me->getExtendParam(QStringLiteral("imToken"), QStringLiteral("business")).toString()
                                 : QString();
        return QStringLiteral("_2|%1####PC####%2").arg(HVConfiger::instance()->getBaseDomain().toUpper(), token);
    }
    return QStringLiteral("1|%1").arg(info.getPassword());
}

void HVPlatform::initIMService()
{
    while (!HVConfiger::instance()->isImConfigReady()) {
        if (QCoreApplication::closingDown())
            return;
        QThread::msleep(static_cast<unsigned long>(m_imRetryMs.load()));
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
    delete m_imService.exchange(nullptr);
    IImAccountService* service = m_imFactory();
    m_imService = service;
    if (service)
        service->Initalize(userId, password);
}
