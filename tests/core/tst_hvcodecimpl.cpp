/*
 * Drives HVCodecImpl from both ends: message to JSON body, JSON body to message, and
 * publish/subscribe item to notice. initTestCase() runs first and fills the platform's shared
 * context service with the logged-in user, a second user and two rooms. The sender-description
 * rows read that data back through Encode, so their expected strings must match what was stored
 * there. Most cases are table-driven: Qt Test runs a slot once for each row built by the slot of
 * the same name ending in _data. Several tests preload a message with marker values, because which
 * fields Decode leaves alone is part of the contract being checked.
 */
#include "ChatMessage.h"
#include "HVCodecImpl.h"
#include "HVLoginInfo.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {

// Text that is not a JSON object yields an empty object, so a bad Encode result shows up as a
// failed comparison on missing keys.
QJsonObject parse(const QString& body)
{
    return QJsonDocument::fromJson(body.toUtf8()).object();
}

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The default sender matters: Decode keeps a sendMsgKey as the id only when it starts with the
// sender's id and an underscore, so the bodies passed here use keys such as "u2_abc".
HVMessage decoded(const QString& body, const QString& sender = QStringLiteral("u2"))
{
    HVMessage message;
    message.setSenderId(sender);
    HVCodecImpl().Decode(message, body);
    return message;
}

// An absent parameter and an empty one both come back as an empty string. Tests that care about
// the difference also call containsExtendParam.
QString business(const HVMessage& m, const QString& key)
{
    return m.getExtendParam(key, QStringLiteral("business")).toString();
}

} // namespace

class TestHVCodecImpl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void typeRoundTrip_data();
    void typeRoundTrip();
    void typeNames_data();
    void typeNames();
    void contentRoundTrip();
    void contentKeys_data();
    void contentKeys();
    void missingContent_data();
    void missingContent();
    void userObjectOnDecode();
    void senderDescription_data();
    void senderDescription();
    void messageKey_data();
    void messageKey();
    void quotEntities_data();
    void quotEntities();
    void malformedBodyIsDropped_data();
    void malformedBodyIsDropped();
    void roommates();
    void pubSub_data();
    void pubSub();
    void pubSubWithoutSeqWarns();

private:
    // Fetched from the platform singleton in initTestCase() and not deleted here.
    IContextService* m_context = nullptr;
};

// Qt Test calls this once before the other slots, and a failure here stops them from running. The
// users and rooms stay in the context for the whole run.
void TestHVCodecImpl::initTestCase()
{
    m_context = HVPlatform::instance()->getContextService();
    QVERIFY(m_context);
    HVLoginInfo login;
    login.setID(QStringLiteral("u1"));
    m_context->OnSetLoginInfo(login);
    // Requested after the login info has been set for u1. The returned object is edited in place,
    // so no OnAddUser call follows as it does for u2.
    HVUser* me = m_context->GetMySelf();
    me->setName(QStringLiteral("我"));
    me->setExtendParam(QStringLiteral("userId"), 11, QStringLiteral("business"));
    me->setOrgName(QStringLiteral("My Org"));
    me->setOrgId(QStringLiteral("o1"));
    me->setOrgsName(QStringLiteral("MO"));

    HVUser other;
    other.setID(QStringLiteral("u2"));
    other.setName(QStringLiteral("Other"));
    // Stored as a number on purpose: senderDescription() expects the encoded userId to be the
    // string "22".
    other.setExtendParam(QStringLiteral("userId"), 22, QStringLiteral("business"));
    other.setOrgName(QStringLiteral("Other Org"));
    other.setOrgId(QStringLiteral("o2"));
    other.setOrgsName(QStringLiteral("OO"));
    m_context->OnAddUser(other);

    // Both rooms get identical parameters, so any difference between them in the senderDescription
    // rows can come only from the session id.
    for (const QString& id : { QStringLiteral("x_hctprojectroom_1"), QStringLiteral("plainroom_1") }) {
        HVSession room;
        room.setID(id);
        room.setType(HV_SESSION_ROOM);
        const QString b = QStringLiteral("business");
        room.setExtendParam(QStringLiteral("nick"), QStringLiteral("Project"), b);
        room.setExtendParam(QStringLiteral("userId"), QStringLiteral("99"), b);
        room.setExtendParam(QStringLiteral("organName"), QStringLiteral("Project Org"), b);
        room.setExtendParam(QStringLiteral("organId"), QStringLiteral("o9"), b);
        room.setExtendParam(QStringLiteral("organAbbr"), QStringLiteral("PO"), b);
        room.setExtendParam(QStringLiteral("unionName"), QStringLiteral("Room Union"), b);
        room.setExtendParam(QStringLiteral("unionId"), QStringLiteral("ru"), b);
        QVERIFY(m_context->OnAddSession(room));
    }
}

