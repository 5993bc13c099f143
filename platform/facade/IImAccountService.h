#pragma once

#include <QString>

class HVMessage;
class HVSession;

// The main program's door to the XMPP account: messages, rooms and their
// members, unique room names, the connection state.
class IImAccountService
{
public:
    IImAccountService() = default;
    IImAccountService(const IImAccountService&) = default;
    IImAccountService& operator=(const IImAccountService&) = default;

    virtual QString RequestUniqueRoomName() = 0;
    virtual void SendIMMessage(const QString& sessionId, HVMessage message) = 0;
    virtual void CreateSession(const HVSession& session) = 0;
    virtual void GetRoomMembers(const HVSession& session) = 0;
    virtual void JoinRoom(const QString& roomId) = 0;
    virtual void AddMembers(const QString& roomId, const QString& memberId) = 0;
    virtual void ModifyMembers(const QString& roomId) = 0;
    virtual void RemoveMembers(const QString& roomId, const QString& memberId) = 0;
    virtual void QuitRoom(const QString& roomId) = 0;
    virtual void TransferRoom(const QString& roomId, const QString& memberId) = 0;
    virtual bool IsActive() = 0;
    virtual void Initalize(const QString& userId, const QString& password) = 0;
    virtual ~IImAccountService() = default;
};
