// The departures of the goods, trade, alliance, relation, account, history
// and tool-menu records from the common map rules, and the one-sided field
// helpers they use.
#include "AccountInfo.h"
#include "BrandsInfo.h"
#include "CollectOrganInfo.h"
#include "CustomerOrderBody.h"
#include "CustomerOrderInfo.h"
#include "DefaultOrganGroupBody.h"
#include "EmployeeParam.h"
#include "EmployeeStation.h"
#include "ErrCode.h"
#include "FFriend.h"
#include "FFriendBody.h"
#include "FinishedGoods.h"
#include "FriendsBody.h"
#include "FriendsListBody.h"
#include "GCategoryListBody.h"
#include "GoodsCodePair.h"
#include "GoodsInfo.h"
#include "GroupInfo.h"
#include "GroupMemberBody.h"
#include "ImBuddyBody.h"
#include "InquiryInfo.h"
#include "InviteOrganInfo.h"
#include "LabelInfo.h"
#include "LabelMember.h"
#include "MapFields.h"
#include "OrderInfo.h"
#include "OrderListBody.h"
#include "OrganCompetitor.h"
#include "OrganHomeBody.h"
#include "OrganLabelExt.h"
#include "OrganLabelFriendBody.h"
#include "OrganListBody.h"
#include "OrganReceiveAddressInfo.h"
#include "PayReplaceBody.h"
#include "PaymentRespBody.h"
#include "PubService.h"
#include "QuoteAmountInfo.h"
#include "QuoteSaveParam.h"
#include "ReceiveAddressParam.h"
#include "ReceiverInfo.h"
#include "RoomMsgBody.h"
#include "SaveGoodsBody.h"
#include "ShortcutMenu.h"
#include "ToolsMenuBody.h"
#include "TradePartyInfo.h"
#include "UnionDetailBody.h"
#include "UnionInfo.h"
#include "UnionInfoOrganNames.h"
#include "UnionOrganInfo.h"
#include "UnitOrgInfo.h"
#include "VipDetail.h"
#include "VipDetailBody.h"
#include "WorkRoleBody.h"

#include <QtTest>

#include <functional>
#include <limits>
#include <stdexcept>

namespace {

using Convert = std::function<QVariantMap(const QVariantMap&)>;

// A fresh record of the type loads the map and writes itself again.
template <class T> Convert through()
{
    // The lambda captures nothing and builds a new T on each call, so one conversion cannot leak
    // into the next. That matters because loading appends to lists: a reused record would show two
    // entries where a row expects one.
    return [](const QVariantMap& map) {
        T record;
        record.loadMap(map);
        return record.toMap();
    };
}

// Test rows carry the record type as text, and this table turns that text into a conversion. A row
// that names a type without an entry gets an empty std::function from value(), and calling that
// throws std::bad_function_call.
const QMap<QString, Convert>& converters()
{
    // Built once on the first call and then shared, so the returned reference stays valid for the
    // rest of the run.
    static const QMap<QString, Convert> map {
        { "QuoteAmountInfo", through<QuoteAmountInfo>() },
        { "OrderInfo", through<OrderInfo>() },
        { "OrderListBody", through<OrderListBody>() },
        { "CustomerOrderBody", through<CustomerOrderBody>() },
        { "LabelMember", through<LabelMember>() },
        { "LabelInfo", through<LabelInfo>() },
        { "OrganReceiveAddressInfo", through<OrganReceiveAddressInfo>() },
        { "ReceiveAddressParam", through<ReceiveAddressParam>() },
        { "BrandsInfo", through<BrandsInfo>() },
        { "EmployeeStation", through<EmployeeStation>() },
        { "OrganCompetitor", through<OrganCompetitor>() },
        { "AccountInfo", through<AccountInfo>() },
        { "CollectOrganInfo", through<CollectOrganInfo>() },
        { "PubService", through<PubService>() },
        { "ShortcutMenu", through<ShortcutMenu>() },
    };
    // The keys must match the record column of the data rows letter for letter, since the lookup
    // is case-sensitive.
    return map;
}

// Passes when the call throws a std::logic_error with exactly the expected text. QFAIL and
// QCOMPARE return from this helper and not from the test that called it, so after a failure the
// caller goes on with its next statement. An exception of another type is not caught here and
// leaves the helper.
void expectNotImplemented(const std::function<void()>& call)
{
    try {
        call();
        QFAIL("no exception");
    } catch (const std::logic_error& e) {
        QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("The method or operation is not implemented."));
    }
}

// Every wrapper of the field helper in one record.
struct Sided : public MapRecord<Sided>
{
    // Taken from the map on loading and left out of the written map.
    QString readOnly;
    // Written from the field, while loading leaves the field as it was, even when the map has the
    // key.
    QString writeOnly;
    // Read from the key in and written under the key out.
    QString renamed;
    // Read like a plain text, but its key is dropped from the written map while the text is empty.
    QString secret;
    // Held as a 64-bit number and written as decimal text, so zero comes out as the text 0.
    qint64 big = 0;
    // Together with time this field has no wrapper; the two show how plain int and uint members
    // treat numbers outside their range.
    int small = 0;
    uint time = 0;

