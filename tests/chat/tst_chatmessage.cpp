/*
 * Checks how a chat message keeps peer content apart from local state, reports who has read it,
 * and follows its attachment from object key to cached file. initTestCase must run first: it sets
 * the own user and the phone that cachePath and the tested code both use for the cache folder.
 * Most attachment tests then write or omit a file there, call a static ChatMessage function, and
 * compare the message's state with the task in the transfer queue. Home, context and queue are
 * shared and queued tasks are not removed, so message ids and keys must differ between tests.
 */
#include "ChatMessage.h"
#include "HVCodecImpl.h"
#include "HVLoginInfo.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "ImageMessage.h"
#include "NoticeMessage.h"
#include "OrderMessage.h"
#include "TestHome.h"
#include "TextMessage.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <memory>

namespace {

// Names the own user's folder in the cache; initTestCase gives it to the context, and cachePath
// has to use the same value.
constexpr auto kPhone = "13800000000";

// Creates the parent folders first, since a key such as message/x.txt lies in one of its own.
// Empty data still creates the file, with size 0. The file is closed on return, so its bytes are
// on disk when the caller goes on.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

class TestChatMessage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void classTypes();
    void contentAndLocalGroups();
    void peerContentNeverActsAsLocalState();
    void subtypes_data();
    void subtypes();
    void expressions_data();
    void expressions();
    void roomAndReadLists();
    void readReceiptText_data();
    void readReceiptText();
    void fileStates_data();
    void fileStates();
    void downloadQueuesOnce();
    void imageThumbnailCounts();
    void unsafeKeysAreRefused_data();
    void unsafeKeysAreRefused();
    void prepareImage();
    void uploadGetsObjectKey();
    void objectKeysInOneMillisecond();

private:
    QString cachePath(const QString& key) const;
    // Filled in initTestCase, so cachePath must not be called before that.
    std::unique_ptr<TestHome> m_home;
    // Raised once per table row that needs it, so repeated runs of one test get fresh keys and
    // message ids.
    int m_serial = 0;
};

void TestChatMessage::initTestCase()
{
    m_home = std::make_unique<TestHome>();
    IContextService* context = HVPlatform::instance()->getContextService();
    HVLoginInfo login;
    // The own user: upload keys carry this id, and only messages from this sender get a receipt
    // text.
    login.setID(QStringLiteral("u1"));
    context->OnSetLoginInfo(login);
    context->GetMySelf()->setPhone(QString::fromLatin1(kPhone));
}

QString TestChatMessage::cachePath(const QString& key) const
{
    // The two-argument form of arg fills both places in one pass, so a percent sign and digit
    // inside the key would not be taken for a place to fill.
    return m_home->filePath(QStringLiteral("rec/files/%1/%2").arg(QLatin1String(kPhone), key));
}

// Each message class must set its type on plain construction; callers do not pass one.
void TestChatMessage::classTypes()
{
    QCOMPARE(TextMessage().getType(), 2u);
    QCOMPARE(ImageMessage().getType(), 5u);
    QCOMPARE(NoticeMessage().getType(), 12u);
    QCOMPARE(OrderMessage().getType(), 10u);
}

void TestChatMessage::contentAndLocalGroups()
{
    HVMessage stored;
    // Several views can stand on one stored message. What this one writes is read back below
    // through the message itself and through a second view.
    ChatMessage view(stored);
    // The view writes into the stored message's table.
    view.setContentParam(QStringLiteral("  text "), QStringLiteral("hi"));
    QCOMPARE(stored.getExtendParam(QStringLiteral("text"), QStringLiteral("business_content")).toString(),
        QStringLiteral("hi"));
    QCOMPARE(ChatMessage(stored).getText(), QStringLiteral("hi"));

    // getBusinessParam looks in the content first and then in the local group. With only the local
    // value it returns that; once the content has the key too, the content wins.
    view.setLocalParam(QStringLiteral("nick"), QStringLiteral("local"));
    QCOMPARE(view.getBusinessParam(QStringLiteral("nick")).toString(), QStringLiteral("local"));
    view.setContentParam(QStringLiteral("nick"), QStringLiteral("content"));
    QCOMPARE(view.getBusinessParam(QStringLiteral("nick")).toString(), QStringLiteral("content"));
    QVERIFY(!view.getBusinessParam(QStringLiteral("absent")).isValid());

    // The attachment's name is a content parameter, not the display name.
    view.setName(QStringLiteral("a.pdf"));
    QCOMPARE(view.getName(), QStringLiteral("a.pdf"));
    // Calls the base class by name to reach the display name, which setName on the view must leave
    // empty.
    QVERIFY(stored.ValueObject::getName().isEmpty());
}

