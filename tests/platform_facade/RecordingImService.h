#pragma once

#include "ChatMessage.h"
#include "FakePlugins.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "IContextService.h"

#include <QMutex>
#include <QPair>

// An IM service that records what the client sends and asks for, from any
// thread; a created room appears in the store as the server's echo would add it.
class RecordingImService : public FakeImService
{
public:
    void SendIMMessage(const QString& sessionId, HVMessage message) override
    {
        append(m_sent, qMakePair(sessionId, message));
    }
    void CreateSession(const HVSession& session) override
    {
        append(m_created, session.getID());
        HVPlatform::instance()->getContextService()->OnAddSession(session);
    }
    void AddMembers(const QString& roomId, const QString& memberId) override
    {
        append(m_added, roomId + QLatin1Char('/') + memberId);
    }
    void ModifyMembers(const QString& roomId) override { append(m_modified, roomId); }

    QList<QPair<QString, HVMessage>> sent() { return read(m_sent); }
    QStringList sentBodies()
    {
        QStringList out;
        for (const auto& sent : this->sent())
            out << ChatMessage(sent.second).getText();
        return out;
    }
    QStringList created() { return read(m_created); }
    // "room/member" for each member added.
    QStringList added() { return read(m_added); }
    QStringList modified() { return read(m_modified); }
    void clear()
    {
        QMutexLocker locker(&m_lock);
        m_sent.clear();
        m_created.clear();
        m_added.clear();
        m_modified.clear();
        quits.clear();
    }

private:
    template <typename List, typename Value> void append(List& list, const Value& value)
    {
        QMutexLocker locker(&m_lock);
        list << value;
    }
    template <typename List> List read(const List& list)
    {
        QMutexLocker locker(&m_lock);
        return list;
    }

    QMutex m_lock;
    QList<QPair<QString, HVMessage>> m_sent;
    QStringList m_created;
    QStringList m_added;
    QStringList m_modified;
};