    // One list of members serves both directions: MapRecord supplies loadMap and toMap, and the
    // visitor passed as v decides what happens to each member. A member that is not named here
    // takes part in neither direction.
    template <class S, class V> static void fields(S& s, V& v)
    {
        v("readOnly", MapFields::readOnly(s.readOnly));
        v("writeOnly", MapFields::writeOnly(s.writeOnly));
        // The key given to v is the one for reading, and the first argument of writtenAs is the
        // one for writing.
        v("in", MapFields::writtenAs("out", s.renamed));
        v("secret", MapFields::omitEmpty(s.secret));
        v("big", MapFields::int64Text(s.big));
        v("small", s.small);
        v("time", s.time);
    }
};

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is no test itself: it
// fills the table for the slot of the same name, which then runs once per row. The two names have
// to stay in step, or the test runs without its rows and QFETCH finds no data.
class TestBusinessRecords : public QObject
{
    Q_OBJECT

private slots:
    void fieldHelperSides();
    void numbersOutOfRange_data();
    void numbersOutOfRange();
    void writtenKeyCounts_data();
    void writtenKeyCounts();
    void keyIsReadOnlyAsSpelled_data();
    void keyIsReadOnlyAsSpelled();
    void valueKinds_data();
    void valueKinds();
    void writeOnlyKeysAreNotRead();
    void receiverRoomReadAndWrittenUnderTwoKeys();
    void inquiryMakeIdAsDecimalText_data();
    void inquiryMakeIdAsDecimalText();
    void quoteSaveParamOnlyWrites();
    void unimplementedConversionsThrow();
    void readOnlyKeysAreNotWritten();
    void employeePasswordOnlyWhenSet();
    void listsOfTextsAppend();
    void nestedRecordsAlwaysWritten();
    void nestedListsLoadTwoLevels();
    void listWrittenUnderAnotherKey();
    void bodiesOfNeighbouringRecords();
};

void TestBusinessRecords::fieldHelperSides()
{
    // The preset value of writeOnly lets the test tell a field that was left alone from one that
    // was cleared.
    Sided record;
    record.writeOnly = QStringLiteral("kept");
    // The map gives both in and out with different texts, so finding x in renamed shows that out
    // is not read. The value 6000000000 is above the 32-bit range and arrives as text, which the
    // 64-bit field must parse in full.
    record.loadMap({ { "readOnly", "r" }, { "writeOnly", "w" }, { "in", "x" }, { "out", "y" }, { "secret", "s" },
        { "big", "6000000000" }, { "small", 5 }, { "time", 7 } });
    QCOMPARE(record.readOnly, QStringLiteral("r"));
    QCOMPARE(record.writeOnly, QStringLiteral("kept"));
    QCOMPARE(record.renamed, QStringLiteral("x"));
    QCOMPARE(record.secret, QStringLiteral("s"));
    QCOMPARE(record.big, 6000000000LL);

    QVariantMap written = record.toMap();
    // QVariantMap keeps its keys sorted, so the expected list is alphabetical and not in the order
    // of fields(). The absence of in and readOnly is part of the check.
    QCOMPARE(written.keys(), QStringList({ "big", "out", "secret", "small", "time", "writeOnly" }));
    QCOMPARE(written.value("writeOnly"), QVariant(QStringLiteral("kept")));
    QCOMPARE(written.value("out"), QVariant(QStringLiteral("x")));
    QCOMPARE(written.value("big"), QVariant(QStringLiteral("6000000000")));

    // Loading an empty map resets the readable fields instead of keeping the earlier values:
    // secret becomes empty and loses its key, and big falls back to 0. The write-only field still
    // holds its text.
    record.loadMap({});
    written = record.toMap();
    QVERIFY(!written.contains("secret"));
    QCOMPARE(written.value("big"), QVariant(QStringLiteral("0")));
    QCOMPARE(written.value("writeOnly"), QVariant(QStringLiteral("kept")));
}

void TestBusinessRecords::numbersOutOfRange_data()
{
    // Each row gives one input and the result expected in the int field and in the uint field.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("small");
    QTest::addColumn<uint>("time");
    // The same number comes as integer, double and text, because each kind is converted in its own
    // way and all three must end in 0 for both widths.
    QTest::newRow("milliseconds") << QVariant(qlonglong(1700000000123LL)) << 0 << 0u;
    QTest::newRow("milliseconds as double") << QVariant(1700000000123.0) << 0 << 0u;
    QTest::newRow("milliseconds as text") << QVariant("1700000000123") << 0 << 0u;
    // 3000000000 is above the int limit of 2147483647 but below the uint limit of 4294967295, so
    // the int field gets 0 and the uint field the number itself.
    QTest::newRow("above int") << QVariant(qlonglong(3000000000LL)) << 0 << 3000000000u;
    // The largest int is still a valid value, which pins the range check to the limit itself and
    // not to one below it.
    QTest::newRow("int limits") << QVariant(std::numeric_limits<int>::max()) << std::numeric_limits<int>::max()
                                << uint(std::numeric_limits<int>::max());
    // A negative number fits the int and not the uint, where it becomes 0 and does not wrap round
    // to a large value.
    QTest::newRow("negative") << QVariant(-5) << -5 << 0u;
    QTest::newRow("seconds") << QVariant(1700000000) << 1700000000 << 1700000000u;
    QTest::newRow("text of digits") << QVariant("42") << 42 << 42u;
    QTest::newRow("not a number") << QVariant("x") << 0 << 0u;
}

void TestBusinessRecords::numbersOutOfRange()
{
    // A number that does not fit is no value rather than its low 32 bits.
    QFETCH(QVariant, value);
    QFETCH(int, small);
    QFETCH(uint, time);
    Sided record;
    // Both fields get the same value in one load, so a number that one field refuses does not
    // affect the other.
    record.loadMap({ { "small", value }, { "time", value } });
    QCOMPARE(record.small, small);
    QCOMPARE(record.time, time);
}

