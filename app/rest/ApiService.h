/*
 * Declares the client through which the program talks to its business service, and defines the
 * templates that typed exchanges go through. request turns one posted map into a filled reply:
 * trace texts first, then the header, then the converted body. requestValue puts a map reply in
 * between to pick out a single member. The caller owns the reply, which must not be null and must
 * live until the blocking call returns. The outcome is read from it: isSuccess first, then the
 * body.
 */
#pragma once

#include "ApiResponse.h"
#include "ApiResponseHeader.h"
#include "ApiServiceBase.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <exception>
#include <type_traits>

// Named ahead for the friend declaration in the class; code that uses the holder needs its full
// definition.
template <typename T> class HVSingletonHolder;

// Reply bodies and request records of the session, directory, customer-service,
// chat-room, registration, business-group, news and collection endpoints.
struct AppVersionBody;
// Forward declarations suffice while a body type appears only behind ApiResponse<T>*. Whoever
// creates an ApiResponse<T> or calls request<T> needs the full struct, since the reply holds a T
// by value. BusinessGroupBody and QuickReplyBody stand in both lists, which the language allows.
struct BusiGroupAdBody;
struct BusiGroupMembersBody;
struct BusinessGroupBody;
struct BusinessGroupDetailBody;
struct ChatRoomDetail;
struct ChatRoomMsgBody;
struct GroupAgreementBody;
struct GroupAgreementStatus;
struct GroupAgreementsBody;
struct GroupChat;
struct GroupServiceStaffInfoListBody;
struct GrpAdBody;
struct GrpAdDetail;
struct JoinChatBody;
struct MsgCollectProjects;
struct MsgRecordsBody;
struct ProjectFile;
struct QuickReplyBody;
struct QuickReplyFrequencyBody;
struct SPInfo;
struct ServiceOrganInfo;
struct ServiceRespBody;
struct ServiceSessionListBody;
struct ServiceStaffListBody;
struct SessionListBody;
struct StoreManage;
struct TransferOrderMsgRecordsBody;
struct HctRolesBody;
struct IndExtBody;
struct IndustryBody;
struct InviteInfo;
struct LocationCityBody;
struct LoginRespBody;
struct MakersBody;
struct MyCategoryBody;
struct NewsListBody;
struct OfflineOrganBody;
struct OrganFullInfoBody;
struct OrganMemberBody;
struct RegisterParam;
struct SeriesListBody;
struct SessionUserInfo;
struct VerificationCodes;
struct VipInfoExtBody;

// ---- Strict selection: reply body ----
struct StrictSelectionInfo;
// ---- end of strict selection ----

// Reply bodies and request records of the application, reference-data,
// account, employee, contact, label, organisation-group, alliance, account
// and membership endpoints.
struct AccountInfo;
struct AccountInfoBody;
struct AddressBookBody;
struct AnnouncementBody;
struct AnnouncementDetail;
struct AppMenuRoot;
struct AppUpdateInfo;
struct ApplyBody;
struct AreaBody;
struct BrandsBody;
struct BusinessGroupBody;
struct CShopFrontPicBody;
struct CategoryBody;
struct CimOrganBody;
struct CollectOrganBody;
struct ConfigBody;
struct EmployeeAccountBody;
struct EmployeeParam;
struct FFriendBody;
struct FindCompetitorOrganBody;
struct FriendMobileBody;
struct FriendRequestBody;
struct FriendsBody;
struct FriendsListBody;
struct FriendsSeasonFee;
struct GCategoryListBody;
struct GoodsListBody;
struct GroupChatUser;
struct GroupMemberBody;
struct ImBuddyBody;
struct IndustryCategoryBody;
struct InviteLinkInfo;
struct InviteOrganInfo;
struct LabelExtBody;
struct LabelInfoBody;
struct LabelMemberBody;
struct LatestNews;
struct NormalMsgBody;
struct OrganCompetitorBody;
struct OrganCustomBody;
struct OrganDetailsBody;
struct OrganEmployeeBody;
struct OrganGroupsBody;
struct OrganHomeBody;
struct OrganLabel;
struct OrganLabelFriendBody;
struct OrganLabelListBody;
struct OrganListBody;
struct OrganReceiveAddressBody;
struct OrganReceiveAddressListBody;
struct OrganVipExtBody;
struct PayReplaceBody;
struct PaymentRespBody;
struct PubService;
struct QuickReplyBody;
struct ReceiveAddressParam;
struct ResultCount;
struct RoomMsgBody;
struct ShortcutMenuBody;
struct SimpleOrganBody;
struct ToolsMenuBody;
struct UnionDetailBody;
struct UnionOrganInfoBody;
struct UnionOrganListBody;
struct VipCharge;
struct VipDetailBody;
struct VipGradeDescBody;
struct VisibleShareBody;
struct VisibleShareOrganBody;
struct WorkRoleBody;
class IMapConvertible;

// The program's client of the business REST service. Endpoint methods build
// a parameter map and run request<T>, which posts it in the envelope and
// parses the reply into the caller's ApiResponse<T>. They block their thread
// for the whole exchange; callers run them through BackgroundWorker.
// Endpoint families live in ApiService_<family>.cpp files.
class ApiService : public ApiServiceBase
{
    Q_OBJECT

public:
    // Created once, owned by the GUI thread whichever thread asks first.
    static ApiService* instance();

    ~ApiService() override;

    // Replaces params by its envelope, in place: {id: 5} becomes the token, sequence, channel and
    // identity fields with {id: 5} under "param". Wrapping a map twice would bury the first
    // envelope inside the second.
    void wrapParams(QVariantMap& params) override;
    // The session's token goes only to the configured service's host.
    void wrapParamsFor(const QString& url, QVariantMap& params) override;
    // A path that starts with "http" is returned as it is; others are joined to the configured
    // address, by a rule that depends on whether the path contains a slash.
    QString buildUrl(const QString& path) override;

