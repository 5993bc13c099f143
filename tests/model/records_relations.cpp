// Organisation cards, friends, competitors, customers, directory, labels and groups. Records whose map form throws are
// tested in their own test file.
#include "RecordRegistry.h"

#include "AddressBook.h"
#include "AddressBookBody.h"
#include "CimOrganBody.h"
#include "CimOrganInfo.h"
#include "CollectOrganBody.h"
#include "CollectOrganInfo.h"
#include "DefaultOrganGroupBody.h"
#include "DefaultOrganGroupListBody.h"
#include "FFriend.h"
#include "FFriendBody.h"
#include "FUser.h"
#include "FindCompetitorOrgan.h"
#include "FindCompetitorOrganBody.h"
#include "FriendMobileBody.h"
#include "FriendRequestBody.h"
#include "FriendsBody.h"
#include "FriendsListBody.h"
#include "FriendsShare.h"
#include "GroupChatUser.h"
#include "GroupMemberBody.h"
#include "GroupMemberLable.h"
#include "InviteOrganInfo.h"
#include "LabelInfo.h"
#include "LabelInfoBody.h"
#include "LabelMember.h"
#include "LabelMemberBody.h"
#include "OrganCardInfo.h"
#include "OrganCompetitor.h"
#include "OrganCompetitorBody.h"
#include "OrganCustom.h"
#include "OrganCustomBody.h"
#include "OrganGroupsBody.h"
#include "OrganInfoBody.h"
#include "OrganInfoListBody.h"
#include "OrganLabelExt.h"
#include "OrganLabelFriendBody.h"
#include "OrganLabelListBody.h"
#include "OrganListBody.h"
#include "VisibleShareBody.h"
#include "VisibleShareOrganBody.h"

// Pairs the organisation card, friend, label and group records with their written keys.
// FriendsListBody and OrganListBody write their list under organs but load it from friends and
// list respectively, so organs stands in both strings of their entries and a written map does not
// load back. FFriend also reads organAbbr, which it does not write and its entry leaves out.
// Similar records differ in spelling: LabelInfo has labelID, LabelMember has labelId. AddressBook,
// FindCompetitorOrgan and FriendsShare share the same six keys but are separate types with
// separate entries. InviteOrganInfo gets no entry because its toMap throws.
QUORVEL_RECORD(AddressBook, "describe logoPath organID organName phone status")
QUORVEL_RECORD(FindCompetitorOrgan, "organID organName logoPath status phone describe")
QUORVEL_RECORD(FriendsShare, "organID organName logoPath status phone describe")
QUORVEL_RECORD(
    OrganCardInfo, "addressInfo busineRole busineScope contactInfo logoPath organAbbr organID organName phone status")
QUORVEL_RECORD(AddressBookBody, "books")
QUORVEL_RECORD(FindCompetitorOrganBody, "organs")
QUORVEL_RECORD(VisibleShareBody, "friendsShare")
QUORVEL_RECORD(VisibleShareOrganBody, "friendsOrgans")
QUORVEL_RECORD(FUser, "userID userName avatar bnsNo jid nickName buID workStatus")
QUORVEL_RECORD(FFriend, "name id unionID type logoPath py unionName unionType mark users")
QUORVEL_RECORD(FFriendBody, "friends")
QUORVEL_RECORD(
    OrganCompetitor, "organName logoPath id organID competeOrganID createUID createTime updateUID updateTime telephone")
QUORVEL_RECORD(OrganCustom,
    "organName logoPath id organID developedOrganID status createUID isInvalid createTime updateUID updateTime "
    "isVisibleShare telephone")
QUORVEL_RECORD(CimOrganInfo, "id organName phone describe py linkMan address pcd groupId province city district")
QUORVEL_RECORD(CollectOrganInfo,
    "id userId organId collectOrgId createTime remark organName cityId className cityName scope keyword mode "
    "strictSelection")
QUORVEL_RECORD(OrganCompetitorBody, "organCompeteExtsList")
QUORVEL_RECORD(OrganCustomBody, "organDevelopedExtList")
QUORVEL_RECORD(CimOrganBody, "cims")
QUORVEL_RECORD(CollectOrganBody, "organCollectList")
QUORVEL_RECORD(OrganLabelExt, "id organID isDefault labelName createUID createTime updateUID updateTime type count")
QUORVEL_RECORD(OrganLabelFriendBody, "organLabel friendsLabel")
QUORVEL_RECORD(OrganLabelListBody, "organLabelList")
QUORVEL_RECORD(LabelInfo, "labelID labelName total organID unionID organName logoPath telephone")
QUORVEL_RECORD(LabelInfoBody, "details")
QUORVEL_RECORD(LabelMember, "id organAbbr organName labelOrganID labelId strictSelection")
QUORVEL_RECORD(LabelMemberBody, "list")
QUORVEL_RECORD(GroupMemberLable, "id labelName type")
QUORVEL_RECORD(DefaultOrganGroupBody, "id organID sort groupName createUID createTime updateUID updateTime defaulted")
QUORVEL_RECORD(DefaultOrganGroupListBody, "organGroups")
QUORVEL_RECORD(OrganInfoListBody, "organs")
QUORVEL_RECORD(OrganInfoBody, "organ")
QUORVEL_RECORD(GroupChatUser, "isOfficeWork user")
QUORVEL_RECORD(FriendsBody, "developedCount friendsShareCount friends")
QUORVEL_RECORD_UNREAD(FriendsListBody, "organs", "organs")
QUORVEL_RECORD(FriendMobileBody, "mobileInfo")
QUORVEL_RECORD(FriendRequestBody, "friendApplys")
QUORVEL_RECORD(OrganGroupsBody, "organGroups")
QUORVEL_RECORD(GroupMemberBody, "organs labels")
QUORVEL_RECORD_UNREAD(OrganListBody, "organs", "organs")