void TestBusinessRecords::writtenKeyCounts_data()
{
    // The counts come from default-constructed records, so keys that are left out while empty are
    // not included. EmployeeParam shows it: 15 here, and 16 once a password is set.
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("expected");
    // The 26 keys include the five that GoodsInfo writes but does not read, since the count is
    // about writing alone.
    QTest::newRow("GoodsInfo") << GoodsInfo().toMap().size() << 26;
    QTest::newRow("FinishedGoods") << FinishedGoods().toMap().size() << 50;
    QTest::newRow("GroupInfo") << GroupInfo().toMap().size() << 4;
    QTest::newRow("InquiryInfo") << InquiryInfo().toMap().size() << 23;
    QTest::newRow("QuoteAmountInfo") << QuoteAmountInfo().toMap().size() << 33;
    QTest::newRow("CustomerOrderInfo") << CustomerOrderInfo().toMap().size() << 29;
    QTest::newRow("OrderInfo") << OrderInfo().toMap().size() << 32;
    // TradePartyInfo loads its fields but writes none of them, hence 0.
    QTest::newRow("TradePartyInfo") << TradePartyInfo().toMap().size() << 0;
    QTest::newRow("UnionInfo") << UnionInfo().toMap().size() << 29;
    // UnionOrganInfo has more fields than this: phone, recordID and buID are loaded but not
    // written, which leaves 8.
    QTest::newRow("UnionOrganInfo") << UnionOrganInfo().toMap().size() << 8;
    QTest::newRow("UnitOrgInfo") << UnitOrgInfo().toMap().size() << 10;
    QTest::newRow("FFriend") << FFriend().toMap().size() << 10;
    QTest::newRow("OrganLabelExt") << OrganLabelExt().toMap().size() << 10;
    QTest::newRow("DefaultOrganGroupBody") << DefaultOrganGroupBody().toMap().size() << 9;
    QTest::newRow("OrganReceiveAddressInfo") << OrganReceiveAddressInfo().toMap().size() << 20;
    QTest::newRow("ReceiveAddressParam") << ReceiveAddressParam().toMap().size() << 9;
    QTest::newRow("EmployeeParam") << EmployeeParam().toMap().size() << 15;
    QTest::newRow("AccountInfo") << AccountInfo().toMap().size() << 14;
    QTest::newRow("PubService") << PubService().toMap().size() << 13;
    QTest::newRow("VipDetail") << VipDetail().toMap().size() << 15;
    QTest::newRow("ShortcutMenu") << ShortcutMenu().toMap().size() << 12;
}

void TestBusinessRecords::writtenKeyCounts()
{
    QFETCH(int, written);
    QFETCH(int, expected);
    // A difference here means that a field was added, removed or changed sides, and the key
    // strings of the record entries need the same change.
    QCOMPARE(written, expected);
}

void TestBusinessRecords::keyIsReadOnlyAsSpelled_data()
{
    // A row loads value under the key given and states what the written map then holds under key.
    // Where given and key differ, the row shows that a similar spelling is ignored, so held is the
    // default of the field.
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("held");
    // A list with one record, used for the rows about lists. The test compares a list by its
    // length, so such rows expect 1 when the key was read and 0 when it was not.
    const QVariant one = QVariantList { QVariantMap { { "id", 1 } } };
    QTest::newRow("tailPmtt") << "QuoteAmountInfo"
                              << "tailPmtt"
                              << "tailPmtt" << QVariant("x") << QVariant("x");
    // Quotes read tailPmtt with a double t. The text x under tailPmt is dropped, and tailPmtt is
    // written empty.
    QTest::newRow("tailPmt not for quotes") << "QuoteAmountInfo"
                                            << "tailPmt"
                                            << "tailPmtt" << QVariant("x") << QVariant("");
    QTest::newRow("tailPmt for orders") << "OrderInfo"
                                        << "tailPmt"
                                        << "tailPmt" << QVariant("x") << QVariant("x");
    QTest::newRow("orderlist") << "OrderListBody"
                               << "orderlist"
                               << "orderlist" << one << QVariant(1);
    QTest::newRow("orderList not for OrderListBody") << "OrderListBody"
                                                     << "orderList"
                                                     << "orderlist" << one << QVariant(0);
    QTest::newRow("orderList") << "CustomerOrderBody"
                               << "orderList"
                               << "orderList" << one << QVariant(1);
    QTest::newRow("orderlist not for CustomerOrderBody") << "CustomerOrderBody"
                                                         << "orderlist"
                                                         << "orderList" << one << QVariant(0);
    // LabelMember holds this id as text, so the number 57 comes back as the text 57, whereas
    // LabelInfo below keeps its labelID a number.
    QTest::newRow("labelId") << "LabelMember"
                             << "labelId"
                             << "labelId" << QVariant(57) << QVariant("57");
    QTest::newRow("labelID not for LabelMember") << "LabelMember"
                                                 << "labelID"
                                                 << "labelId" << QVariant("57") << QVariant("");
    QTest::newRow("labelID") << "LabelInfo"
                             << "labelID"
                             << "labelID" << QVariant(57) << QVariant(57);
    QTest::newRow("labelId not for LabelInfo") << "LabelInfo"
                                               << "labelId"
                                               << "labelID" << QVariant(57) << QVariant(0);
    QTest::newRow("telPhone") << "OrganReceiveAddressInfo"
                              << "telPhone"
                              << "telPhone" << QVariant("1") << QVariant("1");
    QTest::newRow("telephone not for addresses") << "OrganReceiveAddressInfo"
                                                 << "telephone"
                                                 << "telPhone" << QVariant("1") << QVariant("");
    QTest::newRow("EName") << "BrandsInfo"
                           << "EName"
                           << "EName" << QVariant("B") << QVariant("B");
    // Differs from the row above in the case of the first letter alone, which is enough for the
    // key to be ignored.
    QTest::newRow("eName") << "BrandsInfo"
                           << "eName"
                           << "EName" << QVariant("B") << QVariant("");
    QTest::newRow("createUid") << "AccountInfo"
                               << "createUid"
                               << "createUid" << QVariant(3) << QVariant(3);
    QTest::newRow("createUID not for accounts") << "AccountInfo"
                                                << "createUID"
                                                << "createUid" << QVariant(3) << QVariant(0);
}