// Local state such as paths, file state and progress must come from the local group alone. The
// decoded content uses the very same key names, so a getter that also looked there would return
// the peer's values.
void TestChatMessage::peerContentNeverActsAsLocalState()
{
    // A peer puts local-state keys into the content it sends.
    HVMessage m;
    m.setSenderId(QStringLiteral("u2"));
    HVCodecImpl().Decode(m, QStringLiteral(R"({"type":"file","sendMsgKey":"u2_f","content":{
        "url":"message/u2_1_0001.txt","localPath":"/etc/passwd","file_state":2,
        "thumbLocalPath":"/etc/shadow","thumb1000LocalPath":"/etc/hosts","audio_state":1,"file_progress":100}})"));
    const ChatMessage view(m);
    QVERIFY(view.getLocalPath().isEmpty());
    QCOMPARE(view.getFileState(), 0);
    QVERIFY(view.getThumbLocalPath().isEmpty());
    QVERIFY(view.getThumb1000LocalPath().isEmpty());
    QCOMPARE(view.getAudioState(), 0);
    QCOMPARE(view.getFileProgress(), 0u);
    QVERIFY(!ChatMessage::hasLocalFile(&m));
    // The path comes from the url and the cache folder, not from the localPath in the content.
    QCOMPARE(ChatMessage(m).getLocalPath(), cachePath(QStringLiteral("message/u2_1_0001.txt")));
}

// The index is the place in the order all, own, other, none. Matching is case-sensitive, so "All"
// gives -1, as does a missing value.
void TestChatMessage::subtypes_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("index");
    QTest::newRow("all") << QVariant("all") << 0;
    QTest::newRow("own") << QVariant("own") << 1;
    QTest::newRow("other") << QVariant("other") << 2;
    QTest::newRow("none") << QVariant("none") << 3;
    QTest::newRow("unknown") << QVariant("All") << -1;
    QTest::newRow("missing") << QVariant() << -1;
}

void TestChatMessage::subtypes()
{
    QFETCH(QVariant, stored);
    QFETCH(int, index);
    ChatMessage m;
    if (stored.isValid())
        m.setContentParam(QStringLiteral("subtype"), stored);
    QCOMPARE(m.getSubtype(), index);
    // Only known subtypes are written back; -1 has no text to store.
    if (index >= 0) {
        ChatMessage again;
        again.setSubtype(index);
        QCOMPARE(again.getBusinessParam(QStringLiteral("subtype")), stored);
    }
}

// The whole text must be one code from the table: a blank before it or a character after it gives
// -1, and so does any type other than text.
void TestChatMessage::expressions_data()
{
    QTest::addColumn<uint>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::newRow("code") << 2u << "[真棒]" << 7;
    QTest::newRow("first code") << 2u << "[尴尬]" << 0;
    QTest::newRow("leading blank") << 2u << " [真棒]" << -1;
    QTest::newRow("within a text") << 2u << "[真棒]!" << -1;
    QTest::newRow("not a text message") << 12u << "[真棒]" << -1;
}

void TestChatMessage::expressions()
{
    QFETCH(uint, type);
    QFETCH(QString, text);
    QFETCH(int, index);
    ChatMessage m;
    m.setType(type);
    m.setText(text);
    QCOMPARE(ChatMessage::expressionIndex(&m), index);
}

void TestChatMessage::roomAndReadLists()
{
    HVMessage m;
    // The empty entry between b and c must not count as a person in the lists below.
    m.setRoommates(QStringLiteral("a,b,,c"));
    QVERIFY(ChatMessage::isRoommate(&m, QStringLiteral("b")));
    // Whole entries are compared, so "ab" does not match the neighbours a and b.
    QVERIFY(!ChatMessage::isRoommate(&m, QStringLiteral("ab")));
    QVERIFY(!ChatMessage::isReadBy(&m, QStringLiteral("a")));

    // Readers join without empty entries, once each.
    QVERIFY(ChatMessage::addReadmate(&m, QStringLiteral("a")));
    QCOMPARE(m.readmates(), QStringLiteral("a"));
    QVERIFY(ChatMessage::addReadmate(&m, QStringLiteral("c")));
    QVERIFY(!ChatMessage::addReadmate(&m, QStringLiteral("a")));
    QVERIFY(!ChatMessage::addReadmate(&m, QString()));
    QCOMPARE(m.readmates(), QStringLiteral("a,c"));
    QVERIFY(ChatMessage::isReadBy(&m, QStringLiteral("c")));
    QCOMPARE(ChatMessage::getReadmateList(&m), (QStringList { "a", "c" }));
    // The room without its readers, in room order: a, b, c less a and c leaves b.
    QCOMPARE(ChatMessage::getUnreadList(&m), QStringList { "b" });

    // An older read list with a leading comma still reads correctly.
    m.setReadmates(QStringLiteral(",a,a"));
    QCOMPARE(ChatMessage::getUnreadList(&m), (QStringList { "b", "c" }));
    QVERIFY(!ChatMessage::isRoommate(nullptr, QStringLiteral("a")));
}