    // Single-group mode switches the "tks2" root to "tks2-self".
    static QString groupPath(const QString& path);

    // Returns true when the reply arrived and parsed (whatever its retCode);
    // reply holds the outcome either way.
    template <typename T>
    bool request(
        const QString& path, QVariantMap& params, QString bodyKey, ApiResponse<T>* reply, int attempts, int timeout);

    // A reply whose body is one member of "result": the request runs into a
    // local map reply (never quiet), whose header is copied into reply; the
    // member goes into reply's body, when onlyOnSuccess only after success.
    template <typename V>
    void requestValue(const QString& path, QVariantMap& params, const QString& valueKey, ApiResponse<V>* reply,
        bool onlyOnSuccess, int attempts = DefaultAttempts, int timeout = DefaultTimeout);

    // ---- Login, session and client report ------------------------------
    void login(const QString& userName, const QString& passWord, ApiResponse<LoginRespBody>* reply);
    // verId comes before vcode here and in resetPassword, while verifyPhoneCode, bindPhoneNumber
    // and checkVerificationCode take vcode first. All are QString, so the compiler accepts them in
    // the wrong order.
    void loginByVerifyCode(
        const QString& bindPhone, const QString& verId, const QString& vcode, ApiResponse<LoginRespBody>* reply);
    void refreshLoginInfo(ApiResponse<LoginRespBody>* reply);
    // A negative state sends none.
    void logout(int workStatus, ApiResponse<void*>* reply);
    // A void* reply marks an endpoint whose body is not read: parseBody does nothing for that
    // type, so a "result" of whatever kind cannot fail the request and body stays null. Only the
    // header tells how the call went.
    void setWorkStatus(int workStatus, ApiResponse<void*>* reply);
    // Three calls fill VerificationCodes: this one, getRegisterVerificationCode and
    // getBindVerificationCode. They have the same signature, so only the name tells which kind of
    // code is asked for.
    void getVerificationCode(const QString& bindPhone, ApiResponse<VerificationCodes>* reply);
    void reportClientLog(int type, ApiResponse<void*>* reply);
    void reportUserOperation(
        int operatorType, const QString& bindPhone, const QString& modelID, ApiResponse<void*>* reply);
    // Asks only in single-group mode; otherwise reply stays as constructed.
    void getAppVersion(const QString& appCode, ApiResponse<AppVersionBody>* reply);
    void getHctRoles(ApiResponse<HctRolesBody>* reply);
    void getVipInfo(ApiResponse<VipInfoExtBody>* reply);

    // ---- Directory --------------------------------------------------------
    void getSessionUserInfo(int userId, ApiResponse<SessionUserInfo>* reply);
    void getSessionUserInfoByBuId(const QString& buId, ApiResponse<SessionUserInfo>* reply);
    void getUserTelephone(const QString& uid, ApiResponse<QString>* reply);
    // The group id is text here, unlike the int grpId of the calls further down, so a numeric id
    // has to be converted first.
    void getGroupUserTelephone(const QString& grpId, ApiResponse<QString>* reply);
    void getOrganInfo(int organId, ApiResponse<OrganFullInfoBody>* reply);
    void getOrganEmployees(int organId, int type, int purchasing, ApiResponse<OrganMemberBody>* reply);
    void getHctProjectRoomTitle(const QString& roomId, ApiResponse<QString>* reply);
    void getStickOrgan(ApiResponse<ServiceOrganInfo>* reply);
    void handleStoreManage(int id, int status, ApiResponse<StoreManage>* reply);
    void getSPInfo(const QString& roomId, ApiResponse<SPInfo>* reply);

    // ---- Registration and reference data ---------------------------------
    void getRegisterVerificationCode(const QString& telephone, ApiResponse<VerificationCodes>* reply);
    // param is passed by value, so the method works on its own copy and the caller's record stays
    // unchanged. The call needs the full RegisterParam, not just the forward declaration above.
    void registerAccount(RegisterParam param, ApiResponse<LoginRespBody>* reply);
    void getInviteInfo(const QString& phone, ApiResponse<InviteInfo>* reply);
    void getOfflineOrgan(const QString& organName, const QString& telephone, ApiResponse<OfflineOrganBody>* reply);
    void getIndustryList(ApiResponse<IndExtBody>* reply);
    void getCompanyTypes(int indId, ApiResponse<IndustryBody>* reply);
    void getLocationCities(int provinceID, int cityID, int areaID, ApiResponse<LocationCityBody>* reply);
    void getFactories(ApiResponse<MakersBody>* reply);
    // makeID is text here and in findFriendsByVehicle014, but a number in findFriendsByVehicle013
    // and getUnionMakeOrgans, so the id's form has to be checked call by call.
    void getCarSeries(const QString& makeID, ApiResponse<SeriesListBody>* reply);
    void getMyCategories(ApiResponse<MyCategoryBody>* reply);

