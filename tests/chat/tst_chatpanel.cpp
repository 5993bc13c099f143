// The chat panel without an IM connection: title lines, tip bars across
// connection events, keys of the input box, the checks before sending, the
// smaller copies of pictures, the tool-bar popups and capture.
#include "ApiServiceBase.h"
#include "CChatViewBase.h"
#include "CHVChatViewItem.h"
#include "CHVChatViewScene.h"
#include "CHVRichEdit.h"
#include "CMsgExpression.h"
#include "CNetBreakTip.h"
#include "CRiskTip.h"
#include "CommunityCalendar.h"
#include "CScreenshotOption.h"
#include "CTKSGraphicsView.h"
#include "ChatMessage.h"
#include "ChatRoomWidget.h"
#include "ChatSession.h"
#include "ChatTip.h"
#include "DefaultPersistenceService.h"
#include "DesktopTools.h"
#include "EventMessageReceiver.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "LoginOnly.h"
#include "MsgChatViewForm.h"
#include "MsgPhoneWnd.h"
#include "MsgTransferWidget.h"
#include "PlainCodec.h"
#include "ProgramWindows.h"
#include "QuickReplyItemWidget.h"
#include "SessionData.h"
#include "TestHome.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// Opens the panel's protected helpers to the tests.
class Panel : public CChatViewBase
{
public:
    // Takes the id first, the other way round from the base class, so that a panel without a
    // parent needs only its id. The structs inside the tests inherit this constructor.
    explicit Panel(const QString& id, QWidget* parent = nullptr)
        : CChatViewBase(parent, id)
    {
    }
    using CChatViewBase::makeInputImageMessage;
    using CChatViewBase::makePictureMessage;
    using CChatViewBase::sendPicture;
};

// Answers every modal box that opens while it lives and keeps its texts.
class BoxAnswerer : public QObject
{
public:
    // A modal box holds up the test code in an event loop of its own. The timer keeps firing in
    // that loop, which is how the box gets read and closed. An answerer therefore has to exist
    // before the call that may open a box, or the test would hang there.
    BoxAnswerer()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box)
                return;
            // The non-empty labels of one box become one entry, joined with '|'. The size of
            // m_texts is thus the number of boxes closed, and a caption and its message can both
            // be searched for in the same entry.
            QStringList texts;
            for (QLabel* label : box->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    texts << label->text();
            m_texts << texts.join(QLatin1Char('|'));
            box->close();
        });
        m_timer.start(20);
    }
    QStringList m_texts;

private:
    QTimer m_timer;
};

// Delivers the key straight to the widget and returns after it was handled, whichever window has
// the focus. The two Enter keys carry "\r" as their text, as a real key press does; other keys
// carry none.
void sendKey(QWidget* target, int key, Qt::KeyboardModifiers mods)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, key == Qt::Key_Return || key == Qt::Key_Enter ? "\r" : "");
    QApplication::sendEvent(target, &press);
}

// The file type follows from the suffix of the name, and an existing file of that name is
// overwritten. A failed save gives an empty string instead of a path.
QString writeImage(const QString& folder, const QString& name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = folder + QLatin1Char('/') + name;
    return image.save(path) ? path : QString();
}

// The arguments of a call sit in the nested object "param"; a request without one gives an empty
// map.
QVariantMap param(const FakeRestServer::Recorded& request)
{
    return request.map().value(QStringLiteral("param")).toMap();
}

FakeRestServer::Reply telephone(const QString& number)
{
    return FakeRestServer::json(
        QVariantMap { { "retCode", "200" }, { "result", QVariantMap { { "telephone", number } } } });
}

} // namespace

// The platform, its sessions, SessionData and HVConfiger live as long as the whole run. Tests that
// look at stored messages use session ids of their own, and those that switch global settings put
// them back at the end. A panel is built anew in each test, so tip bars and popups never carry
// over.
class TestChatPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void titleLines_data();
    void titleLines();
    void longTitleIsElidedWithToolTip();
    void connectionTipAcrossEvents();
    void hiddenPanelIgnoresConnectionEvents();
    void connectedTipClosesItself();
    void tipBarsOwnBehaviour();
    void riskTipWarnsAndClosesItself();
    void enterKeys_data();
    void enterKeys();
    void blankInputIsNotSent();
    void offlineSendSaysItDidNotGo_data();
    void offlineSendSaysItDidNotGo();
    void fileChecks_data();
    void fileChecks();
    void pictureButtonChecks();
    void smallerPictureCopies_data();
    void smallerPictureCopies();
    void picturesOfOneSecondGetDistinctKeys();
    void expressionPopupLayout();
    void expressionWithoutConnectionSendsNothing();
    void screenshotOptionFollowsTheCheckBox();
    void captureHidesAndRestoresWindows_data();
    void captureHidesAndRestoresWindows();
    void phoneSourcePerSessionKind_data();
    void phoneSourcePerSessionKind();
    void phoneReplyOfAnOlderPressIsDropped();
    void detailColumnAndInputArea();
    void staffQuestionAfterLoading_data();
    void staffQuestionAfterLoading();
    void historyOpensOnTheLastMessagesDay();
    void finishedDownloads();
    void messagesShowOnceLoaded();
    void multiSelectNeedsATalkBubble();
    void savingSelectedAttachments();
    void selectionActionsNeedASelection_data();
    void selectionActionsNeedASelection();
    void quickReplySuggestion_data();
    void quickReplySuggestion();
    void quickReplyFromTheDialogIsCountedAndSent();

private:
    HVMessage* addMessage(const QString& sessionId, const QString& id, uint type, const QString& text);
    QString addSession(const QString& id, const QString& userId = QString(), const QString& unionId = QString());

    TestHome m_home;
    FakeRestServer m_rest;
    // Shared by the tests that need real files. They keep apart by file name; rows of one test
    // reuse a name and overwrite or remove what the previous row left.
    QTemporaryDir m_files;
};

void TestChatPanel::initTestCase()
{
    QVERIFY(m_rest.start());
    // Where a failed call is tried again, it goes at once, so tests with failing replies do not
    // sit out a pause.
    ApiServiceBase::RetryInterval = 0;
    // The path given here is the first part of /ctx/tks2/oum117, the request path counted in
    // phoneSourcePerSessionKind().
    HVConfiger::instance()->setApiUrl(m_rest.baseUrl() + QStringLiteral("/ctx/tks2/"));
    HVPlatform::instance()->init(new LoginOnly, new DefaultPersistenceService, new PlainCodec);
    HVOssInterface::GetInstance()->setUserPhoneSource([] { return QStringLiteral("13800000000"); });
    HVUser user;
    user.setID(QStringLiteral("2002"));
    // 42 is the number the telephone rows give their sessions as user id, while 2002 is the id
    // addMessage() writes as the sender. No user is added for 77, which makes it the unknown peer
    // there.
    user.setExtID(42);
    user.setNick(QStringLiteral("Bob"));
    user.setOrgId(QStringLiteral("12"));
    user.setOrgsName(QStringLiteral("BB"));
    user.setAvatar(QStringLiteral("/avatars/2002.png"));
    ctx()->OnAddUser(user);
}

void TestChatPanel::cleanupTestCase()
{
    HVPlatform::instance()->uninit();
}

void TestChatPanel::init()
{
    // The telephone rows expect exactly one request or none, so nothing recorded for an earlier
    // row may be left.
    m_rest.clearRequests();
}

// The type is a room whatever the id looks like; tests that need another kind of chat rely on the
// id alone. Empty user and union ids are left unset. The id is handed back so that a caller can
// add the session and name it in one statement.
QString TestChatPanel::addSession(const QString& id, const QString& userId, const QString& unionId)
{
    HVSession session;
    session.setID(id);
    session.setType(HV_SESSION_ROOM);
    ctx()->OnAddSession(session);
    // The ids are written to the session found in the platform, not to the local object above,
    // because the panel looks the session up by its id.
    ChatSession chat(ChatSession::findSession(id));
    if (!userId.isEmpty())
        chat.setUserId(userId);
    if (!unionId.isEmpty())
        chat.setUnionId(unionId);
    return id;
}

