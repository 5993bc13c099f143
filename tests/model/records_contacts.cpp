#include "RecordRegistry.h"

#include "BusiGroupAd.h"
#include "BusiGroupAdBody.h"
#include "BusiGroupAdFiles.h"
#include "BusiGroupMemberCategorys.h"
#include "BusiGroupMembers.h"
#include "BusiGroupMembersBody.h"
#include "BusinessGroupBody.h"
#include "BusinessGroupDetailBody.h"
#include "BusinessGroupInfo.h"
#include "BusinessGroupObservers.h"
#include "BusinessGroupSellerMode.h"
#include "BusinessGroupSetting.h"
#include "ChatMemberInfo.h"
#include "ChatRoomDetail.h"
#include "ChatRoomInfo.h"
#include "FriendInfo.h"
#include "FriendRequest.h"
#include "FriendUser.h"
#include "GroupAgreement.h"
#include "GroupAgreementBody.h"
#include "GroupAgreementStatus.h"
#include "GroupAgreementsBody.h"
#include "GroupChat.h"
#include "GroupChatInfo.h"
#include "GroupServiceStaffInfo.h"
#include "GroupServiceStaffInfoListBody.h"
#include "GrpAd.h"
#include "GrpAdBody.h"
#include "GrpAdDetail.h"
#include "GrpAdFiles.h"
#include "JoinChatBody.h"
#include "MsgCollectProject.h"
#include "MsgCollectProjects.h"
#include "MsgRecord.h"
#include "MsgRecordsBody.h"
#include "OrganFriendInfo.h"
#include "OrganGroups.h"
#include "PaymentInfo.h"
#include "ProjectFile.h"
#include "QuickReply.h"
#include "QuickReplyBody.h"
#include "QuickReplyFrequency.h"
#include "QuickReplyFrequencyBody.h"
#include "SPInfo.h"
#include "SensitiveWord.h"
#include "ServiceOrganInfo.h"
#include "ServiceRespBody.h"
#include "ServiceSession.h"
#include "ServiceSessionListBody.h"
#include "ServiceStaffInfo.h"
#include "ServiceStaffListBody.h"
#include "SessionItem.h"
#include "SimpleOrgan.h"
#include "SimpleOrganBody.h"
#include "StoreManage.h"
#include "StrictSelectionInfo.h"
#include "StrictSelectionInfoExt.h"
#include "TransferOrderMsgRecord.h"
#include "TransferOrderMsgRecordsBody.h"

// SessionListBody has no map form; its own test covers it.
QUORVEL_RECORD(FriendInfo,
    "name id unionID type logoPath py unionName unionType unionOrganID mark organAbbr isFixed isShare shareOrganID "
    "shareOrganName province city memberID users organTypes isCertified salesManName salesUserId strictSelection mode")
QUORVEL_RECORD(FriendUser, "userID userName avatar bnsNo jid nickName buID workStatus")
QUORVEL_RECORD(FriendRequest,
    "id objectID objectName status logoPath createTime mark type tradeRelation organTypes isCertified strictSelection "
    "mode organAbbr")
QUORVEL_RECORD(OrganFriendInfo,
    "organID organName abbr logoPath phone organTypes isCertified status statusName strictSelection mode indId indName")
QUORVEL_RECORD(OrganGroups,
    "memberCount offlineCount collectCount groupMembers id organID sort groupName createUID createTime updateUID "
    "updateTime defaulted groupCode")
QUORVEL_RECORD(PaymentInfo,
    "id type grade newGrade months userID organID rUserID rOrganID orderSN fee describe status createTime invalidTime")
QUORVEL_RECORD(ServiceOrganInfo, "organ user role")
QUORVEL_RECORD(SimpleOrgan, "id organName organAbbr grpId grpName grpAbbr strictSelection")
QUORVEL_RECORD(SimpleOrganBody, "organs total beginnum")
QUORVEL_RECORD(StoreManage, "organId status")
QUORVEL_RECORD(StrictSelectionInfo, "strictSelectionInfoExt")
QUORVEL_RECORD(StrictSelectionInfoExt, "organName strictSelection baseDeposit scope")
QUORVEL_RECORD(BusinessGroupDetailBody, "grpInfo observers grpSellerMode grpSetting showRec")
QUORVEL_RECORD(BusinessGroupInfo,
    "organName resultType applyType defendNum isPze send isQpc isSp id organId pinYin logo grpCode grpName grpAbbr "
    "telephone type status isTest createTime updateTime introduction indId")
