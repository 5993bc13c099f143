// The departures of the contact, business-group, chat-room, customer-service
// and advertisement records from the common map rules, and the server's
// spellings that they must keep.
#include "BusiGroupAdBody.h"
#include "FriendInfo.h"
#include "FriendRequest.h"
#include "GrpAdDetail.h"
#include "MsgRecord.h"
#include "OrganGroups.h"
#include "QuickReplyFrequencyBody.h"
#include "ServiceOrganInfo.h"
#include "ServiceRespBody.h"
#include "ServiceSession.h"
#include "SessionListBody.h"
#include "SimpleOrganBody.h"
#include "TransferOrderMsgRecord.h"

#include <QJsonDocument>
#include <QtTest>

#include <functional>
#include <stdexcept>

namespace {

// A reply as the request pipeline sees it: JSON text turned into a map.
QVariantMap reply(const char* json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    // A fixture with a typo aborts the whole run here; otherwise it would load as an empty map and
    // look like a fault in the record under test.
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", qPrintable(error.errorString()));
    // A document that is not a JSON object would give an empty map, so fixtures must have an
    // object at the top.
    return document.toVariant().toMap();
}

// Starts from a default-constructed record, so what comes back is the given map laid over the
// record's defaults, with nothing left from an earlier load. Tests that depend on loading one
// record twice hold the object themselves.
template <class T> QVariantMap loadAndWrite(const QVariantMap& map)
{
    T record;
    record.loadMap(map);
    return record.toMap();
}

using LoadAndWrite = std::function<QVariantMap(const QVariantMap&)>;

} // namespace

// Lets the function wrapper travel through a QVariant, which addColumn and QFETCH need. The macro
// specializes a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(LoadAndWrite)

class TestContactRecords : public QObject
{
    Q_OBJECT

private slots:
    void organGroupsNestTwoLevels();
    void serviceOrganWithoutOrganResetsIt();
    void typeIsTextInRequestsAndNumberInEntries();
    // Qt Test pairs a slot with its table by the _data suffix, so the two names must be changed
    // together.
    void keysAreCaseExact_data();
    void keysAreCaseExact();
    void sessionItemSplitsExt_data();
    void sessionItemSplitsExt();
    void sessionItemKeepsPartsWithoutComma();
    void sessionListReadsButHasNoMapForm();
    void timePegKeepsAllBits_data();
    void timePegKeepsAllBits();
    void adFamiliesReadFilesDifferently();
    void quickReplyFrequenciesSendZeroCounts();
};

void TestContactRecords::organGroupsNestTwoLevels()
{
    // Each userID encodes its place: tens for the group, units for the position in it. A user
    // filed under the wrong group or out of order therefore shows up in the comparison below.
    const QVariantMap map = reply(R"({"id": 9, "groupName": "Partners", "groupMembers": [
        {"name": "A", "id": 1, "type": 2, "users": [{"userID": 11}, {"userID": 12}, {"userID": 13, "jid": "c@x"}]},
        {"name": "B", "id": 2, "users": [{"userID": 21}, {"userID": 22}, {"userID": 23}]}]})");
    OrganGroups groups;
    groups.loadMap(map);

    QCOMPARE(groups.id, 9);
    QCOMPARE(groups.groupMembers.size(), 2);
    QCOMPARE(groups.groupMembers.at(0).name, QStringLiteral("A"));
    QCOMPARE(groups.groupMembers.at(0).type, 2);
    QCOMPARE(groups.groupMembers.at(1).id, 2);
    // For the second group (i = 1) and its third user (j = 2) the expected ID is 2 * 10 + 2 + 1 =
    // 23.
    for (int i = 0; i < 2; ++i) {
        const QList<FriendUser>& users = groups.groupMembers.at(i).users;
        QCOMPARE(users.size(), 3);
        for (int j = 0; j < 3; ++j)
            QCOMPARE(users.at(j).userID, (i + 1) * 10 + j + 1);
    }
    QCOMPARE(groups.groupMembers.at(0).users.at(2).jid, QStringLiteral("c@x"));

    // Written back as lists of maps, two levels deep.
    const QVariantMap written = groups.toMap();
    const QVariantList members = written.value("groupMembers").toList();
    QCOMPARE(members.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // The type is checked before toMap() so that the element is known to be a plain map, not a
        // record wrapped in a variant.
        QCOMPARE(members.at(i).userType(), int(QMetaType::QVariantMap));
        const QVariantList users = members.at(i).toMap().value("users").toList();
        QCOMPARE(users.size(), 3);
        QCOMPARE(users.at(0).userType(), int(QMetaType::QVariantMap));
        QCOMPARE(users.at(0).toMap().value("userID"), QVariant((i + 1) * 10 + 1));
        // The fixture gives this user nothing but a userID, yet eight keys are written: fields
        // missing from the input still go out.
        QCOMPARE(users.at(0).toMap().size(), 8);
    }
    QCOMPARE(members.at(1).toMap().value("name"), QVariant(QStringLiteral("B")));

    // And read again into the same structure.
    OrganGroups again;
    again.loadMap(written);
    QCOMPARE(again.toMap(), written);
}

