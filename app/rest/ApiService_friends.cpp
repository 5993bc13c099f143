// Friend organisations as lists and their organisation groups.
#include "ApiService.h"

#include "EndpointParams.h"
#include "FriendMobileBody.h"
#include "FriendRequestBody.h"
#include "FriendsBody.h"
#include "FriendsListBody.h"
#include "GroupMemberBody.h"
#include "OrganGroupsBody.h"
#include "OrganListBody.h"

#include <limits>

using namespace EndpointParams;

void ApiService::getFriends(int type, ApiResponse<FriendsBody>* reply)
{
    send(QStringLiteral("tks2/ofm001"), { { QStringLiteral("type"), type } }, reply);
}

// The key is keyWord with a capital W, whereas findFriends and searchFriendOrgans send keyword.
// Each spelling belongs to its endpoint.
void ApiService::searchFriends(const QString& keyWord, ApiResponse<FriendsBody>* reply)
{
    send(QStringLiteral("tks2/ofm018"), { { QStringLiteral("keyWord"), keyWord } }, reply);
}

// Differs from searchFriends in more than the type filter: it calls another endpoint and fills a
// FriendsListBody instead of a FriendsBody, so the two are not interchangeable for callers.
void ApiService::findFriends(const QString& keyword, int type, ApiResponse<FriendsListBody>* reply)
{
    // One page holding every friend.
    const QVariantMap header { { QStringLiteral("pagesize"), std::numeric_limits<int>::max() } };
    // The header holds a page size of 2147483647 but no page number. It has to stay nested under
    // "@HEADER", apart from the search values.
    send(QStringLiteral("tks2/ofm021"),
        {
            { QStringLiteral("keyword"), keyword },
            { QStringLiteral("type"), type },
            { QStringLiteral("@HEADER"), header },
        },
        reply);
}

void ApiService::getFriendApplications(ApiResponse<FriendRequestBody>* reply)
{
    send(QStringLiteral("tks2/ofm005"), {}, reply);
}

// phones is one text that is passed on unsplit, so the caller has to join several numbers
// beforehand in the form the endpoint expects.
void ApiService::findFriendsByPhones(const QString& phones, ApiResponse<FriendMobileBody>* reply)
{
    send(QStringLiteral("tks2/ofm007"), { { QStringLiteral("phones"), phones } }, reply);
}

void ApiService::searchFriendOrgans(const QString& keyword, ApiResponse<OrganListBody>* reply)
{
    send(QStringLiteral("tks2/ofm030"), { { QStringLiteral("keyword"), keyword } }, reply);
}

void ApiService::findOrganGroups(const QString& groupName, int isQueryGroupInfo, ApiResponse<OrganGroupsBody>* reply)
{
    QVariantMap params;
    // groupName goes through the helper for optional texts, while isQueryGroupInfo is always sent,
    // even as 0.
    insertIfNotEmpty(params, QStringLiteral("groupName"), groupName);
    params.insert(QStringLiteral("isQueryGroupInfo"), isQueryGroupInfo);
    send(QStringLiteral("tks2/ogs006"), params, reply);
}

void ApiService::getOrganGroupMembers(int groupID, ApiResponse<GroupMemberBody>* reply)
{
    send(QStringLiteral("tks2/ogs007"), { { QStringLiteral("groupID"), groupID } }, reply);
}

void ApiService::getOrganGroups(ApiResponse<OrganGroupsBody>* reply)
{
    send(QStringLiteral("tks2/ogs008"), {}, reply);
}

// The filtered and paged counterpart of getOrganGroupMembers, which sends nothing but the group
// id. Both fill a GroupMemberBody, so one handler can serve either. Most arguments are ints, so
// check their order at each call.
void ApiService::queryOrganGroupMembers(int pageno, int pagesize, int groupID, const QString& queryKey, int province,
    int city, int district, const QList<int>& labelIDS, int queryLabel, int filter, int querySalesMan,
    ApiResponse<GroupMemberBody>* reply)
{
    QVariantMap params {
        { QStringLiteral("@HEADER"), pagingHeader(pageno, pagesize) },
        { QStringLiteral("groupID"), groupID },
    };
    insertIfNotEmpty(params, QStringLiteral("queryKey"), queryKey);
    insertIfPositive(params, QStringLiteral("province"), province);
    insertIfPositive(params, QStringLiteral("city"), city);
    insertIfPositive(params, QStringLiteral("district"), district);
    // An empty list drops the key instead of sending an empty filter. With labels 3 and 8 the list
    // is converted by intList and sent under labelIDS.
    if (!labelIDS.isEmpty())
        params.insert(QStringLiteral("labelIDS"), intList(labelIDS));
    // These three switches are inserted without a test, so a 0 reaches the server as a value,
    // unlike the region ids above, which go through insertIfPositive.
    params.insert(QStringLiteral("queryLabel"), queryLabel);
    params.insert(QStringLiteral("filter"), filter);
    params.insert(QStringLiteral("querySalesMan"), querySalesMan);
    send(QStringLiteral("tks2/ogs009"), params, reply);
}
