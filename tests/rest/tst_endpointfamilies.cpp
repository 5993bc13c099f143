/*
 * Calls ApiService endpoint methods against a local server and checks the path and JSON that leave
 * the client and, for some, the value that ends up in the reply body. Tables pair a lambda that
 * makes the call with the expected request, so one test function serves many endpoints with
 * different body types. Before each row init restores the same state: a default success reply, a
 * configuration pointing at the server, access token T-1, organisation 9 and no single group. The
 * update check and the bank code query use message formats of their own and therefore have
 * separate tests.
 */
#include "AccountInfo.h"
#include "AccountInfoBody.h"
#include "AddressBookBody.h"
#include "AnnouncementBody.h"
#include "AnnouncementDetail.h"
#include "ApiResponse.h"
#include "ApiService.h"
#include "AppMenuRoot.h"
#include "AppUpdateInfo.h"
#include "ApplyBody.h"
#include "AreaBody.h"
#include "BrandsBody.h"
#include "BusinessGroupBody.h"
#include "CShopFrontPicBody.h"
#include "CategoryBody.h"
#include "CimOrganBody.h"
#include "CollectOrganBody.h"
#include "ConfigBody.h"
#include "EmployeeAccountBody.h"
#include "EmployeeParam.h"
#include "FFriendBody.h"
#include "FakeRestServer.h"
#include "FindCompetitorOrganBody.h"
#include "FriendMobileBody.h"
#include "FriendRequestBody.h"
#include "FriendsBody.h"
#include "FriendsListBody.h"
#include "FriendsSeasonFee.h"
#include "GCategoryListBody.h"
#include "GoodsListBody.h"
#include "GroupChatUser.h"
#include "GroupMemberBody.h"
#include "HVConfiger.h"
#include "ImBuddyBody.h"
#include "IndustryCategoryBody.h"
#include "InviteLinkInfo.h"
#include "InviteOrganInfo.h"
#include "LabelExtBody.h"
#include "LabelInfoBody.h"
#include "LabelMemberBody.h"
#include "LatestNews.h"
#include "LoginRespBody.h"
#include "MakersBody.h"
#include "NormalMsgBody.h"
#include "OfflineOrganBody.h"
#include "OrganCompetitorBody.h"
#include "OrganCustomBody.h"
#include "OrganDetailsBody.h"
#include "OrganEmployeeBody.h"
#include "OrganGroupsBody.h"
#include "OrganHomeBody.h"
#include "OrganLabel.h"
#include "OrganLabelFriendBody.h"
#include "OrganLabelListBody.h"
#include "OrganListBody.h"
#include "OrganMemberBody.h"
#include "OrganReceiveAddressBody.h"
#include "OrganReceiveAddressListBody.h"
#include "OrganVipExtBody.h"
#include "PayReplaceBody.h"
#include "PaymentRespBody.h"
#include "PubService.h"
#include "QVariantMapWrapper.h"
#include "QuickReplyBody.h"
#include "ReceiveAddressParam.h"
#include "ResultCount.h"
#include "RoomMsgBody.h"
#include "SessionData.h"
#include "SessionListBody.h"
#include "ShortcutMenuBody.h"
#include "SimpleOrganBody.h"
#include "EndpointCalls.h"
#include "TestHome.h"
#include "ToolsMenuBody.h"
#include "UnionDetailBody.h"
#include "UnionOrganInfoBody.h"
#include "UnionOrganListBody.h"
#include "VerificationCodes.h"
#include "VipCharge.h"
#include "VipDetailBody.h"
#include "VipGradeDescBody.h"
#include "VisibleShareBody.h"
#include "VisibleShareOrganBody.h"
#include "WorkRoleBody.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// The add and update rows compare the request with toMap of this same record. They prove that the
// record arrives unchanged as param, but not which key names toMap uses.
EmployeeParam sampleEmployee()
{
    EmployeeParam employee;
    employee.employeeID = 12;
    employee.bindPhone = QStringLiteral("13800000002");
    employee.department = QStringLiteral("Sales");
    employee.staffName = QStringLiteral("Li");
    employee.userName = QStringLiteral("li");
    employee.passWord = QStringLiteral("PW-E");
    employee.status = 1;
    return employee;
}

// Sent alone when an address is added and with receiveAddressId beside its fields when one is
// updated. In singleValues only the reply matters, not this content.
ReceiveAddressParam sampleAddress()
{
    ReceiveAddressParam address;
    address.province = 11;
    address.city = 1101;
    address.district = 110101;
    address.address = QStringLiteral("Road 1");
    address.contact = QStringLiteral("Wang");
    address.telPhone = QStringLiteral("0571");
    address.isDefault = 1;
    return address;
}

OrganLabel sampleLabel()
{
    OrganLabel label;
    label.id = 4;
    label.organID = 9;
    label.labelName = QStringLiteral("VIP");
    return label;
}

// Takes the map by value, so the caller's map stays as it was. insert replaces an existing key, so
// the given value wins over an entry of the same name.
QVariantMap with(QVariantMap map, const QString& key, const QVariant& value)
{
    map.insert(key, value);
    return map;
}

} // namespace

// QTest::addColumn and QFETCH store their values by meta type, so both callable types have to be
// declared here before the tables can hold them.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(ValueCall)

class TestEndpointFamilies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void endpoints_data();
    void endpoints();
    void appConfigTriesThreeTimes();
    void singleValues_data();
    void singleValues();
    void updateCheck_data();
    void updateCheck();
    void bankCodeQuery_data();
    void bankCodeQuery();

private:
    void configure(const QString& group);

    TestHome m_home;
    FakeRestServer m_server;
    // The changed retry defaults hold while this object lives. A pointer lets initTestCase create
    // it and cleanupTestCase end it, independent of the lifetime of the test object.
    std::unique_ptr<ApiRetryDefaults> m_noPause;
};

void TestEndpointFamilies::initTestCase()
{
    QVERIFY(m_server.start());
    // Attempts and time limit keep their default values; only the third one, the pause between
    // tries, becomes 0, so that calls which fail and are repeated do not slow the run.
    m_noPause = std::make_unique<ApiRetryDefaults>(ApiServiceBase::DefaultAttempts, ApiServiceBase::DefaultTimeout, 0);
    // The same text is expected as appcode in the message history, update check and bank code
    // requests, so a change here has to be matched in those rows.
    QCoreApplication::setApplicationName(QStringLiteral("tks"));
}

void TestEndpointFamilies::cleanupTestCase()
{
    m_noPause.reset();
}

void TestEndpointFamilies::init()
{
    m_server.clearRequests();
    // Answers each path that has no reply of its own with a plain success, so the rows of
    // endpoints need not program the server.
    m_server.setDefaultReply(FakeRestServer::json(QVariantMap { { "retCode", "200" } }));
    // Sets the addresses with no group; endpoints calls configure a second time with the group of
    // its row.
    configure(QString());
    SessionData::setAccessToken(QStringLiteral("T-1"));
    // One searchGoods row switches this flag on during its call, so it is put back here in case
    // that row ends early.
    SessionData::setHctRoot(false);
    UserInfo user;
    user.id = 5;
    // The searchGoods rows expect this 9 as organid although they do not pass it. Rows that hand
    // over 9 as an argument do not depend on it.
    user.organID = 9;
    SessionData::setUserInfo(user);
}

// A fresh configuration file naming the public payment service.
void TestEndpointFamilies::configure(const QString& group)
{
    const QString file = QStringLiteral("config/jztwfn.sys");
    // Only the payment address comes from the file. It ends with a slash, and bankCodeQuery
    // expects its request at /hvp/hvpapi.do, directly below it.
    const QByteArray ini = "[General]\nHvpUrl=" + m_server.baseUrl().toUtf8() + "/hvp/\n";
    // Inside a helper QVERIFY returns only from the helper. After a failed write the calling test
    // runs on with the old configuration, though it is already marked as failed.
    QVERIFY(m_home.writeFile(file, ini));
    HVConfiger* config = HVConfiger::instance();
    config->init(m_home.filePath(file));
    // The address ends in tks2/, yet rows such as vrl/are001 or hct/clt007 expect another root in
    // the same place. Only /ctx/ is common to all of them, which is why the path column starts
    // below it.
    config->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    config->setAutoUpdateUrl(m_server.baseUrl() + QStringLiteral("/update/check"));
    // An empty text switches the single group off. With 7, some endpoints move from tks2 to
    // tks2-self, and the group is expected in the envelope as grpId.
    config->setSingleGroup(group);
    // The host name im.example is expected again as domain in the getImBuddies and getNormalMsgs
    // rows.
    config->setImServer(QStringLiteral("im.example"), QStringLiteral("127.0.0.1"), 5222);
}