    // ---- Customer service and chat rooms --------------------------------
    void getServiceRoomId(ApiResponse<QString>* reply);
    // A positive group asks the group's service, otherwise the platform's.
    void requestServiceAgent(int grpId, ApiResponse<ServiceRespBody>* reply);
    void requestGroupServiceAgent(int grpId, ApiResponse<ServiceRespBody>* reply);
    void getServiceStaff(ApiResponse<ServiceStaffListBody>* reply);
    void getGroupServiceStaff(int grpId, ApiResponse<GroupServiceStaffInfoListBody>* reply);
    void getServiceSessions(ApiResponse<ServiceSessionListBody>* reply);
    void getQuickReplies(const QString& keyword, ApiResponse<QuickReplyBody>* reply);
    void uploadQuickReplyFrequency(QuickReplyFrequencyBody body, ApiResponse<void*>* reply);
    // The platform form answers with a text body, while transferGroupServiceSession reports only
    // the header. There grpId follows toUserId, and as both are int a swap would compile.
    void transferServiceSession(const QString& roomId, int toUserId, ApiResponse<QString>* reply);
    void closeServiceSession(const QString& roomId, ApiResponse<void*>* reply);
    void transferGroupServiceSession(const QString& roomId, int toUserId, int grpId, ApiResponse<void*>* reply);
    void closeGroupServiceSession(const QString& roomId, int grpId, ApiResponse<void*>* reply);
    void getGroupServiceRoomId(int grpId, ApiResponse<QString>* reply);
    void createGroupServiceRoom(int grpId, const QString& roomId, ApiResponse<void*>* reply);
    void createServiceRoom(const QString& roomId, ApiResponse<void*>* reply);
    // The int arguments stand in two runs, three ids before the texts and three values after
    // orderSN. isNew and strictSelect are int, not bool, so a bool that lands in a neighbouring
    // int slot is converted without a message.
    void submitComplaint(int grpId, int fromOrganId, int toOrganId, const QString& content, const QString& orderSN,
        int busiType, int isNew, int strictSelect, const QString& returnGoodsSN, ApiResponse<void*>* reply);
    void removeRoomMembers(const QString& roomId, int type, const QStringList& buIds, ApiResponse<void*>* reply);
    void setRoomTitle(const QString& roomId, const QString& title, ApiResponse<void*>* reply);
    // buid precedes roomId here and in applyJoinChatRoom, whereas removeRoomMembers and
    // setRoomTitle begin with roomId; both are text, so nothing but the order keeps them apart.
    void agreeJoinChatRoom(const QString& buid, const QString& roomId, ApiResponse<void*>* reply);
    void createChatRoom(const QString& roomId, const QString& title, const QString& domains, const QString& createBuId,
        int grpId, ApiResponse<GroupChat>* reply);
    void getChatRoomDetail(const QString& roomId, int qryGrp, ApiResponse<ChatRoomDetail>* reply);
    // Newest first: today's records, or the latest size records.
    void getRoomMsgRecords(const QString& roomId, int size, bool today, ApiResponse<MsgRecordsBody>* reply);
    // Oldest first: up to size records written after timePeg (milliseconds).
    void getRoomMsgRecordsAfter(const QString& roomId, qint64 timePeg, int size, ApiResponse<MsgRecordsBody>* reply);
    // Newest first: up to size records written before timePeg (milliseconds).
    void getRoomMsgRecordsBefore(const QString& roomId, qint64 timePeg, int size, ApiResponse<MsgRecordsBody>* reply);
    // Oldest first, one day.
    void getRoomMsgRecordsOfDay(const QString& roomId, QDate day, ApiResponse<MsgRecordsBody>* reply);
    // Every argument as given.
    void getRoomMsgRecordsByPeg(const QString& roomId, const QString& day, qint64 timePeg, const QString& orderMode,
        int size, ApiResponse<ChatRoomMsgBody>* reply);
    void applyJoinChatRoom(const QString& buid, const QString& roomId, int check, ApiResponse<JoinChatBody>* reply);
    void getTransferMsgRecords(
        const QString& text, const QString& roomId, ApiResponse<TransferOrderMsgRecordsBody>* reply);
    // Keys are (kind, id) pairs, sent as "kind_id"; on success each returned
    // item gets the id of the key it answers in sessionId.
    void getSessionInfos(const QList<QPair<int, QString>>& keys, ApiResponse<SessionListBody>* reply);

    // ---- Business groups, news and collections ---------------------------
    void getBusinessGroupDetail(int grpId, int queryObserver, int querySellerMode, int querySetting,
        ApiResponse<BusinessGroupDetailBody>* reply);
    void getMyBusinessGroups(ApiResponse<BusinessGroupBody>* reply);
    void searchBusinessGroups(const QString& queryKey, ApiResponse<BusinessGroupBody>* reply);
    void submitBusinessGroupRequest(int grpId, int type, ApiResponse<void*>* reply);
    void getBusiGroupMembers(
        int grpId, const QString& queryKey, int querySell, ApiResponse<BusiGroupMembersBody>* reply);
    // The answer's "status"; set only when the request succeeded.
    void replyGroupInvitation(
        int grpId, int createOrganId, int createUserId, int inviteEmpId, int type, ApiResponse<int>* reply);
    void getGroupAgreementStatus(int grpId, ApiResponse<GroupAgreementStatus>* reply);
    void getGroupAgreement(int grpId, int id, ApiResponse<GroupAgreementBody>* reply);
    void getGroupAgreements(int grpId, ApiResponse<GroupAgreementsBody>* reply);
    void agreeJoinBusinessGroup(int grpId, ApiResponse<void*>* reply);
    void getGroupAds(int grpId, ApiResponse<GrpAdBody>* reply);
    // The same advertisement service, read into two body types; note the
    // argument order of each.
    void getBusiGroupAdDetail(int id, int grpId, ApiResponse<BusiGroupAdBody>* reply);
    void getGroupAdDetail(int grpId, int id, ApiResponse<GrpAdDetail>* reply);
    // keyWord is sent only when not empty.
    void getNewsList(int aID, int time, const QString& keyWord, ApiResponse<NewsListBody>* reply);
    // The new project's id; set only when the request succeeded.
    void getMsgCollectProjects(
        int pageno, int pagesize, int queryUserID, const QString& queryKey, ApiResponse<MsgCollectProjects>* reply);
    void getAllMsgCollectProjects(int queryUserID, const QString& queryKey, ApiResponse<MsgCollectProjects>* reply);
    // The body is the new project's id, the value addCollectProjectFile takes as projectID; a
    // fresh reply holds 0, so check isSuccess before passing it on.
    void addCollectProject(const QString& remarks, ApiResponse<int>* reply);
    // Type 2 files the chat file into document group projectID; other types
    // leave it ungrouped.
    void addCollectProjectFile(int type, int projectID, ProjectFile file, ApiResponse<void*>* reply);
    void payOnBehalf(int replaceId, ApiResponse<void*>* reply);
    // ---- Strict selection (ApiService_strictselection.cpp) ----
    // An organisation's strict-selection details ("tks2/osss003").
    void getStrictSelectionInfo(int organId, ApiResponse<StrictSelectionInfo>* reply);
    // ---- end of strict selection ----