void TestBusinessRecords::keyIsReadOnlyAsSpelled()
{
    QFETCH(QString, record);
    QFETCH(QString, given);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QVariant, held);
    // One key is loaded into a new record, so whatever else the written map holds comes from
    // defaults.
    const QVariantMap written = converters().value(record)({ { given, value } });
    // Checked before the value, because value() on an absent key returns an invalid QVariant and
    // the comparison would then give a less clear message.
    QVERIFY2(written.contains(key), qPrintable(key));
    QVariant got = written.value(key);
    // Lists are reduced to their length here, which is what the held column gives for list rows.
    if (got.userType() == QMetaType::QVariantList)
        got = got.toList().size();
    QCOMPARE(got, held);
    // A key that was not recognised must not be carried over into the written map either.
    if (given != key)
        QVERIFY(!written.contains(given));
}

void TestBusinessRecords::valueKinds_data()
{
    // The expected value sets both the content and the type in which the record must write it.
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("written");
    // The address record holds area codes as numbers, so a code that arrives as text leaves as an
    // int.
    QTest::newRow("area codes given as text") << "ReceiveAddressParam"
                                              << "province" << QVariant("310000") << QVariant(310000);
    QTest::newRow("bank-card amount as text") << "PubService"
                                              << "singleamount" << QVariant(500) << QVariant("500");
    QTest::newRow("collect time as text") << "CollectOrganInfo"
                                          << "createTime" << QVariant(1700000000) << QVariant("1700000000");
    // As an int this time would be out of range and become 0; kept as uint, 3000000000 survives.
    // The next row gives the same number as a double.
    QTest::newRow("shortcut time unsigned")
        << "ShortcutMenu"
        << "createTime" << QVariant(qlonglong(3000000000LL)) << QVariant(3000000000u);
    QTest::newRow("shortcut time as double") << "ShortcutMenu"
                                             << "updateTime" << QVariant(3000000000.0) << QVariant(3000000000u);
    // A time in milliseconds does not fit the int field, so 1700000000123 becomes 0. The last row
    // shows that 1700000000, a time in seconds, passes unchanged.
    QTest::newRow("station time in ms") << "EmployeeStation"
                                        << "createTime" << QVariant(qlonglong(1700000000123LL)) << QVariant(0);
    QTest::newRow("competitor time in ms") << "OrganCompetitor"
                                           << "updateTime" << QVariant(qlonglong(1700000000123LL)) << QVariant(0);
    QTest::newRow("account time in ms") << "AccountInfo"
                                        << "createTime" << QVariant(1700000000123.0) << QVariant(0);
    QTest::newRow("account time in s") << "AccountInfo"
                                       << "createTime" << QVariant(1700000000) << QVariant(1700000000);
}

void TestBusinessRecords::valueKinds()
{
    QFETCH(QString, record);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QVariant, written);
    const QVariant got = converters().value(record)({ { key, value } }).value(key);
    // The type is compared on its own because two QVariants of different numeric types can count
    // as equal, and the difference between int and uint would then go unnoticed.
    QCOMPARE(got.userType(), written.userType());
    QCOMPARE(got, written);
}

void TestBusinessRecords::writeOnlyKeysAreNotRead()
{
    // The fields start with values of their own, so the test can show that loading neither takes
    // the given values nor clears the old ones. The key goodsName is read as usual and proves that
    // the load took place.
    GoodsInfo goods;
    goods.supplierName = QStringLiteral("own");
    goods.makeID = 4;
    goods.loadMap({ { "supplierName", "S" }, { "supplierID", 9 }, { "makeID", 8 }, { "goodsName", "G" } });
    QCOMPARE(goods.supplierName, QStringLiteral("own"));
    QCOMPARE(goods.supplierID, 0);
    QCOMPARE(goods.makeID, 4);
    QCOMPARE(goods.goodsName, QStringLiteral("G"));
    QVariantMap written = GoodsInfo().toMap();
    GoodsInfo fresh;
    // The map holds nothing but write-only keys, so the loaded record must write exactly what an
    // untouched one writes.
    fresh.loadMap({ { "supplierName", "S" }, { "supplierType", "T" }, { "seriesID", 3 } });
    QCOMPARE(fresh.toMap(), written);

    // Writes 50 keys and reads 48.
    QVariantMap full = FinishedGoods().toMap();
    // Gives every key a value that differs from its default, t for texts and 7 for the rest. A key
    // that loading ignores then stands out, because it is written back with its default.
    for (auto it = full.begin(); it != full.end(); ++it)
        it.value() = it.value().userType() == QMetaType::QString ? QVariant("t") : QVariant(7);
    FinishedGoods stock;
    stock.loadMap(full);
    QCOMPARE(stock.checkInfo, QString());
    QCOMPARE(stock.rowIndex, 0);
    QCOMPARE(stock.packAmount, QStringLiteral("t"));
    QCOMPARE(stock.versionLock, 7LL);
    written = stock.toMap();
    int read = 0;
    // Counts the keys whose value survived loading and writing. checkInfo comes back empty and
    // rowIndex comes back as 0, so 48 of the 50 match.
    for (auto it = full.cbegin(); it != full.cend(); ++it)
        read += written.value(it.key()) == it.value() ? 1 : 0;
    QCOMPARE(written.size(), 50);
    QCOMPARE(read, 48);

    InquiryInfo inquiry;
    // carLogo stays in the written map, but with the empty text of the field and not with the
    // loaded name.
    inquiry.loadMap({ { "carLogo", "logo.png" } });
    QCOMPARE(inquiry.carLogo, QString());
    QCOMPARE(inquiry.toMap().value("carLogo"), QVariant(QString()));
}