QUORVEL_RECORD(BusinessGroupObservers, "userID userName avatar bnsNo jid nickName buID workStatus")
QUORVEL_RECORD(BusinessGroupSellerMode, "grpId sellerList goodsList csList recList updateTime")
QUORVEL_RECORD(BusinessGroupSetting,
    "grpId joinAudit goodsAudit defendLeaveTo defendLeaveDay defendCnt friends outFriendsDay agreement updateTime")
QUORVEL_RECORD(BusinessGroupBody, "grpInfos")
QUORVEL_RECORD(BusiGroupMembersBody, "grpMembers")
QUORVEL_RECORD(BusiGroupMembers,
    "organName defendName grpMemberCategorys id grpId organId defendCnt AStatus sale buy FStatus FTime FDay "
    "inviteOrgId inviteEmpId inviteUserId deposit createTime cateUpdateTime agreement")
QUORVEL_RECORD(BusiGroupMemberCategorys, "categoryId pId pName cId cName typeCode categoryName gmcId")
QUORVEL_RECORD(GroupAgreement, "id grpId title createTime content versionNo type status")
QUORVEL_RECORD(GroupAgreementBody, "grpAgreement")
QUORVEL_RECORD(GroupAgreementsBody, "grpAgreements")
QUORVEL_RECORD(GroupAgreementStatus, "status msg agreement id")
QUORVEL_RECORD(ChatRoomDetail, "info list dutyMap")
QUORVEL_RECORD(ChatRoomInfo, "grpAbbr roomId type domains title info createBuId createTime isClose appChan grpId self")
QUORVEL_RECORD(ChatMemberInfo,
    "buId userId organId organName organAbbr staffName nickName bindPhone isMain isDomains strictSelection grpIds mode")
QUORVEL_RECORD(GroupChat, "info")
QUORVEL_RECORD(GroupChatInfo, "grpAbbr roomId type domains title info createBuId createTime isClose grpId")
QUORVEL_RECORD(JoinChatBody, "exist applay")
QUORVEL_RECORD(MsgRecordsBody, "roomId msgList")
QUORVEL_RECORD(MsgRecord, "ts timePeg sengderJid senderName body type roommates readmates")
QUORVEL_RECORD(TransferOrderMsgRecordsBody, "msgList")
QUORVEL_RECORD(TransferOrderMsgRecord, "rownum ownerId buddyId direction ts timePeg sengderJid senderName body")
QUORVEL_RECORD(SessionItem, "logo name abbr sessionKey ext buid")
QUORVEL_RECORD(MsgCollectProjects, "projects")
QUORVEL_RECORD(MsgCollectProject, "id organID remarks projectNo createUID createTime updateTime")
QUORVEL_RECORD(ProjectFile,
    "linkOrganName id remarks projectID fileName fileUrl fileSize fileType createUID createTime fileSource linkOrganID "
    "createOID text updateTime")
QUORVEL_RECORD(SPInfo, "spOID spUID spBUID spAbbr spOrg spName")
QUORVEL_RECORD(SensitiveWord, "id sensitiveWord prompt createUID createTime")
QUORVEL_RECORD(QuickReply, "id shortcut content isDeleted useCountLastMonth useCountCurrentMonth createTime")
QUORVEL_RECORD(QuickReplyBody, "list")
QUORVEL_RECORD(QuickReplyFrequency, "id count")
QUORVEL_RECORD(QuickReplyFrequencyBody, "replyList")
QUORVEL_RECORD(ServiceRespBody, "userId userJId prompt serverTime")
QUORVEL_RECORD(ServiceSession,
    "nickName organAbbr grpName id roomId organId userId csUId lastCsUId userLastMsgTime csLastMsgTime isSelf grpID "
    "buID")
QUORVEL_RECORD(ServiceSessionListBody, "list")
QUORVEL_RECORD(ServiceStaffInfo, "staffName nickName id organId employeeId userId jid createTime")
QUORVEL_RECORD(ServiceStaffListBody, "list")
QUORVEL_RECORD(BusiGroupAdBody, "grpAd files")
QUORVEL_RECORD(BusiGroupAd, "id grpId title range createTime updateTime beginTime endTime content")
QUORVEL_RECORD(BusiGroupAdFiles, "id adId fileName fileUrl fileSize fileType")
QUORVEL_RECORD(GrpAdBody, "grpAdList")
QUORVEL_RECORD(GrpAdDetail, "grpAd files")
QUORVEL_RECORD(GrpAd, "id grpId title range createTime updateTime beginTime endTime content files")
QUORVEL_RECORD(GrpAdFiles, "id adId fileName fileUrl fileSize fileType")
QUORVEL_RECORD(GroupServiceStaffInfoListBody, "list")
QUORVEL_RECORD(GroupServiceStaffInfo, "staffName nickName id grpId isParty organId employeeId userId jid createTime")