void TestChatPanel::titleLines_data()
{
    QTest::addColumn<QStringList>("lines");
    // Visibility of organ1, nick1, organ2, nick2, title, after starting from two lines.
    QTest::addColumn<QString>("visible");
    QTest::addColumn<QStringList>("texts");
    // Every row starts from the two lines "O" and "N". One line goes to the title label alone, so
    // both labels of the first pair have to disappear again.
    QTest::newRow("one") << QStringList { "Room" } << "00001" << QStringList { "", "", "", "", "Room" };
    QTest::newRow("two") << QStringList { "ABC", "Li" } << "11000" << QStringList { "ABC", "Li", "", "", "" };
    // Three lines fit neither the single title nor the pairs of organisation and nick, so the call
    // is ignored and "O" and "N" stay with their visibility.
    QTest::newRow("three changes nothing")
        << QStringList { "a", "b", "c" } << "11000" << QStringList { "O", "N", "", "", "" };
    QTest::newRow("four") << QStringList { "ABC", "Li", "BB", "Bob" } << "11110"
                          << QStringList { "ABC", "Li", "BB", "Bob", "" };
}

void TestChatPanel::titleLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, visible);
    QFETCH(QStringList, texts);
    Panel panel(QStringLiteral("jzt_1_title"));
    Ui::msgchatview* ui = panel.form();
    // isVisible() is true only inside a shown window, so without this every label would count as
    // hidden.
    panel.show();
    // Brings the header into a known state with two lines, from which the row's own call then has
    // to move on or, with three lines, not move at all.
    panel.setTitleLines({ "O", "N" }, QString());
    panel.setTitleLines(lines, QString());
    const QList<QLabel*> labels { ui->labelOrgan1, ui->labelNick1, ui->labelOrgan2, ui->labelNick2, ui->labelTitle };
    for (int i = 0; i < labels.size(); ++i) {
        // The digit at position i belongs to label i: "11000" means that only the first
        // organisation and the first nick show.
        QCOMPARE(labels.at(i)->isVisible(), visible.at(i) == QLatin1Char('1'));
        // Each line a name of its own, isolated from the others.
        if (!texts.at(i).isEmpty())
            QCOMPARE(labels.at(i)->text(), QChar(0x2068) + texts.at(i) + QChar(0x2069));
    }
    // An empty group name hides the group label. With a name, as below, it shows next to any
    // number of lines, even the ignored three.
    QVERIFY(!ui->labelGroup->isVisible());
    panel.setTitleLines(lines, QStringLiteral("华东汽配群"));
    QVERIFY(ui->labelGroup->isVisible());
    QCOMPARE(ui->labelGroup->text(), QStringLiteral("\u2068华东汽配群\u2069"));
}

void TestChatPanel::longTitleIsElidedWithToolTip()
{
    Panel panel(QStringLiteral("jzt_1_title"));
    QLabel* title = panel.form()->labelTitle;
    // Eighty characters would fit into the 360 pixels checked below only at 4.5 pixels each, so
    // the line is sure to be cut.
    const QString line = QString(80, QChar(0x6C7D));
    panel.setTitleLines({ line }, QString());
    // Cut inside its isolate, which still ends after the ellipsis.
    QVERIFY(title->text().endsWith(QStringLiteral("\u2026\u2069")));
    // The whole text is measured, ellipsis and isolate marks included, so cutting must leave room
    // for what is added afterwards.
    QVERIFY(QFontMetrics(title->font()).horizontalAdvance(title->text()) <= 360);
    // The tool tip carries the full line, the only place where the cut part can still be read.
    QCOMPARE(title->toolTip(), QStringLiteral("\u2068") + line + QStringLiteral("\u2069"));
}

void TestChatPanel::connectionTipAcrossEvents()
{
    Panel panel(QStringLiteral("jzt_1_tips"));
    panel.resize(735, 677);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    CNetBreakTip* tip = panel.netBreakTip();
    QVERIFY(tip);
    // The bar is up as soon as the panel shows without a connection, before any event has come.
    QVERIFY(tip->isVisible());
    QCOMPARE(tip->text(), QStringLiteral("正在连接服务器......"));
    QVERIFY(tip->iconStyle().contains(QLatin1String("loginerror.png")));
    // No timer runs while connecting: nobody knows how long that takes, so the bar must wait for
    // an event.
    QVERIFY(!tip->isTimerActive());
    QCOMPARE(tip->width(), panel.form()->graphicsViewChat->width());
    QCOMPARE(tip->pos(), panel.form()->graphicsViewChat->pos());

    EventMessageReceiver* hub = EventMessageReceiver::instance();
    // Events are handed to the panel within the call, which is why the checks follow without
    // waiting. In this test 7 and 8 bring the text of success and 9 that of a lost connection; 7
    // is also what marks the panel as connected once.
    hub->sendEvent(7, HVEventMessage());
    QVERIFY(panel.isConnectedOnce());
    QVERIFY(tip->isVisible());
    QCOMPARE(tip->text(), QStringLiteral("连接服务器成功！"));
    QVERIFY(tip->iconStyle().contains(QLatin1String("loginsuccess.png")));
    QVERIFY(tip->isTimerActive());

    // A loss right after connecting: the bar stays until the next change.
    hub->sendEvent(9, HVEventMessage());
    QVERIFY(tip->isVisible());
    QCOMPARE(tip->text(), QStringLiteral("您已断开与服务器的连接，正在重新连接..."));
    QVERIFY(tip->iconStyle().contains(QLatin1String("loginerror.png")));
    // The success text had started the closing timer. If the loss did not stop it, the bar would
    // vanish while the client is still offline.
    QVERIFY(!tip->isTimerActive());

    hub->sendEvent(8, HVEventMessage());
    QCOMPARE(tip->text(), QStringLiteral("连接服务器成功！"));
    QVERIFY(tip->isTimerActive());

    // The bar follows the chat view's width.
    panel.resize(900, 677);
    // The new width arrives with a later layout pass, so the comparison is repeated until it
    // holds.
    QTRY_COMPARE(tip->width(), panel.form()->groupBoxChatView->width());
}

void TestChatPanel::hiddenPanelIgnoresConnectionEvents()
{
    Panel panel(QStringLiteral("jzt_1_tips"));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    CNetBreakTip* tip = panel.netBreakTip();
    panel.hide();
    QVERIFY(!tip->isVisible());
    EventMessageReceiver::instance()->sendEvent(7, HVEventMessage());
    EventMessageReceiver::instance()->sendEvent(8, HVEventMessage());
    // Hidden, the panel leaves the bar's text alone but still remembers that there was a
    // connection. That memory decides the text at the next show: reconnecting instead of
    // connecting for the first time.
    QCOMPARE(tip->text(), QStringLiteral("正在连接服务器......"));
    QVERIFY(panel.isConnectedOnce());
    // Shown again without a connection: the reconnecting text.
    panel.show();
    QVERIFY(tip->isVisible());
    QCOMPARE(tip->text(), QStringLiteral("您已断开与服务器的连接，正在重新连接..."));
}

