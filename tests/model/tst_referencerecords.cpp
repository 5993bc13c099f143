// The departures of the organisation, registration, configuration, news and
// industry records from the common map rules.
#include "AppMenuRoot.h"
#include "AppUpdateInfo.h"
#include "ConfigBody.h"
#include "EditOrganInfo.h"
#include "LatestNews.h"
#include "LoginRespBody.h"
#include "MakerInfo.h"
#include "NewsListBody.h"
#include "OfflineOrganInfo.h"
#include "OrganInfo.h"
#include "OrganMemberBody.h"
#include "OrganVehicleInfo.h"
#include "RegisterParam.h"
#include "SeriesListBody.h"

#include <QtTest>

#include <stdexcept>

// The slots share no state: each builds its records on the stack, loads them from hand-made maps
// and checks the members or the map written back. A slot ending in _data supplies the rows for the
// slot of the same name, which runs once per row.
class TestReferenceRecords : public QObject
{
    Q_OBJECT

private slots:
    void organInfoWritesEveryKeyInItsKind();
    void memberBodyFallsBackToSecondKey_data();
    void memberBodyFallsBackToSecondKey();
    void vehicleIdsAreDecimalText_data();
    void vehicleIdsAreDecimalText();
    void editOrganInfoWritesOnlyWhatIsFilled();
    void registrationPrefilledFromOfflineOrgan();
    void loginReplyWithoutUserResetsIt();
    void portNumberBecomesText();
    void menuListsAppendInOrder();
    void newsEntryIntoLatestNews();
    void unimplementedMapFormsThrow();
    void makerKeepsBothNameKeys();
};

// Counts the value types in the map of a default record. The four kinds add up to the full size,
// 37 + 3 + 35 + 9 = 84, so a value of a fifth type cannot slip in. A key added to the record
// changes the size and one of the kinds, and both numbers must follow.
void TestReferenceRecords::organInfoWritesEveryKeyInItsKind()
{
    const QVariantMap map = OrganInfo().toMap();
    QCOMPARE(map.size(), 84);
    QMap<int, int> kinds;
    for (const QVariant& v : map)
        ++kinds[v.userType()];
    QCOMPARE(kinds.value(QMetaType::QString), 37);
    QCOMPARE(kinds.value(QMetaType::QVariantList), 3);
    QCOMPARE(kinds.value(QMetaType::Int), 35);
    QCOMPARE(kinds.value(QMetaType::Double), 9);
    // The counts would still match if a double and an int key swapped types, so these four keys
    // are also pinned by name.
    for (const char* key : {"deposit", "score", "tradeAmt", "weightScore"})
        QCOMPARE(map.value(key).userType(), int(QMetaType::Double));

    // A second load appends list elements and replaces single values.
    const QVariantMap reply{{"organName", "A"}, {"organPhotoList", QVariantList{QVariantMap{{"path", "p"}}}}};
    OrganInfo organ;
    organ.loadMap(reply);
    organ.loadMap(QVariantMap{{"organName", "B"}, {"organPhotoList", reply.value("organPhotoList")}});
    QCOMPARE(organ.organName, QStringLiteral("B"));
    QCOMPARE(organ.organPhotoList.size(), 2);
}

void TestReferenceRecords::memberBodyFallsBackToSecondKey_data()
{
    const QVariantMap e1{{"userId", 1}};
    const QVariantMap e2{{"userId", 2}};
    const QVariantMap e3{{"userId", 3}};
    QTest::addColumn<QVariantMap>("reply");
    QTest::addColumn<QList<int>>("users");
    // An empty first list does not count as an answer: the second key is then read, giving users 1
    // and 2.
    QTest::newRow("empty first list") << QVariantMap{{"employeeList", QVariantList{}}, {"organEmployees", QVariantList{e1, e2}}}
                                      << QList<int>{1, 2};
    // The lists are not merged. Once employeeList holds an element, organEmployees is ignored; a
    // merge would give 1, 2, 3 here.
    QTest::newRow("first list wins") << QVariantMap{{"employeeList", QVariantList{e1}}, {"organEmployees", QVariantList{e2, e3}}}
                                     << QList<int>{1};
    QTest::newRow("first key not a list") << QVariantMap{{"employeeList", "x"}, {"organEmployees", QVariantList{e3}}}
                                          << QList<int>{3};
    QTest::newRow("neither") << QVariantMap{{"other", 1}} << QList<int>{};
}

// Loads the reply and collects the user ids in list order. Writing back uses employeeList alone,
// whichever key filled the list, and the key is present even when the list is empty, as in the
// "neither" row.
void TestReferenceRecords::memberBodyFallsBackToSecondKey()
{
    QFETCH(QVariantMap, reply);
    QFETCH(QList<int>, users);
    OrganMemberBody body;
    body.loadMap(reply);
    QList<int> got;
    for (const EmployeeExt& e : qAsConst(body.employeeList))
        got << e.userId;
    QCOMPARE(got, users);
    const QVariantMap written = body.toMap();
    QCOMPARE(written.keys(), QStringList{"employeeList"});
    QCOMPARE(written.value("employeeList").toList().size(), users.size());
}