    // ==== Application, system, news and reference data ===================
    // Root "tks2-self" in single-group mode; always 3 attempts.
    void getAppConfig(ApiResponse<ConfigBody>* reply);
    void ackPushMessage(const QString& seq, const QString& buID, ApiResponse<void*>* reply);
    // The result's "content"; set only after a successful reply.
    void getSystemContent(int difference, ApiResponse<QString>* reply);
    void getAppMenus(ApiResponse<AppMenuRoot>* reply);
    void getLatestNews(int time, ApiResponse<LatestNews>* reply);
    void getAnnouncements(ApiResponse<AnnouncementBody>* reply);
    void getAnnouncementDetail(int id, ApiResponse<AnnouncementDetail>* reply);
    void getAreas(int grade, int parentID, ApiResponse<AreaBody>* reply);
    void getCarBrands(ApiResponse<BrandsBody>* reply);
    void getCarMakers(int brandID, ApiResponse<MakersBody>* reply);
    void getModelFrontPictures(int modelID, ApiResponse<CShopFrontPicBody>* reply);
    void getGoodsCategories(int parentID, ApiResponse<GCategoryListBody>* reply);
    void getCategoryList(int parentID, const QString& keyWord, ApiResponse<CategoryBody>* reply);
    void getIndustryCategories(int indId, ApiResponse<IndustryCategoryBody>* reply);
    // For paged calls, reply->total is -1 after a parsed reply that named no total, and keeps its
    // earlier value when no reply was parsed. Test isSuccess and total >= 0 before working out a
    // page count from it.
    void searchGoods(int pageno, int pagesize, const QString& goodsName, const QString& brandCode,
        const QString& oeCode, ApiResponse<GoodsListBody>* reply);
    void getVisibleBusinessGroups(ApiResponse<BusinessGroupBody>* reply);
    // The paged form of the quick-reply list.
    // Session details for plain ids, each asked as a key of kind 4.
    void getSessionInfos(const QStringList& ids, ApiResponse<SessionListBody>* reply);
    void getQuickRepliesPaged(int pageno, int pagesize, const QString& keyword, ApiResponse<QuickReplyBody>* reply);
    void getBindVerificationCode(const QString& bindPhone, ApiResponse<VerificationCodes>* reply);
    void sendApplyNotice(
        int applyUnionID, int applyType, const QString& receiveObjectID, const QString& ip, ApiResponse<void*>* reply);
    void verifyPhoneCode(const QString& phone, const QString& vcode, const QString& verId, ApiResponse<void*>* reply);
    void getShortcutMenus(ApiResponse<ShortcutMenuBody>* reply);
    void getToolsMenus(ApiResponse<ToolsMenuBody>* reply);
    // 0 is what a fresh int body holds, so read it only after isSuccess; after a failure it may
    // just be the starting value.
    void getHctClientId(int organID, ApiResponse<int>* reply);
    void getHctInviteOrgans(ApiResponse<InviteOrganInfo>* reply);
    // Posts {h, p} to the AutoUpdateUrl setting, outside the envelope; success
    // is the reply's "c" being "0". Nothing is broadcast.
    void checkAppUpdate(bool webContent, const QString& appVersion, ApiResponse<AppUpdateInfo>* reply);
    // Posts to the HvpUrl setting outside the envelope; the body is the whole
    // reply and the success flag is never set.
    void queryBankCode(const QString& bankCode, ApiResponse<PubService>* reply);

    // ==== Message history ====================================================
    void getImBuddies(const QString& jid, const QString& queryTp, const QString& empJoinOrgDs, const QString& sdate,
        const QString& edate, ApiResponse<ImBuddyBody>* reply);
    // Dates, keywords and message type are sent only when not empty.
    void getNormalMsgs(const QString& ownerId, const QString& buddyId, const QString& sdate, const QString& edate,
        const QString& empJoinOrgDate, const QString& keywords, const QString& msgType,
        ApiResponse<NormalMsgBody>* reply);
    // The dates do not stand where getNormalMsgs has them: here timestamp precedes the two dates,
    // there empJoinOrgDate follows them. getImBuddies puts empJoinOrgDs before its dates.
    void getRoomMsgs(const QString& roomJid, const QString& timestamp, const QString& sdate, const QString& edate,
        const QString& keywords, const QString& msgType, ApiResponse<RoomMsgBody>* reply);

