// Sending from the chat panel to a second account through a real prosody,
// with attachments uploaded to the fake object store first.
#include "ApiServiceBase.h"
#include "AttachmentSendQueue.h"
#include "CChatViewBase.h"
#include "CHVChatViewItem.h"
#include "CHVChatViewScene.h"
#include "CHVRichEdit.h"
#include "CRiskTip.h"
#include "CTKSGraphicsView.h"
#include "ChatMessage.h"
#include "ChatSession.h"
#include "DefaultPersistenceService.h"
#include "EventMessageReceiver.h"
#include "FakeOssServer.h"
#include "FakeRestServer.h"
#include "FileMessage.h"
#include "HVConfiger.h"
#include "HVContextServiceImpl.h"
#include "HVLoginInfo.h"
#include "HVOssEvent.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVSessionListManager.h"
#include "HVUser.h"
#include "IContextService.h"
#include "IHVCodec.h"
#include "IImAccountService.h"
#include "ImTestConfig.h"
#include "MsgChatViewForm.h"
#include "MsgTransferWidget.h"
#include "ProsodyRooms.h"
#include "ProsodyServer.h"
#include "SessionData.h"
#include "TestHome.h"
#include "XmppProbe.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QtTest>

namespace {

IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// Bodies "<id>|<type>|<time>|<url>|<text>": enough to see what arrived, in
// which order, and under which object key.
class FieldCodec final : public IHVCodec
{
public:
    // The body has no escaping, so a text containing '|' would split into more than five parts,
    // and both Decode and receivedIn ignore such a body. Test texts must stay free of that
    // character.
    QString Encode(HVMessage message) override
    {
        const ChatMessage chat(message);
        return QStringList { message.getID(), QString::number(message.getType()), QString::number(message.getTime()),
            chat.getUrl(), chat.getText() }
            .join(QLatin1Char('|'));
    }
    // Only id, type and text are taken from the body; the time and url fields are not read. A body
    // without exactly five parts leaves the message as it was.
    void Decode(HVMessage& message, QString body) override
    {
        const QStringList parts = body.split(QLatin1Char('|'));
        if (parts.size() == 5) {
            message.setID(parts.at(0));
            message.setType(parts.at(1).toUInt());
            ChatMessage(message).setText(parts.at(4));
        }
    }
    void DecodePubSub(HVMessage&, QHash<QString, QVariant>) override { }
};

// The zero defaults and empty id let a Received that was never filled be told from one that
// arrived; textImageTextArriveInOrder relies on that.
struct Received
{
    QString id;
    uint type = 0;
    quint64 time = 0;
    QString url;
    QString text;
};

// As the program does: the restore walks the session list.
class SessionListBusiness final : public LoginOnly
{
public:
    void DefineLists() override
    {
        HVPlatform::instance()->getContextService()->DefineList(QStringLiteral("Session"), new HVSessionListManager);
    }
};

// Makes sendPicture callable from the tests and notes pictures at the moment of sending, which
// shows their order without depending on when the uploads finish.
class Panel : public CChatViewBase
{
public:
    explicit Panel(const QString& id)
        : CChatViewBase(nullptr, id)
    {
    }
    using CChatViewBase::sendPicture;

    // The width of each picture as it goes out, in order.
    QList<int> sentWidths;

protected:
    // The width is read before the base class handles the message. A missing picWidth would be
    // recorded as 0 rather than skipped, so the length of sentWidths still counts the pictures.
    void beforeSendMessage(HVMessage& message) override
    {
        if (message.getType() == 5)
            sentWidths << ChatMessage(message).getBusinessParam(QStringLiteral("picWidth")).toInt();
        CChatViewBase::beforeSendMessage(message);
    }
};

// sendEvent delivers synchronously, so the event can live on the stack and whatever the key press
// triggers directly has run by the time this returns.
void sendEnter(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(target, &press);
}

} // namespace