void TestContactRecords::serviceOrganWithoutOrganResetsIt()
{
    ServiceOrganInfo info;
    info.loadMap(
        reply(R"({"organ": {"id": 5, "organName": "Service", "deposit": 2.5}, "user": {"id": 7}, "role": 1})"));
    QCOMPARE(info.organ.id, 5);
    QCOMPARE(info.organ.organName, QStringLiteral("Service"));
    QCOMPARE(info.organ.deposit, 2.5);
    QCOMPARE(info.user.id, 7);
    QCOMPARE(info.role, 1);

    // The same object is loaded again on purpose. The zeros checked below must come from this
    // second load, as the first one left 5, "Service", 2.5 and 1 in those fields.
    info.loadMap(reply(R"({"user": {"id": 8}})"));
    QCOMPARE(info.organ.id, 0);
    QVERIFY(info.organ.organName.isEmpty());
    QCOMPARE(info.organ.deposit, 0.0);
    QCOMPARE(info.user.id, 8);
    QCOMPARE(info.role, 0); // the purchasing-agent badge
    // The absent organ is still written, in the form of a default one.
    QCOMPARE(info.toMap().value("organ").toMap(), OrganInfo().toMap());
}

void TestContactRecords::typeIsTextInRequestsAndNumberInEntries()
{
    // One numeric input feeds both records, so the difference in type comes from the records and
    // not from the JSON.
    const QVariantMap map = reply(R"({"type": 3})");
    FriendRequest request;
    request.loadMap(map);
    QCOMPARE(request.type, QStringLiteral("3"));
    // The stored type is compared because toString() or toInt() would convert silently and hide a
    // change from text to number.
    QCOMPARE(request.toMap().value("type").userType(), int(QMetaType::QString));

    FriendInfo entry;
    entry.loadMap(map);
    QCOMPARE(entry.type, 3);
    QCOMPARE(entry.toMap().value("type").userType(), int(QMetaType::Int));
}

void TestContactRecords::keysAreCaseExact_data()
{
    QTest::addColumn<LoadAndWrite>("record");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("otherCase");
    QTest::addColumn<QVariant>("value");
    // What the record writes for the key when nothing was read into it: 0 for numbers, an empty
    // string for text.
    QTest::addColumn<QVariant>("empty");

    // The explicit LoadAndWrite matters: Qt Test checks the type of each streamed cell against its
    // column, and a bare function pointer would not match.
    QTest::newRow("SimpleOrganBody beginnum") << LoadAndWrite(loadAndWrite<SimpleOrganBody>) << "beginnum"
                                              << "beginNum" << QVariant(20) << QVariant(0);
    QTest::newRow("ServiceSession grpID") << LoadAndWrite(loadAndWrite<ServiceSession>) << "grpID"
                                          << "grpId" << QVariant(4) << QVariant(0);
    QTest::newRow("ServiceRespBody userJId") << LoadAndWrite(loadAndWrite<ServiceRespBody>) << "userJId"
                                             << "userJid" << QVariant(QStringLiteral("agent@x")) << QVariant(QString());
    // This pair differs by a letter, not by case: the record's key has an extra "g", and the
    // regular spelling must be ignored.
    QTest::newRow("MsgRecord sengderJid") << LoadAndWrite(loadAndWrite<MsgRecord>) << "sengderJid"
                                          << "senderJid" << QVariant(QStringLiteral("a@x")) << QVariant(QString());
}

void TestContactRecords::keysAreCaseExact()
{
    QFETCH(LoadAndWrite, record);
    QFETCH(QString, key);
    QFETCH(QString, otherCase);
    QFETCH(QVariant, value);
    QFETCH(QVariant, empty);

    // The near-miss spelling goes first: its value must not reach the real key, nor be echoed
    // under its own name.
    QVariantMap written = record(QVariantMap { { otherCase, value } });
    QCOMPARE(written.value(key), empty);
    QVERIFY(!written.contains(otherCase));

    // The counterpart shows that the exact key does work; without it, a record that ignored all
    // input would pass the check above.
    written = record(QVariantMap { { key, value } });
    QCOMPARE(written.value(key), value);
}