    // ==== Accounts, company information and employees ======================
    void resetPassword(const QString& bindPhone, const QString& passWord, const QString& verId, const QString& vcode,
        ApiResponse<void*>* reply);
    void bindPhoneNumber(
        const QString& bindPhone, const QString& vcode, const QString& verId, ApiResponse<void*>* reply);
    void updateUserInfo(const QString& avatar, const QString& staffName, const QString& nickName,
        const QString& telephone, const QString& remarks, ApiResponse<void*>* reply);
    void checkVerificationCode(
        const QString& userName, const QString& vcode, const QString& verId, ApiResponse<void*>* reply);
    void getInvitationCode(ApiResponse<QString>* reply);
    // organ is only borrowed for the call. When the call runs on a pool thread, the worker has to
    // hold its own copy of the record, as the caller's may be gone before the request has been
    // built.
    void updateOrganInfo(const IMapConvertible& organ, ApiResponse<void*>* reply);
    // userId and organId win over the same keys of the record.
    void completeOrganInfo(
        const QString& userId, int organId, const IMapConvertible& organ, ApiResponse<LoginRespBody>* reply);
    void getOfflineOrgans(ApiResponse<OfflineOrganBody>* reply);
    void getOrganEmployeeAccounts(int queryOrganID, ApiResponse<OrganEmployeeBody>* reply);
    void getEmployeeDetail(int employeeID, ApiResponse<EmployeeAccountBody>* reply);
    // The new employee's "employeeID", set whatever the outcome.
    void addEmployee(const EmployeeParam& employee, ApiResponse<int>* reply);
    // Takes the same record type as addEmployee and no separate id, so the employee to change has
    // to be named by the record.
    void updateEmployee(const EmployeeParam& employee, ApiResponse<void*>* reply);
    // postEmployeeOum305, 309 and 312 share one signature, as do submitReceiveAddress405 and 406,
    // submitFriendTop028 and 029, and submitUnionOrgans005 and 008. For these the number in the
    // name is the only thing that tells the calls apart, so a typing slip compiles.
    void postEmployeeOum305(int employeeID, ApiResponse<void*>* reply);
    void setEmployeeUnion(int employeeID, int unionID, ApiResponse<void*>* reply);
    void postEmployeeOum309(int employeeID, ApiResponse<void*>* reply);
    void setEmployeeStatus(int employeeID, int status, ApiResponse<void*>* reply);
    void postEmployeeOum312(int employeeID, ApiResponse<void*>* reply);
    void setEmployeeAccount(int employeeID, const QString& bindPhone, const QString& userName, const QString& passWord,
        ApiResponse<void*>* reply);
    void getReceiveAddresses(ApiResponse<OrganReceiveAddressListBody>* reply);
    void getReceiveAddress(int receiveAddressId, ApiResponse<OrganReceiveAddressBody>* reply);
    // The new address's "receiveAddressId", set whatever the outcome.
    void addReceiveAddress(const ReceiveAddressParam& address, ApiResponse<int>* reply);
    // The address id is an argument of its own, so the same ReceiveAddressParam serves for adding
    // and updating.
    void updateReceiveAddress(int receiveAddressId, const ReceiveAddressParam& address, ApiResponse<void*>* reply);
    void submitReceiveAddress405(int receiveAddressId, ApiResponse<void*>* reply);
    void submitReceiveAddress406(int receiveAddressId, ApiResponse<void*>* reply);
    void addOrganLabel(const OrganLabel& label, ApiResponse<void*>* reply);
    void getOrganLabels(ApiResponse<OrganLabelListBody>* reply);
    // No id argument: the label to change has to be named by the OrganLabel record itself.
    void updateOrganLabel(const OrganLabel& label, ApiResponse<void*>* reply);
    void submitOrganLabel504(int labelID, ApiResponse<void*>* reply);
    void getDevelopedOrgans(ApiResponse<OrganCustomBody>* reply);
    void getCompetitors(ApiResponse<OrganCompetitorBody>* reply);
    // competeOrganID is sent only when above 0.
    void addCompetitor(int competeOrganID, const QString& competePhone, ApiResponse<void*>* reply);
    void submitCompetitor605(int id, ApiResponse<void*>* reply);
    void submitDevelopedOrgan606(int developedOrganID, ApiResponse<void*>* reply);
    void findCompetitorOrgans(const QString& keyWord, ApiResponse<FindCompetitorOrganBody>* reply);

    // ==== Contacts, labels, organisation groups, customers, sharing =========
    void getEmployeeList(const QString& queryStr, ApiResponse<OrganMemberBody>* reply);
    // groupId only when above 0, queryKey only when not empty.
    void getFriendOrgans(
        int groupId, const QString& queryKey, int pageno, int pagesize, ApiResponse<SimpleOrganBody>* reply);
    // getFriends and searchFriends fill FriendsBody; findFriends fills FriendsListBody, a
    // different type despite the similar name.
    void getFriends(int type, ApiResponse<FriendsBody>* reply);
    void searchFriends(const QString& keyWord, ApiResponse<FriendsBody>* reply);
    void findFriends(const QString& keyword, int type, ApiResponse<FriendsListBody>* reply);
    void inviteFriendByPhone(const QString& phoneNum, ApiResponse<void*>* reply);
    // submitFriend006 has the same arguments with type put in second place, so tradeRelation and
    // top move one position along: (5, 1, 0) here becomes (5, type, 1, 0) there.
    void submitFriend004(int friendOrganID, int tradeRelation, int top, ApiResponse<int>* reply);
    void getFriendApplications(ApiResponse<FriendRequestBody>* reply);
    void submitFriend006(int friendOrganID, int type, int tradeRelation, int top, ApiResponse<int>* reply);
    // The phones go in one string here; the alliance address-book calls take a QStringList
    // instead.
    void findFriendsByPhones(const QString& phones, ApiResponse<FriendMobileBody>* reply);
    // The body is the raw "result" map, with no struct to check it. A key the service left out
    // reads as an invalid QVariant, which converts to 0, false or empty text without an error.
    void queryFriendOrgan(int friendOrganID, ApiResponse<QVariantMap>* reply);
    void getFriendCount(ApiResponse<ResultCount>* reply);
    void submitFriend010(int friendOrganID, ApiResponse<void*>* reply);
    // 013 takes the ids as numbers and 014 as text, so neither can stand in for the other by a
    // change of name alone.
    void findFriendsByVehicle013(int makeID, int seriesID, bool isJudgeGoods, ApiResponse<FFriendBody>* reply);
    // isJudgeGoods goes as 1 or 0 here.
    void findFriendsByVehicle014(
        const QString& makeID, const QString& seriesID, bool isJudgeGoods, ApiResponse<FFriendBody>* reply);
    // unionID is sent only for the alliance invitations (types 3 and 4).
    void getInviteLink(int invitationType, int unionID, ApiResponse<InviteLinkInfo>* reply);
    void setTradeRelation(int friendOrganID, int tradeRelation, ApiResponse<void*>* reply);
    void getFriendFeeInfo(int friendsOrganID, ApiResponse<FriendsSeasonFee>* reply);
    void submitFriendTop028(int friendOrganID, int top, ApiResponse<void*>* reply);
    void submitFriendTop029(int friendOrganID, int top, ApiResponse<void*>* reply);
    void searchFriendOrgans(const QString& keyword, ApiResponse<OrganListBody>* reply);
    void setFriendGroup(int friendOrganId, int groupId, ApiResponse<void*>* reply);

