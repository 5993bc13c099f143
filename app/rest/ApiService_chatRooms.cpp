// Chat-room endpoints: members, titles, joining.
#include "ApiService.h"

void ApiService::removeRoomMembers(const QString& roomId, int type, const QStringList& buIds, ApiResponse<void*>* reply)
{
    QVariantMap params;
    params.insert(QStringLiteral("roomId"), roomId);
    params.insert(QStringLiteral("type"), type);
    // Leaving a room sends an empty list; the key must still be there.
    params.insert(QStringLiteral("buIds"), QVariant(buIds).toList());
    callEndpoint(QStringLiteral("tks2/rms006"), params, reply);
}

void ApiService::setRoomTitle(const QString& roomId, const QString& title, ApiResponse<void*>* reply)
{
    QVariantMap params { { QStringLiteral("roomId"), roomId }, { QStringLiteral("title"), title } };
    callEndpoint(QStringLiteral("tks2/rms008"), params, reply);
}

void ApiService::agreeJoinChatRoom(const QString& buid, const QString& roomId, ApiResponse<void*>* reply)
{
    QVariantMap params { { QStringLiteral("buid"), buid }, { QStringLiteral("roomId"), roomId } };
    callEndpoint(QStringLiteral("tks2/rms013"), params, reply);
}
