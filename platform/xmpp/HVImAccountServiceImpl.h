#pragma once

#include "IImAccountService.h"

#include <QString>

#include <functional>

class HVImAccount;
class HVSession;
class HVUser;

// The IM account service: forwards to the account; member changes wait up to
// 6 s for the server's answer.
class HVImAccountServiceImpl : public IImAccountService
{
public:
    static constexpr int kMemberChangeWaitMs = 6000;
    static constexpr int kWaitStepMs = 100;

    HVImAccountServiceImpl() = default;
    HVImAccountServiceImpl(const HVImAccountServiceImpl&) = delete;
    HVImAccountServiceImpl& operator=(const HVImAccountServiceImpl&) = delete;
    ~HVImAccountServiceImpl() override;

    QString RequestUniqueRoomName() override;
    void SendIMMessage(const QString& sessionId, HVMessage message) override;
    void CreateSession(const HVSession& session) override;
    void GetRoomMembers(const HVSession& session) override;
    void JoinRoom(const QString& roomId) override;
    void AddMembers(const QString& roomId, const QString& memberId) override;
    void ModifyMembers(const QString& roomId) override;
    void RemoveMembers(const QString& roomId, const QString& memberId) override;
    void QuitRoom(const QString& roomId) override;
    void TransferRoom(const QString& roomId, const QString& memberId) override;
    bool IsActive() override;
    void Initalize(const QString& userId, const QString& password) override;

    // The account, null before Initalize.
    HVImAccount* account() const { return m_account; }

    // Polls condition every step until it holds or the time is up; on the
    // application's main thread the event loop keeps running meanwhile.
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs, int stepMs);

private:
    virtual void FetchVcard(QString userId);
    virtual void StoreVcard(HVUser user);
    virtual void AddFriend(const QString& userId, const QString& text);
    virtual void RemoveFriend(const QString& userId);
    virtual void ProcessFriendReq(const QString& userId, bool accept);

    // Member change with wait: state 1, the change, then until state 0.
    void changeMembers(const QString& roomId, const std::function<void(const HVSession&)>& change);

    HVImAccount* m_account = nullptr;
};