void TestHVCodecImpl::typeRoundTrip_data()
{
    // The column type has to match the type named in QFETCH, hence uint here and the 2u-style
    // literals in the tables.
    QTest::addColumn<uint>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("decodedType"); // -1: not decoded

    // Each row gives the numeric type, the name Encode must write and the type Decode must return.
    // Type 4 is the one-way case: it is written as "text" and so comes back as 2. Types 0, 1 and
    // 17 have no name, and the resulting empty name is rejected on decoding.
    const QList<std::tuple<uint, const char*, int>> rows = {
        { 0, "", -1 },
        { 1, "", -1 },
        { 2, "text", 2 },
        { 3, "echo", 3 },
        { 4, "text", 2 },
        { 5, "image", 5 },
        { 6, "file", 6 },
        { 7, "audio", 7 },
        { 8, "inquiry", 8 },
        { 9, "quote", 9 },
        { 10, "order", 10 },
        { 11, "link", 11 },
        { 12, "notice", 12 },
        { 13, "card", 13 },
        { 14, "pay", 14 },
        { 15, "pack", 15 },
        { 16, "read", 16 },
        { 17, "", -1 },
    };
    for (const auto& [type, name, back] : rows)
        QTest::addRow("%u", type) << type << QString::fromLatin1(name) << back;
}

void TestHVCodecImpl::typeRoundTrip()
{
    QFETCH(uint, type);
    QFETCH(QString, name);
    QFETCH(int, decodedType);

    HVMessage message;
    // The id starts with "u1_", matching the sender set on the receiving message below. Without
    // that match Decode would replace it with a generated id and the id comparison would fail.
    message.setID(QStringLiteral("u1_m%1").arg(type));
    message.setType(type);
    const QString body = HVCodecImpl().Encode(message);
    QCOMPARE(parse(body).value(QStringLiteral("type")).toString(), name);

    HVMessage back;
    back.setSenderId(QStringLiteral("u1"));
    // 77 lies outside the table, so finding it afterwards proves that Decode did not touch the
    // type.
    back.setType(77);
    // Has to be registered before the Decode call. Qt Test also fails the row if the announced
    // warning does not appear, so this checks the warning as well as silencing it.
    if (decodedType < 0)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^unknown type:")));
    HVCodecImpl().Decode(back, body);
    QCOMPARE(back.getType(), decodedType < 0 ? 77u : uint(decodedType));
    QCOMPARE(back.getID(), decodedType < 0 ? QString() : message.getID());
}

// Surrounding whitespace is tolerated, but letter case is not. The number 5 is refused even though
// 5 is the internal code for "image", since the body must carry the name as a string.
void TestHVCodecImpl::typeNames_data()
{
    QTest::addColumn<QJsonValue>("type");
    QTest::addColumn<int>("decodedType");

    QTest::newRow("blanks around") << QJsonValue(QStringLiteral(" image ")) << 5;
    QTest::newRow("tab and newline") << QJsonValue(QStringLiteral("\tcard\n")) << 13;
    QTest::newRow("capital letter") << QJsonValue(QStringLiteral("Text")) << -1;
    QTest::newRow("empty") << QJsonValue(QStringLiteral("")) << -1;
    // Undefined marks the row whose body has no type key at all; typeNames() skips the insert for
    // it.
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << -1;
    QTest::newRow("number") << QJsonValue(5) << -1;
}