class TestChatPanelSend : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void textImageTextArriveInOrder();
    void inputImageParts_data();
    void inputImageParts();
    void twoPicturesInOneSecondBothArrive();
    void attachmentIsSentAfterThePanelClosed();
    void failedUploadStaysPending();
    void uploadingMessageOfAnEarlierRunIsTakenUp();
    void quickReplyAndExpressionAreTextMessages();
    void stickRequestIsSent();
    void forwardingSendsCopiesToEachTarget();

private:
    // The session id doubles as the room's local part, so the same id serves for joining as bob
    // and for filtering what he received.
    QString roomJid(const QString& room) const { return room + QLatin1Char('@') + m_prosody.mucDomain(); }
    // Returns an empty string if bob was not seen in the room in time; callers must check for that
    // before using the id.
    QString createRoomWithBob();
    // Bob's messages from that room, by arrival.
    QList<Received> receivedIn(const QString& room) const;
    QString writeImage(const QString& name, QSize size, QColor color) const;

    // Members are built in this order and destroyed in reverse, so bob's probe would go before the
    // servers even without the reset in cleanupTestCase.
    TestHome m_home;
    ProsodyServer m_prosody { ProsodyRooms::options() };
    FakeRestServer m_server;
    FakeOssServer m_oss;
    std::unique_ptr<XmppProbe> m_bob;
    QTemporaryDir m_files;
};

// The servers have to run before anything connects to them, and the platform needs its codec and
// session list before the login. A failure here makes QtTest skip every test function.
void TestChatPanelSend::initTestCase()
{
    QVERIFY2(ProsodyRooms::startPeers(m_prosody, m_home, m_server), qPrintable(m_prosody.lastError()));
    m_server.setDefaultReply(FakeRestServer::json(QVariantMap { { "retCode", "200" }, { "result", QVariant() } }));
    QVERIFY(m_oss.start());
    QVERIFY(HVOssInterface::GetInstance()->InitOss(m_oss.endpoint(), m_oss.accessKeyId(), m_oss.accessKeySecret(),
        m_oss.bucket(), QStringLiteral("oss.example.com")));
    HVPlatform::instance()->setLoginTimings(0, 20);
    HVPlatform::instance()->init(new SessionListBusiness, new DefaultPersistenceService, new FieldCodec);

    ProsodyRooms::setMe(QStringLiteral("Li"));
    m_bob = ProsodyRooms::connectBob(m_prosody);
    QVERIFY(m_bob);
    QVERIFY(ProsodyRooms::logIn());
    // The tests take 1001 for granted as the sender of their own messages and as the prefix of new
    // message ids, so a different account is caught here.
    QCOMPARE(ctx()->GetMySelf()->getID(), QStringLiteral("1001"));
    HVOssInterface::GetInstance()->setUserPhoneSource([] { return QStringLiteral("13800001001"); });
}

void TestChatPanelSend::cleanupTestCase()
{
    HVPlatform::instance()->uninit();
    m_bob.reset();
}

// Runs before each test function and each data row. Only the recorded REST requests are cleared:
// sessions, stored objects and bob's messages carry over, which is why each test works in rooms of
// its own.
void TestChatPanelSend::init()
{
    m_server.clearRequests();
}

