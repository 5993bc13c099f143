// Colleagues and friend organisations, labels, organisation groups, customer
// records, collected organisations and the sharing of friend organisations.
#include "ApiService.h"

#include "CimOrganBody.h"
#include "CollectOrganBody.h"
#include "EndpointParams.h"
#include "FFriendBody.h"
#include "FriendsSeasonFee.h"
#include "GroupChatUser.h"
#include "InviteLinkInfo.h"
#include "LabelExtBody.h"
#include "LabelInfoBody.h"
#include "LabelMemberBody.h"
#include "OrganLabelFriendBody.h"
#include "OrganMemberBody.h"
#include "ResultCount.h"
#include "SimpleOrganBody.h"
#include "VisibleShareBody.h"
#include "VisibleShareOrganBody.h"

using namespace EndpointParams;

namespace {

// Invitations into an alliance name the alliance.
constexpr int kUnionInvitation = 3;
// Together with the value above, this decides in getInviteLink whether unionID is part of the
// request.
constexpr int kUnionFriendInvitation = 4;

// The fields a customer record is created and updated with.
QVariantMap customerParams(const QString& organName, const QString& phone, const QString& describe, int province,
    int city, int district, const QString& linkMan, const QString& address)
{
    // Shared by addCustomer and updateCustomer, which each add one more key. Empty texts and zeros
    // are included, so an update sends the full set of fields: a caller that changes just the
    // phone must still pass the present name, address and the rest.
    return {
        { QStringLiteral("organName"), organName },
        { QStringLiteral("phone"), phone },
        { QStringLiteral("describe"), describe },
        { QStringLiteral("province"), province },
        { QStringLiteral("city"), city },
        { QStringLiteral("district"), district },
        { QStringLiteral("linkMan"), linkMan },
        { QStringLiteral("address"), address },
    };
}

} // namespace

void ApiService::getEmployeeList(const QString& queryStr, ApiResponse<OrganMemberBody>* reply)
{
    // An empty queryStr is sent as an empty text, whereas getFriendOrgans drops its empty search
    // text.
    send(QStringLiteral("tks2/sps001"), { { QStringLiteral("queryStr"), queryStr } }, reply);
}

void ApiService::getFriendOrgans(
    int groupId, const QString& queryKey, int pageno, int pagesize, ApiResponse<SimpleOrganBody>* reply)
{
    // The group and the search text are optional filters. With groupId 0 and an empty queryKey the
    // request holds nothing but the paging header; with groupId 5 it also names that group.
    QVariantMap params { { QStringLiteral("@HEADER"), pagingHeader(pageno, pagesize) } };
    insertIfPositive(params, QStringLiteral("groupId"), groupId);
    insertIfNotEmpty(params, QStringLiteral("queryKey"), queryKey);
    send(QStringLiteral("tks2/sps002"), params, reply);
}

// ---- Friend organisations ---------------------------------------------------

void ApiService::inviteFriendByPhone(const QString& phoneNum, ApiResponse<void*>* reply)
{
    send(QStringLiteral("ofm003"), { { QStringLiteral("phoneNum"), phoneNum } }, reply);
}

void ApiService::submitFriend004(int friendOrganID, int tradeRelation, int top, ApiResponse<int>* reply)
{
    QVariantMap params {
        { QStringLiteral("friendOrganID"), friendOrganID },
        { QStringLiteral("tradeRelation"), tradeRelation },
        { QStringLiteral("top"), top },
    };
    // The single value "isDialog" is delivered as an int, not a bool, so callers compare numbers.
    requestValue(QStringLiteral("tks2/ofm004"), params, QStringLiteral("isDialog"), reply, false);
}

void ApiService::submitFriend006(int friendOrganID, int type, int tradeRelation, int top, ApiResponse<int>* reply)
{
    // Sends the fields of submitFriend004 plus a type, to another endpoint. The type comes second
    // in the argument list, so a call can't be moved from one method to the other by changing the
    // name alone.
    QVariantMap params {
        { QStringLiteral("friendOrganID"), friendOrganID },
        { QStringLiteral("type"), type },
        { QStringLiteral("tradeRelation"), tradeRelation },
        { QStringLiteral("top"), top },
    };
    requestValue(QStringLiteral("tks2/ofm006"), params, QStringLiteral("isDialog"), reply, false);
}