void TestChatPanel::connectedTipClosesItself()
{
    // Inside a window as in the program: the window system's own show
    // events reach the window, not the panel.
    QWidget window;
    // Owned by the window and destroyed with it, so the test does not delete it.
    auto* panel = new Panel(QStringLiteral("jzt_1_tips"), &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    panel->showConnectedTip();
    CNetBreakTip* tip = panel->netBreakTip();
    QVERIFY(tip->isVisible());
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(!tip->isVisible(), 6000);
    // The bar has to stay long enough to be read and still go by itself: closing after 3000 ms
    // passes, after 2000 ms fails, and so does a bar that is still there after 6000 ms.
    QVERIFY2(clock.elapsed() >= 2500, qPrintable(QString::number(clock.elapsed())));
}

void TestChatPanel::tipBarsOwnBehaviour()
{
    CNetBreakTip net;
    net.setState(1);
    // Used without a panel, the bar goes from state 1 straight to state 2, and its icon must
    // follow the later one.
    net.setState(2);
    QVERIFY(net.iconStyle().contains(QLatin1String("loginsuccess.png")));

    Panel panel(QStringLiteral("jzt_1_tips"));
    panel.show();
    // The tool tip breaks text after every 30 characters: 65 make lines of 30, 30 and 5. The label
    // itself gets no such check here.
    const QString text = QString(65, QLatin1Char('x'));
    panel.showChatTip(QStringLiteral("提示："), text);
    ChatTip* tip = panel.chatTip();
    QVERIFY(tip && tip->isVisible());
    const QStringList lines = tip->textLabel()->toolTip().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0).size(), 30);
    QCOMPARE(lines.at(2).size(), 5);
    QSignalSpy ok(tip, &ChatTip::sgOkClick);
    QSignalSpy no(tip, &ChatTip::sgCancelClick);
    // Either button closes the bar and gives out its own signal only. The spies stay connected for
    // the second round, so ok is still 0 at this point.
    tip->cancelButton()->click();
    QVERIFY(!tip->isVisible());
    QCOMPARE(no.size(), 1);
    QCOMPARE(ok.size(), 0);
    // The second question comes up in the same bar object, so the pointer and the spies from above
    // remain valid.
    panel.showChatTip(QStringLiteral("提示："), QStringLiteral("是否将内勤加入聊天？"));
    QVERIFY(tip->isVisible());
    tip->okButton()->click();
    QCOMPARE(ok.size(), 1);
    QVERIFY(!tip->isVisible());
}

void TestChatPanel::riskTipWarnsAndClosesItself()
{
    Panel panel(QStringLiteral("jzt_1_risk"));
    panel.resize(600, 500);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // The bar is created at the first warning; until then the panel gives null.
    QVERIFY(!panel.riskTip());

    const QString text = QString(65, QLatin1Char('x'));
    // A time of 0 means that the warning stays until somebody closes it, which the inactive timer
    // below confirms.
    panel.showRiskTip(QStringLiteral("风险提示："), text, 0);
    CRiskTip* tip = panel.riskTip();
    QVERIFY(tip && tip->isVisible());
    // Over the top of the chat view, as wide as it.
    const QRect view = panel.form()->graphicsViewChat->geometry();
    QCOMPARE(tip->pos(), view.topLeft());
    QCOMPARE(tip->width(), view.width());
    const QList<QLabel*> labels = tip->findChildren<QLabel*>();
    // There are only these two labels, the heading first and the text second, and the checks below
    // go by that order.
    QCOMPARE(labels.size(), 2);
    QCOMPARE(labels.at(0)->text(), QStringLiteral("风险提示："));
    QCOMPARE(labels.at(1)->text(), text);
    QCOMPARE(labels.at(1)->toolTip().split(QLatin1Char('\n')).size(), 3);
    // A file name that looks like markup is shown as it stands in the tip too.
    tip->setTipText(QStringLiteral("风险提示："), QStringLiteral("<img src=/dev/zero>.png"));
    // Tool tips take text that looks like markup as rich text. The angle brackets must arrive
    // escaped, or the name would be read as an image tag instead of being shown.
    QVERIFY2(labels.at(1)->toolTip().contains(QLatin1String("&lt;img src=/dev/zero&gt;.png")),
             qPrintable(labels.at(1)->toolTip()));
    // Found as a child of the bar, so that a test can see whether it is armed without waiting for
    // it to run out.
    auto* timer = tip->findChild<QTimer*>();
    QVERIFY(timer);
    QVERIFY(!timer->isActive());

    // Armed, it closes itself; closed by hand, its clock stops.
    panel.showRiskTip(QStringLiteral("风险提示："), QStringLiteral("短"), 50);
    // A further warning reuses the bar, with new texts and a new time.
    QCOMPARE(panel.riskTip(), tip);
    QVERIFY(timer->isActive());
    QTRY_VERIFY(!tip->isVisible());
    // A minute is far longer than the test runs, so only close() can have stopped the timer.
    panel.showRiskTip(QStringLiteral("风险提示："), QStringLiteral("短"), 60000);
    QVERIFY(tip->isVisible());
    tip->close();
    QVERIFY(!timer->isActive());
}

// A row with both flags false, such as Ctrl+Shift+Enter, asks only that nothing is sent and that
// "hello" is still at the start of the input.
void TestChatPanel::enterKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<bool>("sends");
    QTest::addColumn<bool>("lineBreak");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << false;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << false;
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << true;
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false << true;
    QTest::newRow("Ctrl+Shift+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier | Qt::ShiftModifier) << false
                                      << false;
    QTest::newRow("Ctrl+keypad Enter") << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier) << false
                                       << false;
}

void TestChatPanel::enterKeys()
{
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(bool, sends);
    QFETCH(bool, lineBreak);
    Panel panel(QStringLiteral("jzt_1_keys"));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Without a connection a send attempt shows the connecting bar.
    panel.netBreakTip()->hide();
    CHVRichEdit* input = panel.form()->textEditSendMsg;
    input->setPlainText(QStringLiteral("hello"));
    // A line break goes in at the cursor. From the start of the text it would come before "hello"
    // and fail the check that the text still begins with it.
    input->moveCursor(QTextCursor::End);
    sendKey(input, key, Qt::KeyboardModifiers(mods));
    QCOMPARE(panel.netBreakTip()->isVisible(), sends);
    QVERIFY(input->toPlainText().startsWith(QLatin1String("hello")));
    // Five letters and one break make six characters, so exactly one break was added.
    if (lineBreak)
        QCOMPARE(input->toPlainText().size(), 6);
    // Return neither adds a break of its own nor clears the input when the message could not go
    // out.
    if (sends)
        QCOMPARE(input->toPlainText(), QStringLiteral("hello"));
}

void TestChatPanel::blankInputIsNotSent()
{
    Panel panel(QStringLiteral("jzt_1_keys"));
    panel.show();
    // Showing the panel offline has already raised the bar. Only after hiding it does its return
    // tell that a send got as far as the connection check.
    panel.netBreakTip()->hide();
    CHVRichEdit* input = panel.form()->textEditSendMsg;
    input->setPlainText(QStringLiteral("   "));
    panel.on_pushButtonSendMsg_clicked();
    // Blank text is turned away before the connection is looked at, so the bar stays down and the
    // three spaces remain as typed.
    QVERIFY(!panel.netBreakTip()->isVisible());
    QCOMPARE(input->toPlainText(), QStringLiteral("   "));
}

void TestChatPanel::offlineSendSaysItDidNotGo_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Return in the input") << "return";
    QTest::newRow("send button") << "button";
    QTest::newRow("picture button") << "picture";
    QTest::newRow("dropped file") << "file";
}

void TestChatPanel::offlineSendSaysItDidNotGo()
{
    QFETCH(QString, way);
    // A session for each way, so that the empty message list at the end cannot be spoilt or
    // excused by another row.
    const QString id = addSession(QStringLiteral("jzt_1_offline_") + way);
    Panel panel(id);
    panel.resize(735, 677);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    CNetBreakTip* tip = panel.netBreakTip();
    tip->hide();
    CHVRichEdit* input = panel.form()->textEditSendMsg;
    const QString typed = QStringLiteral("还没发出去的一句");
    input->setPlainText(typed);
    input->moveCursor(QTextCursor::End);
    // Written for every row, though only the last two ways send it.
    const QString picture = writeImage(m_files.path(), QStringLiteral("offline.png"), QSize(10, 10));
    if (way == QLatin1String("return"))
        sendKey(input, Qt::Key_Return, Qt::NoModifier);
    else if (way == QLatin1String("button"))
        QTest::mouseClick(panel.form()->pushButtonSendMsg, Qt::LeftButton);
    else if (way == QLatin1String("picture"))
        panel.sendPicture(picture);
    else
        panel.sendFiles({ picture });

    // Said in so many words, over the chat view; what was typed stays and
    // nothing is stored or sent.
    QVERIFY(tip->isVisible());
    QCOMPARE(tip->text(), QStringLiteral("未连接服务器，消息未发送"));
    QVERIFY(tip->iconStyle().contains(QLatin1String("loginerror.png")));
    // No timer: the user should find the reason still standing there, until the next connection
    // event replaces it.
    QVERIFY(!tip->isTimerActive());
    QCOMPARE(input->toPlainText(), typed);
    QVERIFY(ChatSession::findSession(id)->getMsgList().isEmpty());

    // The connection's return takes the bar's place.
    EventMessageReceiver::instance()->sendEvent(8, HVEventMessage());
    QCOMPARE(tip->text(), QStringLiteral("连接服务器成功！"));
}

