#include "RoomHistoryService.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "ChatSession.h"
#include "HVConfiger.h"
#include "MsgRecordsBody.h"

#include <algorithm>

namespace {

void takeLines(const QList<MsgRecord>& records, QList<RoomHistoryLine>* into)
{
    const QString domain = HVConfiger::instance()->getDomain();
    into->reserve(into->size() + records.size());
    for (const MsgRecord& record : records)
        into->append(RoomHistoryService::lineOf(record, domain));
}

} // namespace

RoomHistoryService* RoomHistoryService::instance()
{
    static RoomHistoryService service;
    return &service;
}

RoomHistoryLine RoomHistoryService::lineOf(const MsgRecord& record, const QString& domain)
{
    RoomHistoryLine line;
    line.senderId = record.sengderJid;
    line.senderId.remove(domain, Qt::CaseSensitive);
    line.time = record.timePeg;
    line.body = record.body;
    line.roommates = record.roommates;
    line.readmates = record.readmates;
    return line;
}

void RoomHistoryService::countRequest(const QString& roomId)
{
    QMutexLocker lock(&m_mutex);
    ++m_requests[roomId];
}

int RoomHistoryService::requests(const QString& prefix) const
{
    QMutexLocker lock(&m_mutex);
    int asked = 0;
    for (auto it = m_requests.cbegin(); it != m_requests.cend(); ++it)
        asked += it.key().startsWith(prefix) ? it.value() : 0;
    return asked;
}

bool RoomHistoryService::NewestLines(const QString& roomId, int count, QList<RoomHistoryLine>* into)
{
    return ask(roomId, Order::NewestFirst, into, [&](ApiResponse<MsgRecordsBody>* reply) {
        ApiService::instance()->getRoomMsgRecords(roomId, count, false, reply);
    });
}

bool RoomHistoryService::LinesAfter(const QString& roomId, qint64 after, int count, QList<RoomHistoryLine>* into)
{
    return ask(roomId, Order::OldestFirst, into, [&](ApiResponse<MsgRecordsBody>* reply) {
        ApiService::instance()->getRoomMsgRecordsAfter(roomId, after, count, reply);
    });
}

bool RoomHistoryService::LinesBefore(const QString& roomId, qint64 before, int count, QList<RoomHistoryLine>* into)
{
    return ask(roomId, Order::NewestFirst, into, [&](ApiResponse<MsgRecordsBody>* reply) {
        ApiService::instance()->getRoomMsgRecordsBefore(roomId, before, count, reply);
    });
}

bool RoomHistoryService::ask(const QString& roomId, Order order, QList<RoomHistoryLine>* into,
    const std::function<void(ApiResponse<MsgRecordsBody>*)>& call)
{
    countRequest(roomId);
    ApiResponse<MsgRecordsBody> reply;
    reply.quiet = true;
    call(&reply);
    if (!reply.isSuccess())
        return false;
    // Asked newest first, handed on oldest first as the archive holds them:
    // lines of one millisecond keep their order.
    if (order == Order::NewestFirst)
        std::reverse(reply.body.msgList.begin(), reply.body.msgList.end());
    takeLines(reply.body.msgList, into);
    return true;
}

void RoomHistoryService::LinesLeftOut(const QString& roomId, qint64 after, qint64 before)
{
    ChatSession::markHistoryGap(roomId, after, before);
}

void RoomHistoryService::LinesFetched(const QString& roomId, qint64 after, qint64 before)
{
    ChatSession::unmarkHistoryGap(roomId, after, before);
}

void RoomHistoryService::LinesOwed(const QString& roomId, qint64 after, qint64 before)
{
    ChatSession::markHistoryGap(roomId, after, before, true);
}

QList<QPair<qint64, qint64>> RoomHistoryService::OwedStretches(const QString& roomId)
{
    return stretches(roomId, true);
}

QList<QPair<qint64, qint64>> RoomHistoryService::LeftOutStretches(const QString& roomId)
{
    return stretches(roomId, false);
}

QList<QPair<qint64, qint64>> RoomHistoryService::stretches(const QString& roomId, bool unread)
{
    QList<QPair<qint64, qint64>> marked;
    if (HVSession* session = ChatSession::findSession(roomId)) {
        for (const ChatSession::HistoryGap& gap : ChatSession(session).historyGaps()) {
            if (gap.unread == unread)
                marked << qMakePair(gap.from, gap.to);
        }
    }
    return marked;
}