void ApiService::queryFriendOrgan(int friendOrganID, ApiResponse<QVariantMap>* reply)
{
    // The answer stays a raw QVariantMap, so callers read its keys themselves and get no
    // compile-time check on their names.
    send(QStringLiteral("ofm008"), { { QStringLiteral("friendOrganID"), friendOrganID } }, reply);
}

void ApiService::getFriendCount(ApiResponse<ResultCount>* reply)
{
    send(QStringLiteral("ofm009"), {}, reply);
}

void ApiService::submitFriend010(int friendOrganID, ApiResponse<void*>* reply)
{
    send(QStringLiteral("tks2/ofm010"), { { QStringLiteral("friendOrganID"), friendOrganID } }, reply);
}

void ApiService::findFriendsByVehicle013(int makeID, int seriesID, bool isJudgeGoods, ApiResponse<FFriendBody>* reply)
{
    // Differs from findFriendsByVehicle014 in more than the path: the ids are numbers here and the
    // flag is put in as a bool.
    send(QStringLiteral("tks2/ofm013"),
        {
            { QStringLiteral("makeID"), makeID },
            { QStringLiteral("seriesID"), seriesID },
            { QStringLiteral("isJudgeGoods"), isJudgeGoods },
        },
        reply);
}

void ApiService::findFriendsByVehicle014(
    const QString& makeID, const QString& seriesID, bool isJudgeGoods, ApiResponse<FFriendBody>* reply)
{
    // The ids are texts in this request and the flag is turned into 1 or 0. Merging this with
    // findFriendsByVehicle013 would change the value types sent to one of the two endpoints.
    send(QStringLiteral("tks2/ofm014"),
        {
            { QStringLiteral("makeID"), makeID },
            { QStringLiteral("seriesID"), seriesID },
            { QStringLiteral("isJudgeGoods"), isJudgeGoods ? 1 : 0 },
        },
        reply);
}

void ApiService::getInviteLink(int invitationType, int unionID, ApiResponse<InviteLinkInfo>* reply)
{
    QVariantMap params { { QStringLiteral("invitationType"), invitationType } };
    // For other types the unionID argument is ignored. Type 1 with unionID 9 sends just the type,
    // while type 3 with unionID 9 sends both. A new invitation type that needs the alliance has to
    // be added to this test.
    if (invitationType == kUnionInvitation || invitationType == kUnionFriendInvitation)
        params.insert(QStringLiteral("unionID"), unionID);
    send(QStringLiteral("tks2/ofm015"), params, reply);
}

void ApiService::setTradeRelation(int friendOrganID, int tradeRelation, ApiResponse<void*>* reply)
{
    send(QStringLiteral("tks2/ofm022"),
        { { QStringLiteral("friendOrganID"), friendOrganID }, { QStringLiteral("tradeRelation"), tradeRelation } },
        reply);
}

void ApiService::getFriendFeeInfo(int friendsOrganID, ApiResponse<FriendsSeasonFee>* reply)
{
    // The key is "friendsOrganID", with an s, while the neighbouring requests use "friendOrganID".
    // It has to match exactly.
    send(QStringLiteral("tks2/ofm025"), { { QStringLiteral("friendsOrganID"), friendsOrganID } }, reply);
}

void ApiService::submitFriendTop028(int friendOrganID, int top, ApiResponse<void*>* reply)
{
    // Takes the same two values as submitFriendTop029 and differs in the endpoint alone, so a
    // mix-up of the two compiles and sends a well-formed request to the wrong path.
    send(QStringLiteral("tks2/ofm028"),
        { { QStringLiteral("friendOrganID"), friendOrganID }, { QStringLiteral("top"), top } }, reply);
}