void TestReferenceRecords::vehicleIdsAreDecimalText_data()
{
    QTest::addColumn<QVariant>("brandID");
    QTest::addColumn<QString>("held");
    QTest::newRow("number") << QVariant(1024) << "1024";
    QTest::newRow("text") << QVariant("1024") << "1024";
    QTest::newRow("missing") << QVariant() << "0";
    QTest::newRow("not a number") << QVariant("abc") << "0";
    QTest::newRow("negative") << QVariant(-7) << "-7";
}

void TestReferenceRecords::vehicleIdsAreDecimalText()
{
    QFETCH(QVariant, brandID);
    QFETCH(QString, held);
    QVariantMap map;
    // An invalid variant stands for a reply without the key, so nothing is inserted; inserting it
    // would test a null value instead of a missing one.
    if (brandID.isValid())
        map.insert("brandID", brandID);
    OrganVehicleInfo vehicle;
    vehicle.loadMap(map);
    QCOMPARE(vehicle.brandID, held);
    // No row supplies makeID, so this shows in each run that an absent identifier is held as the
    // text "0" and not as an empty string.
    QCOMPARE(vehicle.makeID, QStringLiteral("0"));
    QCOMPARE(vehicle.toMap().value("brandID"), QVariant(held));
}

// A default record writes just isCertified and the photo list, the latter even when empty. The
// expected keys are in alphabetical order because QVariantMap sorts its keys.
void TestReferenceRecords::editOrganInfoWritesOnlyWhatIsFilled()
{
    EditOrganInfo info;
    QVariantMap map = info.toMap();
    QCOMPARE(map.keys(), (QStringList{"isCertified", "organPhotoList"}));
    QCOMPARE(map.value("organPhotoList").toList().size(), 0);

    // A province of -1 counts as not filled and is missing from the keys below, while city 310100
    // is written.
    info.province = -1;
    info.city = 310100;
    info.organName = "汽配行";
    info.organCategoryList << OrganCategoryInfo();
    map = info.toMap();
    QCOMPARE(map.keys(), (QStringList{"city", "isCertified", "organCategoryList", "organName", "organPhotoList"}));
    QCOMPARE(map.value("organCategoryList").toList().size(), 1);
}

// Gives thirteen fields of the offline record recognisable values, passes its map to a
// RegisterParam and collects the keys whose values differ from a default one. Exactly those
// thirteen must differ: one missing means a field was lost on the way, an extra one that something
// else was carried over.
void TestReferenceRecords::registrationPrefilledFromOfflineOrgan()
{
    OfflineOrganInfo offline;
    offline.loadMap(OfflineOrganInfo().toMap());
    const QStringList texts{"staffName", "organName", "organAbbr", "telephone", "address", "organTypes", "classifyRole",
                            "otherType"};
    const QStringList numbers{"indId", "locationCityId", "province", "city", "district"};
    QVariantMap source = offline.toMap();
    for (const QString& k : texts)
        source[k] = k + "-v";
    // The numbers run from 11 to 15, so each field has its own value.
    int n = 10;
    for (const QString& k : numbers)
        source[k] = ++n;
    offline.loadMap(source);

    RegisterParam param;
    param.loadMap(offline.toMap());
    const QVariantMap written = param.toMap();
    const QVariantMap defaults = RegisterParam().toMap();
    QStringList carried;
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        // A key counts as carried when its value is no longer the default, so a sample value equal
        // to the default would go unnoticed.
        if (it.value() != defaults.value(it.key()))
            carried << it.key();
    }
    carried.sort();
    QStringList expected = texts + numbers;
    expected.sort();
    QCOMPARE(carried, expected);
    QVERIFY(param.organPhotoList.isEmpty());
}

// Loads the same body twice. The second reply has no user, and the nested record goes back to its
// defaults (id 42 becomes 0, the name empty) instead of keeping the earlier login. The text "42"
// is read as the number 42, and a null userID as 0.
void TestReferenceRecords::loginReplyWithoutUserResetsIt()
{
    LoginRespBody body;
    body.loadMap({{"user", QVariantMap{{"id", 42}, {"userName", "lee"}}}, {"userID", "42"}, {"accessToken", "t"}});
    QCOMPARE(body.user.id, 42);
    QCOMPARE(body.userID, 42);
    body.loadMap({{"userID", QVariant()}});
    QCOMPARE(body.user.id, 0);
    QCOMPARE(body.user.userName, QString());
    QCOMPARE(body.userID, 0);
    QCOMPARE(body.toMap().size(), 13);
}