// Each row holds a call, the path and param it must produce and, where needed, further envelope
// members. The checks themselves are in endpoints, so covering another endpoint takes one more row
// and no new test function.
void TestEndpointFamilies::endpoints_data()
{
    QTest::addColumn<QString>("group"); // single-group setting
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("path"); // as the server sees it, below /ctx/
    QTest::addColumn<QVariantMap>("param");
    QTest::addColumn<QVariantMap>("top"); // further members at the envelope's top level

    const QVariantMap none;
    // The last two arguments can be left out: an empty top adds no check, and an empty group
    // leaves the single group off.
    const auto add = [&](const char* name, const Call& c, const char* path, const QVariantMap& param,
                         const QVariantMap& top = QVariantMap(), const char* group = "") {
        QTest::newRow(name) << QString::fromLatin1(group) << c << QString::fromLatin1(path) << param << top;
    };
    // Shared by the rows that ask for page 2 with 20 entries. These two numbers belong at the top
    // level of the envelope, beside param and not inside it.
    const QVariantMap page = parse(R"({"pageno":2,"pagesize":20})");

    // Application, system, news and reference data.
    const auto appConfig = call<ConfigBody>([](ApiService* a, auto* r) { a->getAppConfig(r); });
    add("getAppConfig", appConfig, "tks2/sys002", none);
    // The same call with group 7 goes to tks2-self/sys002 instead of tks2/sys002, while param
    // stays empty. The group itself is checked in the envelope by endpoints.
    add("getAppConfig, single group", appConfig, "tks2-self/sys002", none, none, "7");
    add("ackPushMessage", call<void*>([](ApiService* a, auto* r) { a->ackPushMessage("C17", "bu5", r); }),
        "tks2/sys007", parse(R"({"seq":"C17","buID":"bu5"})"));
    const auto content = call<QString>([](ApiService* a, auto* r) { a->getSystemContent(3, r); });
    add("getSystemContent", content, "tks2/sys101", parse(R"({"difference":3})"));
    add("getSystemContent, single group", content, "tks2-self/sys101", parse(R"({"difference":3})"), none, "7");
    // Stays under tks2 although a group is set, unlike getAppConfig and getSystemContent. The move
    // to tks2-self therefore belongs to single endpoints and must not be applied to all calls.
    add("getAppMenus, single group keeps its root",
        call<AppMenuRoot>([](ApiService* a, auto* r) { a->getAppMenus(r); }), "tks2/sys108", none, none, "7");
    add("getLatestNews", call<LatestNews>([](ApiService* a, auto* r) { a->getLatestNews(1700000000, r); }),
        "tks2/oas016", parse(R"({"time":1700000000})"));
    add("getAnnouncements", call<AnnouncementBody>([](ApiService* a, auto* r) { a->getAnnouncements(r); }),
        "tks2/oats001", none);
    add("getAnnouncementDetail",
        call<AnnouncementDetail>([](ApiService* a, auto* r) { a->getAnnouncementDetail(8, r); }), "tks2/oats002",
        parse(R"({"id":8})"));
    add("getAreas", call<AreaBody>([](ApiService* a, auto* r) { a->getAreas(2, 33, r); }), "vrl/are001",
        parse(R"({"grade":2,"parentID":33})"));
    add("getCarBrands", call<BrandsBody>([](ApiService* a, auto* r) { a->getCarBrands(r); }), "vrl/car001", none);
    add("getCarMakers", call<MakersBody>([](ApiService* a, auto* r) { a->getCarMakers(6, r); }), "vrl/car003",
        parse(R"({"brandID":6})"));
    add("getModelFrontPictures",
        call<CShopFrontPicBody>([](ApiService* a, auto* r) { a->getModelFrontPictures(41, r); }), "vrl/car007",
        parse(R"({"modelID":41})"));
    add("getGoodsCategories", call<GCategoryListBody>([](ApiService* a, auto* r) { a->getGoodsCategories(0, r); }),
        "vrl/gca001", parse(R"({"parentID":0})"));
    // The empty key word is still sent. Some endpoints drop empty or zero arguments and others
    // keep them, so rows like this one fix which rule an endpoint follows.
    add("getCategoryList", call<CategoryBody>([](ApiService* a, auto* r) { a->getCategoryList(3, "", r); }),
        "vrl/gca033", parse(R"({"parentID":3,"keyWord":""})"));
    add("getIndustryCategories",
        call<IndustryCategoryBody>([](ApiService* a, auto* r) { a->getIndustryCategories(2, r); }), "tks2/inds002",
        parse(R"({"indId":2})"));
    // organid is not among the arguments: the 9 is the organisation of the user set in init. Page
    // number and size go beside param.
    add("searchGoods",
        call<GoodsListBody>([](ApiService* a, auto* r) { a->searchGoods(2, 20, "pump", "B1", "OE-1", r); }),
        "cc/out004", parse(R"({"goodsName":"pump","brandCode":"B1","organid":9,"oeCode":"OE-1"})"), page);
    // The flag is set inside the lambda because this function only builds the row. The call runs
    // later, after init has switched the flag off, so setting it here outside the lambda would
    // have no effect.
    add("searchGoods, HCT session", call<GoodsListBody>([](ApiService* a, auto* r) {
        SessionData::setHctRoot(true);
        a->searchGoods(2, 20, "", "", "", r);
        SessionData::setHctRoot(false);
    }),
        "cc/out004", parse(R"({"goodsName":"","brandCode":"","organid":9,"oeCode":"","appChan":"HCT"})"), page);
    add("getVisibleBusinessGroups",
        call<BusinessGroupBody>([](ApiService* a, auto* r) { a->getVisibleBusinessGroups(r); }), "tks2/grpvs001", none);
    add("getQuickRepliesPaged",
        call<QuickReplyBody>([](ApiService* a, auto* r) { a->getQuickRepliesPaged(2, 20, "hi", r); }), "tks2/cs012",
        parse(R"({"keyword":"hi"})"), page);
    // Each plain id gets 4 and the separator in front, so a and b go out as 4_a and 4_b. The
    // separator is sent as well.
    add("getSessionInfos for plain ids", call<SessionListBody>([](ApiService* a, auto* r) {
        a->getSessionInfos(QStringList { "a", "b" }, r);
    }),
        "tks2/sys009", parse(R"({"separator":"_","sessionKeys":["4_a","4_b"]})"));
    add("getBindVerificationCode",
        call<VerificationCodes>([](ApiService* a, auto* r) { a->getBindVerificationCode("138", r); }), "tks2/sys001",
        parse(R"({"bindPhone":"138"})"));
    // The key is applyTyep, spelled exactly so. Param is compared as text, and any other spelling
    // is a different key to the receiver.
    add("sendApplyNotice", call<void*>([](ApiService* a, auto* r) { a->sendApplyNotice(3, 1, "77", "10.0.0.1", r); }),
        "tks2/sys003", parse(R"({"applyUnionID":3,"applyTyep":1,"receiveObjectID":"77","ip":"10.0.0.1"})"));
    add("verifyPhoneCode", call<void*>([](ApiService* a, auto* r) { a->verifyPhoneCode("138", "1234", "v1", r); }),
        "tks2/sys015", parse(R"({"phone":"138","vcode":"1234","verId":"v1"})"));
    add("getShortcutMenus", call<ShortcutMenuBody>([](ApiService* a, auto* r) { a->getShortcutMenus(r); }),
        "tks2/sys103", none);
    // The caller passes no argument; the method itself adds the client type PC.
    add("getToolsMenus", call<ToolsMenuBody>([](ApiService* a, auto* r) { a->getToolsMenus(r); }), "tks2/tom006",
        parse(R"({"clientType":"PC"})"));
    add("getHctClientId", call<int>([](ApiService* a, auto* r) { a->getHctClientId(9, r); }), "hct/clt007",
        parse(R"({"organID":9})"));
    add("getHctInviteOrgans", call<InviteOrganInfo>([](ApiService* a, auto* r) { a->getHctInviteOrgans(r); }),
        "hct/ogn009", none);

    // Message history.
    add("getImBuddies", call<ImBuddyBody>([](ApiService* a, auto* r) {
        a->getImBuddies("u5@im.example", "1", "2020-01-01", "2024-01-01", "2024-02-01", r);
    }),
        "bnso/msg004", parse(R"({"jid":"u5@im.example","queryTp":"1","appcode":"tks","empJoinOrgDs":"2020-01-01",
                  "sdate":"2024-01-01","edate":"2024-02-01","domain":"im.example"})"));
    // Here the joining date follows the start and end dates, the reverse of getImBuddies, and its
    // key is empJoinOrgDate instead of empJoinOrgDs. All arguments are texts, so the compiler
    // accepts a swapped pair and only the different dates in this row reveal it.
    add("getNormalMsgs, all filters", call<NormalMsgBody>([](ApiService* a, auto* r) {
        a->getNormalMsgs("o1", "b1", "2024-01-01", "2024-02-01", "2020-01-01", "oil", "1", r);
    }),
        "bnso/msg005",
        parse(R"({"appcode":"tks","owner_id":"o1","buddy_id":"b1","sdate":"2024-01-01","edate":"2024-02-01",
                  "empJoinOrgDate":"2020-01-01","keywords":"oil","msgType":"1","domain":"im.example"})"));
    // Start date, end date, keywords and message type vanish when empty, but the joining date goes
    // out as an empty text. Dropping it together with the others would change the request.
    add("getNormalMsgs, empty filters left out",
        call<NormalMsgBody>([](ApiService* a, auto* r) { a->getNormalMsgs("o1", "b1", "", "", "", "", "", r); }),
        "bnso/msg005",
        parse(R"({"appcode":"tks","owner_id":"o1","buddy_id":"b1","empJoinOrgDate":"","domain":"im.example"})"));
    // Carries appcode but no domain, in contrast to the two message requests above.
    add("getRoomMsgs, all filters", call<RoomMsgBody>([](ApiService* a, auto* r) {
        a->getRoomMsgs("r1@muc.im.example", "1700000000000", "2024-01-01", "2024-02-01", "oil", "1", r);
    }),
        "bnso/msg001",
        parse(R"({"appcode":"tks","roomJid":"r1@muc.im.example","timestamp":"1700000000000","sdate":"2024-01-01",
                  "edate":"2024-02-01","keywords":"oil","msgType":"1"})"));
    // The timestamp stays in param as an empty text, while both dates, the keywords and the type
    // are left out.
    add("getRoomMsgs, empty filters left out",
        call<RoomMsgBody>([](ApiService* a, auto* r) { a->getRoomMsgs("r1", "", "", "", "", "", r); }), "bnso/msg001",
        parse(R"({"appcode":"tks","roomJid":"r1","timestamp":""})"));

    // Accounts, company information and employees.
    add("resetPassword", call<void*>([](ApiService* a, auto* r) { a->resetPassword("138", "PW-N", "v1", "1234", r); }),
        "tks2/oum104", parse(R"({"bindPhone":"138","passWord":"PW-N","verId":"v1","vcode":"1234"})"));
    // The code comes before the verification id, whereas resetPassword takes the id first. Both
    // are texts, so a mix-up compiles; the values 1234 and v1 make it visible here.
    add("bindPhoneNumber", call<void*>([](ApiService* a, auto* r) { a->bindPhoneNumber("138", "1234", "v1", r); }),
        "tks2/oum105", parse(R"({"bindPhone":"138","vcode":"1234","verId":"v1"})"));
    // Empty remarks are sent and not dropped, so each of the five fields is present in the request
    // whatever the caller fills in.
    add("updateUserInfo",
        call<void*>([](ApiService* a, auto* r) { a->updateUserInfo("a/b.png", "Li", "L", "0571", "", r); }),
        "tks2/oum106",
        parse(R"({"avatar":"a/b.png","staffName":"Li","nickName":"L","telephone":"0571","remarks":""})"));
    add("checkVerificationCode",
        call<void*>([](ApiService* a, auto* r) { a->checkVerificationCode("li", "1234", "v1", r); }), "tks2/oum107",
        parse(R"({"userName":"li","vcode":"1234","verId":"v1"})"));
    add("getInvitationCode", call<QString>([](ApiService* a, auto* r) { a->getInvitationCode(r); }), "tks2/oum601",
        none);
    const QVariantMap organ = parse(R"({"organName":"Org","userId":1,"organId":2})");
    add("updateOrganInfo sends the record alone",
        call<void*>([organ](ApiService* a, auto* r) { a->updateOrganInfo(QVariantMapWrapper(organ), r); }),
        "tks2/oum203", organ);
    // The record brings userId 1 and organId 2, and the arguments 15 and 9 replace them. userId
    // then occurs twice: as the text "15" in param and as the number 15 at the top level. The
    // comparisons work on JSON text, so exchanging the two forms fails.
    add("completeOrganInfo: the arguments win", call<LoginRespBody>([organ](ApiService* a, auto* r) {
        a->completeOrganInfo("15", 9, QVariantMapWrapper(organ), r);
    }),
        "tks2/oum207", parse(R"({"organName":"Org","userId":"15","organId":9})"), parse(R"({"userId":15})"));
    add("getOfflineOrgans", call<OfflineOrganBody>([](ApiService* a, auto* r) { a->getOfflineOrgans(r); }),
        "tks2/oum609", none);
    add("getOrganEmployeeAccounts",
        call<OrganEmployeeBody>([](ApiService* a, auto* r) { a->getOrganEmployeeAccounts(9, r); }), "tks2/oum301",
        parse(R"({"queryOrganID":9})"));
    add("getEmployeeDetail", call<EmployeeAccountBody>([](ApiService* a, auto* r) { a->getEmployeeDetail(12, r); }),
        "tks2/oum302", parse(R"({"employeeID":12})"));
    add("addEmployee", call<int>([](ApiService* a, auto* r) { a->addEmployee(sampleEmployee(), r); }), "tks2/oum303",
        sampleEmployee().toMap());
    add("updateEmployee", call<void*>([](ApiService* a, auto* r) { a->updateEmployee(sampleEmployee(), r); }),
        "tks2/oum304", sampleEmployee().toMap());
    // Sends the same param as postEmployeeOum309 and postEmployeeOum312. The path is the one thing
    // that separates the three, so a copied row or method with the wrong number would act on the
    // employee in another way.
    add("postEmployeeOum305", call<void*>([](ApiService* a, auto* r) { a->postEmployeeOum305(12, r); }), "tks2/oum305",
        parse(R"({"employeeID":12})"));
    add("setEmployeeUnion", call<void*>([](ApiService* a, auto* r) { a->setEmployeeUnion(12, 3, r); }), "tks2/oum308",
        parse(R"({"employeeID":12,"unionID":3})"));
    add("postEmployeeOum309", call<void*>([](ApiService* a, auto* r) { a->postEmployeeOum309(12, r); }), "tks2/oum309",
        parse(R"({"employeeID":12})"));
    // Status 0 has to be sent, since here it is a value like any other and not a sign that the
    // argument is missing.
    add("setEmployeeStatus", call<void*>([](ApiService* a, auto* r) { a->setEmployeeStatus(12, 0, r); }), "tks2/oum311",
        parse(R"({"employeeID":12,"status":0})"));
    add("postEmployeeOum312", call<void*>([](ApiService* a, auto* r) { a->postEmployeeOum312(12, r); }), "tks2/oum312",
        parse(R"({"employeeID":12})"));
    add("setEmployeeAccount",
        call<void*>([](ApiService* a, auto* r) { a->setEmployeeAccount(12, "138", "li", "PW-E", r); }), "tks2/oum313",
        parse(R"({"employeeID":12,"bindPhone":"138","userName":"li","passWord":"PW-E"})"));
    add("getReceiveAddresses",
        call<OrganReceiveAddressListBody>([](ApiService* a, auto* r) { a->getReceiveAddresses(r); }), "tks2/oum401",
        none);
    add("getReceiveAddress", call<OrganReceiveAddressBody>([](ApiService* a, auto* r) { a->getReceiveAddress(31, r); }),
        "tks2/oum402", parse(R"({"receiveAddressId":31})"));
    add("addReceiveAddress", call<int>([](ApiService* a, auto* r) { a->addReceiveAddress(sampleAddress(), r); }),
        "tks2/oum403", sampleAddress().toMap());
    // The id lies on the same level as the address fields. The expected map is the one from the
    // add row with this key put in by the helper.
    add("updateReceiveAddress",
        call<void*>([](ApiService* a, auto* r) { a->updateReceiveAddress(31, sampleAddress(), r); }), "tks2/oum404",
        with(sampleAddress().toMap(), "receiveAddressId", 31));
    // Same param as submitReceiveAddress406, so only the path keeps the two operations apart.
    add("submitReceiveAddress405", call<void*>([](ApiService* a, auto* r) { a->submitReceiveAddress405(31, r); }),
        "tks2/oum405", parse(R"({"receiveAddressId":31})"));
    add("submitReceiveAddress406", call<void*>([](ApiService* a, auto* r) { a->submitReceiveAddress406(31, r); }),
        "tks2/oum406", parse(R"({"receiveAddressId":31})"));
    // The record sits one level deeper, under organLabel, whereas employees and addresses fill
    // param directly.
    add("addOrganLabel nests the label",
        call<void*>([](ApiService* a, auto* r) { a->addOrganLabel(sampleLabel(), r); }), "tks2/oum501",
        QVariantMap { { "organLabel", sampleLabel().toMap() } });
    add("getOrganLabels", call<OrganLabelListBody>([](ApiService* a, auto* r) { a->getOrganLabels(r); }), "tks2/oum502",
        none);
    add("updateOrganLabel nests the label",
        call<void*>([](ApiService* a, auto* r) { a->updateOrganLabel(sampleLabel(), r); }), "tks2/oum503",
        QVariantMap { { "organLabel", sampleLabel().toMap() } });
    add("submitOrganLabel504", call<void*>([](ApiService* a, auto* r) { a->submitOrganLabel504(4, r); }), "tks2/oum504",
        parse(R"({"labelID":4})"));
    add("getDevelopedOrgans", call<OrganCustomBody>([](ApiService* a, auto* r) { a->getDevelopedOrgans(r); }),
        "tks2/oum602", none);
    add("getCompetitors", call<OrganCompetitorBody>([](ApiService* a, auto* r) { a->getCompetitors(r); }),
        "tks2/oum603", none);
    // Organisation 0 stands for none, so competeOrganID is left out entirely. With 7 in the next
    // row it appears as a number.
    add("addCompetitor without an organisation",
        call<void*>([](ApiService* a, auto* r) { a->addCompetitor(0, "0571", r); }), "tks2/oum604",
        parse(R"({"competePhone":"0571"})"));
    add("addCompetitor with an organisation",
        call<void*>([](ApiService* a, auto* r) { a->addCompetitor(7, "0571", r); }), "tks2/oum604",
        parse(R"({"competeOrganID":7,"competePhone":"0571"})"));
    add("submitCompetitor605", call<void*>([](ApiService* a, auto* r) { a->submitCompetitor605(2, r); }), "tks2/oum605",
        parse(R"({"id":2})"));
    add("submitDevelopedOrgan606", call<void*>([](ApiService* a, auto* r) { a->submitDevelopedOrgan606(8, r); }),
        "tks2/oum606", parse(R"({"developedOrganID":8})"));
    // Empty key words are sent as they are here, so the request has the same shape with and
    // without a search text.
    add("findCompetitorOrgans with an empty key word",
        call<FindCompetitorOrganBody>([](ApiService* a, auto* r) { a->findCompetitorOrgans("", r); }), "tks2/oum607",
        parse(R"({"keyWord":""})"));

    // Colleagues, friend organisations, labels, groups, customers, sharing.
    add("getEmployeeList with an empty query",
        call<OrganMemberBody>([](ApiService* a, auto* r) { a->getEmployeeList("", r); }), "tks2/sps001",
        parse(R"({"queryStr":""})"));
    // Group 0 and an empty query are both dropped, which leaves param empty. Page 1 and size 9
    // still go out at the top level.
    add("getFriendOrgans, first page without filters",
        call<SimpleOrganBody>([](ApiService* a, auto* r) { a->getFriendOrgans(0, "", 1, 9, r); }), "tks2/sps002", none,
        parse(R"({"pageno":1,"pagesize":9})"));
    add("getFriendOrgans, group and query",
        call<SimpleOrganBody>([](ApiService* a, auto* r) { a->getFriendOrgans(4, "ab", 2, 10, r); }), "tks2/sps002",
        parse(R"({"groupId":4,"queryKey":"ab"})"), parse(R"({"pageno":2,"pagesize":10})"));
    add("inviteFriendByPhone", call<void*>([](ApiService* a, auto* r) { a->inviteFriendByPhone("138", r); }),
        "tks2/ofm003", parse(R"({"phoneNum":"138"})"));
    add("submitFriend004", call<int>([](ApiService* a, auto* r) { a->submitFriend004(8, 1, 0, r); }), "tks2/ofm004",
        parse(R"({"friendOrganID":8,"tradeRelation":1,"top":0})"));
    // Takes one number more than submitFriend004, the type, and takes it before the trade
    // relation. The values 2, 1 and 0 differ, so a changed order would show.
    add("submitFriend006", call<int>([](ApiService* a, auto* r) { a->submitFriend006(8, 2, 1, 0, r); }), "tks2/ofm006",
        parse(R"({"friendOrganID":8,"type":2,"tradeRelation":1,"top":0})"));
    add("queryFriendOrgan", call<QVariantMap>([](ApiService* a, auto* r) { a->queryFriendOrgan(8, r); }), "tks2/ofm008",
        parse(R"({"friendOrganID":8})"));
    add("getFriendCount", call<ResultCount>([](ApiService* a, auto* r) { a->getFriendCount(r); }), "tks2/ofm009", none);
    add("submitFriend010", call<void*>([](ApiService* a, auto* r) { a->submitFriend010(8, r); }), "tks2/ofm010",
        parse(R"({"friendOrganID":8})"));
    // The next two rows use the same three key names with other JSON types, so neither method can
    // stand in for the other.
    add("findFriendsByVehicle013 sends numbers and a boolean",
        call<FFriendBody>([](ApiService* a, auto* r) { a->findFriendsByVehicle013(1, 2, true, r); }), "tks2/ofm013",
        parse(R"({"makeID":1,"seriesID":2,"isJudgeGoods":true})"));
    // The ids stay texts and the flag becomes a number: true goes out as 1, and as 0 for false in
    // the row below.
    add("findFriendsByVehicle014 sends texts and 1",
        call<FFriendBody>([](ApiService* a, auto* r) { a->findFriendsByVehicle014("1", "2", true, r); }), "tks2/ofm014",
        parse(R"({"makeID":"1","seriesID":"2","isJudgeGoods":1})"));
    add("findFriendsByVehicle014 sends 0 for false",
        call<FFriendBody>([](ApiService* a, auto* r) { a->findFriendsByVehicle014("1", "2", false, r); }),
        "tks2/ofm014", parse(R"({"makeID":"1","seriesID":"2","isJudgeGoods":0})"));
    // The second argument, 3, is not sent for invitation type 1. The rows for types 3 and 4 pass 6
    // and expect it as unionID, so the type decides whether the alliance goes along.
    add("getInviteLink, plain invitation",
        call<InviteLinkInfo>([](ApiService* a, auto* r) { a->getInviteLink(1, 3, r); }), "tks2/ofm015",
        parse(R"({"invitationType":1})"));
    add("getInviteLink, alliance invitation",
        call<InviteLinkInfo>([](ApiService* a, auto* r) { a->getInviteLink(3, 6, r); }), "tks2/ofm015",
        parse(R"({"invitationType":3,"unionID":6})"));
    add("getInviteLink, alliance friend invitation",
        call<InviteLinkInfo>([](ApiService* a, auto* r) { a->getInviteLink(4, 6, r); }), "tks2/ofm015",
        parse(R"({"invitationType":4,"unionID":6})"));
    add("setTradeRelation", call<void*>([](ApiService* a, auto* r) { a->setTradeRelation(8, 2, r); }), "tks2/ofm022",
        parse(R"({"friendOrganID":8,"tradeRelation":2})"));
    // The key is friendsOrganID, with an s, while setTradeRelation above uses friendOrganID for
    // the same value 8.
    add("getFriendFeeInfo", call<FriendsSeasonFee>([](ApiService* a, auto* r) { a->getFriendFeeInfo(8, r); }),
        "tks2/ofm025", parse(R"({"friendsOrganID":8})"));
    // The key names match those of submitFriendTop029. The two rows pass 1 and 0 for top, so the
    // argument is seen to reach the request in both methods.
    add("submitFriendTop028", call<void*>([](ApiService* a, auto* r) { a->submitFriendTop028(8, 1, r); }),
        "tks2/ofm028", parse(R"({"friendOrganID":8,"top":1})"));
    add("submitFriendTop029", call<void*>([](ApiService* a, auto* r) { a->submitFriendTop029(8, 0, r); }),
        "tks2/ofm029", parse(R"({"friendOrganID":8,"top":0})"));
    // Both keys end in Id here and not in ID. JSON keys are case sensitive, so adapting them to
    // the spelling of the rows above would change the request.
    add("setFriendGroup", call<void*>([](ApiService* a, auto* r) { a->setFriendGroup(8, 2, r); }), "tks2/ofm038",
        parse(R"({"friendOrganId":8,"groupId":2})"));

    add("getFriends", call<FriendsBody>([](ApiService* a, auto* r) { a->getFriends(1, r); }), "tks2/ofm001",
        parse(R"({"type":1})"));
    add("getFriendApplications", call<FriendRequestBody>([](ApiService* a, auto* r) { a->getFriendApplications(r); }),
        "tks2/ofm005", none);
    // The numbers travel as the one comma-separated text that the caller passes.
    // findUnionAddressBooks016 sends a real list instead.
    add("findFriendsByPhones sends one text",
        call<FriendMobileBody>([](ApiService* a, auto* r) { a->findFriendsByPhones("138,139", r); }), "tks2/ofm007",
        parse(R"({"phones":"138,139"})"));
    add("searchFriends", call<FriendsBody>([](ApiService* a, auto* r) { a->searchFriends("oil", r); }), "tks2/ofm018",
        parse(R"({"keyWord":"oil"})"));
    // The method itself sets the page size to 2147483647, the largest signed 32-bit number, so
    // that the result is not cut into pages.
    add("findFriends asks for one page of everything",
        call<FriendsListBody>([](ApiService* a, auto* r) { a->findFriends("oil", 2, r); }), "tks2/ofm021",
        parse(R"({"keyword":"oil","type":2})"), parse(R"({"pagesize":2147483647})"));
    add("searchFriendOrgans with an empty keyword",
        call<OrganListBody>([](ApiService* a, auto* r) { a->searchFriendOrgans("", r); }), "tks2/ofm030",
        parse(R"({"keyword":""})"));
    // An empty group name is left out. The flag is sent in both rows, also when it is 0.
    add("findOrganGroups without a name",
        call<OrganGroupsBody>([](ApiService* a, auto* r) { a->findOrganGroups("", 1, r); }), "tks2/ogs006",
        parse(R"({"isQueryGroupInfo":1})"));
    add("findOrganGroups with a name",
        call<OrganGroupsBody>([](ApiService* a, auto* r) { a->findOrganGroups("G", 0, r); }), "tks2/ogs006",
        parse(R"({"groupName":"G","isQueryGroupInfo":0})"));
    add("getOrganGroupMembers", call<GroupMemberBody>([](ApiService* a, auto* r) { a->getOrganGroupMembers(2, r); }),
        "tks2/ogs007", parse(R"({"groupID":2})"));
    add("getOrganGroups", call<OrganGroupsBody>([](ApiService* a, auto* r) { a->getOrganGroups(r); }), "tks2/ogs008",
        none);
    // Query, area and labels are dropped when they are empty or zero, but queryLabel, filter and
    // querySalesMan go out as 0. Leaving those three out as well would alter the request.
    add("queryOrganGroupMembers, nothing optional", call<GroupMemberBody>([](ApiService* a, auto* r) {
        a->queryOrganGroupMembers(2, 20, 3, "", 0, 0, 0, {}, 0, 0, 0, r);
    }),
        "tks2/ogs009", parse(R"({"groupID":3,"queryLabel":0,"filter":0,"querySalesMan":0})"), page);
    // The filter is 2 while the flags on either side are 1, so a swap with a neighbour shows up.
    // The label ids are sent as a list of numbers in the order given.
    add("queryOrganGroupMembers, everything", call<GroupMemberBody>([](ApiService* a, auto* r) {
        a->queryOrganGroupMembers(2, 20, 3, "ab", 11, 1101, 110101, { 3, 5 }, 1, 2, 1, r);
    }),
        "tks2/ogs009",
        parse(R"({"groupID":3,"queryKey":"ab","province":11,"city":1101,"district":110101,"labelIDS":[3,5],
                  "queryLabel":1,"filter":2,"querySalesMan":1})"),
        page);

    // Further forms of other families' endpoints.

    add("createLabel", call<int>([](ApiService* a, auto* r) { a->createLabel("VIP", "1,2", "", r); }), "tks2/lab001",
        parse(R"({"labelName":"VIP","orgList":"1,2","unionIDList":""})"));
    add("submitLabelMembers", call<void*>([](ApiService* a, auto* r) { a->submitLabelMembers(4, "1,2", "3", r); }),
        "tks2/lab002", parse(R"({"labelID":4,"orgList":"1,2","unionIDList":"3"})"));
    // Id 0 means that the label does not exist yet, so labelID is left out. The next row passes 4
    // and expects the key, with the other members unchanged.
    add("saveLabel, new label has no id", call<int>([](ApiService* a, auto* r) { a->saveLabel(0, "1", "", "VIP", r); }),
        "tks2/lab003", parse(R"({"orgList":"1","unionIDList":"","labelName":"VIP"})"));
    add("saveLabel, existing label", call<int>([](ApiService* a, auto* r) { a->saveLabel(4, "1", "", "VIP", r); }),
        "tks2/lab003", parse(R"({"labelID":4,"orgList":"1","unionIDList":"","labelName":"VIP"})"));
    add("getLabelDetails", call<LabelInfoBody>([](ApiService* a, auto* r) { a->getLabelDetails(4, r); }), "tks2/lab004",
        parse(R"({"labelID":4})"));
    // Each argument is optional by itself: label 0 and an empty keyword give an empty param, label
    // 3 alone gives one key, and both together give two.
    add("searchLabelDetails, nothing given",
        call<LabelInfoBody>([](ApiService* a, auto* r) { a->searchLabelDetails(0, "", r); }), "tks2/lab005", none);
    add("searchLabelDetails, label only",
        call<LabelInfoBody>([](ApiService* a, auto* r) { a->searchLabelDetails(3, "", r); }), "tks2/lab005",
        parse(R"({"labelID":3})"));
    add("searchLabelDetails, both",
        call<LabelInfoBody>([](ApiService* a, auto* r) { a->searchLabelDetails(3, "ab", r); }), "tks2/lab005",
        parse(R"({"labelID":3,"keyword":"ab"})"));
    add("submitLabel006", call<void*>([](ApiService* a, auto* r) { a->submitLabel006(4, r); }), "tks2/lab006",
        parse(R"({"labelID":4})"));
    // An alliance id of 0 is sent here, whereas saveLabel drops its label id of 0. Zero has no
    // common meaning across the endpoints.
    add("submitTargetLabels", call<void*>([](ApiService* a, auto* r) { a->submitTargetLabels(8, 0, "4,5", r); }),
        "tks2/lab007", parse(R"({"toOrganID":8,"toUnionID":0,"labIdList":"4,5"})"));
    add("createTypedLabel", call<int>([](ApiService* a, auto* r) { a->createTypedLabel("VIP", 2, r); }), "tks2/lab009",
        parse(R"({"labelName":"VIP","labelType":2})"));
    // The key is frindOrganId, spelled exactly so, both here and in setFriendLabels. The text
    // comparison fails for any other form.
    add("getFriendLabels", call<OrganLabelFriendBody>([](ApiService* a, auto* r) { a->getFriendLabels(8, r); }),
        "tks2/lab010", parse(R"({"frindOrganId":8})"));
    add("setFriendLabels", call<void*>([](ApiService* a, auto* r) {
        a->setFriendLabels(8, { 4, 5 }, r);
    }),
        "tks2/lab011", parse(R"({"frindOrganId":8,"labelList":[4,5]})"));
    // An empty list goes out as [] and is not dropped, so the key ids is present in each case.
    add("submitLabels012, empty list", call<void*>([](ApiService* a, auto* r) { a->submitLabels012({}, r); }),
        "tks2/lab012", parse(R"({"ids":[]})"));
    // The ids 5 and 3 arrive as 5 and 3: the list is not sorted on its way into the request.
    add("submitLabels012, in order", call<void*>([](ApiService* a, auto* r) {
        a->submitLabels012({ 5, 3 }, r);
    }),
        "tks2/lab012", parse(R"({"ids":[5,3]})"));
    add("getLabels", call<LabelExtBody>([](ApiService* a, auto* r) { a->getLabels(r); }), "tks2/lab014", none);
    // The label id is called labelId in lab015 to lab018 but labelID in lab002 to lab006. A key
    // can therefore not be carried over from one group of rows to the other.
    add("getLabelMembers", call<LabelMemberBody>([](ApiService* a, auto* r) { a->getLabelMembers(2, 20, 4, r); }),
        "tks2/lab015", parse(R"({"labelId":4})"), page);
    add("renameLabel", call<void*>([](ApiService* a, auto* r) { a->renameLabel(4, "Gold", r); }), "tks2/lab016",
        parse(R"({"labelId":4,"labelName":"Gold"})"));
    add("submitLabelFriend017", call<void*>([](ApiService* a, auto* r) { a->submitLabelFriend017(4, 8, r); }),
        "tks2/lab017", parse(R"({"labelId":4,"friendOrganID":8})"));
    add("submitLabelFriends018, empty list",
        call<void*>([](ApiService* a, auto* r) { a->submitLabelFriends018(4, {}, r); }), "tks2/lab018",
        parse(R"({"labelId":4,"friendOrganIDList":[]})"));
    add("submitLabelFriends018", call<void*>([](ApiService* a, auto* r) {
        a->submitLabelFriends018(4, { 8, 9 }, r);
    }),
        "tks2/lab018", parse(R"({"labelId":4,"friendOrganIDList":[8,9]})"));

    add("createOrganGroup", call<int>([](ApiService* a, auto* r) { a->createOrganGroup("Suppliers", 1, r); }),
        "tks2/ogs001", parse(R"({"groupName":"Suppliers","sort":1})"));
    // Each list item is sent as an object. The number 5 has no map form and becomes the empty
    // object {}, so the list keeps its length of two and no error is raised.
    add("submitGroupItems002, a map and a number", call<void*>([](ApiService* a, auto* r) {
        a->submitGroupItems002(2, { QVariantMap { { "organID", 8 } }, 5 }, r);
    }),
        "tks2/ogs002", parse(R"({"groupID":2,"ids":[{"organID":8},{}]})"));
    add("submitGroupItems002, empty list",
        call<void*>([](ApiService* a, auto* r) { a->submitGroupItems002(2, {}, r); }), "tks2/ogs002",
        parse(R"({"groupID":2,"ids":[]})"));
    // The organisation id is the text "8" in this request, while the group id beside it is a
    // number.
    add("submitGroupOrgan003", call<void*>([](ApiService* a, auto* r) { a->submitGroupOrgan003(2, "8", r); }),
        "tks2/ogs003", parse(R"({"groupID":2,"handleOrganID":"8"})"));
    add("submitOrganGroup004", call<void*>([](ApiService* a, auto* r) { a->submitOrganGroup004(2, r); }), "tks2/ogs004",
        parse(R"({"groupID":2})"));
    add("updateOrganGroup", call<void*>([](ApiService* a, auto* r) { a->updateOrganGroup(2, 3, "Buyers", r); }),
        "tks2/ogs005", parse(R"({"groupID":2,"sort":3,"groupName":"Buyers"})"));
    add("getFriendOrganUser", call<GroupChatUser>([](ApiService* a, auto* r) { a->getFriendOrganUser(8, r); }),
        "tks2/ogs010", parse(R"({"friendOrganID":8})"));
    // The present group comes before the new one: groupID 2 and newGroupID 3. Both are numbers, so
    // a reversed call compiles and would move the organisation the wrong way.
    add("moveGroupOrgan", call<void*>([](ApiService* a, auto* r) { a->moveGroupOrgan(8, 2, 3, r); }), "tks2/ogs011",
        parse(R"({"friendOrganID":8,"groupID":2,"newGroupID":3})"));
    // The group is the last argument and is sent even as 0. The page goes to the top level, as in
    // the other paged rows.
    add("queryGroupLabelMembers",
        call<QVariantMap>([](ApiService* a, auto* r) { a->queryGroupLabelMembers(2, 20, 4, 1, 0, r); }), "tks2/ogs012",
        parse(R"({"labelId":4,"labelType":1,"groupId":0})"), page);

    // Nothing is dropped when a customer is added: empty texts and zeros all appear in param. The
    // method for updating takes no group, which is why groupId is missing from the next row.
    add("addCustomer sends every key",
        call<CimOrganBody>([](ApiService* a, auto* r) { a->addCustomer("Org", "138", "", 0, 0, 0, 0, "", "", r); }),
        "tks2/cim001",
        parse(R"({"organName":"Org","phone":"138","describe":"","province":0,"city":0,"district":0,"groupId":0,
                  "linkMan":"","address":""})"));
    add("updateCustomer", call<CimOrganBody>([](ApiService* a, auto* r) {
        a->updateCustomer(6, "Org", "138", "d", 11, 1101, 110101, "Wang", "Road 1", r);
    }),
        "tks2/cim004", parse(R"({"id":6,"organName":"Org","phone":"138","describe":"d","province":11,"city":1101,
                  "district":110101,"linkMan":"Wang","address":"Road 1"})"));
    add("submitCustomer005", call<void*>([](ApiService* a, auto* r) { a->submitCustomer005(6, r); }), "tks2/cim005",
        parse(R"({"id":6})"));
    // Key word, type and the three area numbers vanish at empty or zero, but groupId goes out as
    // 0.
    add("queryCustomers, zeros left out but groupId",
        call<CimOrganBody>([](ApiService* a, auto* r) { a->queryCustomers(2, 20, "", 0, 0, 0, 0, 0, r); }),
        "tks2/cim006", parse(R"({"groupId":0})"), page);
    add("queryCustomers, everything",
        call<CimOrganBody>([](ApiService* a, auto* r) { a->queryCustomers(2, 20, "oil", 1, 3, 11, 1101, 110101, r); }),
        "tks2/cim006", parse(R"({"keyWord":"oil","type":1,"groupId":3,"province":11,"city":1101,"district":110101})"),
        page);
    // Area numbers of zero or below count as not given: the city -1 is dropped just like the 0 for
    // province and district. The empty query, order and desc are still sent.
    add("queryCollectedOrgans, no area",
        call<CollectOrganBody>([](ApiService* a, auto* r) { a->queryCollectedOrgans(2, 20, "", 0, 0, 0, -1, 0, r); }),
        "tks2/orgcoll002", parse(R"({"queryStr":"","order":0,"desc":0})"), page);
    add("queryCollectedOrgans, area", call<CollectOrganBody>([](ApiService* a, auto* r) {
        a->queryCollectedOrgans(2, 20, "x", 1, 1, 11, 1101, 110101, r);
    }),
        "tks2/orgcoll002", parse(R"({"queryStr":"x","order":1,"desc":1,"province":11,"city":1101,"district":110101})"),
        page);
    add("submitCollectedOrgan003", call<void*>([](ApiService* a, auto* r) { a->submitCollectedOrgan003(1, 8, r); }),
        "tks2/orgcoll003", parse(R"({"id":1,"collectOrgId":8})"));

    // The caller's boolean goes out as the number 1 or 0. getUnionDetail, in contrast, sends real
    // booleans.
    add("setFriendsShare, visible", call<void*>([](ApiService* a, auto* r) { a->setFriendsShare(8, true, r); }),
        "tks2/fss001", parse(R"({"developedOrganID":8,"isVisibleShare":1})"));
    add("setFriendsShare, hidden", call<void*>([](ApiService* a, auto* r) { a->setFriendsShare(8, false, r); }),
        "tks2/fss001", parse(R"({"developedOrganID":8,"isVisibleShare":0})"));
    // The sharing requests name the organisation differently: developedOrganID in fss001, organId
    // here, organIDS for the list in fss003 and organFriendID in fss005.
    add("getFriendsShare", call<VisibleShareBody>([](ApiService* a, auto* r) { a->getFriendsShare(8, r); }),
        "tks2/fss002", parse(R"({"organId":8})"));
    add("submitFriendsShare003, empty list",
        call<void*>([](ApiService* a, auto* r) { a->submitFriendsShare003({}, r); }), "tks2/fss003",
        parse(R"({"organIDS":[]})"));
    add("submitFriendsShare003", call<void*>([](ApiService* a, auto* r) { a->submitFriendsShare003({ 8 }, r); }),
        "tks2/fss003", parse(R"({"organIDS":[8]})"));
    add("searchFriendsShare",
        call<VisibleShareOrganBody>([](ApiService* a, auto* r) { a->searchFriendsShare("oil", r); }), "tks2/fss004",
        parse(R"({"keyWord":"oil"})"));
    add("submitFriendsShare005", call<void*>([](ApiService* a, auto* r) { a->submitFriendsShare005(8, r); }),
        "tks2/fss005", parse(R"({"organFriendID":8})"));

    // Alliances.
    add("createUnion", call<int>([](ApiService* a, auto* r) { a->createUnion("l.png", "intro", "0571", "U", 2, r); }),
        "tks2/unm001",
        parse(R"({"logoPath":"l.png","introduction":"intro","telephone":"0571","unionName":"U","unionType":2})"));
    // createUnion takes the logo first and the name fourth, so the argument order cannot be copied
    // from there. These are all texts, and a swapped call would store the file name as the
    // alliance name without any compiler error.
    add("updateUnion: name second, logo third",
        call<void*>([](ApiService* a, auto* r) { a->updateUnion(3, "U", "l.png", "intro", "0571", "p.png", r); }),
        "tks2/unm002",
        parse(R"({"unionID":3,"logoPath":"l.png","introduction":"intro","telephone":"0571","unionName":"U",
                  "unionPicture":"p.png"})"));
    add("queryUnionOrgans, empty keyword",
        call<UnionOrganInfoBody>([](ApiService* a, auto* r) { a->queryUnionOrgans("", 3, r); }), "tks2/unm003",
        parse(R"({"keyword":"","unionID":3})"));
    add("submitUnionOrgans005", call<int>([](ApiService* a, auto* r) {
        a->submitUnionOrgans005({ 8, 9 }, 3, r);
    }),
        "tks2/unm005", parse(R"({"organIDs":[8,9],"unionID":3})"));
    add("lookupUnionOrgans", call<UnionOrganInfoBody>([](ApiService* a, auto* r) { a->lookupUnionOrgans("ab", 3, r); }),
        "tks2/unm006", parse(R"({"keyword":"ab","unionID":3})"));
    add("addUnionMakeOrgan007", call<int>([](ApiService* a, auto* r) { a->addUnionMakeOrgan007(8, 3, "12", r); }),
        "tks2/unm007", parse(R"({"toOrganID":8,"unionID":3,"makeID":"12"})"));
    // An empty list does not stop the call: the request still goes out, with organIDs as [].
    add("submitUnionOrgans008, empty list",
        call<int>([](ApiService* a, auto* r) { a->submitUnionOrgans008({}, 3, r); }), "tks2/unm008",
        parse(R"({"organIDs":[],"unionID":3})"));
    add("submitUnionOrgan009", call<void*>([](ApiService* a, auto* r) { a->submitUnionOrgan009(8, 3, r); }),
        "tks2/unm009", parse(R"({"toOrganID":8,"unionID":3})"));
    add("handleUnion010", call<void*>([](ApiService* a, auto* r) { a->handleUnion010(3, 1, r); }), "tks2/unm010",
        parse(R"({"unionID":3,"handleType":1})"));
    add("getUnion011", call<QVariantMap>([](ApiService* a, auto* r) { a->getUnion011(3, r); }), "tks2/unm011",
        parse(R"({"unionID":3})"));
    add("searchUnion013", call<QVariantMap>([](ApiService* a, auto* r) { a->searchUnion013("ab", 3, r); }),
        "tks2/unm013", parse(R"({"keyword":"ab","unionID":3})"));
    add("searchUnion014", call<QVariantMap>([](ApiService* a, auto* r) { a->searchUnion014("ab", 3, r); }),
        "tks2/unm014", parse(R"({"keyword":"ab","unionID":3})"));
    // The last argument, 0, leaves pagesize out, while the empty make name and the flags set to
    // false are sent.
    add("getUnionDetail, booleans and no page size",
        call<UnionDetailBody>([](ApiService* a, auto* r) { a->getUnionDetail(3, true, false, true, "", false, 0, r); }),
        "tks2/unm015", parse(R"({"unionID":3,"queryUnionMember":true,"queryUnionFriend":false,"queryUnionVehicle":true,
                  "makeName":"","queryLabel":false})"));
    // Here the page size of 50 belongs inside param and not at the top level as in the paged rows,
    // so the shared page map cannot be used.
    add("getUnionDetail, page size", call<UnionDetailBody>([](ApiService* a, auto* r) {
        a->getUnionDetail(3, false, false, false, "Audi", true, 50, r);
    }),
        "tks2/unm015",
        parse(R"({"unionID":3,"queryUnionMember":false,"queryUnionFriend":false,"queryUnionVehicle":false,
                  "makeName":"Audi","queryLabel":true,"pagesize":50})"));
    // The phones go out as a JSON list. findUnionAddressBooks020 sends the same two keys but takes
    // the alliance before the list.
    add("findUnionAddressBooks016", call<AddressBookBody>([](ApiService* a, auto* r) {
        a->findUnionAddressBooks016({ "138", "139" }, 3, r);
    }),
        "tks2/unm016", parse(R"({"phones":["138","139"],"unionID":3})"));
    add("getUnions", call<QVariantMap>([](ApiService* a, auto* r) { a->getUnions(1, r); }), "tks2/unm017",
        parse(R"({"listType":1})"));
    add("addUnionMakeOrgan sends the make as text",
        call<int>([](ApiService* a, auto* r) { a->addUnionMakeOrgan(8, 3, "12", r); }), "tks2/unm018",
        parse(R"({"toOrganID":8,"unionID":3,"makeID":"12"})"));
    add("submitUnionUser019", call<void*>([](ApiService* a, auto* r) { a->submitUnionUser019(3, 15, r); }),
        "tks2/unm019", parse(R"({"unionID":3,"toUserID":15})"));
    add("findUnionAddressBooks020, empty list",
        call<AddressBookBody>([](ApiService* a, auto* r) { a->findUnionAddressBooks020(3, {}, r); }), "tks2/unm020",
        parse(R"({"unionID":3,"phones":[]})"));
    add("getUnionWorkRole", call<WorkRoleBody>([](ApiService* a, auto* r) { a->getUnionWorkRole(r); }), "tks2/unm021",
        none);
    add("getUnionCount022", call<int>([](ApiService* a, auto* r) { a->getUnionCount022(3, r); }), "tks2/unm022",
        parse(R"({"unionID":3})"));
    // Takes the alliance before the keyword, while queryUnionOrgans and lookupUnionOrgans take the
    // keyword first. The types differ here, so the compiler notices a swap.
    add("searchUnionOrgans024",
        call<UnionOrganListBody>([](ApiService* a, auto* r) { a->searchUnionOrgans024(3, "ab", r); }), "tks2/unm024",
        parse(R"({"unionID":3,"keyword":"ab"})"));
    add("getUnionApplies", call<ApplyBody>([](ApiService* a, auto* r) { a->getUnionApplies(r); }), "tks2/unm025", none);
    // makeID is a number in this request, whereas unm007, unm018 and unm027 send it as text.
    // Because param is compared as JSON text, 12 and "12" are not taken as equal.
    add("queryUnionMakeOrgan026",
        call<QVariantMap>([](ApiService* a, auto* r) { a->queryUnionMakeOrgan026(3, 8, 12, r); }), "tks2/unm026",
        parse(R"({"unionID":3,"toOrganID":8,"makeID":12})"));
    add("submitUnionMakeOrgan027",
        call<void*>([](ApiService* a, auto* r) { a->submitUnionMakeOrgan027(3, 8, "12", 1, r); }), "tks2/unm027",
        parse(R"({"unionID":3,"toOrganID":8,"makeID":"12","type":1})"));
    // queryUnionMakeOrgan026 takes the alliance first, this method the make. Both are numbers, so
    // a call with the two exchanged would compile and ask for make 3 in alliance 12.
    add("getUnionMakeOrgans: make first, sent as a number",
        call<OrganDetailsBody>([](ApiService* a, auto* r) { a->getUnionMakeOrgans(12, 3, r); }), "tks2/unm029",
        parse(R"({"makeID":12,"unionID":3})"));
    // The flags alternate between true and false, so exchanging two neighbours changes the request
    // and fails the row.
    add("getUnionOrganHome",
        call<OrganHomeBody>([](ApiService* a, auto* r) { a->getUnionOrganHome(3, 8, true, false, true, false, r); }),
        "tks2/unm030", parse(R"({"unionID":3,"queryOrganId":8,"queryOrgan":true,"queryEmployee":false,"queryMain":true,
                  "queryVehicle":false})"));
    // The key is unionId with a small d, unlike the unionID of the unm requests above.
    add("isUnionObserver", call<bool>([](ApiService* a, auto* r) { a->isUnionObserver(3, r); }), "tks2/uos004",
        parse(R"({"unionId":3})"));

    // Memberships.
    add("buyVip", call<void*>([](ApiService* a, auto* r) { a->buyVip(2, 12, r); }), "tks2/mmb1001",
        parse(R"({"newGrade":2,"months":12})"));
    add("setVipAutoFee", call<void*>([](ApiService* a, auto* r) { a->setVipAutoFee(1, r); }), "tks2/mmb1002",
        parse(R"({"autoFee":1})"));
    add("getOrganVip", call<OrganVipExtBody>([](ApiService* a, auto* r) { a->getOrganVip(9, r); }), "tks2/mmb1004",
        parse(R"({"orgId":9})"));
    add("getVipDetail", call<VipDetailBody>([](ApiService* a, auto* r) { a->getVipDetail(r); }), "tks2/mmb1005", none);
    // Sends the same param as buyVip, so the path is the one thing that tells the two requests
    // apart.
    add("getVipCharge", call<VipCharge>([](ApiService* a, auto* r) { a->getVipCharge(2, 12, r); }), "tks2/mmb1008",
        parse(R"({"newGrade":2,"months":12})"));
    // Five numbers in a row give the compiler nothing to check. The values 2, 12, 15, 8 and 990
    // all differ, so any exchanged pair fails here.
    add("requestVipPayOnBehalf",
        call<PaymentRespBody>([](ApiService* a, auto* r) { a->requestVipPayOnBehalf(2, 12, 15, 8, 990, r); }),
        "tks2/mmb1009", parse(R"({"newGrade":2,"months":12,"rUserID":15,"rOrganID":8,"totalFee":990})"));
    add("getPayReplace", call<PayReplaceBody>([](ApiService* a, auto* r) { a->getPayReplace(6, r); }), "tks2/mmb1010",
        parse(R"({"replaceId":6})"));
    add("getVipGradeDescs", call<VipGradeDescBody>([](ApiService* a, auto* r) {
        a->getVipGradeDescs({ "g1", "g2" }, r);
    }),
        "tks2/mbq007", parse(R"({"keys":["g1","g2"]})"));

    // Bank and payment accounts.
    add("addBankAccount sends toOrganID",
        call<AccountInfo>([](ApiService* a, auto* r) { a->addBankAccount(9, "Bank", "6222", 1, "Org", "C", r); }),
        "oc2/bpfs011",
        parse(R"({"toOrganID":9,"accountInfo":"Bank","accountNo":"6222","type":1,"accountName":"Org","ctype":"C"})"));
    add("deleteBankAccount", call<void*>([](ApiService* a, auto* r) { a->deleteBankAccount(5, r); }), "oc2/bpfs013",
        parse(R"({"id":5})"));
    // toOrganId here and toOrganID in addBankAccount are two different keys for the same kind of
    // value; each request keeps its own.
    add("getBankAccounts sends toOrganId",
        call<AccountInfoBody>([](ApiService* a, auto* r) { a->getBankAccounts(9, r); }), "oc2/bpfs014",
        parse(R"({"toOrganId":9})"));
}

