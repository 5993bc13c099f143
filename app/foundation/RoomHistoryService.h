#pragma once

#include "IRoomHistorySource.h"

#include <QHash>
#include <QMutex>

// Rooms' histories as the business service keeps them, for the platform's
// catch-up. Installed while a conversation list lives.
class RoomHistoryService final : public IRoomHistorySource
{
public:
    static RoomHistoryService* instance();

    bool NewestLines(const QString& roomId, int count, QList<RoomHistoryLine>* into) override;
    bool LinesAfter(const QString& roomId, qint64 after, int count, QList<RoomHistoryLine>* into) override;

    // Pages asked of the service so far for the rooms whose ids start so,
    // for the benchmarks.
    int requests(const QString& prefix) const;

private:
    void countRequest(const QString& roomId);

    mutable QMutex m_mutex;
    QHash<QString, int> m_requests;
};