void TestHVCodecImpl::typeNames()
{
    QFETCH(QJsonValue, type);
    QFETCH(int, decodedType);

    // The key and the content are both acceptable for sender u2, so an empty id and body in the
    // failing rows can be put down to the type alone.
    QJsonObject body { { QStringLiteral("sendMsgKey"), QStringLiteral("u2_k") },
        { QStringLiteral("content"), QJsonObject { { QStringLiteral("text"), QStringLiteral("hi") } } } };
    if (!type.isUndefined())
        body.insert(QStringLiteral("type"), type);
    if (decodedType < 0)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^unknown type:")));
    const HVMessage m = decoded(compact(body));
    if (decodedType < 0) {
        // Nothing but the warning: no type, id, content or body.
        QVERIFY(m.getID().isEmpty());
        QVERIFY(m.getBody().isEmpty());
        QVERIFY(m.getExtendParams(QStringLiteral("business_content")).isEmpty());
    } else {
        QCOMPARE(m.getType(), uint(decodedType));
        QCOMPARE(m.getID(), QStringLiteral("u2_k"));
    }
}

// Mixes a string, a number, a boolean and a nested object with an array, to show that values keep
// their JSON type through storage as message parameters.
void TestHVCodecImpl::contentRoundTrip()
{
    const QJsonObject content {
        { QStringLiteral("text"), QStringLiteral("hi") },
        { QStringLiteral("url"), QStringLiteral("message/u2_1_0001.png") },
        { QStringLiteral("size"), 1234 },
        { QStringLiteral("isPay"), true },
        { QStringLiteral("nested"), QJsonObject { { QStringLiteral("a"), QJsonArray { 1, QStringLiteral("b") } } } },
    };
    const QJsonObject body { { QStringLiteral("type"), QStringLiteral("text") },
        { QStringLiteral("sendMsgKey"), QStringLiteral("u2_abc") }, { QStringLiteral("content"), content } };
    HVMessage m = decoded(compact(body));
    // The message body is taken from content.text, while the same text also stays among the
    // content parameters.
    QCOMPARE(m.getBody(), QStringLiteral("hi"));
    // Asking for a whole group returns bare names such as "text", without the "business_content_"
    // prefix that the stored key carries.
    const auto params = m.getExtendParams(QStringLiteral("business_content"));
    QCOMPARE(params.size(), content.size());
    QCOMPARE(params.value(QStringLiteral("text")).toString(), QStringLiteral("hi"));
    QCOMPARE(ChatMessage(m).getUrl(), QStringLiteral("message/u2_1_0001.png"));
    QCOMPARE(ChatMessage(m).getSize(), 1234);

    const QJsonObject again = parse(HVCodecImpl().Encode(m));
    // Comparing whole objects catches added and lost keys as well as changed types, for example
    // 1234 turning into "1234".
    QCOMPARE(again.value(QStringLiteral("content")).toObject(), content);
    QCOMPARE(again.value(QStringLiteral("sendMsgKey")).toString(), QStringLiteral("u2_abc"));
    QCOMPARE(again.value(QStringLiteral("type")).toString(), QStringLiteral("text"));
}

// Content keys are trimmed and stored behind the group prefix. A key that already has the prefix
// does not get it twice, so "business_content_size" is stored unchanged and encoded as plain
// "size".
void TestHVCodecImpl::contentKeys_data()
{
    QTest::addColumn<QString>("wireKey");
    QTest::addColumn<QString>("storedKey");
    QTest::addColumn<QString>("encodedKey");

    QTest::newRow("plain") << "name"
                           << "business_content_name"
                           << "name";
    QTest::newRow("blanks trimmed") << " name "
                                    << "business_content_name"
                                    << "name";
    QTest::newRow("already grouped") << "business_content_size"
                                     << "business_content_size"
                                     << "size";
}

void TestHVCodecImpl::contentKeys()
{
    QFETCH(QString, wireKey);
    QFETCH(QString, storedKey);
    QFETCH(QString, encodedKey);

    const QJsonObject body { { QStringLiteral("type"), QStringLiteral("file") },
        { QStringLiteral("content"), QJsonObject { { wireKey, QStringLiteral("v") } } } };
    const HVMessage m = decoded(compact(body));
    // An empty group means the full stored name is looked up, which checks the exact prefix.
    QCOMPARE(m.getExtendParam(storedKey, QString()).toString(), QStringLiteral("v"));
    const QJsonObject content = parse(HVCodecImpl().Encode(m)).value(QStringLiteral("content")).toObject();
    // The key list must match exactly, so Encode may not add a "text" entry to a file message that
    // came without one.
    QCOMPARE(content.keys(), QStringList { encodedKey });
}

