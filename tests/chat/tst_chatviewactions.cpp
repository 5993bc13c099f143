// What the chat view does for each bubble notification: resending, time-outs,
// private chats, forwarding (the original untouched), page scripts with their
// values kept inside the string, read receipts, join requests, saving and
// opening received files.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "CHVChatViewItemTalk.h"
#include "ChatSession.h"
#include "ChatViewFixture.h"
#include "DesktopTools.h"
#include "EventMessageReceiver.h"
#include "HVUser.h"
#include "JsLiteral.h"
#include "MsgReadUserWnd.h"
#include "QtImageViewer.h"
#include "ReceivedFileOpener.h"
#include "SessionData.h"
#include "TestHome.h"

using namespace chatfixture;

namespace {

// This session is added once in initTestCase() and shared by the whole run, unlike g_room. It
// gives forwardLeavesOriginal() a room target that exists.
constexpr auto kOtherRoom = "jzt_1_target";

// Each test gets a room of its own.
QString g_room;

// init() changes g_room before each test and each data row, so the value must be asked for when
// needed and not kept from one row to the next.
QString room()
{
    return g_room;
}

// Reads one JavaScript string literal at pos; the position after it, or -1.
int readJsLiteral(const QString& script, int pos, QString* value)
{
    // The range check has to come first, since indexing past the end of a QString is not allowed.
    // Both quote characters may open a literal.
    if (pos >= script.size() || (script[pos] != QLatin1Char('"') && script[pos] != QLatin1Char('\'')))
        return -1;
    // Only the character that opened the literal may close it, so in "o'1" the apostrophe is
    // content.
    const QChar quote = script[pos];
    QString out;
    for (int i = pos + 1; i < script.size(); ++i) {
        const QChar c = script[i];
        if (c == quote) {
            *value = out;
            return i + 1;
        }
        // A raw line break may not stand inside a quoted JavaScript string, so an unescaped one
        // counts as a failure and not as content.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return -1;
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // A backslash as the very last character escapes nothing, so the literal is broken.
        if (++i >= script.size())
            return -1;
        const QChar e = script[i];
        if (e == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (e == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (e == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (e == QLatin1Char('u')) {
            out += QChar(script.mid(i + 1, 4).toUShort(nullptr, 16));
            i += 4;
        } else
            out += e;
    }
    // The text ended before the closing quote. As on the other failures, *value keeps what it
    // held, so callers must look at the returned position first.
    return -1;
}

// Everything the view asked of the outside world.
struct Recorder
{
    // One entry per action, in the order they ran. Most tests compare the whole list, so an
    // unexpected extra call fails them too, and changing the wording of an entry means changing
    // the expectations.
    QStringList calls;
    // Each entry pairs the session id the view asked to send to with the message it handed over.
    QList<QPair<QString, HVMessage>> sent;
    // Entries have the form title:text, which the saveAs() rows spell out in full.
    QStringList informed;
    // The answer of the save dialog. Empty stands for a cancelled dialog.
    QString savePath;
    QList<SelectTarget> targets;
    // What the server is made to answer to both applying for a room and agreeing to an
    // application.
    bool restResult = true;
    bool opens = true; // whether the desktop takes a file

    // The lambdas hold this pointer, so the recorder must stay at its address for as long as the
    // view may call them. makeView() therefore assigns a fresh value to m_rec and does not create
    // another object.
    void attach(CTKSGraphicsView& view)
    {
        ChatViewActions& a = view.actions();
        a.sendMessage = [this](const QString& id, const HVMessage& m) {
            calls << QStringLiteral("send");
            // The list keeps a message of its own, because the reference is only sure to be good
            // during the call, while the tests read the entry after OnItemNotify() has returned.
            HVMessage copy;
            copy = m;
            sent.append({ id, copy });
        };
        a.startUpload = [this](HVMessage* m) { calls << QStringLiteral("upload ") + m->getID(); };
        a.downloadAttachment = [this](HVMessage* m) { calls << QStringLiteral("download ") + m->getID(); };
        a.inform = [this](QWidget*, const QString& title, const QString& text) { informed << title + ':' + text; };
        // Only the last part of the suggested path is logged, so the expectations do not depend on
        // the folder the dialog would start in.
        a.askSavePath = [this](QWidget*, const QString& suggested, const QString& filter) {
            calls << QStringLiteral("ask ") + QFileInfo(suggested).fileName() + ' ' + filter;
            return savePath;
        };
        // The path is logged even when opens is false, so a test can tell a failed attempt from no
        // attempt.
        a.openFile = [this](const QString& path) {
            calls << QStringLiteral("open ") + path;
            return opens;
        };
        a.showImages = [this](const QList<HVMessage*>& images, int index) {
            calls << QStringLiteral("images %1 at %2").arg(images.size()).arg(index);
        };
        a.chooseForwardTargets = [this](QWidget*, int unionId) {
            calls << QStringLiteral("choose %1").arg(unionId);
            return targets;
        };
        a.collect = [this](QWidget*, const QString& s, const QString& m) { calls << "collect " + s + ' ' + m; };
        a.showPack = [this](QWidget*, const QString& t, const QString& r, const QString& x) {
            calls << "pack " + t + ' ' + r + ' ' + x;
        };
        // Users are looked up for real and the lookup is not logged. 2002 is found because
        // initTestCase() adds it; 9999 is never added.
        a.findUser = [](const QString& buId) { return ctx()->GetUser(buId); };
        // The last argument is logged as 1 or 0: 1 when the user asks for the chat, 0 when
        // forwarding only needs its session. The returned id, such as organ_0_2002, is where a
        // forwarded copy must then be sent.
        a.openPrivateChat = [this](const QString& buId, const QString& me, const QString& unionId, bool open) {
            calls << QStringLiteral("private %1 %2 %3 %4").arg(buId, me, unionId).arg(open);
            return QStringLiteral("organ_0_") + buId;
        };
        // The entry is added through qApp, so the list changes in the application's thread even if
        // the action is called from a worker. In that case the entry appears only when the event
        // loop runs, which is why tests of this action wait with QTRY_COMPARE.
        a.applyJoinRoom = [this](const QString& buid, const QString& roomId) {
            QMetaObject::invokeMethod(qApp, [this, buid, roomId] { calls << "apply " + buid + ' ' + roomId; });
            return restResult;
        };
        // Logged through qApp for the same reason as applyJoinRoom. The returned value does not
        // wait for the entry.
        a.agreeJoinRoom = [this](const QString& applicant, const QString& roomId) {
            QMetaObject::invokeMethod(qApp, [this, applicant, roomId] { calls << "agree " + applicant + ' ' + roomId; });
            return restResult;
        };
        // Logged directly and always successful, so a test can compare right after the
        // notification.
        a.joinRoom = [this](const QString& roomId) {
            calls << "join " + roomId;
            return true;
        };
        a.addRoomMember = [this](const QString& roomId, const QString& member) {
            calls << "add " + roomId + ' ' + member;
        };
        // The refused row of agreeOnlyAfterServer() watches only 50 ms for a notice that must not
        // come. A longer delay here could outlast that watch and let the row pass for nothing.
        a.agreeNoticeDelayMs = 0;
    }
};

} // namespace

// Qt Test calls initTestCase() once and init() before every test and every data row, so each
// starts with a new room, view and recorder. A test prepares a seeded message, passes a numeric
// code with that message's item to OnItemNotify(), and then compares what the recorder logged and
// what changed in the message. Functions ending in _data supply the rows for the test of the same
// name.
class TestChatViewActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void resend_data();
    void resend();
    void resentLineMovesToTheEnd();
    void sendTimeout();
    void privateChats();
    void dialogsGetTheirMessage();
    void collectedBubbleIsNotLeftSelected();
    void forwardLeavesOriginal();
    void pageScripts_data();
    void pageScripts();
    void readReceipt_data();
    void readReceipt();
    void agreeOnlyAfterServer_data();
    void agreeOnlyAfterServer();
    void applyAndJoinLinks();
    void saveAs_data();
    void saveAs();
    void saveAsProposesTheNameAsShown_data();
    void saveAsProposesTheNameAsShown();
    void openingFiles();
    void fileNothingOpens_data();
    void fileNothingOpens();
    void openTargets_data();
    void openTargets();
    void imageViewerOrder();
    void imageBubbleOpensTheViewer();
    void fileViewByKind();
    void readStatePopup();

private:
    // Gives the stored message and not a copy, so what a test changes through the pointer is what
    // the view finds when it is notified.
    HVMessage* message(const char* id) { return ctx()->GetHVMessage(room(), QLatin1String(id)); }
    void makeView();

    TestHome m_home;
    // Shared by all tests and removed with the test object. Files of one row are still there for
    // the next, so tests that depend on a file being absent remove it first.
    QTemporaryDir m_dir;
    std::unique_ptr<CTKSGraphicsView> m_view;
    Recorder m_rec;
};

// The names and organisations set here come back in the notice text that agreeOnlyAfterServer()
// expects, and the ids 1001 and 2002 in nearly every expectation.
void TestChatViewActions::initTestCase()
{
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
    HVUser* me = ctx()->GetMySelf();
    me->setID(QStringLiteral("1001"));
    me->setNick(QStringLiteral("Me"));
    me->setOrgsName(QStringLiteral("MYORG"));
    UserInfo info;
    // The same id as the one given to GetMySelf(), so both sources agree on who the user is.
    info.buID = QStringLiteral("1001");
    SessionData::setUserInfo(info);
    HVUser li;
    li.setID(QStringLiteral("2002"));
    li.setNick(QStringLiteral("Li"));
    li.setOrgsName(QStringLiteral("ABC"));
    ctx()->OnAddUser(li);

    addSession(QString::fromLatin1(kOtherRoom));
}

void TestChatViewActions::init()
{
    // Static, so the count goes on over all tests and rows. The sessions live in the shared
    // context, and a repeated room id would bring back messages an earlier row had changed.
    static int rooms = 0;
    g_room = QStringLiteral("jzt_1_actions%1").arg(++rooms);
    // This id comes back in privateChats() as the third value of "private 2002 1001 77 1".
    ChatSession(addSession(room())).setUnionId(QStringLiteral("77"));
    // Tests address messages by these short ids. Only mine and voice are written by the user,
    // 1001. The pack line is an ordinary type 2 message that tests turn into a card by setting
    // content parameters.
    const struct
    {
        const char* id;
        int type;
        const char* sender;
    } seed[] = {
        { "text", 2, "2002" },
        { "mine", 2, "1001" },
        { "pic", 5, "2002" },
        { "file", 6, "2002" },
        { "voice", 7, "1001" },
        { "inquiry", 8, "2002" },
        { "goods", 11, "2002" },
        { "notice", 12, "2002" },
        { "pack", 2, "2002" },
    };
    int i = 0;
    for (const auto& m : seed) {
        // Each message is one time unit later than the one before, so the table's order is the
        // chat's order: mine comes second and pack last. resentLineMovesToTheEnd() and
        // imageViewerOrder() rely on this.
        addMessage(makeMessage(room(), QLatin1String(m.id), m.type, kDay + i++, QLatin1String(m.sender)));
    }
    // The view comes last because it loads the messages that the session holds at that moment.
    makeView();
}

void TestChatViewActions::makeView()
{
    // A new view for each row keeps selections, timers and popups of one test out of the next.
    // reset() destroys the old one.
    m_view.reset(new CTKSGraphicsView);
    configure(*m_view, room());
    m_view->loadMessages(room(), 17);
    // Clearing also restores the defaults: no save path, no targets, and both answers true.
    // Attaching after the load means the log starts with what the test itself sets off.
    m_rec = Recorder();
    m_rec.attach(*m_view);
}

void TestChatViewActions::resend_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("text: sent again") << "mine" << QStringList { "send" };
    QTest::newRow("voice: uploaded again") << "voice" << QStringList { "upload voice" };
}

// Code 10 asks for a failed message to be sent again. The recorder only logs the request, so the
// status seen afterwards is the one the view set without any answer from a server.
void TestChatViewActions::resend()
{
    QFETCH(QString, id);
    QFETCH(QStringList, calls);
    HVMessage* m = ctx()->GetHVMessage(room(), id);
    m->setSendStatus(HVMessage::SendFailed);
    auto* talk = dynamic_cast<CHVChatViewItemTalk*>(m_view->messageItem(id));
    m_view->OnItemNotify(10, talk);
    QCOMPARE(m_rec.calls, calls);
    // SendFailed must have given way to 0 at once. The plain number also pins the stored value, so
    // renumbering the enum would show here.
    QCOMPARE(int(m->getSendStatus()), 0);
    QVERIFY(talk->isSendingTimerActive());
    // In the voice row only the upload is asked for, so nothing has been sent and there is no
    // entry to look at.
    if (!m_rec.sent.isEmpty()) {
        QCOMPARE(m_rec.sent[0].first, room());
        QCOMPARE(m_rec.sent[0].second.getID(), id);
    }
}

// Resent, a failed line goes where the peers get it: after the lines shown,
// on screen and in the session's order.
void TestChatViewActions::resentLineMovesToTheEnd()
{
    HVMessage* m = message("mine");
    m->setSendStatus(HVMessage::SendFailed);
    const quint64 failedAt = m->getTime();
    m_view->resize(400, 900);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // Without this, the check for the last row below could pass although nothing had moved.
    QVERIFY(m_view->rowKey(m_view->getCount() - 1) != QStringLiteral("mine"));

    m_view->OnItemNotify(10, m_view->messageItem(QStringLiteral("mine")));
    QCOMPARE(m_rec.calls, QStringList { "send" });
    // The wait allows for rows that are rearranged only once the event loop runs.
    QTRY_COMPARE(m_view->rowKey(m_view->getCount() - 1), QStringLiteral("mine"));
    QVERIFY(m->getTime() > failedAt);
    // The peers order by the time they receive, so the copy sent must carry the new time and not
    // the one of the failed attempt.
    QCOMPARE(m_rec.sent.at(0).second.getTime(), m->getTime());
    // The session's order is checked apart from the view's rows, since a view loaded later is
    // built from the session.
    QCOMPARE(ChatSession::getSortedMessages(ctx()->GetSession(room())).last(), m);

    // Looked up again by id and not taken from before the resend, because the move may have given
    // the row another item. The sending timer must run on the one now shown.
    auto* moved = dynamic_cast<CHVChatViewItemTalk*>(m_view->messageItem(QStringLiteral("mine")));
    QVERIFY(moved);
    QVERIFY(moved->isSendingTimerActive());
    // Compares positions in the scene, since a row can be last by index and still be drawn
    // elsewhere. The loop leaves out the last row, which is the moved one. A row without an item
    // yields false, so QTRY_VERIFY tries again until the layout is done.
    const auto lowest = [&] {
        for (int row = 0; row + 1 < m_view->getCount(); ++row) {
            CHVChatViewItem* above = m_view->getItem(row);
            // Neighbouring rows share their one-pixel edge.
            if (!above || above->sceneBoundingRect().bottom() > moved->sceneBoundingRect().top() + 1)
                return false;
        }
        return true;
    };
    QTRY_VERIFY(lowest());
}

// Code 11 reports that the sending time ran out. It may only fail a message still in Sending,
// which goes to 1; one already Sent stays at 2, so a timer that fires late cannot undo a delivery.
void TestChatViewActions::sendTimeout()
{
    HVMessage* m = message("mine");
    m->setSendStatus(HVMessage::Sent);
    m_view->OnItemNotify(11, m_view->messageItem(QStringLiteral("mine")));
    QCOMPARE(int(m->getSendStatus()), 2);
    m->setSendStatus(HVMessage::Sending);
    m_view->OnItemNotify(11, m_view->messageItem(QStringLiteral("mine")));
    QCOMPARE(int(m->getSendStatus()), 1);
}

void TestChatViewActions::privateChats()
{
    // Code 3 asks for a private chat with the bubble's writer. On the user's own message this must
    // do nothing, as the chat would be with oneself.
    m_view->OnItemNotify(3, m_view->messageItem(QStringLiteral("mine")));
    QVERIFY(m_rec.calls.isEmpty());
    m_view->OnItemNotify(3, m_view->messageItem(QStringLiteral("text")));
    // The values are the peer, the user, the room's union id from init(), and 1 for opening the
    // chat.
    QCOMPARE(m_rec.calls, QStringList { "private 2002 1001 77 1" });

    // A contact card: known users only.
    m_rec.calls.clear();
    // ChatMessage works on the message it is given: its setters change the stored one, so card can
    // be altered between two notifications and the view sees each change. Elsewhere the tests do
    // the same through a temporary.
    ChatMessage card(*message("pack"));
    card.setContentParam(QStringLiteral("buId"), QStringLiteral("9999"));
    m_view->OnItemNotify(14, m_view->messageItem(QStringLiteral("pack")));
    QVERIFY(m_rec.calls.isEmpty());
    card.setContentParam(QStringLiteral("buId"), QStringLiteral("2002"));
    m_view->OnItemNotify(14, m_view->messageItem(QStringLiteral("pack")));
    // The two spaces enclose an empty union id: a chat opened from a contact card does not take
    // over the room's 77.
    QCOMPARE(m_rec.calls, QStringList { "private 2002 1001  1" });
}

// Codes 12 and 15 open dialogs. The pack's values must come from its content, so the room logged
// is jzt_1_old and not the room the view shows.
void TestChatViewActions::dialogsGetTheirMessage()
{
    ChatMessage pack(*message("pack"));
    pack.setContentParam(QStringLiteral("linkTitle"), QStringLiteral("Li's chat"));
    pack.setContentParam(QStringLiteral("roomId"), QStringLiteral("jzt_1_old"));
    pack.setContentParam(QStringLiteral("text"), QStringLiteral("a,b"));
    m_view->OnItemNotify(12, m_view->messageItem(QStringLiteral("text")));
    m_view->OnItemNotify(15, m_view->messageItem(QStringLiteral("pack")));
    // Codes without an action.
    m_view->OnItemNotify(9, m_view->messageItem(QStringLiteral("text")));
    // Neither code 9 nor 20 may log anything. The comparison of the complete list below proves it,
    // with no check after each call.
    m_view->OnItemNotify(20, m_view->messageItem(QStringLiteral("text")));
    QCOMPARE(m_rec.calls, (QStringList { "collect " + room() + " text", "pack Li's chat jzt_1_old a,b" }));

    // Sticking a chat is reported by a signal of the view and not through an action, so the
    // recorder does not see it and a spy is needed.
    QSignalSpy stick(m_view.get(), &CTKSGraphicsView::sgChatStick);
    ChatMessage(*message("notice")).setLocalParam(QStringLiteral("linkText"), QStringLiteral("置顶"));
    m_view->OnItemNotify(24, m_view->messageItem(QStringLiteral("notice")));
    QCOMPARE(stick.size(), 1);
    QCOMPARE(stick[0][0].toBool(), true);
    // Following the link uses it up: its text is emptied in the stored message.
    QCOMPARE(ChatMessage(*message("notice")).getLocalParam(QStringLiteral("linkText")).toString(), QString());
}

// The menu selects the bubble it was opened on; once collected, the bubble's
// text is no longer shown selected.
void TestChatViewActions::collectedBubbleIsNotLeftSelected()
{
    m_view->resize(400, 900);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    CHVChatViewItem* bubble = m_view->messageItem(QStringLiteral("mine"));
    QVERIFY(bubble);
    const QColor selection = m_view->getSelectedBkColor();
    // Looks for the selection colour in what is really drawn, where a single pixel is enough. The
    // bubble's area is cut to the grabbed picture, because pixel() must not be asked for points
    // outside it.
    const auto shownSelected = [&] {
        const QImage shot = m_view->viewport()->grab().toImage();
        const QRect area = m_view->mapFromScene(bubble->getContentRect()).boundingRect() & shot.rect();
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (QColor(shot.pixel(x, y)) == selection)
                    return true;
            }
        }
        return false;
    };
    // Shows that the colour does not occur in the unselected bubble. Otherwise the later finds
    // would prove nothing.
    QVERIFY(!shownSelected());

    bool selectedWhileOpen = false;
    // The menu runs its own event loop, so the emit below returns only after the menu has closed.
    // The timer must be set before that, and its function runs while the menu is open. If no menu
    // came up, selectedWhileOpen stays false and the test fails.
    QTimer::singleShot(0, m_view.get(), [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        selectedWhileOpen = shownSelected();
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("收藏"))
                action->trigger();
        }
        // trigger() runs the action but leaves the menu open. Without close() the emit would not
        // return.
        menu->close();
    });
    emit m_view->customContextMenuRequested(m_view->mapFromScene(bubble->getContentRect().center()));
    QVERIFY(selectedWhileOpen);
    QCOMPARE(m_rec.calls, QStringList { "collect " + room() + " mine" });
    // The flag and the drawn pixels are checked separately, since the flag could be cleared
    // without a repaint.
    QVERIFY(!bubble->isSelected());
    QVERIFY(!shownSelected());
}