void TestChatPanel::fileChecks_data()
{
    // A size of -1 leaves nothing at the path, -2 puts a folder there.
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("warning");
    // A path with nothing behind it ends the sending without a box, unlike an empty file.
    QTest::newRow("missing") << qint64(-1) << QString();
    QTest::newRow("a folder") << qint64(-2) << QStringLiteral("文件不能为空");
    QTest::newRow("empty") << qint64(0) << QStringLiteral("文件不能为空");
    // 20 * 1024 * 1024 = 20971520, and a file of just that size still passes. One byte more is
    // refused.
    QTest::newRow("exactly 20 MiB") << qint64(20971520) << QString();
    QTest::newRow("one byte more") << qint64(20971521) << QStringLiteral("文件大小超过限定范围(20M)");
}

void TestChatPanel::fileChecks()
{
    QFETCH(qint64, size);
    QFETCH(QString, warning);
    const QString path = m_files.filePath(QStringLiteral("attachment.bin"));
    // All rows use the same path, and the row before may have left a file or a folder there; the
    // two calls clear away either kind.
    QFile::remove(path);
    QDir(path).removeRecursively();
    if (size >= 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Sets the length without writing 20 MB of content.
        QVERIFY(file.resize(size));
    } else if (size == -2) {
        // A folder has a size of its own on Linux: it is no file to send.
        QVERIFY(QDir().mkpath(path));
        QFile inside(path + QStringLiteral("/part.txt"));
        QVERIFY(inside.open(QIODevice::WriteOnly));
        QVERIFY(inside.write("some bytes") > 0);
    }
    const QString id = addSession(QStringLiteral("jzt_1_files"));
    Panel panel(id);
    panel.show();
    panel.netBreakTip()->hide();
    // Has to live before sendFile(), since a warning box keeps that call from returning until it
    // is closed.
    BoxAnswerer boxes;
    panel.sendFile(path);
    if (warning.isEmpty()) {
        QVERIFY(boxes.m_texts.isEmpty());
    } else {
        QCOMPARE(boxes.m_texts.size(), 1);
        QVERIFY2(boxes.m_texts.at(0).contains(warning), qPrintable(boxes.m_texts.at(0)));
        QVERIFY(boxes.m_texts.at(0).contains(QStringLiteral("发送文件")));
    }
    // Only a file that passed every check reaches the connection check.
    QCOMPARE(panel.netBreakTip()->isVisible(), size == 20971520);
    QVERIFY(ChatSession::findSession(id)->getMsgList().isEmpty());
}

void TestChatPanel::pictureButtonChecks()
{
    // Replaces the file dialog, which no test could answer. It returns chosen, where an empty
    // string is the same as a cancelled dialog, and records the caption and the filter it was
    // asked with.
    struct Picking : Panel
    {
        using Panel::Panel;
        QString askOpenFileName(const QString& caption, const QString& filter) override
        {
            asked << caption + QLatin1Char('|') + filter;
            return chosen;
        }
        QString chosen;
        QStringList asked;
    };
    const QString id = addSession(QStringLiteral("jzt_1_picbutton"));
    Picking panel(id);
    panel.show();
    panel.netBreakTip()->hide();
    BoxAnswerer boxes;
    // Nothing chosen: nothing happens.
    panel.on_pushButtonPic_clicked(false);
    QCOMPARE(panel.asked, QStringList { QStringLiteral("图片|图片(*.BMP *.JPG *.PNG *.JPEG *.GIF)") });
    QVERIFY(!panel.netBreakTip()->isVisible());
    // An empty picture is refused before the connection is looked at.
    panel.chosen = m_files.filePath(QStringLiteral("empty.png"));
    QFile empty(panel.chosen);
    // Opening for writing creates the file, and closing it without a write leaves it at zero
    // bytes.
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    panel.on_pushButtonPic_clicked(false);
    QCOMPARE(boxes.m_texts.size(), 1);
    QVERIFY(boxes.m_texts.at(0).contains(QStringLiteral("发送图片")));
    QVERIFY(boxes.m_texts.at(0).contains(QStringLiteral("图片不能为空")));
    QVERIFY(!panel.netBreakTip()->isVisible());
    // Nor is a folder, whatever it is called.
    panel.chosen = m_files.filePath(QStringLiteral("folder.png"));
    QVERIFY(QDir().mkpath(panel.chosen));
    panel.on_pushButtonPic_clicked(false);
    // The answerer lives through all steps, so the count adds up: the empty file gave one box and
    // the folder the second. The real picture below must leave it at two.
    QCOMPARE(boxes.m_texts.size(), 2);
    QVERIFY(boxes.m_texts.at(1).contains(QStringLiteral("图片不能为空")));
    QVERIFY(!panel.netBreakTip()->isVisible());
    // A real one reaches the connection check.
    panel.chosen = writeImage(m_files.path(), QStringLiteral("real.png"), QSize(10, 10));
    panel.on_pushButtonPic_clicked(false);
    QCOMPARE(boxes.m_texts.size(), 2);
    QVERIFY(panel.netBreakTip()->isVisible());
    QVERIFY(ChatSession::findSession(id)->getMsgList().isEmpty());
}

void TestChatPanel::smallerPictureCopies_data()
{
    QTest::addColumn<bool>("fromInputBox");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("copy");
    QTest::addColumn<QString>("suffix");
    // The longer side comes down to the limit and the other follows, rounded down: 100 * 170 / 171
    // = 99.4 gives 99.
    QTest::newRow("input 171x100") << true << QSize(171, 100) << QSize(170, 99) << "@170w_170h.png";
    QTest::newRow("input 100x171") << true << QSize(100, 171) << QSize(99, 170) << "@170w_170h.png";
    // A side equal to the limit is not over it, so no copy is made; the invalid QSize() stands for
    // that.
    QTest::newRow("input 170x170") << true << QSize(170, 170) << QSize() << QString();
    QTest::newRow("button 1600x900") << false << QSize(1600, 900) << QSize(800, 450) << "@800w_800h.png";
    // Rounding down shows most clearly here: 10 * 800 / 801 = 9.99 becomes 9, not 10.
    QTest::newRow("button 801x10") << false << QSize(801, 10) << QSize(800, 9) << "@800w_800h.png";
    QTest::newRow("button 800x800") << false << QSize(800, 800) << QSize() << QString();
}

void TestChatPanel::smallerPictureCopies()
{
    QFETCH(bool, fromInputBox);
    QFETCH(QSize, size);
    QFETCH(QSize, copy);
    QFETCH(QString, suffix);
    const QString path = writeImage(m_files.path(), QStringLiteral("pic.png"), size);
    QVERIFY(!path.isEmpty());
    Panel panel(QStringLiteral("jzt_1_pics"));
    // The two ways of building differ in limit and target: the input box makes copies for 170
    // pixels and fills the thumb path, the picture button makes them for 800 and fills the
    // thumb-1000 path.
    const HVMessage built = fromInputBox ? panel.makeInputImageMessage(path) : panel.makePictureMessage(path);
    ChatMessage message(built);
    QCOMPARE(message.getType(), 5u);
    // The width and height in the message are those of the original, even where a smaller copy
    // exists.
    QCOMPARE(message.getBusinessParam(QStringLiteral("picWidth")).toInt(), size.width());
    QCOMPARE(message.getBusinessParam(QStringLiteral("picHeight")).toInt(), size.height());
    QCOMPARE(message.getLocalPath(), path);
    QCOMPARE(message.getExt(), QStringLiteral("png"));
    QCOMPARE(message.getSize(), QFileInfo(path).size());
    // The key is made of digits, four more digits and the suffix; the name of the user's file does
    // not appear in it.
    QVERIFY(QRegularExpression(QStringLiteral("^message/_\\d+_\\d{4}\\.png$")).match(message.getUrl()).hasMatch());
    const QString small = fromInputBox ? message.getThumbLocalPath() : message.getThumb1000LocalPath();
    if (!copy.isValid()) {
        // Without a copy the small path points to the original picture, so it can be used in
        // either case.
        QCOMPARE(small, path);
        return;
    }
    QCOMPARE(small, HVOssInterface::GetInstance()->getLocalPath(message.getUrl()) + suffix);
    QCOMPARE(QImage(small).size(), copy);
}