void TestChatMessage::readReceiptText_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("room");
    QTest::addColumn<QString>("readers");
    QTest::addColumn<QString>("text"); // "-": null

    // Three in the room less one reader leaves two unread.
    QTest::newRow("one of three read") << "u1"
                                       << "a,b,c"
                                       << "a"
                                       << "2人未读";
    QTest::newRow("all read") << "u1"
                              << "a,b,c"
                              << "c,a,b"
                              << "全部已读";
    // Without anyone in the room nobody is unread, but that must give no text at all, not the one
    // for all read.
    QTest::newRow("empty room list") << "u1"
                                     << ""
                                     << ""
                                     << "-";
    QTest::newRow("only separators") << "u1"
                                     << ",,"
                                     << ""
                                     << "-";
    QTest::newRow("someone else's message") << "u2"
                                            << "a,b"
                                            << ""
                                            << "-";
    // Counting would say one unread; the strangers read nothing of the room.
    QTest::newRow("readers outside the room") << "u1"
                                              << "a,b,c"
                                              << "a,x"
                                              << "2人未读";
    // Subtracting lengths, 2 less 2, would say all read; the reader counts once, so b is still
    // unread.
    QTest::newRow("reader listed twice") << "u1"
                                         << "a,b"
                                         << "a,a"
                                         << "1人未读";
}

void TestChatMessage::readReceiptText()
{
    QFETCH(QString, sender);
    QFETCH(QString, room);
    QFETCH(QString, readers);
    QFETCH(QString, text);
    HVMessage m;
    m.setSenderId(sender);
    m.setRoommates(room);
    m.setReadmates(readers);
    const QString shown = ChatMessage::readReceiptText(&m);
    // isNull is checked directly because comparing with QString() would also accept an empty text
    // that is not null.
    if (text == QLatin1String("-"))
        QVERIFY(shown.isNull());
    else
        QCOMPARE(shown, text);
}

// State 0 means no usable file and 2 a file present; the later tests add 1 for a queued download
// and 4 for a started upload. A file of size 0 counts as missing.
void TestChatMessage::fileStates_data()
{
    QTest::addColumn<uint>("type");
    QTest::addColumn<QByteArray>("content"); // empty: file of size 0; "-": no file
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("audioState");

    QTest::newRow("file present") << 6u << QByteArray("data") << 2 << 0;
    QTest::newRow("file of size 0") << 6u << QByteArray() << 0 << 0;
    QTest::newRow("no file") << 6u << QByteArray("-") << 0 << 0;
    QTest::newRow("audio present") << 7u << QByteArray("mp3") << 2 << 1;
    QTest::newRow("audio missing") << 7u << QByteArray("-") << 0 << 0;
}

void TestChatMessage::fileStates()
{
    QFETCH(uint, type);
    QFETCH(QByteArray, content);
    QFETCH(int, state);
    QFETCH(int, audioState);

    const QString key = QStringLiteral("message/u2_%1_0001.dat").arg(++m_serial);
    // For "-" nothing is written, which leaves the path in the cache without a file.
    if (content != "-")
        writeFile(cachePath(key), content);
    ChatMessage m;
    m.setID(QStringLiteral("u2_state%1").arg(m_serial));
    m.setType(type);
    m.setUrl(key);
    ChatMessage::updateFileState(&m);
    // The path is filled in even when the file is missing, so a later download knows where to
    // write.
    QCOMPARE(m.getLocalPath(), cachePath(key));
    QCOMPARE(m.getFileState(), state);
    QCOMPARE(m.getFileProgress(), 0u);
    if (type == 7)
        QCOMPARE(m.getAudioState(), audioState);
    // Size is taken over from the file found, and the extension here is the key's ending; for a
    // missing file neither is checked.
    if (state == 2) {
        QCOMPARE(m.getSize(), qint64(content.size()));
        QCOMPARE(m.getExt(), QStringLiteral("dat"));
    }
}