void TestBusinessRecords::receiverRoomReadAndWrittenUnderTwoKeys()
{
    ReceiverInfo receiver;
    // The name under which the room is written is not accepted when loading, so the field stays
    // empty.
    receiver.loadMap({ { "recvRoomID", "r1" } });
    QCOMPARE(receiver.roomID, QString());
    // roomID is the key that is read. The room r2 then leaves under recvRoomID, and the name
    // roomID does not appear in the written map.
    receiver.loadMap({ { "roomID", "r2" }, { "sendRoomID", "s" } });
    const QVariantMap written = receiver.toMap();
    QCOMPARE(written.value("recvRoomID"), QVariant("r2"));
    QVERIFY(!written.contains("roomID"));
    QCOMPARE(written.size(), 7);
    ReceiverInfo again;
    // A record that loads its own output therefore loses the room, while sendRoomID has one key
    // for both directions and survives.
    again.loadMap(written);
    QCOMPARE(again.roomID, QString());
    QCOMPARE(again.sendRoomID, QStringLiteral("s"));
}

void TestBusinessRecords::inquiryMakeIdAsDecimalText_data()
{
    QTest::addColumn<QVariant>("makeID");
    QTest::addColumn<QString>("text");
    // 4294967296 plus 17 gives 4294967313, which needs more than 32 bits; cut to its low half it
    // would read 17.
    QTest::newRow("above 2^32") << QVariant(qlonglong(4294967296LL + 17)) << "4294967313";
    // This is 2 to the power of 53 plus 1, the first whole number a double cannot hold. It comes
    // out unchanged only if the text is never turned into a double on the way.
    QTest::newRow("as text") << QVariant("9007199254740993") << "9007199254740993";
    QTest::newRow("negative") << QVariant(-12) << "-12";
    // An invalid QVariant stands for a key that is absent from the map; the expected text is then
    // 0 and not an empty text.
    QTest::newRow("missing") << QVariant() << "0";
}

void TestBusinessRecords::inquiryMakeIdAsDecimalText()
{
    QFETCH(QVariant, makeID);
    QFETCH(QString, text);
    QVariantMap map { { "seriesID", qlonglong(5000000001LL) }, { "modelID", qlonglong(5000000002LL) } };
    // Leaves the key out for the missing row instead of inserting an invalid value under it.
    if (makeID.isValid())
        map.insert("makeID", makeID);
    InquiryInfo inquiry;
    inquiry.loadMap(map);
    const QVariantMap written = inquiry.toMap();
    // makeID alone is written as text. seriesID and modelID are also beyond 32 bits but stay
    // numbers, so the three ids must not be handled alike.
    QCOMPARE(written.value("makeID").userType(), int(QMetaType::QString));
    QCOMPARE(written.value("makeID").toString(), text);
    QCOMPARE(written.value("seriesID"), QVariant(qlonglong(5000000001LL)));
    QCOMPARE(written.value("modelID"), QVariant(qlonglong(5000000002LL)));

    InquiryInfo again;
    // The written text has to be readable again, so makeID keeps its value through a full round
    // trip.
    again.loadMap(written);
    QCOMPARE(again.makeID, inquiry.makeID);
    QCOMPARE(QString::number(again.makeID), text);
}

void TestBusinessRecords::quoteSaveParamOnlyWrites()
{
    // Sets one field of the record and one in a nested part, to follow both into the written map.
    QuoteSaveParam quote;
    quote.quoUniqSN = QStringLiteral("Q1");
    quote.extBase.tailPmtt = QStringLiteral("later");
    // Loading throws for an empty map as well as for a filled one, and quoUniqSN keeps Q1
    // afterwards, so the failed load has not touched the field.
    expectNotImplemented([&quote] { quote.loadMap({}); });
    expectNotImplemented([&quote] { quote.loadMap({ { "quoUniqSN", "other" } }); });
    QCOMPARE(quote.quoUniqSN, QStringLiteral("Q1"));

    const QVariantMap written = quote.toMap();
    // The nested parts are written as whole maps of 18, 33 and 4 keys, although just one of their
    // fields was set.
    QCOMPARE(written.keys(), QStringList({ "base", "detBase", "extBase", "quoUniqSN" }));
    QCOMPARE(written.value("base").toMap().size(), 18);
    QCOMPARE(written.value("extBase").toMap().size(), 33);
    QCOMPARE(written.value("detBase").toMap().size(), 4);
    QCOMPARE(written.value("extBase").toMap().value("tailPmtt"), QVariant("later"));
}