// Code 13 forwards a message. Each copy must be a new line of the user's own in the target
// session, while the original keeps every field.
void TestChatViewActions::forwardLeavesOriginal()
{
    HVMessage* original = message("file");
    // This id must reach the target dialog, as "choose 77", but must not travel with the copies.
    ChatMessage(*original).setLocalParam(QStringLiteral("unionId"), QStringLiteral("77"));
    original->setRoommates(QStringLiteral("1001,2002"));
    // Its writer's fields, as her body brought them.
    const QStringList senderKeys { "nick", "userId", "organName", "organId", "organAbbr" };
    for (const QString& key : senderKeys)
        ChatMessage(*original).setLocalParam(key, QStringLiteral("Na ") + key);
    // And as its content may carry them, which goes out with a copy.
    for (const QString& key : senderKeys)
        ChatMessage(*original).setContentParam(key, QStringLiteral("Wang ") + key);
    ChatMessage(*original).setContentParam(QStringLiteral("fileSize"), QStringLiteral("2048"));
    // Taken after all preparation and right before the notification, so any difference at the end
    // was caused by forwarding.
    const QMap<QString, QVariant> before = original->toMap();

    SelectTarget toRoom;
    toRoom.kind = 2;
    toRoom.roomId = QString::fromLatin1(kOtherRoom);
    SelectTarget toPerson;
    toPerson.kind = 1;
    toPerson.buId = QStringLiteral("2002");
    toPerson.grpId = 5;
    SelectTarget unknown;
    unknown.buId = QStringLiteral("9999");
    SelectTarget goneRoom;
    goneRoom.kind = 2;
    goneRoom.roomId = QStringLiteral("jzt_1_gone");
    // The two targets that cannot be resolved, an unknown person and a room without a session,
    // stand between the good ones. Giving up at the first failure would lose toPerson, so two sent
    // copies show that bad targets are skipped.
    m_rec.targets = { toRoom, unknown, goneRoom, toPerson };
    m_view->OnItemNotify(13, m_view->messageItem(QStringLiteral("file")));

    QCOMPARE(m_rec.calls.first(), QStringLiteral("choose 77"));
    QCOMPARE(m_rec.sent.size(), 2);
    QCOMPARE(m_rec.sent[0].first, QString::fromLatin1(kOtherRoom));
    QCOMPARE(m_rec.sent[1].first, QStringLiteral("organ_0_2002"));
    // Here 5 is the grpId of the target, and 0 says that the chat is needed but must not be opened
    // in front of the user.
    QVERIFY(m_rec.calls.contains(QStringLiteral("private 2002 1001 5 0")));
    QStringList ids;
    for (const auto& [target, copy] : m_rec.sent) {
        QVERIFY(copy.getID().startsWith(QStringLiteral("1001_")));
        QCOMPARE(copy.getSessionId(), target);
        QCOMPARE(copy.getSenderId(), QStringLiteral("1001"));
        // The list of roommates belongs to the room the message came from and would be wrong in
        // another session.
        QCOMPARE(copy.roommates(), QString());
        QCOMPARE(ChatMessage(copy).getBusinessParam(QStringLiteral("unionId")).toString(), QString());
        QCOMPARE(ChatMessage(copy).getName(), QStringLiteral("file.pdf"));
        // The forwarder's own line: nothing names its first writer.
        for (const QString& key : senderKeys) {
            QCOMPARE(ChatMessage(copy).getLocalParam(key).toString(), QString());
            // Asks whether the key is there at all, because a key left behind with an empty value
            // would look the same to a getter.
            QVERIFY2(!copy.containsExtendParam(key, QString::fromLatin1(ChatMessage::kContentGroup)), qPrintable(key));
        }
        // The rest of the content goes as it was.
        QCOMPARE(ChatMessage(copy).getBusinessParam(QStringLiteral("fileSize")).toString(), QStringLiteral("2048"));
        ids << copy.getID();
    }
    // One message went to two sessions, and each copy needs an id of its own.
    QVERIFY(ids[0] != ids[1]);
    QCOMPARE(original->toMap(), before);
}