void ApiService::submitFriendTop029(int friendOrganID, int top, ApiResponse<void*>* reply)
{
    send(QStringLiteral("tks2/ofm029"),
        { { QStringLiteral("friendOrganID"), friendOrganID }, { QStringLiteral("top"), top } }, reply);
}

void ApiService::setFriendGroup(int friendOrganId, int groupId, ApiResponse<void*>* reply)
{
    // Here the key ends in "Id", not "ID" as in most of the friend requests, and the group key
    // follows the same style.
    send(QStringLiteral("tks2/ofm038"),
        { { QStringLiteral("friendOrganId"), friendOrganId }, { QStringLiteral("groupId"), groupId } }, reply);
}

// ---- Labels -------------------------------------------------------------------

void ApiService::createLabel(
    const QString& labelName, const QString& orgList, const QString& unionIDList, ApiResponse<int>* reply)
{
    // Both lists are ready-made texts and pass through unchanged, so the caller has to join the
    // ids in the form the service expects. Later label calls take a QList<int> instead.
    QVariantMap params {
        { QStringLiteral("labelName"), labelName },
        { QStringLiteral("orgList"), orgList },
        { QStringLiteral("unionIDList"), unionIDList },
    };
    // The reply's body is the number found under "labelID", which the caller can hand to the other
    // label methods.
    requestValue(QStringLiteral("lab001"), params, QStringLiteral("labelID"), reply, false);
}

void ApiService::submitLabelMembers(
    int labelID, const QString& orgList, const QString& unionIDList, ApiResponse<void*>* reply)
{
    // Sends the same two list texts as createLabel, but for a label that already has an id.
    // Nothing but the outcome is of use in the reply.
    send(QStringLiteral("lab002"),
        {
            { QStringLiteral("labelID"), labelID },
            { QStringLiteral("orgList"), orgList },
            { QStringLiteral("unionIDList"), unionIDList },
        },
        reply);
}

void ApiService::saveLabel(
    int labelID, const QString& orgList, const QString& unionIDList, const QString& labelName, ApiResponse<int>* reply)
{
    // The id is optional, the other three fields are not. With labelID 0 the key is left out; with
    // 12 it is sent. Empty lists and an empty name still go out, so pass the complete values and
    // not just what changed.
    QVariantMap params;
    insertIfPositive(params, QStringLiteral("labelID"), labelID);
    params.insert(QStringLiteral("orgList"), orgList);
    params.insert(QStringLiteral("unionIDList"), unionIDList);
    params.insert(QStringLiteral("labelName"), labelName);
    requestValue(QStringLiteral("lab003"), params, QStringLiteral("labelID"), reply, false);
}

void ApiService::getLabelDetails(int labelID, ApiResponse<LabelInfoBody>* reply)
{
    send(QStringLiteral("tks2/lab004"), { { QStringLiteral("labelID"), labelID } }, reply);
}

void ApiService::searchLabelDetails(int labelID, const QString& keyword, ApiResponse<LabelInfoBody>* reply)
{
    // With no positive id and no keyword the parameter map stays empty and the search is
    // unrestricted. getLabelDetails, by contrast, sends its id whatever the value.
    QVariantMap params;
    insertIfPositive(params, QStringLiteral("labelID"), labelID);
    insertIfNotEmpty(params, QStringLiteral("keyword"), keyword);
    send(QStringLiteral("tks2/lab005"), params, reply);
}

void ApiService::submitLabel006(int labelID, ApiResponse<void*>* reply)
{
    send(QStringLiteral("lab006"), { { QStringLiteral("labelID"), labelID } }, reply);
}

void ApiService::submitTargetLabels(int toOrganID, int toUnionID, const QString& labIdList, ApiResponse<void*>* reply)
{
    // Both targets are sent, also when one of them is 0. The label ids are one text built by the
    // caller.
    send(QStringLiteral("lab007"),
        {
            { QStringLiteral("toOrganID"), toOrganID },
            { QStringLiteral("toUnionID"), toUnionID },
            { QStringLiteral("labIdList"), labIdList },
        },
        reply);
}