// In each row the type is valid but no usable text can be found, so decoding must go on with an
// empty body instead of dropping the message.
void TestHVCodecImpl::missingContent_data()
{
    QTest::addColumn<QString>("body");
    QTest::newRow("no content") << R"({"type":"text"})";
    QTest::newRow("content is text") << R"({"type":"text","content":"hi"})";
    QTest::newRow("content is list") << R"({"type":"text","content":["hi"]})";
    QTest::newRow("text is object") << R"({"type":"text","content":{"text":{"a":1}}})";
}

void TestHVCodecImpl::missingContent()
{
    QFETCH(QString, body);
    HVMessage m;
    // Old text on a reused message must be cleared, otherwise "before" would pass for the content
    // of the new body.
    m.setBody(QStringLiteral("before"));
    HVCodecImpl().Decode(m, body);
    QCOMPARE(m.getType(), 2u);
    QCOMPARE(m.getBody(), QString(""));
    // Only the "text is object" row has a content key that could be stored, hence an upper limit
    // of one.
    QVERIFY(m.getExtendParams(QStringLiteral("business_content")).size() <= 1);
}

// Two decodes into one message, and their order matters. The empty user object must change
// nothing, so "kept" survives and no organId appears. The filled one must then overwrite nick and
// set every key of the description.
void TestHVCodecImpl::userObjectOnDecode()
{
    HVMessage m;
    m.setExtendParam(QStringLiteral("nick"), QStringLiteral("kept"), QStringLiteral("business"));
    HVCodecImpl().Decode(m, QStringLiteral(R"({"type":"text","user":{}})"));
    QCOMPARE(business(m, QStringLiteral("nick")), QStringLiteral("kept"));
    QVERIFY(!m.containsExtendParam(QStringLiteral("organId"), QStringLiteral("business")));

    HVCodecImpl().Decode(m, QStringLiteral(R"({"type":"text","user":{"nick":"Zhang","organId":7}})"));
    QCOMPARE(business(m, QStringLiteral("nick")), QStringLiteral("Zhang"));
    QCOMPARE(business(m, QStringLiteral("organId")), QStringLiteral("7"));
    // Keys missing from a non-empty user object are stored as empty strings, so details of an
    // earlier sender cannot linger. The contains check is needed because business() returns an
    // empty string for an absent key too.
    for (const char* key : { "userId", "organName", "organAbbr", "unionName", "unionId" }) {
        QVERIFY2(m.containsExtendParam(QLatin1String(key), QStringLiteral("business")), key);
        QCOMPARE(business(m, QLatin1String(key)), QString(""));
    }
}

void TestHVCodecImpl::senderDescription_data()
{
    QTest::addColumn<uint>("type");
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("messageUnion");
    QTest::addColumn<QStringList>("expected"); // nick, userId, organName, organId, organAbbr, unionName

    // Five values describing the sender; each row appends the union name as the sixth. The order
    // must match the key list in senderDescription().
    const QStringList me { "我", "11", "My Org", "o1", "MO" };
    const QStringList other { "Other", "22", "Other Org", "o2", "OO" };
    const QStringList project { "Project", "99", "Project Org", "o9", "PO" };
    // The session "none" was not added in initTestCase(), so there is no room to supply a union
    // name.
    QTest::newRow("no sender: myself") << 2u << "none"
                                       << ""
                                       << "" << (me + QStringList { "" });
    QTest::newRow("my own id") << 2u << "none"
                               << "u1"
                               << "" << (me + QStringList { "" });
    QTest::newRow("another user") << 2u << "none"
                                  << "u2"
                                  << "" << (other + QStringList { "" });
    // A sender the context does not know still gives a complete user object, with blank strings in
    // place of missing keys.
    QTest::newRow("unknown user") << 2u << "none"
                                  << "u404"
                                  << "" << QStringList { "", "", "", "", "", "" };
    // The room replaces the sender's description only when both conditions hold: type 12 and the
    // project-room id. The next two rows break one condition each, first the type and then the
    // room, and expect a person again. The union name comes from the room in all three.
    QTest::newRow("project-room notice") << 12u << "x_hctprojectroom_1"
                                         << "u2"
                                         << "" << (project + QStringList { "Room Union" });
    QTest::newRow("project-room text") << 2u << "x_hctprojectroom_1"
                                       << "u2"
                                       << "" << (other + QStringList { "Room Union" });
    QTest::newRow("notice in a plain room") << 12u << "plainroom_1"
                                            << ""
                                            << "" << (me + QStringList { "Room Union" });
    // A unionName on the message itself takes precedence over the room's "Room Union".
    QTest::newRow("message union wins") << 2u << "plainroom_1"
                                        << ""
                                        << "Msg Union" << (me + QStringList { "Msg Union" });
}