// Creates a group session holding 1001 and 2002, joins it as bob, and returns its id only once a
// message sent to the room has reached him. Without that wait, a test's first message could go out
// before he is in.
QString TestChatPanelSend::createRoomWithBob()
{
    ChatSession local;
    local->setID(ChatSession::newSessionId(ChatSessionGroup, QString()));
    local->setType(HV_SESSION_ROOM);
    local->addUser(QStringLiteral("1001"));
    local->addUser(QStringLiteral("2002"));
    ChatSession::createSession(local.session(), true, false);
    const QString id = local->getID();
    ProsodyRooms::enterRoom(*m_bob, roomJid(id));
    // A marker through the room tells that bob is in it.
    HVMessage marker;
    // The codec puts the id first, so the marker's body starts with "marker-", the prefix by which
    // receivedIn leaves it out.
    marker.setID(QStringLiteral("marker-") + id);
    marker.setType(2);
    marker.setSessionId(id);
    QDeadlineTimer deadline(15000);
    // The marker is sent again on each round, because one sent before bob has joined may never
    // reach him. Several copies can therefore arrive, some after this method has returned, so they
    // have to be filtered by prefix and not by count.
    while (!m_bob->hasBody(marker.getID())) {
        if (deadline.hasExpired())
            return QString();
        HVPlatform::instance()->getImAccountService()->SendIMMessage(id, marker);
        // The test object is not destroyed while it runs, so the signal never comes and the wait
        // lasts its full 200 ms with the event loop running, which lets the network traffic
        // proceed.
        QSignalSpy never(this, &QObject::destroyed);
        never.wait(200);
    }
    return id;
}

// Rebuilds the list from everything bob has received on each call, so a QTRY macro can poll it
// until the expected number is reached.
QList<Received> TestChatPanelSend::receivedIn(const QString& room) const
{
    QList<Received> list;
    for (const ProbeMessage& m : m_bob->messages()) {
        // Bob's probe collects the messages of all rooms in one list; the room's address in the
        // stanza is what separates them.
        if (!m.xml.contains(roomJid(room)) || m.body.startsWith(QLatin1String("marker-")))
            continue;
        const QStringList parts = m.body.split(QLatin1Char('|'));
        if (parts.size() != 5)
            continue;
        list.append({ parts.at(0), parts.at(1).toUInt(), parts.at(2).toULongLong(), parts.at(3), parts.at(4) });
    }
    return list;
}

// The suffix of the name decides the file format. An empty result means the file could not be
// saved; reusing a name overwrites the earlier file.
QString TestChatPanelSend::writeImage(const QString& name, QSize size, QColor color) const
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const QString path = m_files.filePath(name);
    return image.save(path) ? path : QString();
}

void TestChatPanelSend::textImageTextArriveInOrder()
{
    const QString room = createRoomWithBob();
    QVERIFY(!room.isEmpty());
    const QString picture = writeImage(QStringLiteral("input.png"), QSize(300, 200), Qt::blue);
    Panel panel(room);
    panel.show();
    CHVRichEdit* input = panel.form()->textEditSendMsg;
    input->insertPlainText(QStringLiteral("first "));
    input->insertImage(picture);
    input->insertPlainText(QStringLiteral(" then"));
    sendEnter(input);
    // One leftover part is tolerated here, since the next check requires the remaining text to be
    // blank.
    QVERIFY(input->getRichTextParts().size() <= 1);
    QVERIFY(input->toPlainText().trimmed().isEmpty());

    QTRY_COMPARE_WITH_TIMEOUT(receivedIn(room).size(), 3, 15000);
    // The three are matched by type and text and not by position: the picture waits for its
    // upload, so the text typed after it may reach bob first.
    Received first, image, then;
    for (const Received& r : receivedIn(room)) {
        if (r.type == 5)
            image = r;
        else if (r.text == QLatin1String("first "))
            first = r;
        else if (r.text == QLatin1String(" then"))
            then = r;
    }
    // An empty id means that no received message matched, which a count of three alone would not
    // reveal.
    QVERIFY(!first.id.isEmpty() && !image.id.isEmpty() && !then.id.isEmpty());
    QVERIFY(first.id != image.id && image.id != then.id && first.id != then.id);
    QVERIFY(first.id.startsWith(QLatin1String("1001_")));
    // Each was built in turn, so their times keep the input's order.
    QVERIFY(first.time <= image.time && image.time <= then.time);
    // The picture arrives only once its object is stored.
    QVERIFY(m_oss.hasObject(image.url));
    // Compared byte for byte: a 300x200 picture is stored exactly as the file on disk, not
    // re-encoded.
    QFile original(picture);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(m_oss.object(image.url), original.readAll());

    // The panel stored its own copies, marked as mine.
    for (const QString& id : { first.id, image.id, then.id })
        QCOMPARE(ChatSession::findMessage(room, id)->getSenderId(), QStringLiteral("1001"));
}