void TestChatViewActions::pageScripts_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("linkId");
    QTest::addColumn<QString>("expectedType");
    QTest::addColumn<QString>("paramKey");

    // The value reads IQ'1\");alert(1);// once C++ has taken its own escapes away. Escaping only
    // its double quote would give \\", where the first backslash escapes the second and the quote
    // ends the string. The backslash has to be escaped as well.
    QTest::newRow("inquiry with a quote and a backslash") << "inquiry"
                                                        << "IQ'1\\\");alert(1);//" << "inq" << "inqUniqSN";
    QTest::newRow("notice of an inquiry") << "notice"
                                          << "N-1" << "inq" << "inqUniqSN";
    // The empty type is expected as it stands, and the empty key tells the test that this kind has
    // no parameter for the link id.
    QTest::newRow("plain text") << "text"
                                << "T</script>" << "" << "";
}

// Code 4 sends a script to the page. The test undoes its two layers in turn, first the JavaScript
// string and then the JSON inside it, and compares the values that come out with those put in.
void TestChatViewActions::pageScripts()
{
    QFETCH(QString, id);
    QFETCH(QString, linkId);
    QFETCH(QString, expectedType);
    QFETCH(QString, paramKey);

    ChatMessage card(*ctx()->GetHVMessage(room(), id));
    // linkId and linkNo get the same value, so the expectation holds whichever of them the request
    // is built from.
    card.setContentParam(QStringLiteral("linkId"), linkId);
    card.setContentParam(QStringLiteral("linkNo"), linkId);
    card.setContentParam(QStringLiteral("proSaleID"), QStringLiteral("ps'9"));
    if (id == QLatin1String("notice"))
        card.setBusinessType(QStringLiteral("noticeInquiry"));
    // The receiver is one object for the whole program. The spy is created just before the
    // notification, so it counts only this test's event.
    QSignalSpy events(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived);
    m_view->OnItemNotify(4, m_view->messageItem(id));
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0][0].toUInt(), 1006u);
    const QString script = events[0][1].value<HVEventMessage>().getInfoString();

    const QString head = QStringLiteral("window.jsBundle.openBusiness(");
    QVERIFY(script.startsWith(head));
    QString json;
    const int end = readJsLiteral(script, head.size(), &json);
    QVERIFY2(end > 0, qPrintable(script));
    // Exactly the closing bracket may be left. Anything more would mean that part of a value had
    // ended the string and become code.
    QCOMPARE(script.mid(end), QStringLiteral(")"));
    // Broken JSON gives an empty object and not an error, and the check of channel below then
    // fails.
    const QJsonObject request = QJsonDocument::fromJson(json.toUtf8()).object();
    QCOMPARE(request.value("type").toString(), expectedType);
    QCOMPARE(request.value("channel").toString(), QStringLiteral("jzt"));
    QCOMPARE(request.value("roomId").toString(), room());
    QCOMPARE(request.value("uniqSn").toString(), linkId);
    const QJsonObject param = request.value("param").toObject();
    if (!paramKey.isEmpty())
        QCOMPARE(param.value(paramKey).toString(), linkId);
    QCOMPARE(param.value("from").toString(), QStringLiteral("chat"));
    QCOMPARE(param.value("proSaleID").toString(), QStringLiteral("ps'9"));
    QCOMPARE(param.value("isHCTUser").toString(), QStringLiteral("0"));
}