// The rule in these rows: ext is cut at commas, empty parts are dropped, and the first two that
// remain become extFirst and extSecond. So "a,,b" gives "a" and "b", while ",a" gives "a" and no
// second part.
void TestContactRecords::sessionItemSplitsExt_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");

    // The third part, "56", goes to neither field and survives only inside ext itself.
    QTest::newRow("three parts") << "12,34,56"
                                 << "12"
                                 << "34";
    QTest::newRow("two parts") << "a,b"
                               << "a"
                               << "b";
    QTest::newRow("leading comma") << ",a"
                                   << "a" << QString();
    QTest::newRow("trailing comma") << "a,"
                                    << "a" << QString();
    QTest::newRow("empty part between") << "a,,b"
                                        << "a"
                                        << "b";
    QTest::newRow("commas only") << ",," << QString() << QString();
    // Without a comma there is no split at all, so "abc" does not become the first part. On a new
    // item both fields are then still empty.
    QTest::newRow("no comma") << "abc" << QString() << QString();
    QTest::newRow("empty") << QString() << QString() << QString();
}

void TestContactRecords::sessionItemSplitsExt()
{
    QFETCH(QString, ext);
    QFETCH(QString, first);
    QFETCH(QString, second);

    SessionItem item;
    // Set before loading to show that a map without this key leaves the field alone, unlike the
    // organ and role of ServiceOrganInfo, which are reset.
    item.sessionId = QStringLiteral("kept");
    item.loadMap(QVariantMap { { "ext", ext }, { "abbr", "Abbr" } });
    QCOMPARE(item.ext, ext);
    QCOMPARE(item.abbr, QStringLiteral("Abbr"));
    QCOMPARE(item.extFirst, first);
    QCOMPARE(item.extSecond, second);
    QCOMPARE(item.sessionId, QStringLiteral("kept"));

    const QVariantMap written = item.toMap();
    QCOMPARE(written.value("ext"), QVariant(ext));
    // The parts can be derived again from ext, so they stay out of the written map, as does
    // sessionId even though it holds a value here.
    for (const char* derived : { "extFirst", "extSecond", "sessionId" })
        QVERIFY2(!written.contains(derived), derived);
}

void TestContactRecords::sessionItemKeepsPartsWithoutComma()
{
    SessionItem item;
    item.loadMap(QVariantMap { { "ext", "a,b" } });
    // With no comma the split is skipped and the old parts stay, so after this load ext is
    // "single" while the parts still belong to "a,b". Code that reuses an item must not assume
    // that they match.
    item.loadMap(QVariantMap { { "ext", "single" } });
    QCOMPARE(item.extFirst, QStringLiteral("a"));
    QCOMPARE(item.extSecond, QStringLiteral("b"));

    // One part replaces only the first.
    item.loadMap(QVariantMap { { "ext", ",c" } });
    QCOMPARE(item.extFirst, QStringLiteral("c"));
    // This "b" dates from the first load, two loads back.
    QCOMPARE(item.extSecond, QStringLiteral("b"));
}

void TestContactRecords::sessionListReadsButHasNoMapForm()
{
    SessionListBody body;
    body.loadMap(reply(R"({"sessionInfoList": [{"abbr": "First", "ext": "1,2"}, {"abbr": "Second"}]})"));
    QCOMPARE(body.sessionInfoList.size(), 2);
    QCOMPARE(body.sessionInfoList.at(0).abbr, QStringLiteral("First"));
    QCOMPARE(body.sessionInfoList.at(0).extSecond, QStringLiteral("2"));
    QCOMPARE(body.sessionInfoList.at(1).abbr, QStringLiteral("Second"));

    // The filled and the empty body must both throw, so the refusal does not depend on the
    // contents. The message is compared word for word.
    for (const SessionListBody& record : { body, SessionListBody() }) {
        try {
            record.toMap();
            QFAIL("toMap returned");
        } catch (const std::logic_error& error) {
            QCOMPARE(QString::fromLatin1(error.what()), QStringLiteral("The method or operation is not implemented."));
        }
    }
}

void TestContactRecords::timePegKeepsAllBits_data()
{
    QTest::addColumn<LoadAndWrite>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("timePeg");

    const qint64 now = 1700000000123LL;
    // This is 2^53 + 1. A double in that range holds only even integers, so a detour through one
    // would turn the final 3 into a 2.
    const qint64 large = 9007199254740993LL; // not a double
    QTest::newRow("MsgRecord now") << LoadAndWrite(loadAndWrite<MsgRecord>) << QByteArray("1700000000123") << now;
    QTest::newRow("MsgRecord large") << LoadAndWrite(loadAndWrite<MsgRecord>) << QByteArray("9007199254740993")
                                     << large;
    QTest::newRow("TransferOrderMsgRecord now")
        << LoadAndWrite(loadAndWrite<TransferOrderMsgRecord>) << QByteArray("1700000000123") << now;
    // The quotes are part of the JSON fragment, so the value arrives as a string and the record
    // has to parse it as a 64-bit integer.
    QTest::newRow("TransferOrderMsgRecord text")
        << LoadAndWrite(loadAndWrite<TransferOrderMsgRecord>) << QByteArray("\"9007199254740993\"") << large;
}