// The port comes as the number 5222 but is held, and written back, as the text "5222".
void TestReferenceRecords::portNumberBecomesText()
{
    ConfigBody config;
    config.loadMap({{"im", QVariantMap{{"imPcPort", 5222}, {"imDomain", "im.example"}}}});
    QCOMPARE(config.im.imPcPort, QStringLiteral("5222"));
    QCOMPARE(config.toMap().value("im").toMap().value("imPcPort").userType(), int(QMetaType::QString));
    ConfigBody empty;
    empty.loadMap({});
    QCOMPARE(empty.im.imIp, QString());
}

// Loading two menus and then three into the same root leaves five, in the order they came. Each
// menu writes its 17 keys although just the name was given.
void TestReferenceRecords::menuListsAppendInOrder()
{
    auto menus = [](const QStringList& names) {
        QVariantList list;
        for (const QString& n : names)
            list << QVariantMap{{"name", n}};
        return list;
    };
    AppMenuRoot root;
    root.loadMap({{"pcLeft", menus({"a", "b"})}});
    root.loadMap({{"pcLeft", menus({"c", "d", "e"})}});
    QStringList names;
    for (const AppMenu& m : qAsConst(root.pcLeft))
        names << m.name;
    QCOMPARE(names, (QStringList{"a", "b", "c", "d", "e"}));
    const QVariantMap map = root.toMap();
    QCOMPARE(map.value("pcLeft").toList().size(), 5);
    QCOMPARE(map.value("pcLeft").toList().first().toMap().size(), 17);
    QCOMPARE(map.value("tops").toList().size(), 0);
}

void TestReferenceRecords::newsEntryIntoLatestNews()
{
    NewsListBody list;
    list.loadMap({{"organActivitys",
                   QVariantList{QVariantMap{{"title", "新品到货"},
                                            {"organActivityAppends",
                                             QVariantList{QVariantMap{{"fileSize", 1536.5}}, QVariantMap{{"fileSize", 2}}}}}}}});
    QCOMPARE(list.organActivitys.size(), 1);
    // A reference into the list, valid as long as the list is neither changed nor destroyed.
    const NewsDetail& first = list.organActivitys.first();
    QCOMPARE(first.organActivityAppends.size(), 2);
    QCOMPARE(first.organActivityAppends.first().fileSize, 1536.5);
    const QVariantList appends = first.toMap().value("organActivityAppends").toList();
    QCOMPARE(appends.first().toMap().value("fileSize"), QVariant(1536.5));

    LatestNews latest;
    // The map written by the news entry serves as the input of another record type: the title
    // carries over, while hasNewMsg and author end at 0 and empty.
    latest.loadMap(first.toMap());
    QCOMPARE(latest.title, QStringLiteral("新品到货"));
    QCOMPARE(latest.hasNewMsg, 0);
    QCOMPARE(latest.author, QString());
}

void TestReferenceRecords::unimplementedMapFormsThrow()
{
    SeriesListBody series;
    // Empty maps still make elements, so three entries give three series although one alone has a
    // name.
    const QVariantList three{QVariantMap(), QVariantMap(), QVariantMap{{"name", "x"}}};
    series.loadMap(QVariantMap{{"seriesList", three}});
    QCOMPARE(series.seriesList.size(), 3);
    // Wrapped in functions so that each call throws inside its own try block below.
    const QList<std::function<void()>> calls{[&series] { series.toMap(); }, [] { AppUpdateInfo().toMap(); }};
    for (const auto& call : calls) {
        try {
            call();
            // QFAIL records the failure and returns from the slot; it throws nothing the catch
            // below could take.
            QFAIL("no exception");
        } catch (const std::logic_error& e) {
            QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("The method or operation is not implemented."));
        }
    }
}

// The two keys differ in the case of one letter. Map keys are case-sensitive, so both values must
// survive loading and writing without one overwriting the other.
void TestReferenceRecords::makerKeepsBothNameKeys()
{
    MakerInfo maker;
    maker.loadMap({{"eName", "Toyota"}, {"ename", "toyota"}, {"seriesList", QVariantList{QVariantMap{{"name", "Camry"}}}}});
    QCOMPARE(maker.eName, QStringLiteral("Toyota"));
    QCOMPARE(maker.ename, QStringLiteral("toyota"));
    const QVariantMap map = maker.toMap();
    QCOMPARE(map.value("eName").toString(), QStringLiteral("Toyota"));
    QCOMPARE(map.value("ename").toString(), QStringLiteral("toyota"));
    QCOMPARE(map.value("seriesList").toList().first().toMap().value("name").toString(), QStringLiteral("Camry"));
}

QTEST_GUILESS_MAIN(TestReferenceRecords)
#include "tst_referencerecords.moc"