// Makes the call of one row and reads back what the server recorded. Path and param must match in
// full, while top names only the additional members that have to be there.
void TestEndpointFamilies::endpoints()
{
    QFETCH(QString, group);
    QFETCH(Call, call);
    QFETCH(QString, path);
    QFETCH(QVariantMap, param);
    QFETCH(QVariantMap, top);

    // Replaces the group-less configuration from init. It has to come before the call, because the
    // path chosen by the endpoint can depend on the group.
    configure(group);
    // The default reply carries retCode 200, so each endpoint in the table must report success.
    QVERIFY(call(ApiService::instance()));

    const QList<FakeRestServer::Recorded> requests = m_server.requests();
    // One call must lead to one request; a repeat or an extra call fails here. The check also
    // protects first() below, which needs a list that is not empty.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().request.path, QStringLiteral("/ctx/") + path);
    const QJsonObject envelope = QJsonDocument::fromJson(requests.first().request.body).object();
    // Compared as JSON text: a number sent as a string, or a boolean sent as
    // 0/1, fails.
    QCOMPARE(QString::fromUtf8(QJsonDocument(envelope.value("param").toObject()).toJson(QJsonDocument::Compact)),
        QString::fromUtf8(compact(param)));
    QVERIFY(!envelope.contains("@HEADER"));
    // Members of the envelope that are not listed do not fail the row. A missing one is reported
    // by its name before the values are compared.
    for (auto it = top.cbegin(); it != top.cend(); ++it) {
        QVERIFY2(envelope.contains(it.key()), qPrintable(it.key()));
        // Each value is put into a list of one element so that a bare number or text can be
        // written as a JSON document. The number 15 then becomes [15], which differs from ["15"].
        QCOMPARE(compact(QVariantList { envelope.value(it.key()).toVariant() }), compact(QVariantList { it.value() }));
    }
    QCOMPARE(envelope.value("accessToken").toString(), QStringLiteral("T-1"));
    // A missing member also reads as an empty text. For rows without a group this line therefore
    // accepts both, and only the rows with group 7 prove that grpId is sent.
    QCOMPARE(envelope.value("grpId").toString(), group);
}