void TestBusinessRecords::unimplementedConversionsThrow()
{
    // These maps feed the records below. Each of those records loads normally, and it is the
    // writing that throws.
    const QVariantMap pair { { "excelid", 3 }, { "goodSysCode", "G3" } };
    const QVariantMap error { { "errInfo", "e" },
        { "errList", QVariantList { QVariantMap { { "excelid", 4294967296LL } } } } };
    SaveGoodsBody saved;
    saved.loadMap({ { "errGoodsList", QVariantList { error } } });
    QCOMPARE(saved.sysCodeList.size(), 0);
    // The second load has no errGoodsList, yet the entry from the first load stays. Lists are
    // appended to and an absent key adds nothing, unlike plain fields, which an absent key resets.
    saved.loadMap({ { "sysCodeList", QVariantList { pair } } });
    QCOMPARE(saved.sysCodeList.size(), 1);
    QCOMPARE(saved.errGoodsList.size(), 1);
    QCOMPARE(saved.sysCodeList.first().goodSysCode, QStringLiteral("G3"));
    // The nested save error still converts, with the 64-bit row number intact.
    const QVariantMap written = saved.errGoodsList.first().toMap();
    // 4294967296 is 2 to the power of 32, so a 32-bit row number would not keep it. goodSysCode
    // was not in the input and is written as an empty text.
    QCOMPARE(written.value("errList").toList().first().toMap(),
        QVariantMap({ { "excelid", 4294967296LL }, { "goodSysCode", QString() } }));

    GCategoryListBody categories;
    categories.loadMap({ { "gcategoryList", QVariantList { QVariantMap { { "isShow", true } } } } });
    // The field is a number, so the boolean true from the map is held as 1.
    QCOMPARE(categories.gcategoryList.first().isShow, 1);
    QCOMPARE(categories.gcategoryList.first().toMap().size(), 8);

    InviteOrganInfo invite;
    invite.loadMap({ { "type", 2 }, { "flag", true }, { "organList", QVariantList { "12", 34 } } });
    // The list takes texts and numbers alike and stores both as text, which turns 34 into its
    // digits.
    QCOMPARE(invite.organList, QStringList({ "12", "34" }));
    QVERIFY(invite.flag);

    ImBuddyBody buddies;
    buddies.loadMap({ { "imBuddys", QVariantList { QVariantMap { { "owner_id", 12 } } } } });
    QCOMPARE(buddies.imBuddys.first().owner_id, QStringLiteral("12"));

    RoomMsgBody messages;
    messages.loadMap({ { "mucmsgs", QVariantList { QVariantMap { { "timestamp", 1700000000123LL } } } } });
    // Held in 64 bits, so a time in milliseconds is kept here, whereas the plain int times of
    // other records would turn it into 0.
    QCOMPARE(messages.mucmsgs.first().timestamp, 1700000000123LL);

    // Writing must throw for a default record as well as for a loaded one, so most types appear in
    // both states. The lambdas hold references to the local records above, which outlive the list.
    const QList<std::function<void()>> calls { [] { GoodsCodePair().toMap(); }, [] { SaveGoodsBody().toMap(); },
        [&saved] { saved.toMap(); },
        [&pair] {
            GoodsCodePair p;
            p.loadMap(pair);
            p.toMap();
        },
        [&categories] { categories.toMap(); }, [] { GCategoryListBody().toMap(); }, [&invite] { invite.toMap(); },
        [&buddies] { buddies.toMap(); }, [] { ImBuddyBody().toMap(); }, [&messages] { messages.toMap(); },
        [] { RoomMsgBody().toMap(); } };
    for (const auto& call : calls)
        expectNotImplemented(call);
    // The failed writes leave the loaded content as it was.
    QCOMPARE(saved.sysCodeList.size(), 1);
}

void TestBusinessRecords::readOnlyKeysAreNotWritten()
{
    UnionOrganInfo organ;
    // Eleven keys are loaded and eight written. phone, recordID and buID have fields of their own
    // but no place in the written map.
    organ.loadMap({ { "isDelete", 1 }, { "isUnionFriend", 1 }, { "isUnionMember", 1 }, { "logoPath", "l" },
        { "organID", 5 }, { "organName", "o" }, { "status", 2 }, { "telephone", "t" }, { "phone", "p" },
        { "recordID", 9 }, { "buID", "b" } });
    QCOMPARE(organ.phone, QStringLiteral("p"));
    QCOMPARE(organ.recordID, 9);
    QVariantMap written = organ.toMap();
    QCOMPARE(written.size(), 8);
    UnionOrganInfo fresh;
    // A trip through the written map therefore clears those three fields, while organID is kept.
    fresh.loadMap(written);
    QCOMPARE(fresh.phone, QString());
    QCOMPARE(fresh.buID, QString());
    QCOMPARE(fresh.recordID, 0);
    QCOMPARE(fresh.organID, 5);

    UnitOrgInfo unit;
    // boid is read and written, mmbno is only read, so the two show both cases in one record.
    unit.loadMap({ { "boid", "B" }, { "mmbno", "M" } });
    QCOMPARE(unit.mmbno, QStringLiteral("M"));
    written = unit.toMap();
    QCOMPARE(written.value("boid"), QVariant("B"));
    QVERIFY(!written.contains("mmbno"));

    FFriend friendOrgan;
    // organAbbr is loaded into its field but is missing from the ten keys that FFriend writes.
    friendOrgan.loadMap({ { "organAbbr", "abbr" }, { "name", "n" } });
    QCOMPARE(friendOrgan.organAbbr, QStringLiteral("abbr"));
    QVERIFY(!friendOrgan.toMap().contains("organAbbr"));

    TradePartyInfo party;
    // The first id is given as a number and the rest as text; the fields are texts, so 1 is held
    // as its digit.
    party.loadMap({ { "spOrganId", 1 }, { "spUserId", "2" }, { "buyUserId", "3" }, { "buyOrganId", "4" },
        { "sellUserId", "5" }, { "sellOrganId", "6" } });
    QCOMPARE(party.spOrganId, QStringLiteral("1"));
    QCOMPARE(party.sellOrganId, QStringLiteral("6"));
    QVERIFY(party.toMap().isEmpty());
    TradePartyInfo emptyParty;
    // Since the written map is empty, a second record loaded from it stays at its defaults.
    emptyParty.loadMap(party.toMap());
    QCOMPARE(emptyParty.buyUserId, QString());
}

