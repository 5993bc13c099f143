#pragma once

#include "HVMessage.h"
#include "ValueObject.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <optional>

enum HVSessionType
{
    HV_SESSION_SINGLE = 0,
    HV_SESSION_ROOM = 1,
};

enum HVSessionState
{
    HV_SESSION_READY = 0,
    // A change of the room's members is under way.
    HV_SESSION_CHANGING = 1,
};

// A conversation: members, admins and the messages held in memory. Every
// session is a room, whatever type it is given. The stream's thread adds
// messages and members to a stored session while the GUI thread reads them:
// those lists are guarded by a lock of the session's own.
class HVSession : public ValueObject
{
public:
    HVSession();
    HVSession(const HVSession& other);
    HVSession& operator=(const HVSession& other);
    ~HVSession() override;

    void copy(const HVSession& other);

    void setType(HVSessionType type);
    HVSessionType getType() const;

    void setInc(unsigned int unread);
    unsigned int getInc() const;
    void setState(HVSessionState state);
    unsigned int getState() const;
    void setOwner(const QString& owner);
    QString getOwner() const;
    void setLastTime(unsigned long long msecs);
    unsigned long long getLastTime() const;

    void addUser(QString id);
    void addAdmin(QString id);
    void removeUser(QString id);
    bool hasUser(QString id) const;
    void clearUsers();
    // Copies: the lists may change on another thread.
    QList<QString> members() const;
    QList<QString> admins() const;

    const QVariantMap& dutyMap() const;
    void setDutyMap(QVariantMap map);
    int self() const;
    void setSelf(int self);
    QPixmap getPic() const;
    void setPic(const QPixmap& pic);

    void addMessage(const HVMessage& message);
    void batchMessage(QMap<QString, HVMessage> messages);
    HVMessage* getMessage(const QString& id) const;
    QList<HVMessage*> getMsgList() const;
    // Whether a message older than `msecs` is held; stops at the first one
    // met, where a list of a large room's messages would be made whole.
    bool holdsMessageBefore(qint64 msecs) const;
    bool hasMessages() const;
    void setLastMessage(HVMessage* message);
    HVMessage* getLastMessage() const;
    HVMessage* getLatestMessage() const;
    void clearMessages();

    QMap<QString, QVariant> toMap() const override;
    void loadMap(const QMap<QString, QVariant>& map) override;

    // A copy of what goes into the session's row (its table, members and
    // admins, not its messages), taken now: the store makes the row on
    // another thread while this one goes on changing.
    std::shared_ptr<const HVSession> snapshotCopy() const;

private:
    HVSession(std::shared_ptr<ParamTable> params, unsigned int type);

    using MessagePtr = std::shared_ptr<HVMessage>;

    void putMessage(const HVMessage& message);
    // The table's messages, listed under the lock.
    QList<HVMessage*> heldMessages() const;

    // Guards the members, admins, the message table, the retired messages
    // and the last message. A standard mutex: ThreadSanitizer cannot follow
    // Qt's locks in an uninstrumented Qt. Taken alone, or before a record's
    // own table lock, never around a call out.
    mutable std::mutex m_lock;
    QList<QString> m_members;
    QList<QString> m_admins;
    QVariantMap m_dutyMap;
    // The last message may live elsewhere (a notice); when it is one of ours,
    // m_lastHeld keeps it alive after it leaves the table.
    HVMessage* m_lastMessage = nullptr;
    MessagePtr m_lastHeld;
    // Copies of a session hold the same message objects; the last holder frees them.
    QHash<QString, MessagePtr> m_messages;
    // Messages replaced in or cleared from the table live as long as the session.
    QList<MessagePtr> m_retired;
    // Built on first use: a pixmap needs the GUI application.
    std::optional<QPixmap> m_pic;
    int m_self = 0;
};