void TestChatPanel::picturesOfOneSecondGetDistinctKeys()
{
    const QString path = writeImage(m_files.path(), QStringLiteral("same.png"), QSize(20, 20));
    Panel panel(QStringLiteral("jzt_1_pics"));
    // A set drops duplicates, so any key that came up twice makes the final size smaller than 50.
    QSet<QString> keys;
    // The same file is used 50 times in quick succession. If four random digits alone told the
    // keys apart, about one run in nine would hit a duplicate, as there are 1225 pairs for 10000
    // values; the keys need a firmer difference than chance.
    for (int i = 0; i < 50; ++i)
        keys.insert(ChatMessage(panel.makePictureMessage(path)).getUrl());
    QCOMPARE(keys.size(), 50);
}

void TestChatPanel::expressionPopupLayout()
{
    CMsgExpression popup;
    QCOMPARE(popup.size(), QSize(430, 150));
    const QList<QAbstractButton*> buttons = popup.buttonGroup()->buttons();
    QCOMPARE(buttons.size(), 11);
    auto* grid = popup.findChild<QFrame*>()->findChild<QGridLayout*>();
    QVERIFY(grid);
    // Looks a button up by its id in the group and gives its cell as (column, row), so x counts
    // across.
    auto positionOf = [&](int index) {
        int row = -1, column = -1, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(popup.buttonGroup()->button(index)), &row, &column, &rs, &cs);
        return QPoint(column, row);
    };
    // Six buttons to a row: index 5 ends the first row, 6 starts the second, and 10 is at column
    // 10 % 6 = 4 of row 10 / 6 = 1.
    QCOMPARE(positionOf(5), QPoint(5, 0));
    QCOMPARE(positionOf(6), QPoint(0, 1));
    QCOMPARE(positionOf(10), QPoint(4, 1));
    QCOMPARE(popup.buttonGroup()->button(10)->toolTip(), QStringLiteral("正在忙"));
    QCOMPARE(popup.pictures().value(0), QStringLiteral(":/Resources/msgpage/expression/尴尬.png"));
    QCOMPARE(popup.buttonGroup()->button(3)->size(), QSize(60, 60));
}

void TestChatPanel::expressionWithoutConnectionSendsNothing()
{
    const QString id = addSession(QStringLiteral("jzt_1_faces"));
    Panel panel(id);
    panel.show();
    panel.netBreakTip()->hide();
    panel.on_pushButtonEmotion_clicked(false);
    CMsgExpression* popup = panel.expressionPopup();
    QVERIFY(popup && popup->isVisible());
    popup->buttonGroup()->button(10)->click();
    // Picking an expression closes the popup, whether or not it could be sent.
    QVERIFY(!popup->isVisible());
    // Different from text, pictures and files: picking an expression offline does not raise the
    // bar, and nothing is stored.
    QVERIFY(!panel.netBreakTip()->isVisible());
    QVERIFY(ChatSession::findSession(id)->getMsgList().isEmpty());
}

void TestChatPanel::screenshotOptionFollowsTheCheckBox()
{
    Panel panel(QStringLiteral("jzt_1_cap"));
    panel.show();
    panel.on_pushButtonCapOption_clicked(false);
    CScreenshotOption* option = panel.screenshotOption();
    QVERIFY(option && option->isVisible());
    QCOMPARE(option->height(), 26);
    QVERIFY(!panel.hideWindowOnCapture());
    // The click on the box changes the panel's setting at once; there is nothing to confirm.
    option->checkBox()->click();
    QVERIFY(panel.hideWindowOnCapture());
    option->hide();
    panel.on_pushButtonCapOption_clicked(false);
    // The popup is made once and shown again, so its check mark survives being hidden and still
    // agrees with the panel's setting.
    QCOMPARE(panel.screenshotOption(), option);
    QVERIFY(option->checkBox()->isChecked());
    option->checkBox()->click();
    QVERIFY(!panel.hideWindowOnCapture());
}

void TestChatPanel::captureHidesAndRestoresWindows_data()
{
    QTest::addColumn<bool>("hideWindows");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("picture, windows stay") << false << false;
    QTest::newRow("picture, windows hidden") << true << false;
    QTest::newRow("cancelled, windows hidden") << true << true;
}

void TestChatPanel::captureHidesAndRestoresWindows()
{
    QFETCH(bool, hideWindows);
    QFETCH(bool, cancelled);
    QWidget mainWindow;
    mainWindow.show();
    g_pMainWindow = &mainWindow;
    Panel panel(QStringLiteral("jzt_1_cap"));
    panel.show();
    // Sets directly what the check box of the option popup would set.
    panel.onScreenshotHideWindow(hideWindows);
    // Starts as true, so the rows that hide windows pass only if the capturer really ran and found
    // the window gone.
    bool mainVisibleDuringCapture = true;
    // Takes the place of the real screen capture. It looks at the main window at the very moment
    // of capture, and a null result stands for a capture the user cancelled.
    setScreenCapturer([&]() -> std::shared_ptr<QPixmap> {
        mainVisibleDuringCapture = mainWindow.isVisible();
        if (cancelled)
            return nullptr;
        auto picture = std::make_shared<QPixmap>(40, 30);
        picture->fill(Qt::red);
        return picture;
    });
    panel.on_pushButtonCap_clicked(false);
    // The capturer refers to local variables and g_pMainWindow to a widget on the stack. Both are
    // reset before the first check, because a failing QCOMPARE leaves the function at once and
    // would let them outlive what they point to.
    setScreenCapturer(nullptr);
    g_pMainWindow = nullptr;
    QCOMPARE(mainVisibleDuringCapture, !hideWindows);
    // The window must be back in every row, the cancelled one included.
    QVERIFY(mainWindow.isVisible());
    const QList<HVTextPart> parts = panel.form()->textEditSendMsg->getRichTextParts();
    const int images = std::count_if(
        parts.cbegin(), parts.cend(), [](const HVTextPart& part) { return part.type == HVTextPart::Image; });
    // A finished capture lands in the input box as one image part; a cancelled one leaves the
    // input without any.
    QCOMPARE(images, cancelled ? 0 : 1);
}

void TestChatPanel::phoneSourcePerSessionKind_data()
{
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<bool>("staff");
    QTest::addColumn<QString>("singleGroup");
    QTest::addColumn<QVariantMap>("request"); // empty: no request
    QTest::addColumn<QString>("shown");
    QTest::newRow("organisation chat") << "organ_0_12_7_11_42" << false << QString() << QVariantMap { { "uid", "42" } }
                                       << "0571-42";
    QTest::newRow("alliance chat") << "union_17_12_7_11_42" << false << QString() << QVariantMap { { "uid", "42" } }
                                   << "0571-42";
    // Someone who is not staff sees the service number already held in SessionData, so no request
    // is needed.
    QTest::newRow("service, not staff") << "jzt_0_service" << false << QString() << QVariantMap() << "400-800";
    QTest::newRow("service, staff") << "jzt_0_service" << true << QString() << QVariantMap { { "uid", "42" } }
                                    << "0571-42";
    // Group services ask with uid -1 and a group id. The id is the session's union id, 17, unless
    // the configuration names a single group, as the next row does with 33.
    QTest::newRow("group service, own group")
        << "jzt_4_gs" << false << QString() << QVariantMap { { "uid", -1 }, { "grpId", "17" } } << "0571-g";
    QTest::newRow("group service, configured group")
        << "jzt_4_gs" << false << "33" << QVariantMap { { "uid", -1 }, { "grpId", "33" } } << "0571-g";
    // A group chat has no telephone source, so pressing the button leaves the label as it was.
    QTest::newRow("group chat") << "jzt_1_group" << false << QString() << QVariantMap() << "previous";
    // No user with the number 77 is known, so the label is emptied and nothing is asked.
    QTest::newRow("unknown peer") << "organ_0_12_7_11_77" << false << QString() << QVariantMap() << "";
}