void TestChatPanelSend::inputImageParts_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("sent");
    QTest::newRow("plain path") << "" << true << true;
    QTest::newRow("file URL") << "file://" << true << true;
    QTest::newRow("file URL in capitals") << "FILE://" << true << false;
    QTest::newRow("not a picture") << "" << false << false;
}

// Needs no second account: the outcome is read from the messages the panel adds to the local
// session and from the tip it shows.
void TestChatPanelSend::inputImageParts()
{
    QFETCH(QString, prefix);
    QFETCH(bool, picture);
    QFETCH(bool, sent);
    // Counts the data rows, giving jzt_1_parts_1 to jzt_1_parts_4, so messages of an earlier row
    // are not counted in a later one.
    static int row = 0;
    const QString room = QStringLiteral("jzt_1_parts_%1").arg(++row);
    HVSession session;
    session.setID(room);
    session.setType(HV_SESSION_ROOM);
    ctx()->OnAddSession(session);
    QString path = writeImage(QStringLiteral("part.png"), QSize(20, 10), Qt::yellow);
    // The file keeps a .png name but holds plain text, so it can be refused only for its content
    // and not for its suffix.
    if (!picture) {
        path = m_files.filePath(QStringLiteral("fake.png"));
        QFile fake(path);
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("not a picture at all");
    }
    Panel panel(room);
    CHVRichEdit* input = panel.form()->textEditSendMsg;
    // The editor is handed a small image of its own under the given name, so the part looks the
    // same in each row and the name is the only link to the file on disk.
    QImage shown(8, 8, QImage::Format_RGB32);
    shown.fill(Qt::yellow);
    input->insertPlainText(QStringLiteral("see "));
    input->textCursor().insertImage(shown, prefix + path);
    // Both parts are in the input even in the rows that expect no picture, so it is the sending
    // that leaves the picture out, not the editor.
    QCOMPARE(input->getRichTextParts().size(), 2);
    panel.on_pushButtonSendMsg_clicked();

    QStringList images;
    int texts = 0;
    for (HVMessage* m : ChatSession::findSession(room)->getMsgList()) {
        if (m->getType() == 5)
            images << ChatMessage(*m).getLocalPath();
        // The comparison adds 1 for a text and 0 otherwise. The total must be 1 in every row: a
        // refused picture does not hold back the text beside it.
        texts += m->getType() == 2;
    }
    QCOMPARE(texts, 1);
    QCOMPARE(images, sent ? QStringList { path } : QStringList());
    // A picture left out is named to the user; nothing is said when all went out.
    CRiskTip* tip = panel.riskTip();
    // The tip may be null when there was nothing to report, so it is tested before isHidden is
    // called.
    QCOMPARE(tip && !tip->isHidden(), !sent);
    if (!sent) {
        const QList<QLabel*> labels = tip->findChildren<QLabel*>();
        QCOMPARE(labels.size(), 2);
        const QString text = labels.at(1)->text();
        QVERIFY2(text.contains(QFileInfo(path).fileName()) && text.contains(QStringLiteral("未发送")), qPrintable(text));
    }
}

