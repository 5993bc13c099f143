/*
 * Keeps a person's fields as entries of the parameter table in ValueObject, so most setters and
 * getters write or read one key, some of them in the "business" group. A sub-user is built on its
 * parent's table through sharedParams(), so a table entry written through one is seen through the
 * other, while its id is set apart with setOwnId. The state held here is the list of sub-users,
 * guarded by m_subsLock, and the flag that marks a sub-user. addSub and getSub take the lock and
 * then call findSub, which relies on it being held.
 */
#include "HVUser.h"

namespace {

// The group passed with every extended parameter below. An entry written with it has to be read
// with it, so setter and getter both take it from business().
constexpr auto kBusiness = "business";

QString business()
{
    return QLatin1String(kBusiness);
}

} // namespace

HVUser::HVUser()
    : ValueObject(0)
{
}

// Used by addSub: the new user adopts the table it is given instead of starting one, and the flag
// makes setID leave the shared id alone.
HVUser::HVUser(std::shared_ptr<ParamTable> params)
    : ValueObject(std::move(params), 0)
    , m_isSub(true)
{
}

// The list is fetched through subs(), which locks the source; the new object gets a mutex of its
// own. A copy of a sub-user is itself a sub-user.
HVUser::HVUser(const HVUser& other)
    : ValueObject(other)
    , m_subs(other.subs())
    , m_isSub(other.m_isSub)
{
}

HVUser& HVUser::operator=(const HVUser& other)
{
    if (this != &other) {
        ValueObject::operator=(other);
        // Taken from the source first: the two locks are never held together.
        QList<std::shared_ptr<HVUser>> subs = other.subs();
        std::lock_guard<std::mutex> lock(m_subsLock);
        m_subs = std::move(subs);
        m_isSub = other.m_isSub;
    }
    return *this;
}

QList<std::shared_ptr<HVUser>> HVUser::subs() const
{
    std::lock_guard<std::mutex> lock(m_subsLock);
    // Shares no data with the list: Qt decides whether to write shared data in
    // place by a relaxed read of its count.
    QList<std::shared_ptr<HVUser>> copy = m_subs;
    // Detaching while the lock is held finishes the copy before another thread can append. Only
    // the pointers are duplicated, not the sub-users.
    copy.detach();
    return copy;
}

HVUser::~HVUser() = default;

void HVUser::setID(QString id)
{
    if (!m_isSub) {
        ValueObject::setID(id);
        return;
    }
    // A sub-user only renames itself: the shared "id" entry is the parent's.
    setOwnId(id);
}

void HVUser::setUserName(const QString& name)
{
    setParam(QStringLiteral("username"), name);
}

QString HVUser::getUserName() const
{
    return getParam(QStringLiteral("username")).toString();
}

void HVUser::setAddr(const QString& address)
{
    setParam(QStringLiteral("address"), address);
}

QString HVUser::getAddr() const
{
    return getParam(QStringLiteral("address")).toString();
}

void HVUser::setEmail(const QString& email)
{
    setParam(QStringLiteral("email"), email);
}

QString HVUser::getEmail() const
{
    return getParam(QStringLiteral("email")).toString();
}

void HVUser::setExtID(int id)
{
    setExtendParam(QStringLiteral("userId"), id, business());
}

int HVUser::getExtID() const
{
    // toInt() gives 0 for a value that does not convert to a number, so a returned 0 does not
    // prove that 0 was stored.
    return getExtendParam(QStringLiteral("userId"), business()).toInt();
}

void HVUser::setNick(const QString& nick)
{
    setExtendParam(QStringLiteral("nick"), nick, business());
}

QString HVUser::getNick() const
{
    return getExtendParam(QStringLiteral("nick"), business()).toString();
}

void HVUser::setStaffName(const QString& name)
{
    setExtendParam(QStringLiteral("staffName"), name, business());
}

QString HVUser::getStaffName() const
{
    return getExtendParam(QStringLiteral("staffName"), business()).toString();
}

// The local path and the URL are separate entries: setting one leaves the other as it was, so a
// new URL does not drop an old local picture.
void HVUser::setAvatar(const QString& path)
{
    setParam(QStringLiteral("avatar_local"), path);
}

QString HVUser::getAvatar() const
{
    return getParam(QStringLiteral("avatar_local")).toString();
}

void HVUser::setAvatarUrl(const QString& url)
{
    setParam(QStringLiteral("avatar_url"), url);
}

QString HVUser::getAvatarUrl() const
{
    return getParam(QStringLiteral("avatar_url")).toString();
}

void HVUser::setPhone(const QString& phone)
{
    setParam(QStringLiteral("phone"), phone);
}

QString HVUser::getPhone() const
{
    return getParam(QStringLiteral("phone")).toString();
}