void TestChatPanel::phoneSourcePerSessionKind()
{
    QFETCH(QString, sessionId);
    QFETCH(bool, staff);
    QFETCH(QString, singleGroup);
    QFETCH(QVariantMap, request);
    QFETCH(QString, shown);
    addSession(sessionId, sessionId.endsWith(QLatin1String("_77")) ? QStringLiteral("77") : QStringLiteral("42"),
        QStringLiteral("17"));
    SessionData::setCustomerService(staff);
    SessionData::setServicePhone(QStringLiteral("400-800"));
    HVConfiger::instance()->setSingleGroup(singleGroup);
    // Answers by what was asked: uid -1 gets the group's number and any other uid the user's, so a
    // wrong kind of look-up shows in the label.
    m_rest.setHandler([](const FakeRestServer::Recorded& r) {
        return telephone(
            param(r).value(QStringLiteral("uid")).toInt() == -1 ? QStringLiteral("0571-g") : QStringLiteral("0571-42"));
    });
    Panel panel(sessionId);
    panel.show();
    panel.on_pushButtonPhone_clicked(false);
    MsgPhoneWnd* popup = panel.phonePopup();
    QVERIFY(popup && popup->isVisible());
    // The first press only creates the popup. A number is then put in by hand and the button
    // pressed again, to see that the second press leaves it alone.
    if (shown == QLatin1String("previous")) {
        popup->setPhone(QStringLiteral("previous"));
        popup->hide();
        panel.on_pushButtonPhone_clicked(false);
    }
    const QString phonePath = QStringLiteral("/ctx/tks2/oum117");
    if (request.isEmpty()) {
        // That no request was made can be told only when the worker threads are done and their
        // results delivered; a count taken earlier might just be too early.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
        QCoreApplication::processEvents();
        QCOMPARE(popup->phone(), shown);
        QCOMPARE(m_rest.requestCount(phonePath), 0);
    } else {
        QTRY_COMPARE(popup->phone(), shown);
        QCOMPARE(m_rest.requestCount(phonePath), 1);
        QCOMPARE(param(m_rest.requests(phonePath).at(0)), request);
    }
    // Both settings are global and would change how later tests' service chats behave.
    HVConfiger::instance()->setSingleGroup(QString());
    SessionData::setCustomerService(false);
}

void TestChatPanel::phoneReplyOfAnOlderPressIsDropped()
{
    MsgPhoneWnd popup;
    QSignalSpy loaded(&popup, &MsgPhoneWnd::sgPhoneLoaded);
    // The first look-up is held back by 400 ms while the second is answered at once, so the
    // replies arrive in the reverse order of the presses.
    m_rest.setHandler([](const FakeRestServer::Recorded& r) {
        if (param(r).value(QStringLiteral("uid")).toString() == QLatin1String("1"))
            return FakeRestServer::delayed(400, telephone(QStringLiteral("old")));
        return telephone(QStringLiteral("new"));
    });
    popup.queryUserPhone(1);
    popup.queryUserPhone(2);
    QVERIFY(loaded.wait(20000));
    // The wait above ends with the first result. The held-back reply must also have come in before
    // the checks, or its being dropped would not be tested.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
    QCoreApplication::processEvents();
    QCOMPARE(popup.phone(), QStringLiteral("new"));
    // The late reply changes no text and gives out no signal either.
    QCOMPARE(loaded.size(), 1);

    // A failed look-up empties the label.
    m_rest.setHandler([](const FakeRestServer::Recorded&) {
        return FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "retMsg", "x" } });
    });
    popup.queryUserPhone(3);
    // The signal comes after a failure too, so a caller waiting for it is not left hanging.
    QVERIFY(loaded.wait(5000));
    QCOMPARE(popup.phone(), QString());
}

void TestChatPanel::detailColumnAndInputArea()
{
    Panel panel(QStringLiteral("jzt_1_detail"));
    Ui::msgchatview* ui = panel.form();
    panel.show();
    // These parts are hidden in a plain panel and appear only when a kind of chat or an action
    // asks for them.
    for (QWidget* hidden : std::initializer_list<QWidget*> { ui->groupBoxMoreDetail, ui->widgetChatRoom, ui->labelGroup,
             ui->pushButtonEditTitle, ui->pushButtonPhone, ui->pushButtonQuickReply, ui->widgetTransferMsg,
             ui->pushButtonApplyStick, ui->widgetQuickReply })
        QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
    panel.onDetailExpend(true);
    QVERIFY(ui->groupBoxMoreDetail->isVisible());
    // With stretches of 3 and 1 the chat takes three quarters of the space shared out and the
    // details one quarter. Closing the details resets the stretch as well.
    QCOMPARE(ui->gridLayoutChatDetail->columnStretch(0), 3);
    QCOMPARE(ui->gridLayoutChatDetail->columnStretch(1), 1);
    panel.onDetailExpend(false);
    QVERIFY(!ui->groupBoxMoreDetail->isVisible());
    QCOMPARE(ui->gridLayoutChatDetail->columnStretch(0), 0);

    QSignalSpy focus(&panel, &CChatViewBase::sgFocusIn);
    // The focus events are sent by hand, so the test does not depend on the window really getting
    // the focus.
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(ui->textEditSendMsg, &in);
    QCOMPARE(focus.size(), 1);
    QVERIFY(ui->groupBoxSendmsg->styleSheet().startsWith(QLatin1String("background-color:#ffffff;")));
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(ui->textEditSendMsg, &out);
    QVERIFY(ui->groupBoxSendmsg->styleSheet().startsWith(QLatin1String("background-color:#f9fafc;")));

    panel.hideInputArea();
    QVERIFY(!ui->groupBoxSendmsg->isVisible());
}

void TestChatPanel::staffQuestionAfterLoading_data()
{
    // The question is asked only if my organisation has someone on duty, that person is not yet in
    // the room and the room belongs to another organisation. Each of the three later rows breaks
    // one of these conditions.
    QTest::addColumn<QString>("staff");
    QTest::addColumn<QString>("organ");
    QTest::addColumn<bool>("member");
    QTest::addColumn<bool>("asked");
    QTest::newRow("staff outside the room") << "3003"
                                            << "12" << false << true;
    QTest::newRow("staff already a member") << "3003"
                                            << "12" << true << false;
    QTest::newRow("my own organisation's room") << "3003"
                                                << "7" << false << false;
    QTest::newRow("no staff on duty") << ""
                                      << "12" << false << false;
}

void TestChatPanel::staffQuestionAfterLoading()
{
    QFETCH(QString, staff);
    QFETCH(QString, organ);
    QFETCH(bool, member);
    QFETCH(bool, asked);
    UserInfo me;
    // Picks the entry "7" of the duty map as mine. The other entry, 4004 for organisation 12, must
    // not lead to a question in the rows where mine gives none.
    me.organID = 7;
    SessionData::setUserInfo(me);
    // Counts the rows to give each its own session, jzt_1_duty_1 and so on, because members added
    // in one row stay in their session.
    static int row = 0;
    const QString id = addSession(QStringLiteral("jzt_1_duty_%1").arg(++row));
    HVSession* session = ChatSession::findSession(id);
    session->setDutyMap(QVariantMap { { "7", staff }, { "12", "4004" } });
    session->addUser(QStringLiteral("1001"));
    if (member)
        session->addUser(staff);
    ChatSession(session).setOrganId(organ);

    // Counts the two virtual calls instead of carrying them out, so nobody is really added to the
    // room.
    struct Counting : Panel
    {
        using Panel::Panel;
        void updateTitleInfo() override { ++titles; }
        void onAddIndoorStaff() override { ++added; }
        int titles = 0;
        int added = 0;
    } panel(id);
    panel.show();
    // Loading can end without a session. The title is refreshed even then, but there is nobody to
    // ask about.
    panel.onInitCompleted(nullptr);
    QCOMPARE(panel.titles, 1);
    QVERIFY(!panel.chatTip());
    panel.onInitCompleted(session);
    QCOMPARE(panel.titles, 2);
    QCOMPARE(panel.chatTip() && panel.chatTip()->isVisible(), asked);
    if (asked) {
        QCOMPARE(panel.chatTip()->titleLabel()->text(), QStringLiteral("提示："));
        QCOMPARE(panel.chatTip()->textLabel()->text(), QStringLiteral("是否将内勤加入聊天？"));
        // Accepting the question is what leads to onAddIndoorStaff(), once per click.
        panel.chatTip()->okButton()->click();
        QCOMPARE(panel.added, 1);
    }
}