// Puts two endpoints under the same lowered defaults and gives both a reply that comes too late:
// getAppConfig still makes 3 requests, getAppMenus just 1.
void TestEndpointFamilies::appConfigTriesThreeTimes()
{
    // Even with the defaults lowered, the configuration keeps its three tries.
    ApiResponse<ConfigBody> reply;
    {
        // The values are attempts, time limit and pause. The object needs a name, since an unnamed
        // temporary would be destroyed before the call below and its settings would end with it.
        const ApiRetryDefaults lowered(1, 1, 0);
        // The reply comes later than the client waits, so each try ends in a time-out. A dropped
        // connection would not do here, because that kind of failure is not repeated.
        m_server.setReply(QStringLiteral("/ctx/tks2/sys002"), FakeRestServer::delayed(3000));
        ApiService::instance()->getAppConfig(&reply);
    }
    QCOMPARE(m_server.requestCount(QStringLiteral("/ctx/tks2/sys002")), 3);
    QVERIFY(!reply.isSuccess());

    // Any other endpoint follows the default.
    m_server.clearRequests();
    ApiResponse<AppMenuRoot> menus;
    {
        const ApiRetryDefaults lowered(1, 1, 0);
        m_server.setReply(QStringLiteral("/ctx/tks2/sys108"), FakeRestServer::delayed(3000));
        ApiService::instance()->getAppMenus(&menus);
    }
    QCOMPARE(m_server.requestCount(QStringLiteral("/ctx/tks2/sys108")), 1);
}