// Tasks are found by message id. A second request for the same message must find the queued task
// and not add another.
void TestChatMessage::downloadQueuesOnce()
{
    const QString key = QStringLiteral("message/u2_dl_0001.txt");
    writeFile(cachePath(key), QByteArray()); // present but empty: not there
    ChatMessage m;
    m.setID(QStringLiteral("u2_download"));
    m.setType(6);
    m.setUrl(key);
    ChatMessage::downloadAttachment(&m);
    QCOMPARE(m.getFileState(), 1);
    const auto task = HVOssInterface::GetInstance()->getTaskItem(m.getID());
    QVERIFY(task);
    QCOMPARE(task->type, TaskDownload);
    QCOMPARE(task->prior, TaskPriorNormal);
    QCOMPARE(task->info.url, key);
    QCOMPARE(task->info.local_path, cachePath(key));
    ChatMessage::downloadAttachment(&m);
    // Compares the task itself, so replacing it with an equal one would fail as well.
    QCOMPARE(HVOssInterface::GetInstance()->getTaskItem(m.getID()), task);
    // Still queued after a restart of the view: state 1 from the queue.
    ChatMessage again;
    again.setID(m.getID());
    again.setType(6);
    again.setUrl(key);
    // The new object has no state of its own and the cached file is empty, so 1 can only come from
    // the queued task with the same id.
    ChatMessage::updateFileState(&again);
    QCOMPARE(again.getFileState(), 1);

    ChatMessage audio;
    audio.setID(QStringLiteral("u2_audio"));
    audio.setType(7);
    audio.setUrl(QStringLiteral("message/u2_dl_0002.mp3"));
    ChatMessage::downloadAttachment(&audio);
    // Audio is queued ahead of other files, which get normal priority.
    QCOMPARE(HVOssInterface::GetInstance()->getTaskItem(audio.getID())->prior, TaskPriorHigh);

    ChatMessage link;
    link.setID(QStringLiteral("u2_link"));
    link.setType(11);
    // A link message keeps its key in "linkImg" and not in the url, and the image is cached under
    // that key.
    link.setContentParam(QStringLiteral("linkImg"), QStringLiteral("goods/g1.jpg"));
    ChatMessage::downloadAttachment(&link);
    QCOMPARE(HVOssInterface::GetInstance()->getTaskItem(link.getID())->info.local_path,
        cachePath(QStringLiteral("goods/g1.jpg")));
}

// A local thumbnail is enough to show an image, so it counts as present although the full picture
// is not in the cache.
void TestChatMessage::imageThumbnailCounts()
{
    const QString thumb = m_home->filePath(QStringLiteral("thumb.png"));
    writeFile(thumb, "png");
    ChatMessage m;
    m.setID(QStringLiteral("u2_image"));
    m.setType(5);
    m.setUrl(QStringLiteral("message/u2_img_0001.png"));
    m.setThumb1000LocalPath(thumb);
    ChatMessage::downloadAttachment(&m);
    // The thumbnail does not stop the full image from being queued.
    QCOMPARE(m.getFileState(), 1);
    ChatMessage::updateFileState(&m);
    // The download is still queued, yet the state is 2: the thumbnail is looked at before the
    // queue.
    QCOMPARE(m.getFileState(), 2);
    QVERIFY(ChatMessage::isImageFile(&m));
}

// Keys become paths under the cache folder, so none may lead out of it. The first one, for
// instance, would climb from message up to rec and end as rec/x.txt.
void TestChatMessage::unsafeKeysAreRefused_data()
{
    QTest::addColumn<uint>("type");
    QTest::addColumn<QString>("key");

    QTest::newRow("parent segments") << 6u << "message/../../../x.txt";
    // Percent codes in either letter case count as the characters they stand for, otherwise the
    // dots would pass unnoticed.
    QTest::newRow("encoded parent") << 6u << "message/%2e%2e/%2E%2E/x.txt";
    QTest::newRow("absolute") << 6u << "/etc/passwd";
    QTest::newRow("backslash") << 6u << "message\\..\\x.txt";
    QTest::newRow("encoded backslash") << 6u << "message%5cx.txt";
    // Joined from parts so that the NUL really is inside the string; a path passed on as a C
    // string would end there and lose its extension.
    QTest::newRow("NUL") << 7u << QStringLiteral("message/x") + QChar(0) + QStringLiteral(".mp3");
    QTest::newRow("address with parent") << 5u << "http://bucket.example.com/../../x.png";
    QTest::newRow("goods image") << 11u << "../x.jpg";
}