void TestHVCodecImpl::senderDescription()
{
    QFETCH(uint, type);
    QFETCH(QString, session);
    QFETCH(QString, sender);
    QFETCH(QString, messageUnion);
    QFETCH(QStringList, expected);

    HVMessage m;
    m.setType(type);
    m.setSessionId(session);
    m.setSenderId(sender);
    // Left unset when the column is empty, so the other rows test a message that lacks the
    // parameter, not one that holds a blank value.
    if (!messageUnion.isEmpty())
        m.setExtendParam(QStringLiteral("unionName"), messageUnion, QStringLiteral("business"));
    const QJsonObject user = parse(HVCodecImpl().Encode(m)).value(QStringLiteral("user")).toObject();
    // Counts the whole object, while the loop below compares the values of six named keys.
    QCOMPARE(user.size(), 7);
    const QStringList keys { "nick", "userId", "organName", "organId", "organAbbr", "unionName" };
    for (int i = 0; i < keys.size(); ++i) {
        // toString() on a JSON number returns an empty string, so this check names the key with
        // the wrong type before the value comparison fails less clearly.
        QVERIFY2(user.value(keys.at(i)).isString(), qPrintable(keys.at(i)));
        QCOMPARE(user.value(keys.at(i)).toString(), expected.at(i));
    }
}

// A trimmed key is used as the id if it starts with the sender id plus "_". An empty key leaves
// the existing id alone, and other keys lead to a generated id that starts with the sender's own
// prefix.
void TestHVCodecImpl::messageKey_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("id"); // "*": a fresh id
    QTest::addColumn<QString>("freshPrefix");

    QTest::newRow("sender's own scheme") << "u2"
                                         << "u2_abc"
                                         << "u2_abc"
                                         << "";
    QTest::newRow("trimmed") << "u2"
                             << "  u2_abc "
                             << "u2_abc"
                             << "";
    QTest::newRow("empty key keeps the id") << "u2"
                                            << ""
                                            << "preset"
                                            << "";
    QTest::newRow("another sender's key") << "u2"
                                          << "u1_abc"
                                          << "*"
                                          << "u2_";
    // "u22_abc" starts with "u2" but not with "u2_", so comparing without the underscore would
    // wrongly accept another sender's key.
    QTest::newRow("prefix without separator") << "u2"
                                              << "u22_abc"
                                              << "*"
                                              << "u2_";
    QTest::newRow("no scheme") << "u2"
                               << "abc"
                               << "*"
                               << "u2_";
    // With an empty sender the expected prefix would be just "_", which "_abc" satisfies. The row
    // requires that such a key is still not accepted.
    QTest::newRow("no sender") << ""
                               << "_abc"
                               << "*"
                               << "";
}

void TestHVCodecImpl::messageKey()
{
    QFETCH(QString, sender);
    QFETCH(QString, key);
    QFETCH(QString, id);
    QFETCH(QString, freshPrefix);

    // Builds a new message on each call, so equal ids from two calls can depend only on the sender
    // and the body. The "preset" id reveals whether Decode assigned one.
    const auto decodeAs = [&key](const QString& from) {
        HVMessage m;
        m.setID(QStringLiteral("preset"));
        m.setSenderId(from);
        const QJsonObject body { { QStringLiteral("type"), QStringLiteral("text") },
            { QStringLiteral("sendMsgKey"), key } };
        HVCodecImpl().Decode(m, compact(body));
        return m.getID();
    };
    const QString got = decodeAs(sender);
    if (id != QLatin1String("*")) {
        QCOMPARE(got, id);
        return;
    }
    QVERIFY(got != key.trimmed());
    QVERIFY(got != QLatin1String("preset"));
    QVERIFY(got.startsWith(freshPrefix));
    // Something substantial must follow the prefix: for "u2_" the id needs at least 12 characters.
    QVERIFY(got.size() > freshPrefix.size() + 8);
    // The same record read again (a history merge) keeps its id; another
    // sender's copy of the key does not land on it.
    QCOMPARE(decodeAs(sender), got);
    // Appending "x" gives a sender whose prefix matches none of the keys in these rows, so this
    // call generates an id as well.
    QVERIFY(decodeAs(sender + QStringLiteral("x")) != got);
}

