#pragma once

#include "BusinessGroupInfo.h"
#include "EmployeeExt.h"
#include "FriendInfo.h"
#include "FriendRequest.h"
#include "HVFileInfo.h"
#include "HVOssInterface.h"
#include "OrganDetails.h"
#include "OrganEmployeeInfo.h"
#include "OrganFriendInfo.h"
#include "OrganFullInfoBody.h"
#include "OrganInfo.h"
#include "SimpleOrgan.h"
#include "UserInfo.h"
#include "VipInfoExt.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class HVOrganize;
class HVUnion;

// The avatar and logo cache of users, organisations and business groups:
// where each picture lives in the user's folders, its object key, its
// download, and the context-store records made from REST records with their
// picture paths. GUI thread only.
class CFriendsImpl : public QObject
{
    Q_OBJECT

public:
    // Picture kinds, the first argument of the path operations.
    enum ImageKind
    {
        UserAvatar = 0,
        OrganLogo = 1,
        OrganPicture = 2,
        UnionLogo = 3,
        BusinessPicture = 4,
        MessagePicture = 5,
        CarLogo = 6,
    };

    // Where downloads go; the transfer queue unless replaced.
    using TaskSink = std::function<void(const HVFileInfo&, TaskType, TaskPrior)>;

    static CFriendsImpl* instance();

    // Where the picture of id is cached in the user's folders (created when
    // missing). Kinds 2, 4 and 5 are named after the remote file; without a
    // remote path, and for other kinds, the "avatar" folder itself. Empty
    // when an id or file name would leave the folder, or before a login.
    QString getLocalImagePath(int kind, const QString& id, const QString& remotePath);
    // Object key of a picture: fixed per owner for kinds 0, 1, 3 and 6, a
    // fresh key for each upload of kinds 2, 4 and 5.
    QString getRemoteImageKey(int kind, const QString& id);
    // count random decimal digits.
    QString makeRandomDigits(int count);
    // The local path at once, with the picture queued for download: avatars
    // and logos every time, organisation pictures and car-maker logos only
    // when missing. Nothing is queued without a file name or a key.
    QString getImagePath(int kind, const QString& id, const QString& remotePath);
    // Queues the chat guide banner; its local path.
    QString downloadOperateLogo();

    void addOrganizeFull(const OrganFullInfoBody& body);
    void addOrganize(const OrganInfo& organ);
    void addUser(const UserInfo& user);
    void addEmployees(const QString& organId, const QString& organName, const QString& organAbbreviation,
        const QList<EmployeeExt>& employees);
    void addOrganEmployees(const QString& organId, const QString& organName, const QString& organAbbreviation,
        const QList<OrganEmployeeInfo>& records);
    void addSimpleOrgans(const QList<SimpleOrgan>& organs);
    void addFriendOrganize(const OrganFriendInfo& record);
    void addFriendOrganizes(const QList<OrganFriendInfo>& records);
    void addOrganizeDetails(const OrganDetails& record);
    void addFriends(const QList<FriendInfo>& friends);
    void addFriendRequests(const QList<FriendRequest>& requests);
    void addBusinessGroups(const QList<BusinessGroupInfo>& groups);
    void addBusinessGroupsFull(const QList<BusinessGroupInfo>& groups);
    // Membership data into the stored organisation; nothing when absent.
    void setOrganVipInfo(int organId, const VipInfoExt& info);

    // Background refreshes; their replies update the store and the session.
    void requestOrganInfo(int organId);
    void requestVipInfo();

    void setTaskSink(TaskSink sink);

signals:
    void sgImageDownloaded(int type, QString imgName);
    void sgOperateLogoDownloaded();

public slots:
    void OnDownloadedImage(const HVFileInfo& file, uint ret);
    void on_apiGetOrganInfo_finished(void* response);
    void on_apiGetVipInfo_finished(void* response);

private:
    CFriendsImpl();

    void queueDownload(const QString& local, const QString& url, bool override);
    // The organisation's logo path, or nothing when it has no logo.
    void setOrganAvatar(HVOrganize& record, const QString& id, const QString& logoPath);
    // Likewise for a business group.
    void setUnionAvatar(HVUnion& record, const QString& id, const QString& logoPath);
    // The store record of an organisation, its logo queued.
    HVOrganize organizeRecord(const OrganInfo& organ);

    TaskSink m_sink;
};