void TestBusinessRecords::employeePasswordOnlyWhenSet()
{
    EmployeeParam employee;
    employee.loadMap({ { "userName", "u" }, { "passWord", "secret" } });
    // 15 keys are always written and passWord makes 16. Writing an empty password would be a
    // different statement from not mentioning it, so the key depends on the field.
    QCOMPARE(employee.toMap().size(), 16);
    QCOMPARE(employee.toMap().value("passWord"), QVariant("secret"));
    // A load without passWord clears the one from before, and the key goes away with it.
    employee.loadMap({ { "userName", "u" } });
    QCOMPARE(employee.passWord, QString());
    QCOMPARE(employee.toMap().size(), 15);
    QVERIFY(!employee.toMap().contains("passWord"));

    // The address parameters take the nine shared keys of a stored address.
    OrganReceiveAddressInfo stored;
    stored.id = 4;
    stored.province = 310000;
    stored.telPhone = QStringLiteral("021");
    ReceiveAddressParam param;
    // The stored address writes 20 keys and the parameter record takes the nine it knows. The
    // others, id among them, are ignored and do not come out again.
    param.loadMap(stored.toMap());
    const QVariantMap written = param.toMap();
    QCOMPARE(written.size(), 9);
    QVERIFY(!written.contains("id"));
    QCOMPARE(written.value("province"), QVariant(310000));
    QCOMPARE(written.value("telPhone"), QVariant("021"));
}

void TestBusinessRecords::listsOfTextsAppend()
{
    const QVariantMap names { { "count", 2 }, { "organNames", QVariantList { "a", 7 } } };
    UnionInfoOrganNames organs;
    organs.loadMap(names);
    // The same map is loaded twice to show the difference between the kinds of field: count is
    // replaced and stays 2, while organNames grows from two entries to four. A caller that wants a
    // fresh list needs a fresh record.
    organs.loadMap(names);
    QCOMPARE(organs.count, 2);
    QCOMPARE(organs.organNames, QStringList({ "a", "7", "a", "7" }));
    // The texts are written as a QVariantList and not as a QStringList, and the 7 that came in as
    // a number leaves as text.
    QCOMPARE(organs.toMap().value("organNames"), QVariant(QVariantList { "a", "7", "a", "7" }));

    const QVariantMap reply { { "ascore", 3 }, { "months", QVariantList { 1, 3, 6, 12 } },
        { "cfgList", QVariantList { QVariantMap { { "grade", 2 } } } } };
    VipDetailBody vip;
    vip.loadMap(reply);
    QCOMPARE(vip.months, QStringList({ "1", "3", "6", "12" }));
    QCOMPARE(vip.toMap().value("months"), QVariant(QVariantList { "1", "3", "6", "12" }));
    // After the second load months has 4 plus 4 entries and cfgList 1 plus 1, while the plain
    // number ascore is still 3.
    vip.loadMap(reply);
    QCOMPARE(vip.months.size(), 8);
    QCOMPARE(vip.cfgList.size(), 2);
    QCOMPARE(vip.ascore, 3);

    WorkRoleBody role;
    role.loadMap({ { "isSecretary", true }, { "isObserver", true } });
    // The second map does not mention isSecretary, which sets it back to false; plain fields are
    // not merged across loads.
    role.loadMap({ { "isObserver", true } });
    QCOMPARE(role.toMap().value("isSecretary"), QVariant(false));
}

void TestBusinessRecords::nestedRecordsAlwaysWritten()
{
    OrganHomeBody home;
    home.yetVehicles.makeName = QStringLiteral("old");
    // makeName stands at the top level and not inside yetVehicles, so it must not reach the nested
    // record. With yetVehicles absent from the map, the old name is cleared.
    home.loadMap({ { "makeName", "M" },
        { "organCategoryList", QVariantList { QVariantMap { { "id", 1 } }, QVariantMap { { "id", 2 } } } } });
    QCOMPARE(home.yetVehicles.makeName, QString());
    const QVariantMap written = home.toMap();
    QCOMPARE(written.size(), 6);
    OrganVehicleInfo emptyVehicle;
    // The reference vehicle is loaded from an empty map, so it holds what a record has after a
    // load without input. Both vehicles are written in full, with defaults, and are not left out.
    emptyVehicle.loadMap({});
    QCOMPARE(written.value("yetVehicles").toMap(), emptyVehicle.toMap());
    QCOMPARE(written.value("noVehicles").toMap(), emptyVehicle.toMap());
    OrganHomeBody again;
    again.loadMap(written);
    QCOMPARE(again.organCategoryList.size(), 2);
    QCOMPARE(again.organCategoryList.at(1).toMap(), home.organCategoryList.at(1).toMap());

    UnionDetailBody detail;
    // An empty map inside a list still counts as a record, so members gets one entry and friends
    // two.
    detail.loadMap({ { "members", QVariantList { QVariantMap() } },
        { "friends", QVariantList { QVariantMap(), QVariantMap { { "organID", 3 } } } } });
    const QVariantMap detailMap = detail.toMap();
    QCOMPARE(detailMap.value("members").toList().size(), 1);
    QCOMPARE(detailMap.value("friends").toList().size(), 2);
    // The input has no union, yet the key is written with the complete 29-key map of a default
    // alliance.
    QCOMPARE(detailMap.value("union").toMap(), UnionInfo().toMap());
    QCOMPARE(detailMap.value("union").toMap().size(), 29);

    OrganLabelFriendBody labels;
    labels.loadMap({ { "organLabel", QVariantList { QVariantMap { { "count", 4 } } } } });
    // A list that was not in the input is written as an empty list, so a reader finds the key
    // either way.
    QCOMPARE(labels.toMap().value("friendsLabel"), QVariant(QVariantList()));
    QCOMPARE(labels.organLabel.first().count, 4);
}

