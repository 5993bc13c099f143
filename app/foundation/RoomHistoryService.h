#pragma once

#include "IRoomHistorySource.h"

#include <QHash>
#include <QMutex>

#include <functional>

template <typename T> class ApiResponse;
struct MsgRecord;
struct MsgRecordsBody;

// Rooms' histories as the business service keeps them, for the platform's
// catch-up. Installed while a conversation list lives.
class RoomHistoryService final : public IRoomHistorySource
{
public:
    static RoomHistoryService* instance();

    bool NewestLines(const QString& roomId, int count, QList<RoomHistoryLine>* into) override;
    bool LinesAfter(const QString& roomId, qint64 after, int count, QList<RoomHistoryLine>* into) override;
    // Up to `count` lines written before `before` (milliseconds), the newest
    // of them, handed on oldest first. False when the service failed.
    bool LinesBefore(const QString& roomId, qint64 before, int count, QList<RoomHistoryLine>* into);
    // Kept with the session: its chat view marks the stretch and fetches it
    // as the room is scrolled.
    void LinesLeftOut(const QString& roomId, qint64 after, qint64 before) override;
    void LinesFetched(const QString& roomId, qint64 after, qint64 before) override;
    void LinesOwed(const QString& roomId, qint64 after, qint64 before) override;
    QList<QPair<qint64, qint64>> OwedStretches(const QString& roomId) override;
    QList<QPair<qint64, qint64>> LeftOutStretches(const QString& roomId) override;

    // Pages asked of the service so far for the rooms whose ids start so,
    // for the benchmarks.
    int requests(const QString& prefix) const;

    // A record of the service as a history line: the sender without the
    // chat server's domain.
    static RoomHistoryLine lineOf(const MsgRecord& record, const QString& domain);

private:
    // How the service answers a request.
    enum class Order
    {
        OldestFirst,
        NewestFirst,
    };
    // Counts the request, makes it through call and hands its lines on.
    bool ask(const QString& roomId, Order order, QList<RoomHistoryLine>* into,
        const std::function<void(ApiResponse<MsgRecordsBody>*)>& call);
    void countRequest(const QString& roomId);
    // The room's marked stretches of one rule, owed or left out.
    static QList<QPair<qint64, qint64>> stretches(const QString& roomId, bool unread);

    mutable QMutex m_mutex;
    QHash<QString, int> m_requests;
};