void TestChatPanelSend::twoPicturesInOneSecondBothArrive()
{
    const QString room = createRoomWithBob();
    QVERIFY(!room.isEmpty());
    // 1600x900 against 30x30 gives the first picture far more work than the second; if each were
    // sent as soon as it was ready, the small one could overtake it.
    const QString a = writeImage(QStringLiteral("a.png"), QSize(1600, 900), Qt::red);
    const QString b = writeImage(QStringLiteral("b.png"), QSize(30, 30), Qt::green);
    Panel panel(room);
    panel.sendPicture(a);
    panel.sendPicture(b);
    // Each is read and scaled off the GUI thread; they keep the order chosen,
    // however long the larger takes.
    QTRY_COMPARE_WITH_TIMEOUT(panel.sentWidths.size(), 2, 15000);
    QCOMPARE(panel.sentWidths, QList<int>({ 1600, 30 }));
    QTRY_COMPARE_WITH_TIMEOUT(receivedIn(room).size(), 2, 15000);
    const QList<Received> got = receivedIn(room);
    // Under a shared key the second upload would replace the first, and both messages would show
    // the same picture. The distinct keys here and the distinct contents below rule that out.
    QVERIFY(got.at(0).url != got.at(1).url);
    for (const Received& r : got) {
        QCOMPARE(r.type, 5u);
        QVERIFY(m_oss.hasObject(r.url));
    }
    QVERIFY(m_oss.object(got.at(0).url) != m_oss.object(got.at(1).url));
}

void TestChatPanelSend::attachmentIsSentAfterThePanelClosed()
{
    const QString room = createRoomWithBob();
    QVERIFY(!room.isEmpty());
    const QString path = m_files.filePath(QStringLiteral("report.txt"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(100000, 'r'));
    }
    QString id;
    {
        // No event loop is run inside this block, so the panel is destroyed while the message
        // still waits in the queue. The upload and the sending then have to finish without it.
        Panel panel(room);
        panel.sendFile(path);
        const QList<HVMessage*> messages = ChatSession::findSession(room)->getMsgList();
        for (HVMessage* m : messages)
            if (m->getType() == 6)
                id = m->getID();
        QVERIFY(!id.isEmpty());
        // The state is set and the queue holds the message as soon as sendFile returns, before any
        // result can have been handled on this thread.
        QCOMPARE(ChatMessage(*ChatSession::findMessage(room, id)).getFileState(), int(ChatMessage::FileUploading));
        QVERIFY(AttachmentSendQueue::instance()->contains(id));
        // The upload's result is delivered through the event loop: the
        // panel is gone before it arrives.
    }
    QTRY_COMPARE_WITH_TIMEOUT(receivedIn(room).size(), 1, 15000);
    const Received got = receivedIn(room).at(0);
    QCOMPARE(got.id, id);
    QCOMPARE(got.type, 6u);
    QVERIFY(m_oss.hasObject(got.url));
    // The entry leaves the queue and the state moves to uploaded once the message has gone out, so
    // a later restore will not send it again.
    QVERIFY(!AttachmentSendQueue::instance()->contains(id));
    QCOMPARE(ChatMessage(*ChatSession::findMessage(room, id)).getFileState(), int(ChatMessage::FileUploaded));
}