// Covers endpoints whose body is one plain value taken from a single key below result. A row names
// that key, a value to serve and what the body must hold after a failure.
void TestEndpointFamilies::singleValues_data()
{
    QTest::addColumn<ValueCall>("call");
    QTest::addColumn<QString>("path"); // below /ctx/
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("sent"); // the value under key in a reply
    QTest::addColumn<QVariant>("afterFailure"); // the body after a failed request

    // The path is stored without /ctx/, which singleValues puts in front when it programs the
    // reply.
    const auto add = [](const char* name, const ValueCall& c, const char* path, const char* key, const QVariant& sent,
                         const QVariant& afterFailure) {
        QTest::newRow(name) << c << QString::fromLatin1(path) << QString::fromLatin1(key) << sent << afterFailure;
    };
    // The caller's body is preset to 99 / "preset" / true: the endpoints that
    // set it whatever the outcome leave 0, "" or false after a failure.
    add("getSystemContent, kept after a failure",
        valueCall<QString>("preset", [](ApiService* a, auto* r) { a->getSystemContent(1, r); }), "tks2/sys101",
        "content", "notice", "preset");
    // The preset 99 is neither the served 41 nor the 0 expected after a failure, so a body that is
    // left untouched cannot pass either check.
    add("getHctClientId", valueCall<int>(99, [](ApiService* a, auto* r) { a->getHctClientId(9, r); }), "hct/clt007",
        "clientID", 41, 0);
    // Has the same body type as getSystemContent but a different rule: after a failure the preset
    // text is gone and the body is empty.
    add("getInvitationCode", valueCall<QString>("preset", [](ApiService* a, auto* r) { a->getInvitationCode(r); }),
        "tks2/oum601", "invitationCode", "INV1", "");
    add("addEmployee", valueCall<int>(99, [](ApiService* a, auto* r) { a->addEmployee(sampleEmployee(), r); }),
        "tks2/oum303", "employeeID", 12, 0);
    add("addReceiveAddress",
        valueCall<int>(99, [](ApiService* a, auto* r) { a->addReceiveAddress(sampleAddress(), r); }), "tks2/oum403",
        "receiveAddressId", 31, 0);
    // isDialog arrives as the number 1 and is read into an int body, so after a failure it is 0
    // and not false.
    add("submitFriend004", valueCall<int>(99, [](ApiService* a, auto* r) { a->submitFriend004(8, 1, 0, r); }),
        "tks2/ofm004", "isDialog", 1, 0);
    add("submitFriend006", valueCall<int>(99, [](ApiService* a, auto* r) { a->submitFriend006(8, 1, 1, 0, r); }),
        "tks2/ofm006", "isDialog", 1, 0);
    add("createLabel", valueCall<int>(99, [](ApiService* a, auto* r) { a->createLabel("VIP", "", "", r); }),
        "tks2/lab001", "labelID", 4, 0);
    add("saveLabel", valueCall<int>(99, [](ApiService* a, auto* r) { a->saveLabel(0, "", "", "VIP", r); }),
        "tks2/lab003", "labelID", 4, 0);
    add("createTypedLabel", valueCall<int>(99, [](ApiService* a, auto* r) { a->createTypedLabel("VIP", 1, r); }),
        "tks2/lab009", "labelID", 4, 0);
    add("createOrganGroup", valueCall<int>(99, [](ApiService* a, auto* r) { a->createOrganGroup("G", 1, r); }),
        "tks2/ogs001", "groupID", 2, 0);
    add("createUnion", valueCall<int>(99, [](ApiService* a, auto* r) { a->createUnion("", "", "", "U", 1, r); }),
        "tks2/unm001", "unionID", 57, 0);
    // Two endpoints with similar arguments answer under different keys: this one under count,
    // addUnionMakeOrgan007 under id. With the wrong key the body would be 0 although the request
    // succeeded.
    add("submitUnionOrgans005",
        valueCall<int>(99, [](ApiService* a, auto* r) { a->submitUnionOrgans005({ 8 }, 3, r); }), "tks2/unm005",
        "count", 1, 0);
    add("addUnionMakeOrgan007",
        valueCall<int>(99, [](ApiService* a, auto* r) { a->addUnionMakeOrgan007(8, 3, "12", r); }), "tks2/unm007", "id",
        6, 0);
    add("submitUnionOrgans008",
        valueCall<int>(99, [](ApiService* a, auto* r) { a->submitUnionOrgans008({ 8 }, 3, r); }), "tks2/unm008",
        "count", 1, 0);
    add("addUnionMakeOrgan", valueCall<int>(99, [](ApiService* a, auto* r) { a->addUnionMakeOrgan(8, 3, "12", r); }),
        "tks2/unm018", "id", 6, 0);
    add("getUnionCount022", valueCall<int>(99, [](ApiService* a, auto* r) { a->getUnionCount022(3, r); }),
        "tks2/unm022", "count", 14, 0);
    // Starts at true, so the false after a failure has to be written by the endpoint. A failed
    // query then reads as not being an observer instead of keeping the caller's earlier answer.
    add("isUnionObserver", valueCall<bool>(true, [](ApiService* a, auto* r) { a->isUnionObserver(3, r); }),
        "tks2/uos004", "observer", true, false);
}