void TestChatPanel::historyOpensOnTheLastMessagesDay()
{
    struct History : Panel
    {
        using Panel::Panel;
        void openHistory(const QString& id, const QDate& day) override { opened << qMakePair(id, day); }
        QList<QPair<QString, QDate>> opened;
    };
    History unknown(QStringLiteral("jzt_1_nohistory"));
    unknown.on_pushButtonMsgRecord_clicked(false);
    // The session was never added, so no history is opened for it.
    QVERIFY(unknown.opened.isEmpty());

    const QString id = addSession(QStringLiteral("jzt_1_history"));
    History panel(id);
    panel.on_pushButtonMsgRecord_clicked(false);
    QCOMPARE(panel.opened.size(), 1);
    // A session without messages opens on today, in the community's calendar and not the
    // computer's.
    QCOMPARE(panel.opened.at(0), qMakePair(id, CommunityCalendar::today()));

    // The day is the community's (UTC+8): 20:00 UTC is the next morning there.
    const QDateTime later(QDate(2024, 3, 9), QTime(20, 0), Qt::UTC);
    const QDateTime earlier(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);
    // The later message goes in first. The expected day therefore follows the latest time, not the
    // order in which messages were added.
    for (const QDateTime& time : { later, earlier }) {
        HVMessage message;
        message.setID(QStringLiteral("h") + QString::number(time.toMSecsSinceEpoch()));
        message.setSessionId(id);
        message.setType(2);
        message.setTime(quint64(time.toMSecsSinceEpoch()));
        ctx()->OnAddMessage(message, false);
    }
    panel.on_pushButtonMsgRecord_clicked(false);
    // 20:00 UTC on 9 March is 04:00 on 10 March at UTC+8.
    QCOMPARE(panel.opened.at(1), qMakePair(id, QDate(2024, 3, 10)));
}

// Stores a message from Bob and returns the stored one, found again by its id, so that tests can
// go on changing it. In these tests type 2 carries text, 6 a file and 12 a notice.
HVMessage* TestChatPanel::addMessage(const QString& sessionId, const QString& id, uint type, const QString& text)
{
    ChatMessage message;
    message.setID(id);
    message.setSessionId(sessionId);
    message.setType(type);
    message.setSenderId(QStringLiteral("2002"));
    message.setText(text);
    ctx()->OnAddMessage(message, true);
    return ChatSession::findMessage(sessionId, id);
}