void ApiService::createTypedLabel(const QString& labelName, int labelType, ApiResponse<int>* reply)
{
    // Like createLabel this returns the label's id, but it sends a type in place of the member
    // lists, so members need a call of their own.
    QVariantMap params { { QStringLiteral("labelName"), labelName }, { QStringLiteral("labelType"), labelType } };
    requestValue(QStringLiteral("tks2/lab009"), params, QStringLiteral("labelID"), reply, false);
}

void ApiService::getFriendLabels(int frindOrganId, ApiResponse<OrganLabelFriendBody>* reply)
{
    // "frindOrganId" is the service's own spelling.
    send(QStringLiteral("tks2/lab010"), { { QStringLiteral("frindOrganId"), frindOrganId } }, reply);
}

void ApiService::setFriendLabels(int frindOrganId, const QList<int>& labelList, ApiResponse<void*>* reply)
{
    // The ids go through intList, as in the other methods here that take a QList<int>, because the
    // parameter map holds variants. An empty list still sends the "labelList" key, which is not
    // the same as leaving it out.
    send(QStringLiteral("tks2/lab011"),
        { { QStringLiteral("frindOrganId"), frindOrganId }, { QStringLiteral("labelList"), intList(labelList) } },
        reply);
}

void ApiService::submitLabels012(const QList<int>& ids, ApiResponse<void*>* reply)
{
    send(QStringLiteral("tks2/lab012"), { { QStringLiteral("ids"), intList(ids) } }, reply);
}

void ApiService::getLabels(ApiResponse<LabelExtBody>* reply)
{
    send(QStringLiteral("tks2/lab014"), {}, reply);
}

void ApiService::getLabelMembers(int pageno, int pagesize, int labelId, ApiResponse<LabelMemberBody>* reply)
{
    // Paging sits under "@HEADER" next to the label's id, so to walk through a long label the
    // caller repeats the call with a higher pageno and the same pagesize.
    send(QStringLiteral("tks2/lab015"),
        { { QStringLiteral("@HEADER"), pagingHeader(pageno, pagesize) }, { QStringLiteral("labelId"), labelId } },
        reply);
}

void ApiService::renameLabel(int labelId, const QString& labelName, ApiResponse<void*>* reply)
{
    // From here on the label's key is "labelId", while the lab002 to lab007 requests that name a
    // single label use "labelID". Copying a key between the two groups would send one the endpoint
    // was not given before.
    send(QStringLiteral("tks2/lab016"),
        { { QStringLiteral("labelId"), labelId }, { QStringLiteral("labelName"), labelName } }, reply);
}

void ApiService::submitLabelFriend017(int labelId, int friendOrganID, ApiResponse<void*>* reply)
{
    send(QStringLiteral("tks2/lab017"),
        { { QStringLiteral("labelId"), labelId }, { QStringLiteral("friendOrganID"), friendOrganID } }, reply);
}

void ApiService::submitLabelFriends018(int labelId, const QList<int>& friendOrganIDList, ApiResponse<void*>* reply)
{
    // The list counterpart of submitLabelFriend017. The key changes with it, from "friendOrganID"
    // to "friendOrganIDList", so a single organisation must still be wrapped in a list here.
    send(QStringLiteral("tks2/lab018"),
        {
            { QStringLiteral("labelId"), labelId },
            { QStringLiteral("friendOrganIDList"), intList(friendOrganIDList) },
        },
        reply);
}

// ---- Organisation groups --------------------------------------------------------

void ApiService::createOrganGroup(const QString& groupName, int sort, ApiResponse<int>* reply)
{
    QVariantMap params { { QStringLiteral("groupName"), groupName }, { QStringLiteral("sort"), sort } };
    // The number under "groupID" becomes the reply's body and is what the other group methods take
    // as their groupID.
    requestValue(QStringLiteral("tks2/ogs001"), params, QStringLiteral("groupID"), reply, false);
}