// Calls the same endpoint three times: with the value present, with the key absent and with an
// empty reply. Each step programs the path anew before it calls.
void TestEndpointFamilies::singleValues()
{
    QFETCH(ValueCall, call);
    QFETCH(QString, path);
    QFETCH(QString, key);
    QFETCH(QVariant, sent);
    QFETCH(QVariant, afterFailure);
    const QString served = QStringLiteral("/ctx/") + path;
    ApiService* api = ApiService::instance();
    bool success = false;

    m_server.setReply(served,
        FakeRestServer::json(QVariantMap { { "retCode", "200" }, { "result", QVariantMap { { key, sent } } } }));
    QCOMPARE(call(api, &success), sent);
    QVERIFY(success);

    // A success without the key gives the empty value.
    m_server.setReply(served,
        FakeRestServer::json(QVariantMap { { "retCode", "200" }, { "result", QVariantMap { { "other", 1 } } } }));
    // result holds only the key other, so the request succeeds but the endpoint finds no value
    // under its own key.
    const QVariant missing = call(api, &success);
    QVERIFY(success);
    // Builds the default value of the type that was served: a row with 41 wants 0, one with INV1
    // an empty text and the observer row false. The preset must not survive a success.
    QCOMPARE(missing, QVariant(QVariant::Type(sent.userType())));
    // States the permitted empty values directly, so the check does not rest only on the one
    // constructed from the type.
    QVERIFY(missing == QVariant(0) || missing == QVariant(QString()) || missing == QVariant(false));

    // A failed request: the empty value, or the caller's own where the
    // endpoint sets it only after a success.
    m_server.setReply(served, FakeRestServer::raw(QByteArray()));
    // An empty body counts as a failure even though the HTTP exchange itself went through.
    QCOMPARE(call(api, &success), afterFailure);
    QVERIFY(!success);
}