void TestContactRecords::timePegKeepsAllBits()
{
    QFETCH(LoadAndWrite, record);
    QFETCH(QByteArray, json);
    QFETCH(qint64, timePeg);

    const QVariantMap written = record(reply(("{\"timePeg\": " + json + "}").constData()));
    QCOMPARE(written.value("timePeg").userType(), int(QMetaType::LongLong));
    QCOMPARE(written.value("timePeg").toLongLong(), timePeg);
    // The second pass reads the record's own output, where the value is already a 64-bit integer
    // and not parsed JSON.
    QCOMPARE(record(written).value("timePeg").toLongLong(), timePeg);
}

void TestContactRecords::adFamiliesReadFilesDifferently()
{
    // Both levels carry a "files" list, and the inner and outer names tell which one a record has
    // read.
    const QVariantMap map = reply(R"({
        "grpAd": {"id": 3, "title": "Notice", "content": "<p>x</p>",
                  "files": [{"id": 1, "fileName": "inner1"}, {"id": 2, "fileName": "inner2"}]},
        "files": [{"id": 9, "fileName": "outer", "fileSize": 2.5}]})");

    GrpAdDetail detail;
    detail.loadMap(map);
    QCOMPARE(detail.grpAd.id, 3);
    QCOMPARE(detail.grpAd.files.size(), 2);
    QCOMPARE(detail.grpAd.files.at(1).fileName, QStringLiteral("inner2"));
    QCOMPARE(detail.files.size(), 1);
    QCOMPARE(detail.files.at(0).fileName, QStringLiteral("outer"));
    // The expected value goes through QVariant so that Qt's own rounding of 2.5 decides it, not a
    // literal.
    QCOMPARE(detail.files.at(0).fileSize, QVariant(2.5).toInt()); // an integer in this family
    const QVariantMap detailMap = detail.toMap();
    QCOMPARE(detailMap.value("grpAd").toMap().value("files").toList().size(), 2);
    QCOMPARE(detailMap.value("files").toList().size(), 1);

    BusiGroupAdBody body;
    body.loadMap(map);
    QCOMPARE(body.grpAd.id, 3);
    QCOMPARE(body.grpAd.title, QStringLiteral("Notice"));
    QCOMPARE(body.files.size(), 1);
    QCOMPARE(body.files.at(0).id, 9);
    // The same input keeps its fraction here, so the file entries of the two families are not
    // interchangeable.
    QCOMPARE(body.files.at(0).fileSize, 2.5);
    const QVariantMap bodyMap = body.toMap();
    QVERIFY(!bodyMap.value("grpAd").toMap().contains("files"));
    // One key fewer than the ten of the other family's advertisement, checked further down; the
    // difference is "files".
    QCOMPARE(bodyMap.value("grpAd").toMap().size(), 9);
    QCOMPARE(bodyMap.value("files").toList().size(), 1);

    // Defaults: the advertisement's own files only in the GrpAd family.
    const QVariantMap emptyDetail = GrpAdDetail().toMap();
    QCOMPARE(emptyDetail.value("grpAd").toMap().size(), 10);
    QCOMPARE(emptyDetail.value("grpAd").toMap().value("files"), QVariant(QVariantList()));
    QCOMPARE(emptyDetail.value("files"), QVariant(QVariantList()));
}

void TestContactRecords::quickReplyFrequenciesSendZeroCounts()
{
    QuickReplyFrequencyBody body;
    // An empty list is written as an empty list, not left out. The extra parentheses keep the
    // preprocessor from splitting the macro argument at the comma inside the braces.
    QCOMPARE(body.toMap(), (QVariantMap { { "replyList", QVariantList() } }));

    QuickReplyFrequency used;
    used.id = 3;
    used.count = 2;
    // Its count is left at the default to show that a zero is sent and the entry is not dropped.
    QuickReplyFrequency unused;
    unused.id = 5;
    body.replyList << used << unused;
    // Comparing the whole map also fixes the order of the entries and rules out keys beyond id and
    // count.
    const QVariantMap expected {
        { "replyList",
            QVariantList { QVariantMap { { "id", 3 }, { "count", 2 } }, QVariantMap { { "id", 5 }, { "count", 0 } } } },
    };
    QCOMPARE(body.toMap(), expected);
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestContactRecords)
#include "tst_contactrecords.moc"