    // labelName comes first here but after the two id lists in saveLabel. All three are text, so a
    // call copied from one to the other needs its arguments reordered.
    void createLabel(
        const QString& labelName, const QString& orgList, const QString& unionIDList, ApiResponse<int>* reply);
    void submitLabelMembers(int labelID, const QString& orgList, const QString& unionIDList, ApiResponse<void*>* reply);
    // labelID only when above 0.
    void saveLabel(int labelID, const QString& orgList, const QString& unionIDList, const QString& labelName,
        ApiResponse<int>* reply);
    void getLabelDetails(int labelID, ApiResponse<LabelInfoBody>* reply);
    void searchLabelDetails(int labelID, const QString& keyword, ApiResponse<LabelInfoBody>* reply);
    void submitLabel006(int labelID, ApiResponse<void*>* reply);
    // labIdList is text here, while setFriendLabels and submitLabels012 take their ids as
    // QList<int>.
    void submitTargetLabels(int toOrganID, int toUnionID, const QString& labIdList, ApiResponse<void*>* reply);
    void createTypedLabel(const QString& labelName, int labelType, ApiResponse<int>* reply);
    void getFriendLabels(int frindOrganId, ApiResponse<OrganLabelFriendBody>* reply);
    void setFriendLabels(int frindOrganId, const QList<int>& labelList, ApiResponse<void*>* reply);
    void submitLabels012(const QList<int>& ids, ApiResponse<void*>* reply);
    void getLabels(ApiResponse<LabelExtBody>* reply);
    void getLabelMembers(int pageno, int pagesize, int labelId, ApiResponse<LabelMemberBody>* reply);
    void renameLabel(int labelId, const QString& labelName, ApiResponse<void*>* reply);
    void submitLabelFriend017(int labelId, int friendOrganID, ApiResponse<void*>* reply);
    void submitLabelFriends018(int labelId, const QList<int>& friendOrganIDList, ApiResponse<void*>* reply);

    void createOrganGroup(const QString& groupName, int sort, ApiResponse<int>* reply);
    // One map per element of items; an element without a map sends {}.
    void submitGroupItems002(int groupID, const QVariantList& items, ApiResponse<void*>* reply);
    void submitGroupOrgan003(int groupID, const QString& handleOrganID, ApiResponse<void*>* reply);
    void submitOrganGroup004(int groupID, ApiResponse<void*>* reply);
    void updateOrganGroup(int groupID, int sort, const QString& groupName, ApiResponse<void*>* reply);
    void findOrganGroups(const QString& groupName, int isQueryGroupInfo, ApiResponse<OrganGroupsBody>* reply);
    void getOrganGroupMembers(int groupID, ApiResponse<GroupMemberBody>* reply);
    void getOrganGroups(ApiResponse<OrganGroupsBody>* reply);
    // Behind queryKey come three ints, the label list and three ints more; the compiler notices a
    // shift across the list but not a swap within either run. getOrganGroupMembers fills the same
    // body from the group's id alone.
    void queryOrganGroupMembers(int pageno, int pagesize, int groupID, const QString& queryKey, int province, int city,
        int district, const QList<int>& labelIDS, int queryLabel, int filter, int querySalesMan,
        ApiResponse<GroupMemberBody>* reply);
    void getFriendOrganUser(int friendOrganID, ApiResponse<GroupChatUser>* reply);
    // The organisation's present group comes before the new one; swapped, the move would be asked
    // for in the opposite direction.
    void moveGroupOrgan(int friendOrganID, int groupID, int newGroupID, ApiResponse<void*>* reply);
    void queryGroupLabelMembers(
        int pageno, int pagesize, int labelId, int labelType, int groupId, ApiResponse<QVariantMap>* reply);

    // updateCustomer has no groupId; it takes the customer's id at the front instead. Both answer
    // with the body type of queryCustomers, so one reader can serve all three.
    void addCustomer(const QString& organName, const QString& phone, const QString& describe, int province, int city,
        int district, int groupId, const QString& linkMan, const QString& address, ApiResponse<CimOrganBody>* reply);
    void updateCustomer(int id, const QString& organName, const QString& phone, const QString& describe, int province,
        int city, int district, const QString& linkMan, const QString& address, ApiResponse<CimOrganBody>* reply);
    void submitCustomer005(int id, ApiResponse<void*>* reply);
    void queryCustomers(int pageno, int pagesize, const QString& keyWord, int type, int groupId, int province, int city,
        int district, ApiResponse<CimOrganBody>* reply);
    // order and desc come straight after queryStr, where queryCustomers has type and groupId; the
    // area arguments close the list in both.
    void queryCollectedOrgans(int pageno, int pagesize, const QString& queryStr, int order, int desc, int province,
        int city, int district, ApiResponse<CollectOrganBody>* reply);
    void submitCollectedOrgan003(int id, int collectOrgId, ApiResponse<void*>* reply);