void TestEndpointFamilies::updateCheck_data()
{
    QTest::addColumn<bool>("webContent");
    QTest::addColumn<QByteArray>("posted");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("version");
    // Separates an exchange that failed, which leaves an error text, from an answer that merely
    // refuses, which does not.
    QTest::addColumn<bool>("transportError");

    // The posted bytes are compared as they stand, so the keys have to be in sorted order and
    // without spaces.
    const QByteArray program = R"({"h":{"appcode":"tks","appversion":"1.2.0","ostype":"PC"},"p":{}})";
    // Web content differs in two members: appcode gets the suffix _PHP and ostype is PHP instead
    // of PC. The version is the caller's argument in both cases.
    const QByteArray web = R"({"h":{"appcode":"tks_PHP","appversion":"1.2.0","ostype":"PHP"},"p":{}})";
    QTest::newRow("program, success as text")
        << false << program << QByteArray(R"({"c":"0","m":"ok","p":{"versionname":"1.3","isforcible":1}})") << true
        << "ok"
        << "1.3" << false;
    // The number 0 in c means success just like the text "0" in the row before, so the check must
    // not depend on the JSON type.
    QTest::newRow("web content, success as a number")
        << true << web << QByteArray(R"({"c":0,"m":"","p":{"versionname":"7"}})") << true << ""
        << "7" << false;
    // A c of 1 is a refusal: the success flag stays off, but the service's message is passed on
    // and no error text is set.
    QTest::newRow("refused") << false << program << QByteArray(R"({"c":"1","m":"no update"})") << false << "no update"
                             << "" << false;
    // A missing c must not be read as 0. The reply does not count as a success, yet message and
    // version are still taken over, so a caller has to look at the flag before using the version.
    QTest::newRow("no c") << false << program << QByteArray(R"({"m":"?","p":{"versionname":"2"}})") << false << "?"
                          << "2" << false;
    QTest::newRow("transport failure") << false << program << QByteArray() << false << ""
                                       << "" << true;
}