void ApiService::submitGroupItems002(int groupID, const QVariantList& items, ApiResponse<void*>* reply)
{
    // The items are converted one by one, so the list sent has the same length and order as the
    // one passed in. An item that isn't a map becomes an empty map and isn't skipped: a map
    // followed by the number 5 is sent as that map and {}. The key is "ids" although its elements
    // are maps, not plain numbers.
    QVariantList maps;
    maps.reserve(items.size());
    for (const QVariant& item : items)
        maps.append(item.toMap());
    send(QStringLiteral("tks2/ogs002"), { { QStringLiteral("groupID"), groupID }, { QStringLiteral("ids"), maps } },
        reply);
}

void ApiService::submitGroupOrgan003(int groupID, const QString& handleOrganID, ApiResponse<void*>* reply)
{
    // The organisation is given as a text here, while moveGroupOrgan takes it as an int.
    send(QStringLiteral("tks2/ogs003"),
        { { QStringLiteral("groupID"), groupID }, { QStringLiteral("handleOrganID"), handleOrganID } }, reply);
}

void ApiService::submitOrganGroup004(int groupID, ApiResponse<void*>* reply)
{
    send(QStringLiteral("tks2/ogs004"), { { QStringLiteral("groupID"), groupID } }, reply);
}

void ApiService::updateOrganGroup(int groupID, int sort, const QString& groupName, ApiResponse<void*>* reply)
{
    // Name and sort position are sent together. To rename a group without moving it, the caller
    // must pass its present sort value, and to move it, its present name.
    send(QStringLiteral("tks2/ogs005"),
        {
            { QStringLiteral("groupID"), groupID },
            { QStringLiteral("sort"), sort },
            { QStringLiteral("groupName"), groupName },
        },
        reply);
}

void ApiService::getFriendOrganUser(int friendOrganID, ApiResponse<GroupChatUser>* reply)
{
    send(QStringLiteral("tks2/ogs010"), { { QStringLiteral("friendOrganID"), friendOrganID } }, reply);
}

void ApiService::moveGroupOrgan(int friendOrganID, int groupID, int newGroupID, ApiResponse<void*>* reply)
{
    // The request names both the old and the new group. The three ints are easy to swap:
    // organisation first, then the group it leaves, then the one it joins.
    send(QStringLiteral("tks2/ogs011"),
        {
            { QStringLiteral("friendOrganID"), friendOrganID },
            { QStringLiteral("groupID"), groupID },
            { QStringLiteral("newGroupID"), newGroupID },
        },
        reply);
}

void ApiService::queryGroupLabelMembers(
    int pageno, int pagesize, int labelId, int labelType, int groupId, ApiResponse<QVariantMap>* reply)
{
    // The three filters are sent even when they are 0. As in queryFriendOrgan the answer is a raw
    // map, so the caller has to pick out the members and the paging data itself.
    send(QStringLiteral("tks2/ogs012"),
        {
            { QStringLiteral("@HEADER"), pagingHeader(pageno, pagesize) },
            { QStringLiteral("labelId"), labelId },
            { QStringLiteral("labelType"), labelType },
            { QStringLiteral("groupId"), groupId },
        },
        reply);
}

// ---- Customer records and collected organisations ---------------------------------

void ApiService::addCustomer(const QString& organName, const QString& phone, const QString& describe, int province,
    int city, int district, int groupId, const QString& linkMan, const QString& address,
    ApiResponse<CimOrganBody>* reply)
{
    // The shared fields come from customerParams; the group is added here because it is part of
    // creating a record but not of updating one.
    QVariantMap params = customerParams(organName, phone, describe, province, city, district, linkMan, address);
    params.insert(QStringLiteral("groupId"), groupId);
    send(QStringLiteral("tks2/cim001"), params, reply);
}

void ApiService::updateCustomer(int id, const QString& organName, const QString& phone, const QString& describe,
    int province, int city, int district, const QString& linkMan, const QString& address,
    ApiResponse<CimOrganBody>* reply)
{
    // The id picks the record to change. There is no group among the arguments, so this request
    // can't move a customer to another group.
    QVariantMap params = customerParams(organName, phone, describe, province, city, district, linkMan, address);
    params.insert(QStringLiteral("id"), id);
    send(QStringLiteral("tks2/cim004"), params, reply);
}

