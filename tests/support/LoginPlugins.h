#pragma once

// Plug-ins for tests of the login windows: saved logins as the platform reads
// them, and a login step with a scripted answer that records what it was
// asked. Header only: the programs that include it link the platform.
#include "HVLoginInfo.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "LoginOnly.h"
#include "IContextService.h"
#include "IDataPersitenceService.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <functional>

// Saved logins as the platform reads them at init; nothing is stored.
class SavedLogins : public IDataPersitenceService
{
public:
    QMap<QString, HVLoginInfo> logins;
    void SaveLoginInfo(HVLoginInfo*) override { }
    QMap<QString, HVLoginInfo> LoadLoginInfos(QStringList) override { return logins; }
    void SaveSession(HVSession*) override { }
    QMap<QString, HVSession> LoadSessions() override { return {}; }
    bool IsDatabaseExisting() override { return false; }
    void DeleteSession(HVSession*) override { }
    void SaveMessage(HVMessage*) override { }
    QMap<QString, HVMessage> LoadMessages(QString, int) override { return {}; }
};

// Messages as the disk holds them, one "<session>/<id>" per line; saves are
// counted with the time each wrote, so a line stored again unchanged shows,
// and so are those made outside a write batch of their thread.
class StoredLines final : public SavedLogins
{
public:
    void SaveMessage(HVMessage* message) override
    {
        QMutexLocker lock(&m_mutex);
        const QString line = key(message->getSessionId(), message->getID());
        m_times[line] << static_cast<qint64>(message->getTime());
        if (m_batchDepth.value(QThread::currentThreadId()) == 0)
            m_alone.insert(line);
    }
    void BeginWriteBatch() override
    {
        QMutexLocker lock(&m_mutex);
        ++m_batchDepth[QThread::currentThreadId()];
    }
    void EndWriteBatch() override
    {
        QMutexLocker lock(&m_mutex);
        --m_batchDepth[QThread::currentThreadId()];
    }
    // The session's lines saved outside a write batch, as "<session>/<id>".
    QStringList savedAlone(const QString& sessionId)
    {
        QMutexLocker lock(&m_mutex);
        QStringList keys;
        for (const QString& line : qAsConst(m_alone)) {
            if (line.startsWith(sessionId + QLatin1Char('/')))
                keys << line;
        }
        return keys;
    }
    bool HasMessage(const QString& sessionId, const QString& id) override { return saves(sessionId, id) > 0; }
    int saves(const QString& sessionId, const QString& id)
    {
        QMutexLocker lock(&m_mutex);
        return m_times.value(key(sessionId, id)).size();
    }
    // The time the line was last stored with; -1 when never stored.
    qint64 storedTime(const QString& sessionId, const QString& id)
    {
        QMutexLocker lock(&m_mutex);
        const QList<qint64> times = m_times.value(key(sessionId, id));
        return times.isEmpty() ? -1 : times.constLast();
    }
    // The session's lines stored more than once with one time, as
    // "<session>/<id>": a save that gives a line a new time is not a repeat.
    QStringList twice(const QString& sessionId)
    {
        QMutexLocker lock(&m_mutex);
        QStringList keys;
        for (auto it = m_times.cbegin(); it != m_times.cend(); ++it) {
            if (!it.key().startsWith(sessionId + QLatin1Char('/')))
                continue;
            const QList<qint64>& times = it.value();
            if (QSet<qint64>(times.cbegin(), times.cend()).size() < times.size())
                keys << it.key();
        }
        return keys;
    }

private:
    static QString key(const QString& sessionId, const QString& id) { return sessionId + QLatin1Char('/') + id; }

    QMutex m_mutex;
    // Each line's saves, by the time each wrote.
    QHash<QString, QList<qint64>> m_times;
    QHash<Qt::HANDLE, int> m_batchDepth;
    QSet<QString> m_alone;
};

// The platform's login step: answers as scripted and records whom it was
// asked to log in (read the lists once the login has ended); it keeps no
// message.
class RecordingLogin : public LoginOnly
{
public:
    QMutex lock;
    bool succeed = false;
    QString error;
    QStringList loginIds;
    QList<unsigned> loginModels;
    QStringList passwords;
    // Runs when the platform loads the configuration after a login.
    std::function<void()> onLoadConfig;

    bool Login(QString& out) override
    {
        QMutexLocker locker(&lock);
        HVLoginInfo* info = HVPlatform::instance()->getContextService()->GetLoginInfo();
        loginIds << info->getID();
        loginModels << info->getLoginModel();
        passwords << info->getPassword();
        out = error;
        return succeed;
    }
    bool LoadAppConfig(QString&) override
    {
        if (onLoadConfig)
            onLoadConfig();
        return true;
    }
    bool FilterMessage(HVMessage*) override { return false; }
    bool FilterNotifyMessage(HVMessage*) override { return false; }

    int logins()
    {
        QMutexLocker locker(&lock);
        return loginIds.size();
    }
};
