#pragma once

#include "ValueObject.h"

#include <QList>
#include <QString>

#include <memory>
#include <mutex>

// A person: contact, colleague or the logged-in user. Sub-users are the same
// person under a longer id; they share this user's parameter table.
class HVUser : public ValueObject
{
public:
    HVUser();
    HVUser(const HVUser& other);
    HVUser& operator=(const HVUser& other);
    ~HVUser() override;

    void setID(QString id) override;

    void setUserName(const QString& name);
    QString getUserName() const;
    void setAddr(const QString& address);
    QString getAddr() const;
    void setEmail(const QString& email);
    QString getEmail() const;
    void setExtID(int id);
    int getExtID() const;
    void setNick(const QString& nick);
    QString getNick() const;
    void setStaffName(const QString& name);
    QString getStaffName() const;
    void setAvatar(const QString& path);
    QString getAvatar() const;
    void setAvatarUrl(const QString& url);
    QString getAvatarUrl() const;
    void setPhone(const QString& phone);
    QString getPhone() const;
    void setGeo(const QString& gender);
    QString getGeo() const;
    void setOrgId(const QString& id);
    QString getOrgId() const;
    void setOrgName(const QString& name);
    QString getOrgName() const;
    void setOrgsName(const QString& shortName);
    QString getOrgsName() const;
    void setFriend(bool isFriend);
    bool getFriend() const;
    void setPCStatus(bool online);
    bool getPCStatus() const;
    void setPhoneStatus(bool online);
    bool getPhoneStatus() const;
    void setStatus(bool online);
    bool getStatus() const;
    void setStatusSdec(QString text);
    QString getStatusSdec() const;
    void setIsBoss(bool boss);
    bool getIsBoss() const;
    void setStrictSelect(int level);
    int getStrictSelect() const;
    void setBelongingtoEnterprise(bool belongs);
    bool BelongingtoEnterprise() const;
    void setIsManager(bool manager);
    bool getIsMamager() const;

    // The sub-user with this user's id followed by suffix, created when missing.
    HVUser* addSub(const QString& suffix);
    HVUser* getSub(const QString& id);

private:
    explicit HVUser(std::shared_ptr<ParamTable> params);

    // A copy of the sub-user list, taken under its lock.
    QList<std::shared_ptr<HVUser>> subs() const;
    // Under m_subsLock.
    HVUser* findSub(const QString& id) const;

    // Copies of a user list the same sub-user objects; the last holder frees them.
    // Sub-users are looked up, and made, on whichever thread asks for a user
    // (the stream's, the GUI's, the list's tasks): the list is guarded by a
    // lock of its own, taken alone. A standard mutex, so that ThreadSanitizer
    // can check it.
    mutable std::mutex m_subsLock;
    QList<std::shared_ptr<HVUser>> m_subs;
    bool m_isSub = false;
};