void TestEndpointFamilies::updateCheck()
{
    QFETCH(bool, webContent);
    QFETCH(QByteArray, posted);
    QFETCH(QByteArray, reply);
    QFETCH(bool, success);
    QFETCH(QString, message);
    QFETCH(QString, version);
    QFETCH(bool, transportError);

    // Created before the call, because a spy records only what is emitted after it was set up.
    // This endpoint must not broadcast a message, not even when the exchange fails.
    QSignalSpy broadcasts(ApiService::instance(), &ApiService::setReturnMessage);
    m_server.setReply(QStringLiteral("/update/check"), FakeRestServer::raw(reply, "application/json"));
    ApiResponse<AppUpdateInfo> response;
    ApiService::instance()->checkAppUpdate(webContent, QStringLiteral("1.2.0"), &response);

    const QList<FakeRestServer::Recorded> requests = m_server.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().request.path, QStringLiteral("/update/check"));
    // Its own small envelope: no session keys.
    QCOMPARE(requests.first().request.body, posted);
    QCOMPARE(response.isSuccess(), success);
    QCOMPARE(response.getReturnMsg(), message);
    QCOMPARE(response.body.versionname, version);
    QCOMPARE(response.getErrorMsg().isEmpty(), !transportError);
    // The reply has c and m instead of the usual members. c only decides the success flag and is
    // not passed on as a return code.
    QVERIFY(response.getReturnCode().isEmpty());
    QVERIFY(response.getUrl().isEmpty());
    QCOMPARE(broadcasts.count(), 0);
}

void TestEndpointFamilies::bankCodeQuery_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("retcode");
    QTest::addColumn<QString>("bankname");
    QTest::addColumn<QString>("singleamount");
    QTest::addColumn<bool>("transportError");

    // singleamount is the number 500 in the reply but a text in the body, so the column expects
    // "500".
    QTest::newRow("answer") << QByteArray(
        R"({"retcode":"000","retmsg":"ok","bankcode":"6222","bankname":"ICBC","singleamount":500,"isbind":"1"})")
                            << "000"
                            << "ICBC"
                            << "500" << false;
    // The refusal code is passed on in retcode and does not become an error text. Fields that the
    // answer lacks stay empty.
    QTest::newRow("service refusal") << QByteArray(R"({"retcode":"E01","retmsg":"unknown card"})") << "E01"
                                     << ""
                                     << "" << false;
    QTest::newRow("transport failure") << QByteArray() << ""
                                       << ""
                                       << "" << true;
}

void TestEndpointFamilies::bankCodeQuery()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, retcode);
    QFETCH(QString, bankname);
    QFETCH(QString, singleamount);
    QFETCH(bool, transportError);

    QSignalSpy broadcasts(ApiService::instance(), &ApiService::setReturnMessage);
    // The reply is programmed under the bare path; the query part txid=pub004 is recorded
    // separately and checked on its own below.
    m_server.setReply(QStringLiteral("/hvp/hvpapi.do"), FakeRestServer::raw(reply, "application/json"));
    ApiResponse<PubService> response;
    ApiService::instance()->queryBankCode(QStringLiteral("6222"), &response);

    const QList<FakeRestServer::Recorded> requests = m_server.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().request.path, QStringLiteral("/hvp/hvpapi.do"));
    QCOMPARE(requests.first().request.query, QStringLiteral("txid=pub004"));
    // The members stand at the top level, with no param or token around them. Only the bank code
    // is an argument; the mmbno member carries its own name as its value.
    QCOMPARE(requests.first().request.body,
        QByteArray(R"({"appcode":"tks","bankcode":"6222","channel":"PC","mmbno":"mmbno"})"));
    // The caller judges the answer by the body; the flag is never set.
    QVERIFY(!response.isSuccess());
    QCOMPARE(response.body.retcode, retcode);
    QCOMPARE(response.body.bankname, bankname);
    QCOMPARE(response.body.singleamount, singleamount);
    // Since the flag is off in all three rows, this text is what tells an exchange that failed
    // from an answer of the service.
    QCOMPARE(response.getErrorMsg().isEmpty(), !transportError);
    // After an answer from the service no return message may be kept, so retmsg must not end up
    // there. After a transport failure one may be present, and nothing is demanded.
    QVERIFY(response.getReturnMsg().isEmpty() || transportError);
    // Neither a refusal nor a failed exchange is broadcast, so the caller has to report both
    // itself, from retcode and the error text.
    QCOMPARE(broadcasts.count(), 0);
}

QTEST_GUILESS_MAIN(TestEndpointFamilies)
#include "tst_endpointfamilies.moc"