// Entities are replaced only after the body has failed to parse as it stands. Replacing them up
// front would turn the first row's text into say "hi" with bare quotes and break a valid body.
void TestHVCodecImpl::quotEntities_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("text");

    QTest::newRow("entity inside a valid body stays") << R"({"type":"text","content":{"text":"say &quot;hi&quot;"}})"
                                                      << "say &quot;hi&quot;";
    // After replacement this reads {"type":"text","content":{"text":"hi"}}, which parses normally.
    QTest::newRow("escaped body is read after the retry")
        << "{&quot;type&quot;:&quot;text&quot;,&quot;content&quot;:{&quot;text&quot;:&quot;hi&quot;}}"
        << "hi";
}

void TestHVCodecImpl::quotEntities()
{
    QFETCH(QString, body);
    QFETCH(QString, text);
    const HVMessage m = decoded(body);
    QCOMPARE(m.getType(), 2u);
    QCOMPARE(m.getBody(), text);
}

// The array row is valid JSON but not an object, so a successful parse alone is not enough. In the
// last row the replacement gives {"type":"text} with an unclosed string, so the second attempt
// fails too.
void TestHVCodecImpl::malformedBodyIsDropped_data()
{
    QTest::addColumn<QString>("body");
    QTest::newRow("empty") << "";
    QTest::newRow("plain text") << "hello";
    QTest::newRow("cut off") << R"({"type":"text","content":{"text":"hi")";
    QTest::newRow("array") << R"([{"type":"text"}])";
    QTest::newRow("still broken after the retry") << "{&quot;type&quot;:&quot;text}";
}

void TestHVCodecImpl::malformedBodyIsDropped()
{
    QFETCH(QString, body);
    HVMessage m;
    m.setSenderId(QStringLiteral("u2"));
    // Id, type and body all get non-default values, so a Decode that cleared or reset them before
    // giving up would be noticed.
    m.setID(QStringLiteral("u2_1"));
    m.setType(9);
    m.setBody(QStringLiteral("caller's"));
    // A snapshot of the whole map covers everything toMap() exposes, not just the fields set
    // above.
    const QMap<QString, QVariant> before = m.toMap();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^body dropped")));
    HVCodecImpl().Decode(m, body);
    QCOMPARE(m.toMap(), before);
}

// The value is read when the body has it and left alone when it does not. Encode leaves it out
// even though the message still holds "kept".
void TestHVCodecImpl::roommates()
{
    QCOMPARE(decoded(R"({"type":"text","roommates":"a,b"})").roommates(), QStringLiteral("a,b"));
    HVMessage m;
    m.setRoommates(QStringLiteral("kept"));
    HVCodecImpl().Decode(m, QStringLiteral(R"({"type":"text"})"));
    QCOMPARE(m.roommates(), QStringLiteral("kept"));
    // Never written.
    QVERIFY(!parse(HVCodecImpl().Encode(m)).contains(QStringLiteral("roommates")));
}