// Works on the "gender" entry, whatever the method's name suggests.
void HVUser::setGeo(const QString& gender)
{
    setParam(QStringLiteral("gender"), gender);
}

QString HVUser::getGeo() const
{
    return getParam(QStringLiteral("gender")).toString();
}

void HVUser::setOrgId(const QString& id)
{
    setParam(QStringLiteral("org_id"), id);
}

QString HVUser::getOrgId() const
{
    return getParam(QStringLiteral("org_id")).toString();
}

void HVUser::setOrgName(const QString& name)
{
    setParam(QStringLiteral("org_name"), name);
}

QString HVUser::getOrgName() const
{
    return getParam(QStringLiteral("org_name")).toString();
}

// An entry of its own, not derived from "org_name": a rename has to set both.
void HVUser::setOrgsName(const QString& shortName)
{
    setParam(QStringLiteral("org_short_name"), shortName);
}

QString HVUser::getOrgsName() const
{
    return getParam(QStringLiteral("org_short_name")).toString();
}

void HVUser::setFriend(bool isFriend)
{
    setParam(QStringLiteral("is_friend"), isFriend);
}

bool HVUser::getFriend() const
{
    return getParam(QStringLiteral("is_friend")).toBool();
}

void HVUser::setPCStatus(bool online)
{
    setParam(QStringLiteral("presence_tkpc"), online);
}

bool HVUser::getPCStatus() const
{
    return getParam(QStringLiteral("presence_tkpc")).toBool();
}

void HVUser::setPhoneStatus(bool online)
{
    setParam(QStringLiteral("presence_mobile"), online);
}

bool HVUser::getPhoneStatus() const
{
    return getParam(QStringLiteral("presence_mobile")).toBool();
}

// Stored apart from the PC and phone flags. Nothing here combines the three, so whoever changes
// one decides about the others.
void HVUser::setStatus(bool online)
{
    setParam(QStringLiteral("presence"), online);
}

bool HVUser::getStatus() const
{
    return getParam(QStringLiteral("presence")).toBool();
}

void HVUser::setStatusSdec(QString text)
{
    setParam(QStringLiteral("status_describe"), text);
}

QString HVUser::getStatusSdec() const
{
    return getParam(QStringLiteral("status_describe")).toString();
}

void HVUser::setIsBoss(bool boss)
{
    setExtendParam(QStringLiteral("isBoss"), boss, business());
}

bool HVUser::getIsBoss() const
{
    return getExtendParam(QStringLiteral("isBoss"), business()).toBool();
}

void HVUser::setStrictSelect(int level)
{
    setExtendParam(QStringLiteral("StrictSelect"), level, business());
}

int HVUser::getStrictSelect() const
{
    return getExtendParam(QStringLiteral("StrictSelect"), business()).toInt();
}

void HVUser::setBelongingtoEnterprise(bool belongs)
{
    setExtendParam(QStringLiteral("BelongingtoEnterprise"), belongs, business());
}

bool HVUser::BelongingtoEnterprise() const
{
    return getExtendParam(QStringLiteral("BelongingtoEnterprise"), business()).toBool();
}

void HVUser::setIsManager(bool manager)
{
    setExtendParam(QStringLiteral("isManager"), manager, business());
}

bool HVUser::getIsMamager() const
{
    return getExtendParam(QStringLiteral("isManager"), business()).toBool();
}

// Calling this twice with one suffix gives the same object: for the id "u1" and the suffix "_x",
// the first call makes "u1_x" and the second finds it.
HVUser* HVUser::addSub(const QString& suffix)
{
    const QString subId = getID() + suffix;
    // Held over both the search and the append; otherwise two threads asking for the same id could
    // each find nothing and add a sub-user.
    std::lock_guard<std::mutex> lock(m_subsLock);
    if (HVUser* existing = findSub(subId))
        return existing;
    // Plain new, because std::make_shared cannot reach the private constructor.
    auto sub = std::shared_ptr<HVUser>(new HVUser(sharedParams()));
    // Named before it is listed, since findSub matches by id.
    sub->setOwnId(subId);
    m_subs.append(sub);
    // The list keeps ownership. The pointer stays good while some user still lists the sub-user;
    // assigning over this user drops its hold.
    return sub.get();
}

// Expects the whole id, "u1_x" and not "_x", and returns null when there is no such sub-user.
// Nothing is created here.
HVUser* HVUser::getSub(const QString& id)
{
    std::lock_guard<std::mutex> lock(m_subsLock);
    return findSub(id);
}

// Takes no lock itself: the callers already hold m_subsLock, and a std::mutex must not be locked
// twice by one thread.
HVUser* HVUser::findSub(const QString& id) const
{
    for (const auto& sub : qAsConst(m_subs)) {
        if (sub->getID() == id)
            return sub.get();
    }
    return nullptr;
}