void TestChatPanel::finishedDownloads()
{
    struct Counting : Panel
    {
        using Panel::Panel;
        void updateTitleInfo() override { ++titles; }
        int titles = 0;
    };
    const QString id = addSession(QStringLiteral("jzt_1_downloads"));
    const QString path = m_files.filePath(QStringLiteral("fetched.pdf"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("fetched");
    }
    HVMessage* message = addMessage(id, QStringLiteral("d1"), 6, QString());
    // ChatMessage works on the message it wraps: what these short-lived wrappers set stays in the
    // stored message, and the last check reads it back through a new one.
    ChatMessage(*message).setLocalPath(path);
    ChatMessage(*message).setFileState(ChatMessage::FileDownloading);
    Counting panel(id);
    // The session's own picture (the title) was fetched.
    HVFileInfo avatar;
    // The id in a finished download may name a session or a message. Here it is the session's, so
    // only the title is refreshed.
    avatar.msg_id = id;
    panel.OnDownloadFinished(avatar, 200);
    QCOMPARE(panel.titles, 1);
    // A file of the session: its state follows the file on disk.
    HVFileInfo file;
    file.msg_id = QStringLiteral("d1");
    panel.OnDownloadFinished(file, 200);
    QCOMPARE(panel.titles, 1);
    // The message was still marked as downloading; as the file exists at its local path, the state
    // becomes present. The title count stays at 1.
    QCOMPARE(ChatMessage(*message).getFileState(), int(ChatMessage::FilePresent));
}

void TestChatPanel::messagesShowOnceLoaded()
{
    const QString id = addSession(QStringLiteral("jzt_1_load"));
    addMessage(id, QStringLiteral("m1"), 2, QStringLiteral("one"));
    Panel panel(id);
    CTKSGraphicsView* view = panel.form()->graphicsViewChat;
    // Added before the panel loads its session: not shown yet.
    addMessage(id, QStringLiteral("m2"), 2, QStringLiteral("two"));
    QCoreApplication::processEvents();
    // The panel was there when m2 was added, and pending events have been handled, so the empty
    // view is no matter of timing.
    QCOMPARE(view->getCount(), 0);
    QVERIFY(!panel.isMessagesLoaded());
    // The history-loaded event loads them.
    HVEventMessage loaded;
    loaded.setID(id);
    EventMessageReceiver::instance()->sendEvent(21, loaded);
    QVERIFY(panel.isMessagesLoaded());
    QVERIFY(view->hasMessageItem(QStringLiteral("m1")) && view->hasMessageItem(QStringLiteral("m2")));
    // Taken as the base instead of a fixed 2, so the checks below measure only what each step
    // adds.
    const int shown = view->getCount();
    // From then on each added message shows, once.
    addMessage(id, QStringLiteral("m3"), 2, QStringLiteral("three"));
    QTRY_VERIFY(view->hasMessageItem(QStringLiteral("m3")));
    QCOMPARE(view->getCount(), shown + 1);
    panel.loadSessionMessages();
    // Loading a second time must not show a message twice.
    QCOMPARE(view->getCount(), shown + 1);
    // Another session's message stays out.
    const QString other = addSession(QStringLiteral("jzt_1_load_other"));
    addMessage(other, QStringLiteral("o1"), 2, QStringLiteral("elsewhere"));
    // Gives a wrongly shown message the chance to appear before the check that it did not.
    QCoreApplication::processEvents();
    QVERIFY(!view->hasMessageItem(QStringLiteral("o1")));
}

void TestChatPanel::multiSelectNeedsATalkBubble()
{
    const QString id = addSession(QStringLiteral("jzt_1_select"));
    addMessage(id, QStringLiteral("n1"), 12, QStringLiteral("a notice"));
    Panel panel(id);
    Ui::msgchatview* ui = panel.form();
    panel.show();
    panel.loadSessionMessages();
    QVERIFY(panel.form()->graphicsViewChat->hasMessageItem(QStringLiteral("n1")));
    panel.onSelectItem();
    // A notice shows in the view but cannot be selected. With nothing else there, the panel stays
    // in its normal state and keeps the input area.
    QVERIFY(ui->groupBoxSendmsg->isVisible());
    QVERIFY(!ui->widgetTransferMsg->isVisible());

    addMessage(id, QStringLiteral("t1"), 2, QStringLiteral("a text"));
    QTRY_VERIFY(ui->graphicsViewChat->hasMessageItem(QStringLiteral("t1")));
    panel.onSelectItem();
    QVERIFY(!ui->groupBoxSendmsg->isVisible());
    QVERIFY(ui->widgetTransferMsg->isVisible());

    CTKSGraphicsView* view = ui->graphicsViewChat;
    view->setAllCanSelected(true, true);
    // Marks the bubble as selected in the scene's own map, as a click would otherwise be needed at
    // the right spot.
    view->getScene()->ItemSelectMap()[view->messageItem(QStringLiteral("t1"))] = true;
    QCOMPARE(view->getSelectedMsgIds(), QStringList { QStringLiteral("t1") });
    ui->widgetTransferMsg->closeButton()->click();
    QVERIFY(ui->groupBoxSendmsg->isVisible());
    QVERIFY(!ui->widgetTransferMsg->isVisible());
    // Leaving the selection must also forget what was selected, or the next forward or save would
    // still act on t1.
    QVERIFY(view->getSelectedMsgIds().isEmpty());
}

void TestChatPanel::savingSelectedAttachments()
{
    struct Saving : Panel
    {
        using Panel::Panel;
        // Replaces the folder dialog and counts how often it is asked. An empty folder stands for
        // a cancelled dialog.
        QString askSaveFolder() override
        {
            ++asked;
            return folder;
        }
        QString folder;
        int asked = 0;
    };
    const QString id = addSession(QStringLiteral("jzt_1_save"));
    QTemporaryDir target;
    const QString present = m_files.filePath(QStringLiteral("present.txt"));
    {
        QFile file(present);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("on disk");
    }
    ChatMessage(*addMessage(id, QStringLiteral("f1"), 6, QString())).setLocalPath(present);
    ChatMessage(*ChatSession::findMessage(id, QStringLiteral("f1"))).setFileState(ChatMessage::FilePresent);
    ChatMessage(*addMessage(id, QStringLiteral("f2"), 6, QString())).setFileState(ChatMessage::FileDownloading);
    addMessage(id, QStringLiteral("t1"), 2, QStringLiteral("text"));
    Saving panel(id);
    panel.folder = target.path();
    panel.loadSessionMessages();
    CTKSGraphicsView* view = panel.form()->graphicsViewChat;
    view->setAllCanSelected(true, true);
    // Writes the state of all three items each time, so nothing selected for an earlier step is
    // left over.
    auto select = [&](const QStringList& ids) {
        for (const char* m : { "f1", "f2", "t1" })
            view->getScene()->ItemSelectMap()[view->messageItem(m)] = ids.contains(m);
    };

    // A text among the selection: nothing is saved, even the file before it.
    select({ "f1", "t1" });
    {
        BoxAnswerer boxes;
        panel.onSaveMsg();
        QCOMPARE(boxes.m_texts.size(), 1);
        QVERIFY(boxes.m_texts.at(0).contains(QStringLiteral("只能保存文件或图片")));
    }
    // The kinds of all selected messages are checked before the user is asked for a folder, so a
    // refused selection costs no dialog.
    QCOMPARE(panel.asked, 0);
    QVERIFY(!QFile::exists(target.filePath(QStringLiteral("present.txt"))));

    // Files: the local one is copied, the one still downloading is reported.
    select({ "f1", "f2" });
    {
        BoxAnswerer boxes;
        panel.onSaveMsg();
        // One box for f2, which is still downloading, and one at the end. A file that cannot be
        // saved yet does not keep the others from being copied.
        QCOMPARE(boxes.m_texts.size(), 2);
        QVERIFY(boxes.m_texts.at(0).contains(QStringLiteral("文件下载中请稍后...")));
        QVERIFY(boxes.m_texts.at(1).contains(QStringLiteral("保存完毕！")));
    }
    QCOMPARE(panel.asked, 1);
    QFile copied(target.filePath(QStringLiteral("present.txt")));
    QVERIFY(copied.open(QIODevice::ReadOnly));
    QCOMPARE(copied.readAll(), QByteArray("on disk"));

    // No folder chosen: nothing more is said.
    panel.folder.clear();
    {
        BoxAnswerer boxes;
        panel.onSaveMsg();
        // The selection is still f1 and f2, so a cancelled dialog also suppresses the note about
        // the download.
        QVERIFY(boxes.m_texts.isEmpty());
    }
}

void TestChatPanel::selectionActionsNeedASelection_data()
{
    QTest::addColumn<int>("action");
    // Each text is the caption and the message of the box, split at '|' below. The parts are
    // looked for separately, wherever the box puts them.
    QTest::addColumn<QString>("text");
    QTest::newRow("forward") << 0 << QStringLiteral("转发消息|请选择需要转发的消息");
    QTest::newRow("collect") << 1 << QStringLiteral("收藏消息|请选择需要收藏的消息");
    QTest::newRow("save") << 2 << QStringLiteral("保存消息|请选择需要保存的消息");
}

void TestChatPanel::selectionActionsNeedASelection()
{
    QFETCH(int, action);
    QFETCH(QString, text);
    Panel panel(QStringLiteral("jzt_1_noselection"));
    BoxAnswerer boxes;
    if (action == 0)
        panel.onTransferMsg();
    else if (action == 1)
        panel.onCollectMsg();
    else
        panel.onSaveMsg();
    QCOMPARE(boxes.m_texts.size(), 1);
    for (const QString& part : text.split(QLatin1Char('|')))
        QVERIFY2(boxes.m_texts.at(0).contains(part), qPrintable(boxes.m_texts.at(0)));
}

void TestChatPanel::quickReplySuggestion_data()
{
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<bool>("staff");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("suggested");
    // The typed text is a backslash and the code 12. Each of the other rows changes one thing: the
    // code, the backslash, the staff flag or the kind of chat.
    QTest::newRow("code") << "jzt_0_qr" << true << "\\12" << true;
    QTest::newRow("unknown code") << "jzt_0_qr" << true << "\\99" << false;
    QTest::newRow("no backslash") << "jzt_0_qr" << true << "12" << false;
    QTest::newRow("not staff") << "jzt_0_qr" << false << "\\12" << false;
    QTest::newRow("not a service chat") << "jzt_1_qr" << true << "\\12" << false;
}

void TestChatPanel::quickReplySuggestion()
{
    QFETCH(QString, sessionId);
    QFETCH(bool, staff);
    QFETCH(QString, typed);
    QFETCH(bool, suggested);
    addSession(sessionId);
    QuickReply first;
    first.id = 5;
    first.shortcut = QStringLiteral("12");
    first.content = QStringLiteral("您好，请稍等");
    QuickReply second = first;
    second.id = 6;
    second.content = QStringLiteral("later one of the same code");
    // Both replies have the shortcut 12. The first in the list is the one suggested, with id 5.
    SessionData::setQuickReplies({ first, second });
    SessionData::setCustomerService(staff);
    Panel panel(sessionId);
    Ui::msgchatview* ui = panel.form();
    panel.show();
    QCOMPARE(ui->widgetQuickReplyContent->sendButton()->text(), QStringLiteral("确认"));
    // Setting the text is enough to bring up the suggestion; no key press is involved.
    ui->textEditSendMsg->setPlainText(typed);
    QCOMPARE(ui->widgetQuickReply->isVisible(), suggested);
    if (suggested) {
        QCOMPARE(ui->widgetQuickReplyContent->quickReply().id, 5);
        ui->widgetQuickReplyContent->sendButton()->click();
        // The reply replaces the typed code altogether and waits in the input, so the user can
        // still change it before sending.
        QCOMPARE(ui->textEditSendMsg->toPlainText(), first.content);
        QVERIFY(!ui->widgetQuickReply->isVisible());
        // Taking over a suggestion already counts as a use, though nothing has been sent.
        QCOMPARE(SessionData::getQuickReplyFrequencies().value(5).count, 1);
    }
    SessionData::setCustomerService(false);
}

void TestChatPanel::quickReplyFromTheDialogIsCountedAndSent()
{
    const QString id = addSession(QStringLiteral("jzt_0_qrsend"));
    QuickReply reply;
    reply.id = 8;
    reply.shortcut = QStringLiteral("1");
    reply.content = QStringLiteral("马上为您处理");
    SessionData::setQuickReplies({ reply });
    Panel panel(id);
    panel.OnSendQuickReply(8);
    panel.OnSendQuickReply(8);
    // Counted per reply id, once for each call.
    QCOMPARE(SessionData::getQuickReplyFrequencies().value(8).count, 2);
    // Sent without a connection check: stored as sending.
    const QList<HVMessage*> stored = ChatSession::findSession(id)->getMsgList();
    QCOMPARE(stored.size(), 2);
    for (HVMessage* message : stored) {
        QCOMPARE(message->getType(), 2u);
        QCOMPARE(ChatMessage(*message).getText(), reply.content);
        // Status 0 here means still sending: without a connection the messages are in the session
        // all the same, unlike text sent from the input box.
        QCOMPARE(message->getSendStatus(), 0u);
    }
}

QTEST_MAIN(TestChatPanel)
#include "tst_chatpanel.moc"
