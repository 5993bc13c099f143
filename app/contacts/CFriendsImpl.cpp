/*
 * Turns server records into organisation, union and user records for the context store, and queues
 * downloads of the pictures they refer to. Requests run on a background worker, and their replies
 * come back to the finished slots, which own them and pass the contents to the add methods and the
 * session data. A picture's local path is computed and stored in the record at once, before its
 * download has ended. OnDownloadedImage() later derives the kind of picture from that path, so the
 * folder names used on both sides have to agree.
 */
#include "CFriendsImpl.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "BackgroundWorker.h"
#include "HVOrganize.h"
#include "HVPlatform.h"
#include "HVUnion.h"
#include "HVUser.h"
#include "HvPaths.h"
#include "IContextService.h"
#include "SessionData.h"
#include "UserFiles.h"
#include "VipInfoExtBody.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <initializer_list>
#include <utility>

namespace {

// The parameter group of the records written here. Readers must name the same group, as
// CFriendDataBaseModel::getAvatarPath() does for "organizeAvatar".
constexpr auto kGroup = "business";
// Both suffixes are added to the remote key when a download is queued. The local name patterns in
// getLocalImagePath() carry the same endings.
constexpr auto kAvatarSuffix = "@100h_100w.png";
constexpr auto kCarLogoSuffix = "@30h_30w.png";
// Used twice: to build the banner's local path and to recognise the finished download by the end
// of its path.
constexpr auto kBannerFile = "/rec/files/agentoperatelogo.png";

// A cached file name is made from server values: no separators, no "..".
bool isSafeFileName(const QString& name)
{
    // For example "12" passes, while "a/b", ".." and an empty text are refused. The callers then
    // return an empty path, for which getImagePath() queues nothing.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

IContextService* context()
{
    return HVPlatform::instance()->getContextService();
}

void setParam(ValueObject& record, const char* key, const QVariant& value)
{
    record.setExtendParam(QString::fromLatin1(key), value, QString::fromLatin1(kGroup));
}

using Params = std::initializer_list<std::pair<const char*, QVariant>>;

void setParams(ValueObject& record, Params params)
{
    for (const auto& param : params)
        setParam(record, param.first, param.second);
}

// A store record of an organisation or business group with its business
// parameters.
template <typename Record> Record businessRecord(const QString& id, const QString& name, Params params)
{
    Record record;
    record.setID(id);
    record.setName(name);
    setParams(record, params);
    return record;
}

QString organAbbreviation(HVOrganize* organ)
{
    // Dereferenced without a check, so the caller must have found the organisation first.
    return organ->getExtendParam(QStringLiteral("organAbbreviation"), QString::fromLatin1(kGroup)).toString();
}

// A person's store record; the nickname is both name and nick.
HVUser userRecord(const QString& buId, int userId, const QString& nickName, const QString& phone,
    const QString& staffName, int isMain, int online)
{
    HVUser user;
    user.setID(buId);
    user.setName(nickName);
    user.setNick(nickName);
    user.setPhone(phone);
    // The two flags arrive as integers, and any non-zero value counts as true.
    user.setIsBoss(isMain != 0);
    user.setStaffName(staffName);
    user.setStatus(online != 0);
    user.setExtID(userId);
    return user;
}

// Overloaded on the staff type so that the addStaff() template can take either list. This variant
// also carries sdesc, which the other type's conversion does not set.
HVUser staffRecord(const EmployeeExt& employee)
{
    HVUser user = userRecord(employee.buId, employee.userId, employee.nickName, employee.bindPhone, employee.staffName,
        employee.isMain, employee.isOnline);
    user.setStatusSdec(employee.sdesc);
    return user;
}

HVUser staffRecord(const OrganEmployeeInfo& employee)
{
    return userRecord(employee.buID, employee.userID, employee.nickName, employee.bindPhone, employee.staffName,
        employee.isMain, employee.workStatus);
}

// Staff of one organisation into the store, each with its avatar queued.
template <typename Staff>
void addStaff(CFriendsImpl* cache, const QString& organId, const QString& organName, const QString& organAbbreviation,
    const QList<Staff>& staff)
{
    IContextService* store = context();
    if (!store)
        return;
    for (const Staff& member : staff) {
        HVUser user = staffRecord(member);
        user.setOrgId(organId);
        user.setOrgName(organName);
        user.setOrgsName(organAbbreviation);
        // The empty remote path makes getImagePath() build the key from the user's number, so a
        // download is queued for each member whose local path can be formed.
        user.setAvatar(cache->getImagePath(CFriendsImpl::UserAvatar, QString::number(user.getExtID()), QString()));
        store->OnAddUser(user);
    }
}

// Keys of uploads handed out in the current second: a second upload in the
// same second must not overwrite the first one's object.
QString uniqueKey(const std::function<QString()>& make)
{
    static qint64 second = 0;
    static QSet<QString> issued;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Earlier keys can be forgotten when the second changes, because the key text itself contains
    // the time in seconds.
    if (now != second) {
        second = now;
        issued.clear();
    }
    QString key = make();
    // Each call of make() reads the clock and draws digits again, so a clash is left behind with
    // new digits or a new second.
    while (issued.contains(key))
        key = make();
    issued.insert(key);
    return key;
}

// Hands the reply to the cache, or deletes it when the cache is gone.
template <typename Reply> void startRequest(CFriendsImpl* owner, std::function<void(Reply*)> work,
    void (CFriendsImpl::*slot)(void*))
{
    // The reply travels as a void pointer, so the compiler cannot check the slot: it must cast
    // back to this same Reply type and take over the object.
    BackgroundWorker::instance()->start(
        [work = std::move(work)]() -> void* {
            auto* reply = new Reply;
            work(reply);
            return reply;
        },
        owner, slot);
}

} // namespace

CFriendsImpl* CFriendsImpl::instance()
{
    // Created on the first call and never deleted, so the pointer stays valid until the process
    // ends. That first call also registers for finished downloads.
    static CFriendsImpl* friends = new CFriendsImpl;
    return friends;
}

CFriendsImpl::CFriendsImpl()
    : m_sink([](const HVFileInfo& info, TaskType type, TaskPrior prior) {
        HVOssInterface::GetInstance()->AddTask(info, type, prior);
    })
{
    // The leading 1 is what Qt's SLOT() macro puts before a signature. The slot is named by text,
    // so a change to the name or parameters of OnDownloadedImage() must be repeated here; the
    // compiler will not notice a mismatch.
    HVOssInterface::GetInstance()->RegisterEvent(
        this, "1OnDownloadedImage(const HVFileInfo&, uint)", RegDownloadFinished);
}

void CFriendsImpl::setTaskSink(TaskSink sink)
{
    // Replaces the default hand-over to HVOssInterface. With an empty sink nothing is queued, but
    // the path methods still return their paths.
    m_sink = std::move(sink);
}

// Has three kinds of result: a file path, an empty text when a folder is unavailable or a name is
// refused, and the bare avatar folder when there is no file to name. File names are joined
// straight onto the folder, so the code relies on getUserFileDir() results ending in a slash.
QString CFriendsImpl::getLocalImagePath(int kind, const QString& id, const QString& remotePath)
{
    const QString avatarDir = getUserFileDir(QStringLiteral("avatar"));
    if (avatarDir.isEmpty())
        return QString();
    const char* pattern = nullptr;
    switch (kind) {
    case UserAvatar:
        pattern = "avatar_user_%1@100h_100w.png";
        break;
    case OrganLogo:
        pattern = "avatar_organize_%1@100h_100w.png";
        break;
    case UnionLogo:
        pattern = "avatar_union_%1@100h_100w.png";
        break;
    case CarLogo: {
        if (!isSafeFileName(id))
            return QString();
        const QString dir = getUserFileDir(QStringLiteral("CarLogo"));
        return dir.isEmpty() ? QString() : dir + QStringLiteral("%1@30h_30w.png").arg(id);
    }
    default:
        break;
    }
    if (pattern) {
        if (!isSafeFileName(id))
            return QString();
        return avatarDir + QString::fromLatin1(pattern).arg(id);
    }

    // These spellings must match the ones tested in OnDownloadedImage(), or a finished picture
    // would not be given its kind.
    QString folder;
    if (kind == OrganPicture)
        folder = QStringLiteral("Organize");
    else if (kind == BusinessPicture)
        folder = QStringLiteral("Bussiness");
    else if (kind == MessagePicture)
        folder = QStringLiteral("Message");
    if (folder.isEmpty() || remotePath.isEmpty())
        return avatarDir;
    // Keeps what follows the last slash: "organ/5_1_2" gives "5_1_2". Without a slash
    // lastIndexOf() is -1 and the whole text is used; a trailing slash leaves an empty name, which
    // is refused below.
    const QString name = remotePath.mid(remotePath.lastIndexOf(QLatin1Char('/')) + 1);
    if (!isSafeFileName(name))
        return QString();
    const QString dir = getUserFileDir(folder);
    return dir.isEmpty() ? QString() : dir + name;
}

// The user, organisation, union and car logo keys depend on the id alone and can be rebuilt at any
// time. The three picture kinds get a new key on each call, so the caller must keep the one it
// receives.
QString CFriendsImpl::getRemoteImageKey(int kind, const QString& id)
{
    switch (kind) {
    case UserAvatar:
        return QStringLiteral("logo/user/%1_logo").arg(id);
    case OrganLogo:
        return QStringLiteral("logo/organ/%1_logo").arg(id);
    case UnionLogo:
        return QStringLiteral("logo/union/%1_logo").arg(id);
    case CarLogo:
        return QStringLiteral("logo/carlogo/%1.png").arg(id);
    case OrganPicture:
    case BusinessPicture:
    case MessagePicture:
        // Capturing id by reference is fine because uniqueKey() runs the lambda before this method
        // returns and does not store it.
        return uniqueKey([this, &id] {
            return QStringLiteral("organ/%1_%2_%3")
                .arg(id)
                .arg(QDateTime::currentSecsSinceEpoch())
                .arg(makeRandomDigits(4));
        });
    default:
        return QString();
    }
}

QString CFriendsImpl::makeRandomDigits(int count)
{
    // Built as text so that leading zeros survive and the length is exactly count, as in "0427". A
    // count of 0 or less gives an empty text.
    QString digits;
    for (int i = 0; i < count; ++i)
        digits += QChar(QLatin1Char('0' + QRandomGenerator::system()->bounded(10)));
    return digits;
}

// Returns the local path immediately and leaves the download to finish later, so a caller may hold
// a path to a file that is not there yet.
QString CFriendsImpl::getImagePath(int kind, const QString& id, const QString& remotePath)
{
    const QString local = getLocalImagePath(kind, id, remotePath);
    // Never a download over a folder or without a file of its own.
    if (local.isEmpty() || local.endsWith(QLatin1Char('/')))
        return local;
    // Organisation pictures and car logos are fetched once and then reused. The other kinds are
    // queued again on each call and override the local copy, so a picture changed under the same
    // key is picked up.
    const bool kept = kind == OrganPicture || kind == CarLogo;
    if (kept && QFileInfo::exists(local))
        return local;
    QString key = remotePath;
    if (key.isEmpty()) {
        // Pictures of kinds 2, 4 and 5 are found by their key alone.
        if (kind != UserAvatar && kind != OrganLogo && kind != UnionLogo && kind != CarLogo)
            return local;
        key = getRemoteImageKey(kind, id);
    }
    QString suffix;
    if (kind == UserAvatar || kind == OrganLogo || kind == UnionLogo)
        suffix = QString::fromLatin1(kAvatarSuffix);
    else if (kind == CarLogo)
        suffix = QString::fromLatin1(kCarLogoSuffix);
    queueDownload(local, key + suffix, true);
    return local;
}

QString CFriendsImpl::downloadOperateLogo()
{
    const QString local = HvPaths::baseDir() + QString::fromLatin1(kBannerFile);
    // Queues a full address instead of a key, without override and into the program's base folder.
    // The end of this download is reported by sgOperateLogoDownloaded(), not by
    // sgImageDownloaded().
    queueDownload(local,
        HVOssInterface::GetInstance()->getBaseImgUrlHeader() + QStringLiteral("/pze/banner/chat_guide_banner_pic.png"),
        false);
    return local;
}

void CFriendsImpl::queueDownload(const QString& local, const QString& url, bool override)
{
    HVFileInfo info;
    info.setFile(local);
    info.url = url;
    info.override = override;
    if (m_sink)
        m_sink(info, TaskDownload, TaskPriorNormal);
}

void CFriendsImpl::OnDownloadedImage(const HVFileInfo& file, uint ret)
{
    const QString path = file.local_path;
    // Recognised by its path ending before the kinds are looked up, and announced whatever ret
    // holds.
    if (path.endsWith(QString::fromLatin1(kBannerFile))) {
        emit sgOperateLogoDownloaded();
        return;
    }
    if (ret == 200) {
        // Stays -1 for files that are not announced, such as union logos or other users' avatars,
        // which share the avatar folder with the user's own.
        int kind = -1;
        const auto inFolder = [&path](const char* folder) {
            const QString dir = getUserFileDir(QString::fromLatin1(folder));
            // The empty test is needed because startsWith() is true for an empty text, so an
            // unavailable folder would otherwise match each path.
            return !dir.isEmpty() && path.startsWith(dir);
        };
        if (inFolder("Organize")) {
            kind = OrganPicture;
        } else if (inFolder("Bussiness")) {
            kind = BusinessPicture;
        } else if (inFolder("CarLogo")) {
            kind = CarLogo;
        } else if (inFolder("avatar")) {
            // Only the user's own avatar is announced: its exact file, not any
            // name that happens to hold the id's digits.
            const QString own = getLocalImagePath(UserAvatar, QString::number(SessionData::getUserInfo().id), QString());
            if (!own.isEmpty() && path == own)
                kind = UserAvatar;
        }
        if (kind >= 0)
            emit sgImageDownloaded(kind, path);
    }
    // Reached after failed downloads as well. An empty file left on disk would pass the exists()
    // test in getImagePath(), and an organisation picture or car logo would then not be fetched
    // again.
    const QFileInfo info(path);
    if (!path.isEmpty() && info.exists() && info.isFile() && info.size() == 0)
        QFile::remove(path);
}

void CFriendsImpl::setOrganAvatar(HVOrganize& record, const QString& id, const QString& logoPath)
{
    // Without a logo path the parameter is not set on this record and no download is queued.
    if (!logoPath.isEmpty())
        setParam(record, "organizeAvatar", getImagePath(OrganLogo, id, logoPath));
}

void CFriendsImpl::setUnionAvatar(HVUnion& record, const QString& id, const QString& logoPath)
{
    if (!logoPath.isEmpty())
        setParam(record, "unionAvatar", getImagePath(UnionLogo, id, logoPath));
}

// Shared by addOrganize() and addOrganizeFull(). Building the record also queues its logo, so it
// should be called just when the record is going to be stored.
HVOrganize CFriendsImpl::organizeRecord(const OrganInfo& organ)
{
    const QString id = QString::number(organ.id);
    auto record = businessRecord<HVOrganize>(id, organ.organName,
        {
            { "organAbbreviation", organ.organAbbr },
            { "organizePhone", organ.telephone },
            { "organType", organ.organTypes },
            { "organCertificate", organ.isCertified },
        });
    setOrganAvatar(record, id, organ.logoPath);
    return record;
}

void CFriendsImpl::addOrganizeFull(const OrganFullInfoBody& body)
{
    IContextService* store = context();
    if (!store)
        return;
    const OrganInfo& organ = body.organ;
    HVOrganize record = organizeRecord(organ);
    setParam(record, "isOrganFriend", body.isOrganFriends);
    // The returned paths are dropped: the calls are made for the downloads they queue, and photos
    // already on disk are skipped.
    for (const OrganPhotoInfo& photo : organ.organPhotoList)
        getImagePath(OrganPicture, QString::number(photo.organID), photo.path);
    for (const OrganVehicleInfo& vehicle : organ.organVehicleList)
        getImagePath(CarLogo, vehicle.makeID, getRemoteImageKey(CarLogo, vehicle.makeID));
    // Must come before setOrganVipInfo(), which looks the organisation up in the store by id and
    // does nothing when it is not found.
    store->OnAddOrg(record);
    setOrganVipInfo(organ.id, body.mbInfoExt);
}

void CFriendsImpl::addOrganize(const OrganInfo& organ)
{
    IContextService* store = context();
    if (!store)
        return;
    store->OnAddOrg(organizeRecord(organ));
}

void CFriendsImpl::addUser(const UserInfo& user)
{
    IContextService* store = context();
    if (!store)
        return;
    HVUser record
        = userRecord(user.buID, user.id, user.nickName, user.bindPhone, user.staffName, user.isMain, user.workStatus);
    const QString organId = QString::number(user.organID);
    // The organisation's names can be filled in just when it is already stored, so add the
    // organisation before its users. The organisation id is set either way.
    if (HVOrganize* organ = store->GetOrg(organId)) {
        record.setOrgName(organ->getName());
        record.setOrgsName(organAbbreviation(organ));
    }
    record.setOrgId(organId);
    record.setAvatar(getImagePath(UserAvatar, QString::number(user.id), user.avatar));
    store->OnAddUser(record);
}

void CFriendsImpl::addEmployees(const QString& organId, const QString& organName, const QString& organAbbreviation,
    const QList<EmployeeExt>& employees)
{
    addStaff(this, organId, organName, organAbbreviation, employees);
}

void CFriendsImpl::addOrganEmployees(const QString& organId, const QString& organName,
    const QString& organAbbreviation, const QList<OrganEmployeeInfo>& records)
{
    addStaff(this, organId, organName, organAbbreviation, records);
}

void CFriendsImpl::addSimpleOrgans(const QList<SimpleOrgan>& organs)
{
    IContextService* store = context();
    if (!store)
        return;
    for (const SimpleOrgan& organ : organs) {
        const QString id = QString::number(organ.id);
        // Passes an empty remote path, so the logo key is built from the id and a logo is
        // requested for each organisation. setOrganAvatar() would request nothing in that case.
        store->OnAddOrg(businessRecord<HVOrganize>(id, organ.organName,
            {
                { "organAbbreviation", organ.organAbbr },
                { "organizeAvatar", getImagePath(OrganLogo, id, QString()) },
            }));
    }
}

void CFriendsImpl::addFriendOrganize(const OrganFriendInfo& friendOrgan)
{
    IContextService* store = context();
    if (!store)
        return;
    const QString id = QString::number(friendOrgan.organID);
    auto record = businessRecord<HVOrganize>(id, friendOrgan.organName,
        {
            { "organizePhone", friendOrgan.phone },
            { "organType", friendOrgan.organTypes },
            { "organCertificate", friendOrgan.isCertified },
        });
    setOrganAvatar(record, id, friendOrgan.logoPath);
    store->OnAddOrg(record);
}

void CFriendsImpl::addFriendOrganizes(const QList<OrganFriendInfo>& records)
{
    IContextService* store = context();
    if (!store)
        return;
    for (const OrganFriendInfo& friendOrgan : records) {
        const QString id = QString::number(friendOrgan.organID);
        auto record = businessRecord<HVOrganize>(id, friendOrgan.organName,
            {
                { "friendStatus", friendOrgan.status },
                { "isOrganFriend", friendOrgan.isCertified },
                { "organType", friendOrgan.organTypes },
            });
        setOrganAvatar(record, id, friendOrgan.logoPath);
        store->OnAddOrg(record);
    }
}

void CFriendsImpl::addOrganizeDetails(const OrganDetails& details)
{
    IContextService* store = context();
    if (!store)
        return;
    // The empty parameter list gives a record with just an id and a name.
    store->OnAddOrg(businessRecord<HVOrganize>(QString::number(details.organID), details.organName, {}));
}

void CFriendsImpl::addFriends(const QList<FriendInfo>& friends)
{
    IContextService* store = context();
    if (!store)
        return;
    for (const FriendInfo& entry : friends) {
        const QString id = QString::number(entry.id);
        // Types 1 and 4 are stored as organisations, 2 and 3 as unions; an entry of another type
        // is skipped. The original type is kept in "friendType", so readers can still tell 1 from
        // 4.
        if (entry.type == 1 || entry.type == 4) {
            auto record = businessRecord<HVOrganize>(id, entry.name,
                {
                    { "organAbbreviation", entry.organAbbr },
                    { "friendInitials", entry.py },
                    { "friendType", entry.type },
                    { "organizeShare", entry.isShare },
                    { "organShareID", entry.shareOrganID },
                    { "organShareName", entry.shareOrganName },
                    { "organType", entry.organTypes },
                    { "organStrictSelection", entry.strictSelection },
                });
            setOrganAvatar(record, id, entry.logoPath);
            store->OnAddOrg(record);
        } else if (entry.type == 2 || entry.type == 3) {
            auto record = businessRecord<HVUnion>(id, entry.name,
                {
                    { "friendInitials", entry.py },
                    { "friendType", entry.type },
                    { "certifiedStatus", entry.isCertified },
                });
            setUnionAvatar(record, id, entry.logoPath);
            store->OnAddUnion(record);
        }
    }
}

void CFriendsImpl::addFriendRequests(const QList<FriendRequest>& requests)
{
    IContextService* store = context();
    if (!store)
        return;
    for (const FriendRequest& request : requests) {
        const QString id = QString::number(request.objectID);
        // The creation time counts seconds since 1970 and is formatted in the computer's local
        // time zone.
        const QString applied = QDateTime::fromSecsSinceEpoch(request.createTime).toString(
            QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        bool numeric = false;
        // The type arrives as text. "1" leads to an organisation and "2" to a union, while text
        // that is not a number leaves numeric false and the request is passed over.
        const int type = request.type.toInt(&numeric);
        // An initializer_list does not own its elements. Declared from braces here, its array
        // lives as long as params, so both branches can use it; it must not be kept beyond this
        // loop pass.
        const Params params { { "friendApplyTime", applied }, { "friendStatus", request.status } };
        if (numeric && type == 1) {
            auto record = businessRecord<HVOrganize>(id, request.objectName, params);
            setOrganAvatar(record, id, request.logoPath);
            store->OnAddOrg(record);
        } else if (numeric && type == 2) {
            auto record = businessRecord<HVUnion>(id, request.objectName, params);
            setUnionAvatar(record, id, request.logoPath);
            store->OnAddUnion(record);
        }
    }
}

void CFriendsImpl::addBusinessGroups(const QList<BusinessGroupInfo>& groups)
{
    IContextService* store = context();
    if (!store)
        return;
    for (const BusinessGroupInfo& group : groups) {
        store->OnAddUnion(businessRecord<HVUnion>(QString::number(group.id), group.grpName,
            {
                { "unionType", group.type },
                { "unionOrganID", group.organId },
                { "unionCode", group.grpCode },
                { "unionAuditStatus", group.status },
            }));
    }
}

// Differs from addBusinessGroups() in taking "unionAuditStatus" from resultType instead of status,
// and in adding the abbreviation and the logo.
void CFriendsImpl::addBusinessGroupsFull(const QList<BusinessGroupInfo>& groups)
{
    IContextService* store = context();
    if (!store)
        return;
    for (const BusinessGroupInfo& group : groups) {
        const QString id = QString::number(group.id);
        auto record = businessRecord<HVUnion>(id, group.grpName,
            {
                { "unionAbbreviation", group.grpAbbr },
                { "unionAuditStatus", group.resultType },
                { "unionType", group.type },
                { "unionOrganID", group.organId },
                { "unionCode", group.grpCode },
            });
        setUnionAvatar(record, id, group.logo);
        store->OnAddUnion(record);
    }
}

void CFriendsImpl::setOrganVipInfo(int organId, const VipInfoExt& info)
{
    IContextService* store = context();
    HVOrganize* organ = store ? store->GetOrg(QString::number(organId)) : nullptr;
    if (!organ)
        return;
    // Writes into the record the store handed out, without a further OnAddOrg() call. An
    // organisation that is not stored is left out silently.
    setParams(*organ,
        {
            { "organVipGrade", info.grade },
            { "organVipName", info.organName },
            { "organVipEnding", info.expireTime },
            { "organVipAutoFree", info.autoRenew },
            { "organVipStatis", info.status },
        });
}

void CFriendsImpl::requestOrganInfo(int organId)
{
    // The id is captured by value because the lambda outlives this call. The reply type named here
    // must be the one the finished slot casts to.
    startRequest<ApiResponse<OrganFullInfoBody>>(
        this, [organId](auto* reply) { ApiService::instance()->getOrganInfo(organId, reply); },
        &CFriendsImpl::on_apiGetOrganInfo_finished);
}

void CFriendsImpl::requestVipInfo()
{
    startRequest<ApiResponse<VipInfoExtBody>>(
        this, [](auto* reply) { ApiService::instance()->getVipInfo(reply); }, &CFriendsImpl::on_apiGetVipInfo_finished);
}

void CFriendsImpl::on_apiGetOrganInfo_finished(void* response)
{
    // Takes ownership at once, so the reply is freed on each return path, including the one for a
    // failed request.
    std::unique_ptr<ApiResponse<OrganFullInfoBody>> reply(static_cast<ApiResponse<OrganFullInfoBody>*>(response));
    if (!reply || !reply->isSuccess())
        return;
    const OrganFullInfoBody body = reply->body;
    addOrganizeFull(body);
    // Details of other organisations go to the store alone; the session keeps just those of the
    // signed-in user's organisation.
    if (body.organ.id == SessionData::getUserInfo().organID)
        SessionData::setOrganInfo(body.organ);
}

void CFriendsImpl::on_apiGetVipInfo_finished(void* response)
{
    std::unique_ptr<ApiResponse<VipInfoExtBody>> reply(static_cast<ApiResponse<VipInfoExtBody>*>(response));
    if (!reply || !reply->isSuccess())
        return;
    // The reply concerns the user's own organisation. If that is not in the store yet, this call
    // has no effect, but the session data below still receives the values.
    setOrganVipInfo(SessionData::getUserInfo().organID, reply->body.mbInfoExt);
    SessionData::setVipInfo(reply->body.mbInfoExt);
}