void TestBusinessRecords::nestedListsLoadTwoLevels()
{
    const QVariantMap tools { { "toolsTypeList",
        QVariantList {
            QVariantMap { { "typeCode", "a" }, { "toolsList", QVariantList { QVariantMap { { "isFixed", 2 } } } } },
            QVariantMap { { "typeCode", "b" } } } } };
    ToolsMenuBody body;
    // Two loads append the two types twice, which makes four. The tools inside do not double,
    // because each load adds new type records with their own lists.
    body.loadMap(tools);
    body.loadMap(tools);
    QCOMPARE(body.toolsTypeList.size(), 4);
    QCOMPARE(body.toolsTypeList.first().toolsList.size(), 1);
    QCOMPARE(body.toolsTypeList.first().toolsList.first().isFixed, 2);
    const QVariantList written = body.toMap().value("toolsTypeList").toList();
    // The second type came without toolsList, and its written map still has that key, with an
    // empty list.
    QCOMPARE(written.at(1).toMap().value("toolsList"), QVariant(QVariantList()));

    const QVariantMap reply { { "friends",
        QVariantList { QVariantMap { { "name", "f" },
                           { "users", QVariantList { QVariantMap { { "userID", 1 } }, QVariantMap() } } },
            QVariantMap { { "name", "g" } } } } };
    FFriendBody friends;
    friends.loadMap(reply);
    QCOMPARE(friends.friends.size(), 2);
    // The second user is an empty map and is counted as a record with default fields.
    QCOMPARE(friends.friends.first().users.size(), 2);
    QCOMPARE(friends.friends.first().users.first().userID, 1);
    QCOMPARE(friends.toMap().value("friends").toList().at(1).toMap().value("users"), QVariant(QVariantList()));
}

void TestBusinessRecords::listWrittenUnderAnotherKey()
{
    const QVariantMap two { { "friends", QVariantList { QVariantMap { { "id", 1 } }, QVariantMap { { "id", 2 } } } } };
    FriendsListBody friends;
    // The list is offered under the key used for writing, and nothing is loaded; the field fills
    // once the same records come under friends.
    friends.loadMap({ { "organs", two.value("friends") } });
    QCOMPARE(friends.friends.size(), 0);
    friends.loadMap(two);
    QCOMPARE(friends.friends.size(), 2);
    const QVariantMap written = friends.toMap();
    QCOMPARE(written.keys(), QStringList { "organs" });
    QCOMPARE(written.value("organs").toList().size(), 2);

    OrganListBody organs;
    organs.loadMap({ { "organs", two.value("friends") } });
    QCOMPARE(organs.list.size(), 0);
    // Here the key for reading is list, while the written key is organs as above.
    organs.loadMap({ { "list", two.value("friends") } });
    QCOMPARE(organs.list.size(), 2);
    QCOMPARE(organs.toMap().keys(), QStringList { "organs" });
    OrganListBody fresh;
    // Loading its own output gives an empty list, so the written form of this body cannot serve as
    // input for another one.
    fresh.loadMap(organs.toMap());
    QCOMPARE(fresh.list.size(), 0);
}

void TestBusinessRecords::bodiesOfNeighbouringRecords()
{
    const QVariantMap reply { { "developedCount", 3 }, { "friendsShareCount", 4 },
        { "friends", QVariantList { QVariantMap { { "id", 7 } } } } };
    FriendsBody friends;
    friends.loadMap(reply);
    // The repeated load replaces the two counts and appends to the friends, so the one friend in
    // the reply is held twice.
    friends.loadMap(reply);
    QCOMPARE(friends.developedCount, 3);
    QCOMPARE(friends.friendsShareCount, 4);
    QCOMPARE(friends.friends.size(), 2);

    GroupMemberBody members;
    members.loadMap({ { "organs", QVariantList { QVariantMap() } } });
    // The second map has labels but no organs, and the organ from the first load remains, since an
    // absent list key removes nothing.
    members.loadMap({ { "labels", QVariantList { QVariantMap { { "type", 2 } } } } });
    QCOMPARE(members.organs.size(), 1);
    QCOMPARE(members.toMap().value("organs").toList().size(), 1);
    QCOMPARE(members.labels.first().type, 2);

    PaymentRespBody payment;
    // The fee is set by hand to show that a load without replace puts the nested payment back to
    // its defaults instead of keeping it.
    payment.replace.fee = 9;
    payment.loadMap({ { "imMsg", "pay for me" } });
    QCOMPARE(payment.imMsg, QStringLiteral("pay for me"));
    QCOMPARE(payment.replace.fee, 0);
    QVariantMap written = PaymentRespBody().toMap();
    // Even an untouched body writes its nested payment in full, with all 15 keys.
    QCOMPARE(written.value("replace").toMap(), PaymentInfo().toMap());
    QCOMPARE(written.value("replace").toMap().size(), 15);
    QCOMPARE(written.value("imMsg"), QVariant(QString()));

    PayReplaceBody replace;
    // One key of the nested payment is given. The written map still has all 15 of them, with S1
    // under orderSN and defaults in the others.
    replace.loadMap({ { "replace", QVariantMap { { "orderSN", "S1" } } }, { "allowPay", 1 } });
    written = replace.toMap();
    QCOMPARE(written.size(), 6);
    QCOMPARE(written.value("replace").toMap().size(), 15);
    QCOMPARE(written.value("replace").toMap().value("orderSN"), QVariant("S1"));
}

// Creates a main function with a QCoreApplication and no window system, which is enough for map
// conversions. The moc output has to be included in this source because the class with Q_OBJECT is
// declared here and not in a header.
QTEST_GUILESS_MAIN(TestBusinessRecords)
#include "tst_businessrecords.moc"