// A receipt is expected only when the user is among the roommates, is not yet among the readmates,
// and the message is neither the user's own, nor a notice, nor a goods card. The page script goes
// out once in every row, with or without a receipt.
void TestChatViewActions::readReceipt_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("roommates");
    QTest::addColumn<QString>("readmates");
    QTest::addColumn<bool>("receipt");
    QTest::addColumn<int>("scripts");

    QTest::newRow("roommate, unread") << "inquiry"
                                      << "1001,2002"
                                      << "2002" << true << 1;
    // 1001 already stands among the readmates, so a second receipt would tell the others nothing
    // new.
    QTest::newRow("already read") << "inquiry"
                                  << "1001,2002"
                                  << "2002,1001" << false << 1;
    QTest::newRow("not a roommate") << "inquiry"
                                    << "2002"
                                    << "" << false << 1;
    QTest::newRow("my own message") << "mine"
                                    << "1001,2002"
                                    << "" << false << 1;
    QTest::newRow("notice") << "notice"
                            << "1001,2002"
                            << "" << false << 1;
    QTest::newRow("goods card: its page only") << "goods"
                                               << "1001,2002"
                                               << "" << false << 1;
}

void TestChatViewActions::readReceipt()
{
    QFETCH(QString, id);
    QFETCH(QString, roommates);
    QFETCH(QString, readmates);
    QFETCH(bool, receipt);
    QFETCH(int, scripts);

    HVMessage* m = ctx()->GetHVMessage(room(), id);
    m->setRoommates(roommates);
    m->setReadmates(readmates);
    // A quote in one value and a backslash in the other, so the goods row also tests how the
    // script escapes them.
    ChatMessage(*m).setContentParam(QStringLiteral("linkOrganId"), QStringLiteral("o'1"));
    ChatMessage(*m).setContentParam(QStringLiteral("linkId"), QStringLiteral("g\\2"));
    const QMap<QString, QVariant> before = m->toMap();
    QSignalSpy events(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived);
    m_view->OnItemNotify(16, m_view->messageItem(id));
    QCOMPARE(events.size(), scripts);
    QCOMPARE(m_rec.sent.size(), receipt ? 1 : 0);
    // Opening the message must not mark it as read locally. Even when a receipt goes out, the
    // stored readmates stay as they were.
    QCOMPARE(m->toMap(), before);
    // The receipt is a message of its own, sent to the same room, that names the message read by
    // its id in msgKey.
    if (receipt) {
        const HVMessage& sent = m_rec.sent[0].second;
        QCOMPARE(m_rec.sent[0].first, room());
        QCOMPARE(int(sent.getType()), 16);
        QCOMPARE(sent.getSessionId(), room());
        QCOMPARE(ChatMessage(sent).getBusinessParam(QStringLiteral("roomId")).toString(), room());
        QCOMPARE(ChatMessage(sent).getBusinessParam(QStringLiteral("msgKey")).toString(), id);
    }
    // This script holds an object with separate string literals and not one JSON string, so it is
    // read piece by piece, each literal starting where the text before it ends.
    if (id == QLatin1String("goods")) {
        const QString script = events[0][1].value<HVEventMessage>().getInfoString();
        const QString head = QStringLiteral("window.jsBundle.openPhpUrl('kmw_detail',{organid:");
        QVERIFY2(script.startsWith(head), qPrintable(script));
        QString organ;
        const int end = readJsLiteral(script, head.size(), &organ);
        QCOMPARE(organ, QStringLiteral("o'1"));
        QVERIFY(script.mid(end).startsWith(QStringLiteral(",goodsid:")));
        QString goods;
        // ",goodsid:" has 9 characters, so end + 9 is where the second literal opens.
        QVERIFY(readJsLiteral(script, end + 9, &goods) > 0);
        QCOMPARE(goods, QStringLiteral("g\\2"));
    }
}