void ApiService::submitCustomer005(int id, ApiResponse<void*>* reply)
{
    send(QStringLiteral("tks2/cim005"), { { QStringLiteral("id"), id } }, reply);
}

void ApiService::queryCustomers(int pageno, int pagesize, const QString& keyWord, int type, int groupId, int province,
    int city, int district, ApiResponse<CimOrganBody>* reply)
{
    // The group is inserted without a test, while the other filters are left out when unset. With
    // groupId 0, province 5 and the rest 0 or empty, the request holds the paging header, groupId
    // 0 and province 5. Using insertIfPositive for the group as well would change what the service
    // receives for 0.
    QVariantMap params { { QStringLiteral("@HEADER"), pagingHeader(pageno, pagesize) } };
    insertIfNotEmpty(params, QStringLiteral("keyWord"), keyWord);
    insertIfPositive(params, QStringLiteral("type"), type);
    params.insert(QStringLiteral("groupId"), groupId);
    insertIfPositive(params, QStringLiteral("province"), province);
    insertIfPositive(params, QStringLiteral("city"), city);
    insertIfPositive(params, QStringLiteral("district"), district);
    send(QStringLiteral("tks2/cim006"), params, reply);
}

void ApiService::queryCollectedOrgans(int pageno, int pagesize, const QString& queryStr, int order, int desc,
    int province, int city, int district, ApiResponse<CollectOrganBody>* reply)
{
    // The sorting values and the search text are sent whatever they are, so a 0 for order or desc
    // reaches the service as 0. The region ids below are added just when they are positive.
    QVariantMap params {
        { QStringLiteral("@HEADER"), pagingHeader(pageno, pagesize) },
        { QStringLiteral("queryStr"), queryStr },
        { QStringLiteral("order"), order },
        { QStringLiteral("desc"), desc },
    };
    insertIfPositive(params, QStringLiteral("province"), province);
    insertIfPositive(params, QStringLiteral("city"), city);
    insertIfPositive(params, QStringLiteral("district"), district);
    send(QStringLiteral("tks2/orgcoll002"), params, reply);
}

void ApiService::submitCollectedOrgan003(int id, int collectOrgId, ApiResponse<void*>* reply)
{
    // Takes two different ids, the entry's own and that of the collected organisation, both ints;
    // their order at the call matters.
    send(QStringLiteral("tks2/orgcoll003"),
        { { QStringLiteral("id"), id }, { QStringLiteral("collectOrgId"), collectOrgId } }, reply);
}

// ---- Sharing of friend organisations ------------------------------------------------

void ApiService::setFriendsShare(int developedOrganID, bool isVisibleShare, ApiResponse<void*>* reply)
{
    // The flag is sent as 1 or 0, not as a bool, which is also how findFriendsByVehicle014 passes
    // its flag.
    send(QStringLiteral("fss001"),
        {
            { QStringLiteral("developedOrganID"), developedOrganID },
            { QStringLiteral("isVisibleShare"), isVisibleShare ? 1 : 0 },
        },
        reply);
}

void ApiService::getFriendsShare(int organId, ApiResponse<VisibleShareBody>* reply)
{
    send(QStringLiteral("fss002"), { { QStringLiteral("organId"), organId } }, reply);
}

void ApiService::submitFriendsShare003(const QList<int>& organIDS, ApiResponse<void*>* reply)
{
    // The key ends in a capital S, "organIDS", and holds a list even for a single organisation.
    send(QStringLiteral("fss003"), { { QStringLiteral("organIDS"), intList(organIDS) } }, reply);
}

void ApiService::searchFriendsShare(const QString& keyWord, ApiResponse<VisibleShareOrganBody>* reply)
{
    // An empty keyWord is sent as it is, while queryCustomers leaves out an empty one.
    send(QStringLiteral("fss004"), { { QStringLiteral("keyWord"), keyWord } }, reply);
}

void ApiService::submitFriendsShare005(int organFriendID, ApiResponse<void*>* reply)
{
    send(QStringLiteral("fss005"), { { QStringLiteral("organFriendID"), organFriendID } }, reply);
}
