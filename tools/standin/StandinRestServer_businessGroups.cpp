// The business group: its members, agreements, ads, invitations, membership
// and the category trees.
#include "StandinRestServer.h"

#include "BusiGroupAdBody.h"
#include "BusiGroupMembersBody.h"
#include "BusinessGroupBody.h"
#include "BusinessGroupDetailBody.h"
#include "CategoryBody.h"
#include "GroupAgreementBody.h"
#include "GroupAgreementsBody.h"
#include "GroupAgreementStatus.h"
#include "StandinRestServerUtil.h"
#include "VipInfoExtBody.h"

using namespace StandinRestServerUtil;

namespace {

// One agreement per member role: 1 buyer, 2 seller.
GroupAgreement agreement(int id, const QString& groupName)
{
    GroupAgreement item;
    item.id = id;
    // The id doubles as the member role, so type and title both follow from it: 1 gives the
    // buyer's agreement, and whatever else is passed gives the seller's. Callers therefore have to
    // hand in 1 or 2.
    item.type = id;
    item.title = QStringLiteral("%1%2成员协议").arg(groupName, id == 1 ? QStringLiteral("买家") : QStringLiteral("卖家"));
    item.content = QStringLiteral("<p>第一条 遵守群规，诚信交易。</p><p>第二条 不发布虚假商品信息。</p>");
    return item;
}

// The level follows from the parent: 0 makes a top entry of level 1, another parent a level 2
// entry, so a third level would need a new rule here. The child count is passed by hand and not
// derived from the table in categories().
CIndustryList categoryOf(int id, const char* name, int parent, int children)
{
    CIndustryList item;
    item.id = id;
    item.name = QString::fromUtf8(name);
    item.parentID = parent;
    item.childCnt = children;
    item.level = parent == 0 ? 1 : 2;
    return item;
}

} // namespace

// Two services share this handler. gis006 lists the caller's own groups, so only membership counts
// and the search word is ignored; gis007 searches, so only the word counts and an outsider finds
// the group too. resultType then tells the client whether it already belongs. Without a hit the
// reply is an empty list, not a refusal.
QVariant StandinRestServer::myBusinessGroups(const Call& call)
{
    const QString key = call.param.value(QStringLiteral("queryKey")).toString();
    const StandinSeed::BusinessGroup& group = m_seed.group;
    BusinessGroupBody body;
    const bool member = isGroupMember(call.user->organId);
    const bool found = matches(key, { group.name, group.abbr });
    if ((call.service == QLatin1String("gis006") && member) || (call.service == QLatin1String("gis007") && found)) {
        BusinessGroupInfo info = groupInfo();
        info.resultType = member ? 1 : 0;
        body.grpInfos << info;
    }
    return body.toMap();
}

QVariant StandinRestServer::businessGroupDetail(const Call& call)
{
    checkGroup(call);
    BusinessGroupDetailBody body;
    body.grpInfo = groupInfo();
    body.grpInfo.introduction = QStringLiteral("<p>本地演示商圈</p>");
    return body.toMap();
}

QVariant StandinRestServer::businessGroupMembers(const Call& call)
{
    checkGroup(call);
    const StandinSeed::BusinessGroup& group = m_seed.group;
    const QString key = call.param.value(QStringLiteral("queryKey")).toString();
    BusiGroupMembersBody body;
    int serial = 0;
    QList<int> members = group.memberOrgans;
    {
        // The joined organisations are copied while the lock is held, and the lookups below work
        // on the copy after it is released.
        QMutexLocker locker(&m_mutex);
        for (int joined : qAsConst(m_joinedOrgans)) {
            // A seeded member may also accept an invitation and so stand in both lists; without
            // this test it would be shown twice.
            if (!members.contains(joined))
                members << joined;
        }
    }
    for (int organId : qAsConst(members)) {
        const StandinSeed::Organ* organ = organById(organId);
        // Counted before the filter, so a row keeps its id whatever the search word: when only the
        // third member matches, its id is 3, not 1. Unknown organisations use up a number as well.
        ++serial;
        if (!organ || !matches(key, { organ->name, organ->abbr }))
            continue;
        BusiGroupMembers member;
        member.id = serial;
        member.grpId = group.id;
        member.organId = organ->id;
        member.organName = organ->name;
        // Both roles are reported for each member, whichever type it chose when it joined.
        member.sale = 1;
        member.buy = 1;
        body.grpMembers << member;
    }
    return body.toMap();
}