void TestChatViewActions::agreeOnlyAfterServer_data()
{
    QTest::addColumn<bool>("serverAgrees");
    QTest::newRow("agreed") << true;
    QTest::newRow("refused") << false;
}

// Code 22 agrees to an application to join. Only the server's yes may lead to the rest: adding the
// member, sending the notice and emptying the link.
void TestChatViewActions::agreeOnlyAfterServer()
{
    QFETCH(bool, serverAgrees);
    m_rec.restResult = serverAgrees;
    HVMessage* application = message("notice");
    application->setSenderId(QStringLiteral("2002"));
    ChatMessage(*application).setLocalParam(QStringLiteral("linkText"), QStringLiteral("同意"));
    HVSession* s = ctx()->GetSession(room());
    // The applicant must not be a member beforehand, or the later hasUser() check would hold
    // without anything being added.
    s->removeUser(QStringLiteral("2002"));

    m_view->OnItemNotify(22, m_view->messageItem(QStringLiteral("notice")));
    QTRY_VERIFY(!m_rec.calls.isEmpty());
    if (!serverAgrees) {
        QTest::qWait(50); // nothing may follow; there is no signal to wait for
        QCOMPARE(m_rec.calls, QStringList { "agree 2002 " + room() });
        QVERIFY(!s->hasUser(QStringLiteral("2002")));
        // The link keeps its text after a refusal, so the user can try again.
        QCOMPARE(ChatMessage(*application).getLocalParam(QStringLiteral("linkText")).toString(), QStringLiteral("同意"));
        return;
    }
    QTRY_COMPARE(m_rec.calls.size(), 3);
    // The order matters: the server agrees first, then the member is added, and only then does the
    // room receive the notice.
    QCOMPARE(m_rec.calls, (QStringList { "agree 2002 " + room(), "add " + room() + " 2002", "send" }));
    QVERIFY(s->hasUser(QStringLiteral("2002")));
    const ChatMessage notice(m_rec.sent[0].second);
    QCOMPARE(int(notice.getType()), 12);
    QCOMPARE(notice.getBusinessType(), QStringLiteral("muc_addmember"));
    // U+2068 and U+2069 enclose each name as a separate run of text direction, so a name written
    // right to left cannot reorder the words around it.
    QCOMPARE(notice.getText(),
        QStringLiteral("\u2068Me\u2069-\u2068MYORG\u2069 同意 \u2068Li\u2069-\u2068ABC\u2069 加入聊天"));
    // The notice's id starts with the room and not with the user's id as forwarded copies do.
    QVERIFY(notice.getID().startsWith(room() + '_'));
    QCOMPARE(ChatMessage(*application).getLocalParam(QStringLiteral("linkText")).toString(), QString());
}

