#pragma once

#include "IRoomHistorySource.h"

#include <atomic>

// Rooms' histories as the business service keeps them, for the platform's
// catch-up. Installed while a conversation list lives.
class RoomHistoryService final : public IRoomHistorySource
{
public:
    static RoomHistoryService* instance();

    bool NewestLines(const QString& roomId, int count, QList<RoomHistoryLine>* into) override;
    bool LinesAfter(const QString& roomId, qint64 after, int count, QList<RoomHistoryLine>* into) override;

    // Pages asked of the service so far, for the benchmarks.
    int requests() const { return m_requests.load(); }

private:
    std::atomic<int> m_requests { 0 };
};