bool StandinRestServer::isGroupMember(int organId) const
{
    // Seeded members are answered without the lock. Only the joined set needs m_mutex, which is
    // taken here, so callers must not be holding it already.
    if (m_seed.group.memberOrgans.contains(organId))
        return true;
    QMutexLocker locker(&m_mutex);
    return m_joinedOrgans.contains(organId);
}

BusinessGroupInfo StandinRestServer::groupInfo() const
{
    const StandinSeed::BusinessGroup& group = m_seed.group;
    BusinessGroupInfo info;
    info.id = group.id;
    info.organId = group.ownerOrganId;
    info.grpCode = group.code;
    info.grpName = group.name;
    info.grpAbbr = group.abbr;
    info.status = 1;
    // The seed's owner organisation has to be one that organById finds; there is no branch for a
    // group without an owner.
    info.organName = organById(group.ownerOrganId)->name;
    return info;
}

// Handlers that take a grpId call this first, and the thrown Refusal ends the request before they
// build a body. A missing or non-numeric grpId reads as 0 and is refused like any other id that is
// not the seeded group's.
void StandinRestServer::checkGroup(const Call& call) const
{
    if (call.param.value(QStringLiteral("grpId")).toInt() != m_seed.group.id)
        throw Refusal { QStringLiteral("500"), QStringLiteral("商圈不存在") };
}

QVariant StandinRestServer::groupAgreements(const Call& call)
{
    checkGroup(call);
    GroupAgreementsBody body;
    body.grpAgreements = { agreement(1, m_seed.group.name), agreement(2, m_seed.group.name) };
    return body.toMap();
}

QVariant StandinRestServer::groupAgreement(const Call& call)
{
    checkGroup(call);
    const int id = call.param.value(QStringLiteral("id")).toInt();
    // Checked here because agreement() would answer an id such as 7 with the seller's text.
    if (id != 1 && id != 2)
        throw Refusal { QStringLiteral("500"), QStringLiteral("协议不存在") };
    GroupAgreementBody body;
    body.grpAgreement = agreement(id, m_seed.group.name);
    return body.toMap();
}

QVariant StandinRestServer::groupAgreementStatus(const Call& call)
{
    checkGroup(call);
    GroupAgreementStatus status;
    // A fixed answer for each caller: no acceptance of an agreement is looked up.
    status.agreement = 0;
    status.id = 1;
    return status.toMap();
}

QVariant StandinRestServer::groupAdDetail(const Call& call)
{
    checkGroup(call);
    BusiGroupAdBody body;
    body.grpAd.title = QStringLiteral("%1公告").arg(m_seed.group.name);
    body.grpAd.content = QStringLiteral("<p>本群周末照常营业，欢迎询价。</p>");
    return body.toMap();
}