void TestChatViewActions::applyAndJoinLinks()
{
    HVMessage* notice = message("notice");
    ChatMessage link(*notice);
    auto* item = m_view->messageItem(QStringLiteral("notice"));

    link.setLocalParam(QStringLiteral("linkText"), QStringLiteral("申请"));
    // The refusal comes first and the same link is then used again, which also shows that a failed
    // attempt leaves it working.
    m_rec.restResult = false;
    m_view->OnItemNotify(21, item);
    // Applying names the user, 1001, and not the writer of the notice.
    QTRY_COMPARE(m_rec.calls, QStringList { "apply 1001 " + room() });
    QTest::qWait(50); // a failed application changes nothing
    QCOMPARE(link.getLocalParam(QStringLiteral("linkText")).toString(), QStringLiteral("申请"));

    m_rec.restResult = true;
    m_view->OnItemNotify(21, item);
    QTRY_COMPARE(link.getLocalParam(QStringLiteral("linkText")).toString(), QString());

    link.setLocalParam(QStringLiteral("linkText"), QStringLiteral("加入"));
    m_rec.calls.clear();
    // No wait is needed here: the recorder logs joinRoom directly, and the link must be empty as
    // soon as the notification returns.
    m_view->OnItemNotify(23, item);
    QCOMPARE(m_rec.calls, QStringList { "join " + room() });
    QCOMPARE(link.getLocalParam(QStringLiteral("linkText")).toString(), QString());
}

void TestChatViewActions::saveAs_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("fileState");
    QTest::addColumn<bool>("localFile");
    QTest::addColumn<QString>("target"); // "" cancels; "exists" an existing file; "nodir" a missing folder
    QTest::addColumn<QString>("informed");
    QTest::addColumn<QString>("saved");

    QTest::newRow("not a file") << "text" << 0 << false << "x" << "另存为:只能保存文件或图片" << "";
    QTest::newRow("cancelled") << "file" << 2 << true << "" << "" << "";
    QTest::newRow("still downloading") << "file" << 1 << false << "x" << "另存为:文件下载中请稍后..." << "";
    // The user is told the same as in the row above, but a file not yet fetched must also start
    // its download, which saveAs() checks separately.
    QTest::newRow("not fetched yet") << "file" << 0 << false << "x" << "另存为:文件下载中请稍后..." << "";
    QTest::newRow("saved") << "file" << 2 << true << "x" << "另存为:保存完毕！" << "content";
    QTest::newRow("confirmed overwrite") << "pic" << 2 << true << "exists" << "另存为:保存完毕！" << "content";
    QTest::newRow("failed") << "file" << 2 << true << "nodir" << "另存为:保存失败，请检查保存位置" << "";
}