void TestChatPanelSend::failedUploadStaysPending()
{
    const QString room = createRoomWithBob();
    QVERIFY(!room.isEmpty());
    const QString path = m_files.filePath(QStringLiteral("fails.txt"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("will fail");
    }
    // The key is made from a fixed time, so it is known beforehand and the fake store can be told
    // to refuse exactly this upload. That is also why the message is filled in by hand instead of
    // going through sendFile.
    const QString key = ChatMessage::makeObjectKey(QStringLiteral("1001"), 2000, QStringLiteral("txt"));
    m_oss.failNext("PUT", key, QString(), 500);
    Panel panel(room);
    // The spy must exist before sendMessage starts the upload, or a quick failure could be missed.
    QSignalSpy finished(HVOssInterface::GetInstance()->eventObject(), &HVOssEvent::UploadFinished);
    FileMessage message;
    message.setSessionId(room);
    message.setLocalPath(path);
    message.setName(QStringLiteral("fails.txt"));
    message.setExt(QStringLiteral("txt"));
    message.setSize(9);
    message.setUrl(key);
    panel.sendMessage(message);
    // The spy records on the transfer's thread; the queue hears of it later
    // on this one.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
    // 4294967295 is 2^32 - 1, which is -1 held in an unsigned 32-bit value; a failed upload
    // reports it as its second argument.
    QCOMPARE(finished.at(0).at(1).toUInt(), 4294967295u);
    const HVFileInfo file = finished.at(0).at(0).value<HVFileInfo>();
    QCOMPARE(file.url, key);
    const QString id = file.msg_id;
    // Handles what is already posted to this thread, so the check that follows sees the queue
    // after the failure was reported and not merely before.
    QCoreApplication::processEvents();
    QVERIFY(AttachmentSendQueue::instance()->contains(id));
    // A text sent afterwards arrives alone.
    panel.OnSendQuickReply(QStringLiteral("after"));
    // A count of one, with the text as its content, shows both that the failed file did not reach
    // bob and that it does not block later messages.
    QTRY_COMPARE_WITH_TIMEOUT(receivedIn(room).size(), 1, 15000);
    QCOMPARE(receivedIn(room).at(0).text, QStringLiteral("after"));
    QVERIFY(AttachmentSendQueue::instance()->contains(id));
}

void TestChatPanelSend::uploadingMessageOfAnEarlierRunIsTakenUp()
{
    const QString room = createRoomWithBob();
    QVERIFY(!room.isEmpty());
    const QString path = m_files.filePath(QStringLiteral("left.txt"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("left uploading");
    }
    // As an earlier run left it: stored, marked uploading, never sent.
    ChatMessage left;
    left.setType(6);
    left.setID(QStringLiteral("1001_earlier"));
    left.setSessionId(room);
    left.setSenderId(QStringLiteral("1001"));
    left.setLocalPath(path);
    left.setName(QStringLiteral("left.txt"));
    left.setExt(QStringLiteral("txt"));
    // The length of "left uploading", the 14 bytes written above.
    left.setSize(14);
    left.setUrl(ChatMessage::makeObjectKey(QStringLiteral("1001"), 1000, QStringLiteral("txt")));
    left.setFileState(ChatMessage::FileUploading);
    ctx()->OnAddMessage(left, false);
    // Someone else's message in that state is not mine to send.
    ChatMessage foreign;
    // copy has to come before the new id and sender, or it would overwrite them. The two messages
    // then differ in nothing else, so the sender alone must decide which one is taken up.
    foreign.copy(left);
    foreign.setID(QStringLiteral("2002_other"));
    foreign.setSenderId(QStringLiteral("2002"));
    ctx()->OnAddMessage(foreign, false);

    AttachmentSendQueue::instance()->restoreFromStore();
    QVERIFY(AttachmentSendQueue::instance()->contains(QStringLiteral("1001_earlier")));
    QVERIFY(!AttachmentSendQueue::instance()->contains(QStringLiteral("2002_other")));
    // Only one message may arrive although two were stored as uploading.
    QTRY_COMPARE_WITH_TIMEOUT(receivedIn(room).size(), 1, 15000);
    QCOMPARE(receivedIn(room).at(0).id, QStringLiteral("1001_earlier"));
    QVERIFY(m_oss.hasObject(left.getUrl()));
    // Taken up once: a second pass finds nothing left.
    QCOMPARE(ChatMessage(*ChatSession::findMessage(room, QStringLiteral("1001_earlier"))).getFileState(),
        int(ChatMessage::FileUploaded));
    // The message is now marked uploaded, so this pass must not queue it a second time.
    AttachmentSendQueue::instance()->restoreFromStore();
    QVERIFY(!AttachmentSendQueue::instance()->contains(QStringLiteral("1001_earlier")));
}

// No upload is involved here, so the replies are compared by position, unlike the picture test.
void TestChatPanelSend::quickReplyAndExpressionAreTextMessages()
{
    const QString room = createRoomWithBob();
    QVERIFY(!room.isEmpty());
    Panel panel(room);
    panel.OnSendQuickReply(QStringLiteral("您好，请稍等"));
    panel.onExpressionSelected(10);
    panel.onExpressionSelected(11);
    QTRY_COMPARE_WITH_TIMEOUT(receivedIn(room).size(), 3, 15000);
    const QList<Received> got = receivedIn(room);
    QStringList texts;
    for (const Received& r : got) {
        QCOMPARE(r.type, 2u);
        texts << r.text;
    }
    // Expression 10 gives the bracketed text, while 11 gives an empty one and is still sent as
    // type 2. Its body ends in '|', and since split keeps empty parts it still counts five and is
    // not dropped by receivedIn.
    QCOMPARE(texts, (QStringList { QStringLiteral("您好，请稍等"), QStringLiteral("[正在忙]"), QString() }));
}

void TestChatPanelSend::stickRequestIsSent()
{
    const QString room = createRoomWithBob();
    QVERIFY(!room.isEmpty());
    Panel panel(room);
    panel.on_pushButtonApplyStick_clicked(false);
    QTRY_COMPARE_WITH_TIMEOUT(receivedIn(room).size(), 1, 15000);
    const Received got = receivedIn(room).at(0);
    QCOMPARE(got.type, 12u);
    // The text begins with the name given to setMe in initTestCase.
    QCOMPARE(got.text, QStringLiteral("Li请求对方置顶聊天"));
    QVERIFY(got.id.startsWith(QLatin1String("1001_")));
}

void TestChatPanelSend::forwardingSendsCopiesToEachTarget()
{
    const QString roomA = createRoomWithBob();
    const QString roomB = createRoomWithBob();
    QVERIFY(!roomA.isEmpty() && !roomB.isEmpty());
    // The source conversation, with a text and a picture already sent.
    const QString source = QStringLiteral("jzt_1_fwdsrc");
    HVSession session;
    session.setID(source);
    session.setType(HV_SESSION_ROOM);
    ctx()->OnAddSession(session);
    ChatMessage text;
    text.setID(QStringLiteral("2002_text"));
    text.setType(2);
    text.setSessionId(source);
    text.setSenderId(QStringLiteral("2002"));
    text.setTime(1000);
    text.setText(QStringLiteral("forward me"));
    // Its writer's name and organisation, as her body brought them.
    text.setLocalParam(QStringLiteral("nick"), QStringLiteral("Na"));
    text.setLocalParam(QStringLiteral("userId"), QStringLiteral("2"));
    text.setLocalParam(QStringLiteral("organAbbr"), QStringLiteral("NaCo"));
    ctx()->OnAddMessage(text, false);
    ChatMessage picture;
    picture.setID(QStringLiteral("2002_pic"));
    picture.setType(5);
    picture.setSessionId(source);
    picture.setSenderId(QStringLiteral("2002"));
    picture.setTime(2000);
    // No object is stored under this key, so the last check of the test can tell a reused url from
    // a fresh upload.
    picture.setUrl(QStringLiteral("message/2002_2000_0001.png"));
    ctx()->OnAddMessage(picture, false);

    Panel panel(source);
    panel.loadSessionMessages();
    CTKSGraphicsView* view = panel.form()->graphicsViewChat;
    view->setAllCanSelected(true, true);
    for (const QString& id : { QStringLiteral("2002_pic"), QStringLiteral("2002_text") })
        view->getScene()->ItemSelectMap()[view->messageItem(id)] = true;
    // The picture was ticked first, yet the text comes first: the ids follow the conversation
    // (times 1000 and 2000), not the order of ticking. The copies must go out in this same order.
    QCOMPARE(view->getSelectedMsgIds(), (QStringList { QStringLiteral("2002_text"), QStringLiteral("2002_pic") }));
    panel.onSelectItem();
    Ui::msgchatview* ui = panel.form();
    QVERIFY(!ui->widgetTransferMsg->isHidden());

    // Two real rooms, a room with no session and an unknown user. The bad ones are placed between
    // the good ones below, so that roomB gets its copies only if a failing target does not end the
    // run.
    SelectTarget a;
    a.kind = 2;
    a.roomId = roomA;
    SelectTarget gone;
    gone.kind = 2;
    gone.roomId = QStringLiteral("jzt_1_nosuchroom");
    SelectTarget stranger;
    stranger.kind = 0;
    stranger.buId = QStringLiteral("9999");
    SelectTarget b = a;
    b.roomId = roomB;
    // The bar's "转发" asks the view's forward chooser, the member picker that a
    // single message's forward opens; cancelled, nothing goes out.
    int chooserUnion = -1;
    int asked = 0;
    QList<SelectTarget> chosen;
    // The locals are captured by reference, so one chooser serves both calls: the first returns
    // the still empty list, which counts as cancelling, and the second returns the targets filled
    // in between.
    view->actions().chooseForwardTargets = [&](QWidget* parent, int unionId) {
        ++asked;
        chooserUnion = unionId;
        // A failing QCOMPARE executes a plain return, which does not compile in a lambda that
        // returns a list. The inner void lambda gives it a place to return from; a failure is
        // still recorded.
        [&] { QCOMPARE(parent, static_cast<QWidget*>(&panel)); }();
        return chosen;
    };
    panel.onTransferMsg();
    QCOMPARE(asked, 1);
    // Cancelled: the selection stays for another try.
    QVERIFY(!ui->widgetTransferMsg->isHidden());
    QCOMPARE(view->getSelectedMsgIds().size(), 2);

    chosen = { a, gone, stranger, b };
    panel.onTransferMsg();
    QCOMPARE(asked, 2);
    QCOMPARE(chooserUnion, 0);
    // Sent: the bar gives way to the input, nothing stays ticked.
    QVERIFY(ui->widgetTransferMsg->isHidden());
    QVERIFY(!ui->groupBoxSendmsg->isHidden());
    QVERIFY(view->getSelectedMsgIds().isEmpty());

    for (const QString& room : { roomA, roomB }) {
        QTRY_COMPARE_WITH_TIMEOUT(receivedIn(room).size(), 2, 15000);
        const QList<Received> got = receivedIn(room);
        QCOMPARE(got.at(0).type, 2u);
        QCOMPARE(got.at(0).text, QStringLiteral("forward me"));
        QCOMPARE(got.at(1).type, 5u);
        QCOMPARE(got.at(1).url, QStringLiteral("message/2002_2000_0001.png"));
        for (const Received& r : got)
            QVERIFY(r.id.startsWith(QLatin1String("1001_")));
    }
    // Each target gets a copy with an id of its own, not one message sent twice.
    QVERIFY(receivedIn(roomA).at(0).id != receivedIn(roomB).at(0).id);
    // The copies kept here are the user's own lines: none is drawn under
    // the first writer's name, avatar or organisation.
    for (const QString& room : { roomA, roomB }) {
        const QString copyId = receivedIn(room).at(0).id;
        // The pointer is dereferenced on the next line, so the test first waits until the stored
        // copy can be found.
        QTRY_VERIFY(ChatSession::findMessage(room, copyId));
        const ChatMessage copy(*ChatSession::findMessage(room, copyId));
        QCOMPARE(copy.getSenderId(), QStringLiteral("1001"));
        // A parameter that is not set gives an invalid QVariant, whose toString is empty, so this
        // accepts both removed and emptied values.
        for (const char* key : { "nick", "userId", "organAbbr" })
            QCOMPARE(copy.getLocalParam(QLatin1String(key)).toString(), QString());
    }
    // The originals stay as they were; nothing was uploaded again.
    HVMessage* original = ChatSession::findMessage(source, QStringLiteral("2002_text"));
    // Forwarding has to work on copies: changing the session or sender on the original would show
    // here.
    QCOMPARE(original->getSessionId(), source);
    QCOMPARE(original->getSenderId(), QStringLiteral("2002"));
    QVERIFY(!m_oss.hasObject(QStringLiteral("message/2002_2000_0001.png")));
}

// The moc include that follows is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(TestChatPanelSend)
#include "tst_chatpanelsend.moc"