    void setFriendsShare(int developedOrganID, bool isVisibleShare, ApiResponse<void*>* reply);
    void getFriendsShare(int organId, ApiResponse<VisibleShareBody>* reply);
    void submitFriendsShare003(const QList<int>& organIDS, ApiResponse<void*>* reply);
    void searchFriendsShare(const QString& keyWord, ApiResponse<VisibleShareOrganBody>* reply);
    void submitFriendsShare005(int organFriendID, ApiResponse<void*>* reply);

    // ==== Alliances ===========================================================
    // The new alliance's "unionID", set whatever the outcome.
    void createUnion(const QString& logoPath, const QString& introduction, const QString& telephone,
        const QString& unionName, int unionType, ApiResponse<int>* reply);
    // The text order differs from createUnion, which puts unionName after logoPath, introduction
    // and telephone; here the name leads and unionPicture is added at the end.
    void updateUnion(int unionID, const QString& unionName, const QString& logoPath, const QString& introduction,
        const QString& telephone, const QString& unionPicture, ApiResponse<void*>* reply);
    void queryUnionOrgans(const QString& keyword, int unionID, ApiResponse<UnionOrganInfoBody>* reply);
    void submitUnionOrgans005(const QList<int>& organIDs, int unionID, ApiResponse<int>* reply);
    void lookupUnionOrgans(const QString& keyword, int unionID, ApiResponse<UnionOrganInfoBody>* reply);
    void addUnionMakeOrgan007(int toOrganID, int unionID, const QString& makeID, ApiResponse<int>* reply);
    void submitUnionOrgans008(const QList<int>& organIDs, int unionID, ApiResponse<int>* reply);
    void submitUnionOrgan009(int toOrganID, int unionID, ApiResponse<void*>* reply);
    void handleUnion010(int unionID, int handleType, ApiResponse<void*>* reply);
    void getUnion011(int unionID, ApiResponse<QVariantMap>* reply);
    void searchUnion013(const QString& keyword, int unionID, ApiResponse<QVariantMap>* reply);
    void searchUnion014(const QString& keyword, int unionID, ApiResponse<QVariantMap>* reply);
    // pagesize only when above 0.
    void getUnionDetail(int unionID, bool queryUnionMember, bool queryUnionFriend, bool queryUnionVehicle,
        const QString& makeName, bool queryLabel, int pagesize, ApiResponse<UnionDetailBody>* reply);
    void findUnionAddressBooks016(const QStringList& phones, int unionID, ApiResponse<AddressBookBody>* reply);
    void getUnions(int listType, ApiResponse<QVariantMap>* reply);
    // The car make goes as text here and as a number to getUnionMakeOrgans.
    void addUnionMakeOrgan(int toOrganID, int unionID, const QString& makeID, ApiResponse<int>* reply);
    void submitUnionUser019(int unionID, int toUserID, ApiResponse<void*>* reply);
    void findUnionAddressBooks020(int unionID, const QStringList& phones, ApiResponse<AddressBookBody>* reply);
    void getUnionWorkRole(ApiResponse<WorkRoleBody>* reply);
    void getUnionCount022(int unionID, ApiResponse<int>* reply);
    void searchUnionOrgans024(int unionID, const QString& keyword, ApiResponse<UnionOrganListBody>* reply);
    void getUnionApplies(ApiResponse<ApplyBody>* reply);
    // unionID precedes toOrganID here and in submitUnionMakeOrgan027, but follows it in
    // addUnionMakeOrgan and submitUnionOrgan009; both are int, so check the order at the call.
    void queryUnionMakeOrgan026(int unionID, int toOrganID, int makeID, ApiResponse<QVariantMap>* reply);
    void submitUnionMakeOrgan027(
        int unionID, int toOrganID, const QString& makeID, int type, ApiResponse<void*>* reply);
    void getUnionMakeOrgans(int makeID, int unionID, ApiResponse<OrganDetailsBody>* reply);
    // Four bools in a row, in the order organisation, employee, main, vehicle. Bare true and false
    // at the call hide a wrong position, so named values are worth having there.
    void getUnionOrganHome(int unionID, int queryOrganId, bool queryOrgan, bool queryEmployee, bool queryMain,
        bool queryVehicle, ApiResponse<OrganHomeBody>* reply);
    // false is also the starting value of the body, so a plain "no" can be told from a failed call
    // only by isSuccess.
    void isUnionObserver(int unionId, ApiResponse<bool>* reply);

    // ==== Bank and payment accounts ==========================================
    // "toOrganID" here, "toOrganId" for getBankAccounts: the services differ.
    void addBankAccount(int toOrganID, const QString& accountInfo, const QString& accountNo, int type,
        const QString& accountName, const QString& ctype, ApiResponse<AccountInfo>* reply);
    void deleteBankAccount(int id, ApiResponse<void*>* reply);
    void getBankAccounts(int toOrganId, ApiResponse<AccountInfoBody>* reply);