void TestChatViewActions::saveAs()
{
    QFETCH(QString, id);
    QFETCH(int, fileState);
    QFETCH(bool, localFile);
    QFETCH(QString, target);
    QFETCH(QString, informed);
    QFETCH(QString, saved);

    const QString source = m_dir.filePath(QStringLiteral("source-") + id);
    // An earlier row with the same id may have left its source behind, and rows without a local
    // file need it gone.
    QFile::remove(source);
    if (localFile) {
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("content");
    }
    ChatMessage m(*ctx()->GetHVMessage(room(), id));
    m.setLocalPath(source);
    m.setFileState(fileState);
    m.setContentParam(QStringLiteral("name"), QStringLiteral("../../escape/") + id + QStringLiteral(".pdf"));

    QString path;
    // The path is built from the row's name, such as saved-not_fetched_yet, so a file saved by
    // another row cannot disturb the check that nothing was written.
    if (target == QLatin1String("x"))
        path = m_dir.filePath(QStringLiteral("saved-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
    else if (target == QLatin1String("exists")) {
        path = m_dir.filePath(QStringLiteral("old"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Longer than the 7 characters of the new content, so a tail of the old text would remain
        // if the file were overwritten without being cut.
        f.write("old content that is longer");
    } else if (target == QLatin1String("nodir"))
        path = m_dir.filePath(QStringLiteral("missing/folder/file"));
    m_rec.savePath = path;

    m_view->OnItemNotify(17, m_view->messageItem(id));
    QCOMPARE(m_rec.informed, informed.isEmpty() ? QStringList() : QStringList { informed });
    // A message that is neither file nor picture is turned down before any save dialog appears, so
    // the text row has no entry to compare.
    if (id != QLatin1String("text"))
        QCOMPARE(m_rec.calls.first(), QStringLiteral("ask %1.pdf %2文件(*.%2)").arg(id, m.getExt()));
    if (fileState == 0 && id == QLatin1String("file"))
        QVERIFY(m_rec.calls.contains(QStringLiteral("download file")));
    if (!saved.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), saved.toUtf8());
    } else if (!path.isEmpty() && target != QLatin1String("exists")) {
        // When nothing was saved, nothing may be left at the chosen place, not even an empty file.
        // Rows with an existing target are left out because that file was there before.
        QVERIFY(!QFile::exists(path));
    }
}

void TestChatViewActions::saveAsProposesTheNameAsShown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("right-to-left override") << QStringLiteral("报价单\u202efdp.exe") << QStringLiteral("报价单fdp.exe");
    QTest::newRow("line breaks") << QStringLiteral("报价\n单\r.pdf") << QStringLiteral("报价单.pdf");
    QTest::newRow("invisible mark") << QStringLiteral("报\u034f价\ufe0f.pdf") << QStringLiteral("报价.pdf");
    // With the invisible character gone, a/ is a plain folder part and is dropped, leaving b.pdf.
    QTest::newRow("a folder hidden behind a mark") << QStringLiteral("a\u200b/b.pdf") << QStringLiteral("b.pdf");
}

void TestChatViewActions::saveAsProposesTheNameAsShown()
{
    QFETCH(QString, name);
    QFETCH(QString, proposed);
    ChatMessage m(*ctx()->GetHVMessage(room(), QStringLiteral("file")));
    m.setFileState(2);
    m.setContentParam(QStringLiteral("name"), name);
    // An empty path cancels the dialog. Only the proposed name is of interest, and nothing gets
    // written.
    m_rec.savePath.clear();
    m_view->OnItemNotify(17, m_view->messageItem(QStringLiteral("file")));
    QVERIFY(!m_rec.calls.isEmpty());
    QCOMPARE(m_rec.calls.first(), QStringLiteral("ask %1 %2文件(*.%2)").arg(proposed, m.getExt()));
    // The message keeps the peer's name.
    QCOMPARE(m.getName(), name);
}

// Code 5 depends on the file's state: a present file is opened, one being downloaded is left
// alone, and a missing one is fetched. Three notifications with two log entries show that the
// middle one neither opened the file nor started a second download.
void TestChatViewActions::openingFiles()
{
    ChatMessage m(*message("file"));
    m.setFileState(ChatMessage::FilePresent);
    m.setLocalPath(QStringLiteral("/tmp/x.pdf"));
    m_view->OnItemNotify(5, m_view->messageItem(QStringLiteral("file")));
    m.setFileState(ChatMessage::FileDownloading);
    m_view->OnItemNotify(5, m_view->messageItem(QStringLiteral("file")));
    m.setFileState(ChatMessage::FileNone);
    m_view->OnItemNotify(5, m_view->messageItem(QStringLiteral("file")));
    QCOMPARE(m_rec.calls, (QStringList { "open /tmp/x.pdf", "download file" }));
    QVERIFY(m_rec.informed.isEmpty());
}

void TestChatViewActions::fileNothingOpens_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("says");
    QTest::newRow("no program for the type") << true << QStringLiteral("没有可以打开此文件的程序");
    QTest::newRow("file gone") << false << QStringLiteral("文件不存在");
}