// Accepting takes three steps in order: the answer must match a recorded invitation, the joining
// is written to the changes file, and only then does the organisation enter m_joinedOrgans, from
// which isGroupMember and businessGroupMembers read. The organisation comes from the session and
// not from the parameters, so nobody can answer for another one.
QVariant StandinRestServer::groupInvitationAnswer(const Call& call)
{
    checkGroup(call);
    const int type = call.param.value(QStringLiteral("type")).toInt();
    if (type != 1 && type != 2)
        throw Refusal { QStringLiteral("500"), QStringLiteral("成员类型错误") };
    // Only an invitation pushed to the caller's organisation.
    const Invitation answered { call.user->organId, call.param.value(QStringLiteral("grpId")).toInt(),
        call.param.value(QStringLiteral("createOrganId")).toInt(),
        call.param.value(QStringLiteral("createUserId")).toInt(),
        call.param.value(QStringLiteral("inviteEmpId")).toInt() };
    // No secretary reviews answers here: the organisation joins at once.
    {
        // Held over the check, the write and the insert together. If the write fails, the throw
        // releases the lock with the set unchanged, so memory holds no joining that a restart
        // would lose.
        QMutexLocker locker(&m_mutex);
        if (!m_invitations.contains(answered))
            throw Refusal { QStringLiteral("403"), QStringLiteral("邀请不存在") };
        // It stays in the group across restarts.
        if (!appendJsonLine(m_peers.changesFile, QJsonObject { { QStringLiteral("joinedGroup"), call.user->organId } }))
            throw Refusal { QStringLiteral("500"), QStringLiteral("加入失败") };
        m_joinedOrgans.insert(call.user->organId);
    }
    // The chosen type goes no further than this log line; the set and the changes file keep just
    // the organisation's id.
    m_log(QStringLiteral("group invitation accepted: %1 joins group %2 as %3")
              .arg(call.user->userName)
              .arg(m_seed.group.id)
              .arg(type == 1 ? QStringLiteral("buyer") : QStringLiteral("seller")));
    return QVariantMap { { QStringLiteral("status"), 1 } };
}

// Shared by loginBody and vipInfo, so the membership a client stores at login agrees with the one
// it asks for later. An unknown organisation gets the same grade, with an empty name.
VipInfoExt StandinRestServer::membership(int organId) const
{
    const StandinSeed::Organ* organ = organById(organId);
    VipInfoExt vip;
    vip.organId = organId;
    vip.organName = organ ? organ->name : QString();
    // A paid membership: nothing of the client is locked.
    vip.grade = QStringLiteral("30");
    vip.status = 1;
    vip.expireTime = QStringLiteral("2099-12-31");
    return vip;
}

QVariant StandinRestServer::vipInfo(const Call& call)
{
    VipInfoExtBody body;
    body.mbInfoExt = membership(call.user->organId);
    return body.toMap();
}

QVariant StandinRestServer::goodsCategories(const Call&)
{
    // Names are Chinese text in UTF-8 and need fromUtf8, while the codes are plain ASCII.
    auto category = [](int id, const char* code, const char* name) {
        return QVariantMap { { QStringLiteral("id"), id }, { QStringLiteral("gcategoryCode"), QString::fromLatin1(code) },
            { QStringLiteral("gcategoryName"), QString::fromUtf8(name) } };
    };
    // A flat list of the entries that have no children in categories(), under the same ids: 1 and
    // 2 are left out because 11 to 13 and 21 to 22 stand for them. A change to either table has to
    // be made in the other.
    return QVariantMap { { QStringLiteral("gcategoryList"),
        QVariantList { category(11, "GC011", "活塞"), category(12, "GC012", "机油滤清器"),
            category(13, "GC013", "火花塞"), category(21, "GC021", "刹车片"), category(22, "GC022", "刹车盘"),
            category(3, "GC003", "轮胎"), category(4, "GC004", "灯具") } } };
}

// Hands out one level of the tree per request. Without a parentID the value is 0 and the four top
// entries come back; 1 gives 11, 12 and 13; 3 has no children and gives an empty list.
QVariant StandinRestServer::categories(const Call& call)
{
    const int parent = call.param.value(QStringLiteral("parentID")).toInt();
    // The last number of each row must equal the count of rows naming it as parent: entry 2 says 2
    // for rows 21 and 22. Adding a child means raising its parent's number too.
    const QList<CIndustryList> all {
        categoryOf(1, "发动机系统", 0, 3),
        categoryOf(2, "制动系统", 0, 2),
        categoryOf(3, "轮胎", 0, 0),
        categoryOf(4, "灯具", 0, 0),
        categoryOf(11, "活塞", 1, 0),
        categoryOf(12, "机油滤清器", 1, 0),
        categoryOf(13, "火花塞", 1, 0),
        categoryOf(21, "刹车片", 2, 0),
        categoryOf(22, "刹车盘", 2, 0),
    };
    CategoryBody body;
    for (const CIndustryList& item : all) {
        if (item.parentID == parent)
            body.industryList.append(item);
    }
    return body.toMap();
}