    // ==== Memberships =========================================================
    void buyVip(int newGrade, int months, ApiResponse<void*>* reply);
    void setVipAutoFee(int autoFee, ApiResponse<void*>* reply);
    void getOrganVip(int orgId, ApiResponse<OrganVipExtBody>* reply);
    void getVipDetail(ApiResponse<VipDetailBody>* reply);
    // Takes the same newGrade and months as buyVip, in the same order, so the charge can be asked
    // for exactly the purchase that follows.
    void getVipCharge(int newGrade, int months, ApiResponse<VipCharge>* reply);
    void requestVipPayOnBehalf(
        int newGrade, int months, int rUserID, int rOrganID, int totalFee, ApiResponse<PaymentRespBody>* reply);
    void getPayReplace(int replaceId, ApiResponse<PayReplaceBody>* reply);
    void getVipGradeDescs(const QStringList& keys, ApiResponse<VipGradeDescBody>* reply);

signals:
    // Emitted by broadcastReturnMessage for parsed replies that are not quiet, on the thread that
    // ran the request. With the default connection type a receiver living on another thread gets
    // it through its event loop, for which ApiResponseHeader has to be known to the metatype
    // system. Passing the bare header by value cuts off body and context and leaves the receiver
    // independent of the caller's reply.
    void setReturnMessage(ApiResponseHeader header);

private:
    // The constructor is private so that instance() stays the way to the object; the friendship
    // opens it to the holder.
    friend class HVSingletonHolder<ApiService>;
    ApiService();
    static ApiService* createInstance();

    // Shared by wrapParams and wrapParamsFor. With withToken false a placeholder goes into
    // accessToken, so the envelope keeps the same fields for a foreign host.
    void wrapEnvelope(QVariantMap& params, bool withToken);

    // The usual endpoint form: the reply's "result" into reply's body, the
    // default time-out.
    template <typename T>
    void callEndpoint(const QString& path, QVariantMap params, ApiResponse<T>* reply, int attempts = DefaultAttempts)
    {
        // params came by value, so request can work on the map without touching the caller's, and
        // a temporary can be passed. request's return value is dropped here, as the reply carries
        // the outcome.
        request<T>(path, params, QStringLiteral("result"), reply, attempts, DefaultTimeout);
    }

    // Records an error found on this side: a failed post, or a body that cannot be converted. The
    // return code is left alone, so after a conversion failure it can still read "200" while
    // isSuccess is false; callers go by isSuccess. Nothing is broadcast from here.
    template <typename T> static void failRequest(ApiResponse<T>* reply, const QString& error)
    {
        reply->setSuccess(false);
        reply->setErrorMsg(error);
        reply->setReturnMsg(error);
    }
};

// Three outcomes: the post or the body conversion fails, giving false; the reply parses but its
// retCode is not "200", giving true with isSuccess false; or it parses with "200". A caller that
// tests only the return value therefore takes a refused request for a good one. A reply object
// used again keeps its old body when the new reply has no "result", because parseBody then writes
// nothing.
template <typename T>
bool ApiService::request(
    const QString& path, QVariantMap& params, QString bodyKey, ApiResponse<T>* reply, int attempts, int timeout)
{
    QVariantMap result;
    QString error;
    const bool ok = post(path, params, result, error, attempts, timeout);
    // The trace texts are read before ok is tested, so a failed exchange also carries whatever
    // post recorded. An absent key gives an empty text, which is set over what an earlier use of
    // the reply left there.
    reply->setUrl(result.value(QString::fromLatin1(kApiUrl)).toString());
    reply->setPost(result.value(QString::fromLatin1(kApiPost)).toString());
    reply->setResp(result.value(QString::fromLatin1(kApiResp)).toString());
    if (!ok) {
        failRequest(reply, error);
        return false;
    }

    // Sets the success flag from retCode and, unless the reply is quiet, broadcasts the header.
    // This comes before the body is read, so receivers see the service's own verdict, and a later
    // conversion failure reaches only the caller.
    reply->parseHeader(result);
    // A "result" of the wrong kind for the body fails this request instead
    // of escaping from the pool thread.
    try {
        // An empty bodyKey passes the whole reply to the conversion instead of one member. A
        // missing or null member is not an error: the body keeps its value.
        reply->parseBody(result, bodyKey);
    } catch (const QString& text) {
        // The conversion throws a QString, which does not derive from std::exception, so it needs
        // its own handler.
        failRequest(reply, text);
        return false;
    } catch (const std::exception& e) {
        failRequest(reply, QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// Runs the request with a map body, then lifts out one member. With {"status": 2} as the result
// and valueKey "status", an int reply gets body 2.
template <typename V>
void ApiService::requestValue(const QString& path, QVariantMap& params, const QString& valueKey, ApiResponse<V>* reply,
    bool onlyOnSuccess, int attempts, int timeout)
{
    ApiResponse<QVariantMap> local;
    request<QVariantMap>(path, params, QStringLiteral("result"), &local, attempts, timeout);
    // Comes before the success test, so that reply reports failures too. total and reqSeq are
    // taken over because local is exactly an ApiResponse<QVariantMap>, the type copyHeaders checks
    // for; reply's context and body are not touched here.
    reply->copyHeaders(&local);
    if (onlyOnSuccess && !local.isSuccess())
        return;
    // After a failure that got this far local.body may be empty; value is then invalid and reads
    // as 0, false or empty text, which overwrites the old body. onlyOnSuccess prevents that by
    // returning above.
    const QVariant value = local.body.value(valueKey);
    // The branch is picked at compile time. Another type stops the build at the static_assert,
    // whose condition depends on V so that it is checked only when that branch is instantiated.
    if constexpr (std::is_same_v<V, int>)
        reply->setBody(value.toInt());
    else if constexpr (std::is_same_v<V, bool>)
        reply->setBody(value.toBool());
    else if constexpr (std::is_same_v<V, QString>)
        reply->setBody(value.toString());
    else
        static_assert(std::is_same_v<V, int>, "single values are int, bool or QString");
}