// The desktop is made to refuse the file. What the user is then told depends on whether the file
// is still on disk.
void TestChatViewActions::fileNothingOpens()
{
    QFETCH(bool, exists);
    QFETCH(QString, says);
    const QString path = m_dir.filePath(QStringLiteral("parts.xyz"));
    // The row before has left this file in the shared folder, and the second row needs it to be
    // missing.
    QFile::remove(path);
    if (exists) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    ChatMessage m(*message("file"));
    m.setFileState(ChatMessage::FilePresent);
    m.setLocalPath(path);
    m_rec.opens = false;
    m_view->OnItemNotify(5, m_view->messageItem(QStringLiteral("file")));
    QCOMPARE(m_rec.calls, QStringList { "open " + path });
    QCOMPARE(m_rec.informed.size(), 1);
    QVERIFY2(m_rec.informed[0].startsWith(QStringLiteral("查看:")) && m_rec.informed[0].contains(says),
        qPrintable(m_rec.informed[0]));
    // When the file exists the message must also name its folder, in the platform's own notation,
    // so the user can find it.
    if (exists)
        QVERIFY(m_rec.informed[0].contains(QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
}

// Documents and pictures open themselves, whatever the case of their suffix. Programs, scripts and
// files without a suffix lead to their folder, and an executable permission outweighs a harmless
// suffix.
void TestChatViewActions::openTargets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("opensFile"); // else its folder

    QTest::newRow("pdf") << "a.pdf" << false << true;
    QTest::newRow("spreadsheet, upper case") << "B.XLSX" << false << true;
    QTest::newRow("picture") << "c.png" << false << true;
    QTest::newRow("shell script") << "run.sh" << false << false;
    QTest::newRow("windows program") << "setup.exe" << false << false;
    QTest::newRow("desktop entry") << "x.desktop" << false << false;
    QTest::newRow("no suffix") << "README" << false << false;
    QTest::newRow("a pdf marked executable") << "d.pdf" << true << false;
}

void TestChatViewActions::openTargets()
{
    QFETCH(QString, name);
    QFETCH(bool, executable);
    QFETCH(bool, opensFile);
    const QString path = m_dir.filePath(name);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    // The permissions are set in full and not added to the existing ones, so the result does not
    // depend on the defaults for new files.
    QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        perms |= QFile::ExeOwner;
    QVERIFY(f.setPermissions(perms));

    QList<QUrl> handed;
    ReceivedFileOpener::setDesktop([&](const QUrl& url) {
        handed << url;
        return true;
    });
    QVERIFY(ReceivedFileOpener::open(path));
    // A missing file must be reported as a failure and hand nothing to the desktop, which is why
    // the list still holds one entry below.
    QVERIFY(!ReceivedFileOpener::open(m_dir.filePath(QStringLiteral("missing.pdf"))));
    // The function set above refers to the local list and must be taken out before that list goes
    // away.
    ReceivedFileOpener::setDesktop({});
    QCOMPARE(handed.size(), 1);
    QCOMPARE(handed[0].toLocalFile(), opensFile ? path : QDir(m_dir.path()).absolutePath());
}

// The suffix JPG in capitals makes the file message count as a picture. In the order of the chat
// pic comes before file, so the viewer gets two pictures, with file at 1 and pic at 0.
void TestChatViewActions::imageViewerOrder()
{
    ChatMessage(*message("file")).setExt(QStringLiteral("JPG"));
    m_view->OnItemNotify(7, m_view->messageItem(QStringLiteral("file")));
    m_view->OnItemNotify(7, m_view->messageItem(QStringLiteral("pic")));
    QCOMPARE(m_rec.calls, (QStringList { "images 2 at 1", "images 2 at 0" }));
}

void TestChatViewActions::imageBubbleOpensTheViewer()
{
    // The program's own action: the picture opens in the full viewer.
    const QString png = m_dir.filePath(QStringLiteral("bubble.png"));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(png));
    ChatMessage(*message("pic")).setLocalPath(png);
    // Only this one action is replaced by the program's own. The others still go to the recorder.
    m_view->actions().showImages = ChatViewActions::programDefaults().showImages;
    m_view->OnItemNotify(7, m_view->messageItem(QStringLiteral("pic")));
    QtImageViewer* viewer = imageViewer();
    QVERIFY(viewer && viewer->isVisible());
    // The picture may arrive after the window is shown, so the path is polled with a generous
    // limit.
    QTRY_COMPARE_WITH_TIMEOUT(viewer->imagePath(), png, 20000);
    // The path alone would not show that the picture was decoded; the size does.
    QCOMPARE(viewer->image().size(), QSize(64, 48));
    QVERIFY(viewer->findChild<QWidget*>(QStringLiteral("widgetTools")));
    viewer->close();
}

void TestChatViewActions::fileViewByKind()
{
    // "查看" on a file: pictures go to the viewer, other files open once present.
    const QString pdf = m_dir.filePath(QStringLiteral("view.pdf"));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF");
    f.close();
    ChatMessage m(*message("file"));
    m.setLocalPath(pdf);
    m_view->OnItemNotify(6, m_view->messageItem(QStringLiteral("file")));
    QCOMPARE(m_rec.calls, QStringList { "open " + pdf });

    // Only the local path changes to a png, while the message stays the same. That is enough for
    // it to count as a picture, second after pic.
    const QString png = m_dir.filePath(QStringLiteral("view.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(png));
    m.setLocalPath(png);
    m_rec.calls.clear();
    m_view->OnItemNotify(6, m_view->messageItem(QStringLiteral("file")));
    QCOMPARE(m_rec.calls, QStringList { "images 2 at 1" });
}

// Code 19 shows who has read a message. Of the two roommates one is among the readmates, which
// leaves one read and one unread.
void TestChatViewActions::readStatePopup()
{
    HVMessage* mine = message("mine");
    mine->setRoommates(QStringLiteral("1001,2002"));
    mine->setReadmates(QStringLiteral("2002"));
    // Laid out in a view wider than the bubble.
    m_view->resize(700, 500);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // The item is looked up anew on each try because it may not exist yet, and its content has no
    // width until it is laid out.
    QTRY_VERIFY(m_view->messageItem(QStringLiteral("mine"))
        && m_view->messageItem(QStringLiteral("mine"))->getContentRect().width() > 0);
    QVERIFY(!m_view->readStatePopup());
    m_view->OnItemNotify(19, m_view->messageItem(QStringLiteral("mine")));
    MsgReadUserWnd* popup = m_view->readStatePopup();
    QVERIFY(popup);
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->readLabel()->text(), QStringLiteral("1人已读"));
    QCOMPARE(popup->unreadLabel()->text(), QStringLiteral("1人未读"));
    // Its top right corner sits at the bubble's bottom right, not the row's.
    CHVChatViewItem* item = m_view->messageItem(QStringLiteral("mine"));
    const QRectF bubble = item->mapRectToScene(item->getContentRect());
    // If the bubble filled its row, the position check below could not tell the bubble's corner
    // from the row's.
    QVERIFY(bubble.right() < item->sceneBoundingRect().right() - 1);
    // The popup is placed in screen coordinates, so the corner goes from the scene to the viewport
    // and from there to the screen.
    const QPoint corner = m_view->viewport()->mapToGlobal(m_view->mapFromScene(bubble.bottomRight()));
    // One pixel of difference is allowed, since mapping from the scene rounds to whole pixels.
    QVERIFY2(qAbs(popup->x() + popup->width() - corner.x()) <= 1 && qAbs(popup->y() - corner.y()) <= 1,
        qPrintable(QStringLiteral("popup at %1,%2, bubble corner %3,%4")
                       .arg(popup->x() + popup->width())
                       .arg(popup->y())
                       .arg(corner.x())
                       .arg(corner.y())));
    // One popup per view, reused.
    m_view->OnItemNotify(19, m_view->messageItem(QStringLiteral("text")));
    QCOMPARE(m_view->readStatePopup(), popup);
    popup->hide();
}

// The test class is declared in a .cpp file, so the code moc generates for it has to be included
// below. Without it the class would not link.
QTEST_MAIN(TestChatViewActions)
#include "tst_chatviewactions.moc"