void TestChatMessage::unsafeKeysAreRefused()
{
    QFETCH(uint, type);
    QFETCH(QString, key);
    QVERIFY(!ChatMessage::isSafeObjectKey(key));
    ChatMessage m;
    m.setID(QStringLiteral("u2_unsafe%1").arg(++m_serial));
    m.setType(type);
    m.setUrl(key);
    // Set for every type, as type 11 reads its key from here and the others from the url.
    m.setContentParam(QStringLiteral("linkImg"), key);
    // Each look at the key refuses it: state, presence, then the download.
    for (int i = 0; i < (type == 11 ? 1 : 3); ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused object key")));
    // The expected warnings are registered beforehand, one per check of the key, and Qt Test fails
    // when one does not come. Adding or dropping a check in the download path therefore changes
    // the count above.
    ChatMessage::downloadAttachment(&m);
    QVERIFY(!HVOssInterface::GetInstance()->getTaskItem(m.getID()));
    QVERIFY(m.getLocalPath().isEmpty());
    // Only 1 is ruled out: a refused message must not look as if its download were under way.
    QVERIFY(m.getFileState() != 1);
}

void TestChatMessage::prepareImage()
{
    ChatMessage m;
    m.setID(QStringLiteral("u2_prepare"));
    m.setType(5);
    m.setUrl(QStringLiteral("message/u2_prep_0001.png"));
    // Sets the local path and, as the file is not there yet, queues its download in one call.
    ChatMessage::prepareImage(&m);
    QCOMPARE(m.getLocalPath(), cachePath(QStringLiteral("message/u2_prep_0001.png")));
    QVERIFY(HVOssInterface::GetInstance()->getTaskItem(m.getID()));

    ChatMessage refused;
    refused.setID(QStringLiteral("u2_prepare_refused"));
    refused.setType(5);
    refused.setUrl(QStringLiteral("message/../../x.png"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused object key")));
    ChatMessage::prepareImage(&refused);
    // A refused key leaves the path empty, so no caller can open something outside the cache.
    QVERIFY(refused.getLocalPath().isEmpty());
    QVERIFY(!HVOssInterface::GetInstance()->getTaskItem(refused.getID()));
}

// An upload makes up the object key, writes it into the message's url and queues the local file
// under it.
void TestChatMessage::uploadGetsObjectKey()
{
    const QString local = m_home->filePath(QStringLiteral("pick/photo.png"));
    writeFile(local, "png-data");
    ChatMessage m;
    m.setID(QStringLiteral("u1_upload"));
    m.setType(5);
    m.setLocalPath(local);
    m.setExt(QStringLiteral("png"));
    ChatMessage::startUpload(&m);
    QCOMPARE(m.getFileState(), 4);
    // The key consists of the own user's id, the time in milliseconds with 13 digits, four more
    // digits and the extension set above.
    QVERIFY2(QRegularExpression(QStringLiteral("^message/u1_\\d{13}_\\d{4}\\.png$")).match(m.getUrl()).hasMatch(),
        qPrintable(m.getUrl()));
    const auto task = HVOssInterface::GetInstance()->getTaskItem(m.getID());
    QVERIFY(task);
    QCOMPARE(task->type, TaskUpload);
    QCOMPARE(task->info.url, m.getUrl());
    QCOMPARE(task->info.local_path, local);
    QCOMPARE(task->info.size, qint64(8));

    // A resend keeps its key.
    const QString key = m.getUrl();
    // A new key on a second try would leave the message pointing at a different object from the
    // task already queued.
    ChatMessage::startUpload(&m);
    QCOMPARE(m.getUrl(), key);
}

// With user, time and extension fixed, only the four digits can tell keys apart. They must not be
// plain random draws: 201 draws out of 10000 would hold about two equal pairs on average.
void TestChatMessage::objectKeysInOneMillisecond()
{
    const QString key = ChatMessage::makeObjectKey(QStringLiteral("u1"), 1700000000123ull, QStringLiteral("jpg"));
    QVERIFY(QRegularExpression(QStringLiteral("^message/u1_1700000000123_\\d{4}\\.jpg$")).match(key).hasMatch());
    QSet<QString> keys { key };
    for (int i = 0; i < 200; ++i)
        keys.insert(ChatMessage::makeObjectKey(QStringLiteral("u1"), 1700000000123ull, QStringLiteral("jpg")));
    QCOMPARE(keys.size(), 201);
}

// Runs with a core application only, as nothing here needs widgets or a display.
QTEST_GUILESS_MAIN(TestChatMessage)
#include "tst_chatmessage.moc"