// Notice types are shifted down by one: "1" becomes 0 and "2" becomes 1, while other values leave
// the caller's type as it was. Content is found either at the top level or under event, items,
// item.
void TestHVCodecImpl::pubSub_data()
{
    QTest::addColumn<QVariantHash>("item");
    QTest::addColumn<bool>("delay");
    QTest::addColumn<uint>("type"); // 9: unchanged
    QTest::addColumn<QString>("id");
    QTest::addColumn<QVariantMap>("msgMap");

    // The blanks are deliberate: type and seq are trimmed when they are interpreted, giving 1 and
    // "s1", but msg_map must keep the original strings with their blanks.
    const QString push = QStringLiteral(R"({"type":" 2 ","seq":" s1 ","code":"6001"})");
    const QVariantMap pushMap { { "type", " 2 " }, { "seq", " s1 " }, { "code", "6001" } };
    const QVariantHash nested { { "items", QVariantHash { { "item", QVariantHash { { "content", push } } } } } };

    QTest::newRow("top-level content with delay")
        << QVariantHash { { "content", push }, { "delay", "2026-01-01T00:00:00Z" } } << true << 1u << "s1" << pushMap;
    // The presence of the delay key sets the flag; its value does not matter.
    QTest::newRow("empty delay still counts")
        << QVariantHash { { "content", push }, { "delay", "" } } << true << 1u << "s1" << pushMap;
    QTest::newRow("event nesting") << QVariantHash { { "event", nested } } << false << 1u << "s1" << pushMap;
    // The same nesting built from QVariantMap, so the lookup must not depend on QVariantHash at
    // any level.
    QTest::newRow("event nesting as maps") << QVariantHash {
        { "event", QVariantMap { { "items", QVariantMap { { "item", QVariantMap { { "content", push } } } } } } }
    } << false << 1u << "s1" << pushMap;
    QTest::newRow("type 1 is 0") << QVariantHash { { "content", R"({"type":"1","seq":"s2"})" } } << false << 0u << "s2"
                                 << QVariantMap { { "type", "1" }, { "seq", "s2" } };
    // A numeric seq becomes the text id "7", while the expected map holds the number.
    QTest::newRow("other type unchanged") << QVariantHash { { "content", R"({"type":"3","seq":7})" } } << false << 9u
                                          << "7" << QVariantMap { { "type", "3" }, { "seq", 7 } };
    // The delay flag is set even when no content is found, so it does not depend on the payload
    // being readable.
    QTest::newRow("item without content") << QVariantHash {
        { "event", QVariantHash { { "items", QVariantHash { { "item", QVariantHash { { "x", "y" } } } } } } },
        { "delay", "d" }
    } << true << 9u << "" << QVariantMap();
    QTest::newRow("items without item") << QVariantHash {
        { "event", QVariantHash { { "items", QVariantHash { { "other", "y" } } } } }
    } << false << 9u << "" << QVariantMap();
    QTest::newRow("nothing") << QVariantHash { { "delay", "d" } } << true << 9u << "" << QVariantMap();
    // Unreadable content, or a list in place of an object, leaves type and id alone and gives an
    // empty msg_map.
    QTest::newRow("content not JSON") << QVariantHash { { "content", "not json" } } << false << 9u << ""
                                      << QVariantMap();
    QTest::newRow("content a list") << QVariantHash { { "content", "[1,2]" } } << false << 9u << "" << QVariantMap();
}

void TestHVCodecImpl::pubSub()
{
    QFETCH(QVariantHash, item);
    QFETCH(bool, delay);
    QFETCH(uint, type);
    QFETCH(QString, id);
    QFETCH(QVariantMap, msgMap);

    HVMessage notice;
    // 9 is not produced by either mapped type, so it shows when the type was left unchanged.
    notice.setType(9);
    HVCodecImpl().DecodePubSub(notice, item);
    QCOMPARE(notice.isDelay(), delay);
    QCOMPARE(notice.getType(), type);
    QCOMPARE(notice.getID(), id);
    QCOMPARE(notice.getExtendParam(QStringLiteral("msg_map"), QStringLiteral("business")).toMap(), msgMap);
}

void TestHVCodecImpl::pubSubWithoutSeqWarns()
{
    HVMessage notice;
    // The string form of ignoreMessage needs an exact match, so the warning must be the content
    // text itself and nothing more.
    QTest::ignoreMessage(QtWarningMsg, R"({"type":"2","seq":"  "})");
    HVCodecImpl().DecodePubSub(notice, { { QStringLiteral("content"), QStringLiteral(R"({"type":"2","seq":"  "})") } });
    // A seq of blanks trims to nothing and gives no id, yet the type and both map entries are
    // still stored.
    QVERIFY(notice.getID().isEmpty());
    QCOMPARE(notice.getType(), 1u);
    QCOMPARE(notice.getExtendParam(QStringLiteral("msg_map"), QStringLiteral("business")).toMap().size(), 2);
}

// Creates a QCoreApplication, so the test runs without a display. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestHVCodecImpl)
#include "tst_hvcodecimpl.moc"
