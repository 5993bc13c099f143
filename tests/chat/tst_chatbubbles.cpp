// Bubbles: the factory and its time text, the talk bubble's layout, send
// status and time-out, text wrapping and selection, expressions and notice
// lines.
#include <QFontMetrics>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include "BubbleFixture.h"
#include "CHVChatViewItemFace.h"
#include "CHVChatViewItemInfo.h"
#include "CHVChatViewItemText.h"
#include "ChatMessage.h"
#include "ChatViewItemFactory.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "TestHome.h"

namespace {

// The reader's own id. makeMessage defaults to another sender, so a message counts as received
// unless this id is passed.
constexpr auto kMe = "1001";

// The text is written through a temporary ChatMessage, and the tests rely on it reaching the
// message that is returned.
HVMessage makeMessage(
    unsigned int type, const QString& text = QString(), const QString& sender = QStringLiteral("2002"))
{
    HVMessage m;
    m.setID(QStringLiteral("m%1").arg(type));
    m.setType(type);
    m.setSenderId(sender);
    m.setTime(1765600000000ULL);
    // A notice that isn't marked as shown gets no bubble, so the mark is set by default and the
    // factory test clears it where needed.
    m.setIsShow(true);
    // Tests for null, not for empty: leaving out the text skips setText, while an empty string is
    // still stored.
    if (!text.isNull())
        ChatMessage(m).setText(text);
    return m;
}

// The strings end in Z and are parsed as UTC, so the result doesn't depend on the time zone of the
// machine running the test.
qint64 utcSecs(const QString& iso)
{
    return QDateTime::fromString(iso, Qt::ISODate).toSecsSinceEpoch();
}

} // namespace

class TestChatBubbles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void factory_data();
    void factory();
    void factoryIsSelf();
    void timeText_data();
    void timeText();
    void rowHeight_data();
    void rowHeight();
    void layout_data();
    void layout();
    void selectModeShiftsOthers();
    void sendStatusRegion_data();
    void sendStatusRegion();
    void timeoutOnlyForNonAttachments_data();
    void timeoutOnlyForNonAttachments();
    void readReceipt();
    void textWrapping_data();
    void textWrapping();
    void hitTest_data();
    void hitTest();
    void backwardsDragSelection();
    void pressWithoutMoveSelectsNothing();
    void expressionMissingImage();
    void noticeLinkCode_data();
    void noticeLinkCode();
    void noticeWrapsAndStripsBreaks();

private:
    // Being a member, it is constructed together with the test object and so before initTestCase
    // sets up the platform.
    TestHome m_home;
};

// The platform and the reader's id must be in place before the factory runs, since it decides from
// the sender id whether a bubble is the reader's own.
void TestChatBubbles::initTestCase()
{
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
    HVPlatform::instance()->getContextService()->GetMySelf()->setID(QString::fromLatin1(kMe));
    CHVChatView::m_bTwoSide = true;
}

// Qt Test calls this after each test function and each data row, also when a failed check has left
// the function early. It undoes the two static settings that tests change: the clock in timeText
// and the two-sided mode in layout.
void TestChatBubbles::cleanup()
{
    setChatViewClock(nullptr);
    CHVChatView::m_bTwoSide = true;
}

// A text of type 2 becomes an expression only if the whole of it is a known code: "[好耶]" does, but
// a trailing space or an unknown name leaves it plain text. A notice needs both the shown mark and
// some text. Types 3, 14 and 16 get no bubble even though they carry a text.
void TestChatBubbles::factory_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("kind"); // -1: no bubble

    QTest::newRow("text") << 2 << "hello" << true << int(ITEMTYPE_TEXT);
    QTest::newRow("expression code") << 2 << "[好耶]" << true << int(ITEMTYPE_EXPRESSION);
    QTest::newRow("code and a space") << 2 << "[好耶] " << true << int(ITEMTYPE_TEXT);
    QTest::newRow("unknown code") << 2 << "[哈哈]" << true << int(ITEMTYPE_TEXT);
    QTest::newRow("expression type") << 4 << "" << true << int(ITEMTYPE_EXPRESSION);
    QTest::newRow("notice") << 12 << "A joined" << true << int(ITEMTYPE_NOTICE);
    QTest::newRow("hidden notice") << 12 << "A joined" << false << -1;
    QTest::newRow("empty notice") << 12 << "" << true << -1;
    QTest::newRow("type 3") << 3 << "x" << true << -1;
    QTest::newRow("type 14") << 14 << "x" << true << -1;
    QTest::newRow("read receipt") << 16 << "x" << true << -1;
}

void TestChatBubbles::factory()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(bool, shown);
    QFETCH(int, kind);

    HVMessage message = makeMessage(uint(type), text);
    message.setIsShow(shown);
    // The body is set for every row because type 4 takes its image path from it. For type 2 the
    // path has to come from the code in the text, so the two sources can be told apart.
    message.setBody(QStringLiteral("body"));
    // The bubble isn't added to a scene here, so the test owns it and has to delete it.
    std::unique_ptr<CHVChatViewItem> item(createChatViewItem(&message));
    if (kind < 0) {
        QVERIFY(!item);
        return;
    }
    QVERIFY(item);
    QCOMPARE(int(item->getItemType()), kind);
    QCOMPARE(item->getMsgID(), message.getID());
    // The message shown is never rewritten.
    QCOMPARE(int(message.getType()), type);
    QCOMPARE(ChatMessage(message).getText(), text);
    QCOMPARE(message.getBody(), QStringLiteral("body"));
    // The code's name becomes the file name: "[好耶]" leads to 好耶.png among the resources. Once laid
    // out it is loaded and measures 120 by 120, with no padding around it.
    if (type == 2 && kind == ITEMTYPE_EXPRESSION) {
        auto* face = dynamic_cast<CHVChatViewItemFace*>(item.get());
        QVERIFY(face);
        QCOMPARE(face->imagePath(), QStringLiteral(":/Resources/msgpage/expression/好耶.png"));
        BubbleView view;
        face->setChatView(&view);
        ::layout(face, 600);
        QVERIFY(face->isLoaded());
        QCOMPARE(face->getContentRect().size(), QSizeF(120, 120));
    }
    if (type == 4)
        QCOMPARE(dynamic_cast<CHVChatViewItemFace*>(item.get())->imagePath(), QStringLiteral("body"));
    // A null message gives a null bubble instead of a crash.
    QVERIFY(!createChatViewItem(nullptr));
}

// Ownership follows from the sender id alone: the two messages differ in nothing else.
void TestChatBubbles::factoryIsSelf()
{
    HVMessage mine = makeMessage(2, QStringLiteral("hi"), QString::fromLatin1(kMe));
    HVMessage theirs = makeMessage(2, QStringLiteral("hi"));
    std::unique_ptr<CHVChatViewItem> a(createChatViewItem(&mine));
    std::unique_ptr<CHVChatViewItem> b(createChatViewItem(&theirs));
    QVERIFY(static_cast<CHVChatViewItemTalk*>(a.get())->isSelf());
    QVERIFY(!static_cast<CHVChatViewItemTalk*>(b.get())->isSelf());
    // The reader's own bubbles ask for the title line too.
    QVERIFY(static_cast<CHVChatViewItemTalk*>(a.get())->talkData()->showTitle);
}

// Days are counted by the calendar at UTC+8 and not by hours passed. Today shows the bare time,
// one and two days back get a word in front, and older messages show the full date.
void TestChatBubbles::timeText_data()
{
    QTest::addColumn<QString>("now"); // UTC
    QTest::addColumn<QString>("message"); // UTC
    QTest::addColumn<QString>("expected");

    // 2026-12-14 00:30 at UTC+8.
    const QString now = QStringLiteral("2026-12-13T16:30:00Z");
    QTest::newRow("yesterday 23:59") << now << "2026-12-13T15:59:00Z" << QStringLiteral("昨天 23:59");
    // 16:00 UTC is exactly midnight at UTC+8, so this message opens the new day, while the one a
    // minute earlier in the row above still belongs to yesterday.
    QTest::newRow("today just after midnight") << now << "2026-12-13T16:00:00Z" << QStringLiteral("00:00");
    // 00:05 UTC on the 12th is 08:05 at UTC+8, two calendar days before the 14th.
    QTest::newRow("two days ago") << now << "2026-12-12T00:05:00Z" << QStringLiteral("前天 08:05");
    // 23:00 UTC on the 10th is already 07:00 on the 11th at UTC+8, so the date shown is a day
    // later than the one in the input.
    QTest::newRow("three days ago") << now << "2026-12-10T23:00:00Z" << QStringLiteral("2026-12-11 07:00");
    // A message from a later day, as when clocks disagree, shows the bare time, just like one from
    // today.
    QTest::newRow("future") << now << "2026-12-15T01:00:00Z" << QStringLiteral("09:00");
    // Same UTC day, but the evening message is already tomorrow at UTC+8.
    QTest::newRow("UTC day is not the edge") << "2026-12-13T17:00:00Z"
                                             << "2026-12-13T15:00:00Z" << QStringLiteral("昨天 23:00");
    // At UTC+8 the clock reads 09:00 on the 13th and the message 07:00 on the same day, so it
    // counts as today although its UTC date is the 12th.
    QTest::newRow("UTC yesterday is today") << "2026-12-13T01:00:00Z"
                                            << "2026-12-12T23:00:00Z" << QStringLiteral("07:00");
}

void TestChatBubbles::timeText()
{
    QFETCH(QString, now);
    QFETCH(QString, message);
    QFETCH(QString, expected);

    // Message times are in milliseconds, while the clock counts seconds. The odd 123 shows that a
    // part of a second doesn't change the text.
    const unsigned long long msecs = utcSecs(message) * 1000ULL + 123;
    QCOMPARE(chatTimeText(msecs, utcSecs(now)), expected);

    // The factory reads the injected clock.
    const qint64 fixedNow = utcSecs(now);
    // The lambda holds its own copy of the time, so it stays valid until cleanup takes the clock
    // away again.
    setChatViewClock([fixedNow]() { return fixedNow; });
    HVMessage m = makeMessage(2, QStringLiteral("x"));
    // Has to be set before the factory runs, because the bubble's time text is checked without a
    // later update.
    m.setTime(msecs);
    std::unique_ptr<CHVChatViewItem> item(createChatViewItem(&m));
    QCOMPARE(item->getTime(), expected);
}

// The heights fit this reckoning. In mode 0 a title adds 20, and a sum below 36, the avatar's
// height, is raised to 36: 10 + 20 gives 36. A larger sum with a title gets 10 more: 40 + 20 + 10
// = 70, and padded text 10 + 12 + 20 + 10 = 52. In modes 1 and 2 there is no padding and no
// minimum: 10 + 20 = 30.
void TestChatBubbles::rowHeight_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("contentHeight");
    QTest::addColumn<bool>("title");
    QTest::addColumn<int>("height");

    // Expressions take no padding; others 6 on each side in mode 0.
    QTest::newRow("10 high, no title") << 0 << int(ITEMTYPE_EXPRESSION) << 10 << false << 36;
    QTest::newRow("10 high, title") << 0 << int(ITEMTYPE_EXPRESSION) << 10 << true << 36;
    QTest::newRow("40 high, title") << 0 << int(ITEMTYPE_EXPRESSION) << 40 << true << 70;
    QTest::newRow("40 high, no title") << 0 << int(ITEMTYPE_EXPRESSION) << 40 << false << 40;
    QTest::newRow("padded text") << 0 << int(ITEMTYPE_TEXT) << 10 << true << 52;
    QTest::newRow("history") << 1 << int(ITEMTYPE_TEXT) << 10 << true << 30;
    QTest::newRow("mode 2 as history") << 2 << int(ITEMTYPE_TEXT) << 10 << true << 30;
}

void TestChatBubbles::rowHeight()
{
    QFETCH(int, mode);
    QFETCH(int, kind);
    QFETCH(int, contentHeight);
    QFETCH(bool, title);
    QFETCH(int, height);

    BubbleView view(mode);
    FixedTalk item(nullptr, false, QSize(100, contentHeight), ITEMTYPE(kind), title);
    item.setChatView(&view);
    // The width comes back as given, since a row spans the view; only the height is worked out.
    QCOMPARE(item.calcSize(QSize(600, 0)), QSize(600, height));
}

// On the left the avatar starts at 10 and is 36 wide, and after a gap of 10 the bubble starts at
// 56. The status strip follows 6 further on: 56 + 112 + 6 = 174. The title takes 20 from y 5,
// which puts the bubble at 25.
void TestChatBubbles::layout_data()
{
    QTest::addColumn<int>("mode"); // -1: a view without configuration
    QTest::addColumn<bool>("self");
    QTest::addColumn<bool>("twoSide");
    QTest::addColumn<QRectF>("avatar");
    QTest::addColumn<QRectF>("title");
    QTest::addColumn<QRectF>("bubble");
    QTest::addColumn<QRectF>("status");
    QTest::addColumn<bool>("left");

    // Content 100x10, padded to 112x22 in mode 0; view 600 wide.
    const QRectF leftAvatar(10, 5, 36, 36);
    const QRectF leftTitle(56, 5, 250, 20);
    const QRectF leftBubble(56, 25, 112, 22);
    const QRectF leftStatus(174, 25, 18, 22);
    QTest::newRow("others, mode 0") << 0 << false << true << leftAvatar << leftTitle << leftBubble << leftStatus
                                    << true;
    // A view without a configuration has to behave like mode 0, so the expected rectangles are the
    // same.
    QTest::newRow("no configuration") << -1 << false << true << leftAvatar << leftTitle << leftBubble << leftStatus
                                      << true;
    // With the two-sided mode off, the reader's own bubbles stand on the left like the others.
    QTest::newRow("own, one side") << 0 << true << false << leftAvatar << leftTitle << leftBubble << leftStatus << true;
    // The mirror image in a view of 600: avatar at 600 - 10 - 36 = 554, bubble at 554 - 10 - 112 =
    // 432, status strip at 432 - 6 - 18 = 408, and the title ends where the bubble does, 294 + 250
    // = 544.
    QTest::newRow("own, two sides") << 0 << true << true << QRectF(554, 5, 36, 36) << QRectF(294, 5, 250, 20)
                                    << QRectF(432, 25, 112, 22) << QRectF(408, 25, 18, 22) << false;
    // History is always on the left, even for own messages in two-sided mode, with the bare 100 by
    // 10 content indented by 18 below the title. The empty avatar and status rectangles are
    // fillers that the test doesn't compare in this mode.
    QTest::newRow("history") << 1 << true << true << QRectF() << QRectF(0, 0, 594, 20) << QRectF(18, 20, 100, 10)
                             << QRectF() << true;
}

void TestChatBubbles::layout()
{
    QFETCH(int, mode);
    QFETCH(bool, self);
    QFETCH(bool, twoSide);
    QFETCH(QRectF, avatar);
    QFETCH(QRectF, title);
    QFETCH(QRectF, bubble);
    QFETCH(QRectF, status);
    QFETCH(bool, left);

    // The setting is static and shared by all views, so it must be set before the layout that
    // reads it; cleanup puts it back.
    CHVChatView::m_bTwoSide = twoSide;
    BubbleView view(mode);
    FixedTalk item(nullptr, self, QSize(100, 10));
    item.setChatView(&view);
    ::layout(&item, 600);
    QCOMPARE(item.isLeftSide(), left);
    QCOMPARE(item.getContentRect(), bubble);
    QCOMPARE(item.titleRect(), title);
    if (mode != 1) {
        QCOMPARE(item.avatarRect(), avatar);
        QCOMPARE(item.statusRect(), status);
        // The box sits at the left edge for own bubbles as well, and is centred on the avatar: 5 +
        // (36 - 20) / 2 = 13.
        QCOMPARE(item.selectBoxRect(), QRectF(10, 13, 20, 20));
    }
}

// Showing the selection boxes moves the left-hand bubbles 30 to the right to make room, while own
// bubbles on the right side stay put. The shift takes effect at once, without a new layout.
void TestChatBubbles::selectModeShiftsOthers()
{
    BubbleView view;
    FixedTalk others(nullptr, false, QSize(100, 10));
    FixedTalk own(nullptr, true, QSize(100, 10));
    for (FixedTalk* item : { &others, &own }) {
        item->setChatView(&view);
        ::layout(item, 600);
    }
    // Copies taken before the switch; the later checks measure the shift against them.
    const QRectF othersBubble = others.getContentRect();
    const QRectF ownBubble = own.getContentRect();
    others.setCanSelected(true);
    own.setCanSelected(true);
    QCOMPARE(others.getContentRect(), othersBubble.translated(30, 0));
    QCOMPARE(others.avatarRect(), QRectF(40, 5, 36, 36));
    QCOMPARE(own.getContentRect(), ownBubble);
    // A relayout while boxes are shown keeps the shift.
    ::layout(&others, 600);
    QCOMPARE(others.getContentRect(), othersBubble.translated(30, 0));
    // Switching off has to restore the first position exactly, also after the layout in between,
    // so the shift must not have been added twice.
    others.setCanSelected(false);
    QCOMPARE(others.getContentRect(), othersBubble);
}

// Only a failed message, status 1, offers something to press, and it raises 10 for own and
// received bubbles alike. While sending (0) or once sent (2) a press there raises nothing.
void TestChatBubbles::sendStatusRegion_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("self");
    QTest::addColumn<int>("raised"); // 0: nothing

    QTest::newRow("failed own") << 1 << true << 10;
    QTest::newRow("failed received") << 1 << false << 10;
    QTest::newRow("sending") << 0 << true << 0;
    QTest::newRow("sent") << 2 << true << 0;
}

void TestChatBubbles::sendStatusRegion()
{
    QFETCH(int, status);
    QFETCH(bool, self);
    QFETCH(int, raised);

    // The bubble is made without a message, so the send status is supplied through this object,
    // which is filled in before the view gets it.
    auto* access = new FakeAccess;
    access->status = status;
    BubbleView view(0, access);
    QGraphicsScene scene;
    auto* item = new FixedTalk(nullptr, self, QSize(100, 30));
    scene.addItem(item);
    item->setChatView(&view);
    ::layout(item, 600);
    paintItem(item);
    QSignalSpy spy(view.getNotify(), &CHVChatViewNotify::itemNotify);
    const QRectF strip = item->statusRect();
    // The strip is 18 wide, so 9 from its left edge is the middle, on whichever side of the bubble
    // it stands.
    sendMouse(&scene, item, QEvent::GraphicsSceneMousePress, QPointF(strip.left() + 9, strip.center().y()));
    QCOMPARE(spy.isEmpty() ? 0 : spy.first().at(0).toInt(), raised);
    // Once an own message is sent, its sending timer has to be stopped.
    if (status == 2 && self)
        QVERIFY(!item->isSendingTimerActive());
}

// timesOut says what the type allows, not what runs at the start: in the sent and failed rows no
// timer runs at first, and the flag matters there only after restartSending.
void TestChatBubbles::timeoutOnlyForNonAttachments_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("timesOut");
    const int sending = HVMessage::Sending;
    QTest::newRow("text") << 2 << sending << true;
    QTest::newRow("expression") << 4 << sending << true;
    QTest::newRow("inquiry") << 8 << sending << true;
    QTest::newRow("image") << 5 << sending << false;
    QTest::newRow("file") << 6 << sending << false;
    QTest::newRow("voice") << 7 << sending << false;
    // Lines sent or received long ago, and failed ones, run no clock.
    QTest::newRow("text sent") << 2 << int(HVMessage::Sent) << true;
    QTest::newRow("text failed") << 2 << int(HVMessage::SendFailed) << true;
    QTest::newRow("file sent") << 6 << int(HVMessage::Sent) << false;
}

void TestChatBubbles::timeoutOnlyForNonAttachments()
{
    QFETCH(int, type);
    QFETCH(int, status);
    QFETCH(bool, timesOut);

    HVMessage message = makeMessage(uint(type), QStringLiteral("x"));
    message.setSendStatus(HVMessage::SendStatus(status));
    BubbleView view;
    FixedTalk item(&message, false, QSize(100, 10));
    item.setChatView(&view);
    // Both timers depend on the message still being sent; the time-out also needs a type that
    // allows it. A file being sent therefore runs the sending timer but no time-out.
    const bool onItsWay = status == HVMessage::Sending;
    QCOMPARE(item.isSendingTimerActive(), onItsWay);
    QCOMPARE(item.isTimeoutTimerActive(), onItsWay && timesOut);
    QCOMPARE(CHVChatViewItemTalk::kSendTimeoutMs, 10000);

    QSignalSpy spy(view.getNotify(), &CHVChatViewNotify::itemNotify);
    // Called directly, so the test doesn't have to wait out the ten seconds. One call raises code
    // 11 exactly once and stops both timers.
    item.on_sendedfailed();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toInt(), 11);
    QVERIFY(!item.isSendingTimerActive());
    QVERIFY(!item.isTimeoutTimerActive());

    // Starts the sending timer whatever the message's first status was, and the time-out again for
    // those types alone that have one. For the "file sent" row that means sending on, time-out
    // off.
    item.restartSending();
    QVERIFY(item.isSendingTimerActive());
    QCOMPARE(item.isTimeoutTimerActive(), timesOut);
}

void TestChatBubbles::readReceipt()
{
    HVMessage message = makeMessage(2, QStringLiteral("x"), QString::fromLatin1(kMe));
    // Two others are in the room and one of them has read the message, so one reader is still
    // missing and the receipt line can be pressed.
    message.setRoommates(QStringLiteral("2002,3003"));
    message.setReadmates(QStringLiteral("2002"));
    BubbleView view(0, new FakeAccess);
    QGraphicsScene scene;
    auto* item = new FixedTalk(&message, true, QSize(100, 30));
    scene.addItem(item);
    item->setChatView(&view);
    // Measured before the unread mark is set, so that the 22 added by the receipt line can be
    // checked on their own.
    const int plain = item->calcSize(QSize(600, 0)).height();
    item->setHasUnread(true);
    ::layout(item, 600);
    QCOMPARE(int(item->rect().height()), plain + 22);
    paintItem(item);

    QSignalSpy spy(view.getNotify(), &CHVChatViewNotify::itemNotify);
    const QRectF bubble = item->getContentRect();
    // The receipt line lies right below the bubble: 11 down is the middle of its 22, and 8 in from
    // the right edge hits its text.
    sendMouse(&scene, item, QEvent::GraphicsSceneMousePress, QPointF(bubble.right() - 8, bubble.bottom() + 11));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toInt(), 19);

    // Everyone has read it: the line stays but is no longer clickable.
    message.setReadmates(QStringLiteral("2002,3003"));
    // Changing the message doesn't tell the bubble, so it is painted again before the press. The
    // same point that raised 19 before must now raise nothing.
    paintItem(item);
    spy.clear();
    sendMouse(&scene, item, QEvent::GraphicsSceneMousePress, QPointF(bubble.right() - 8, bubble.bottom() + 11));
    QVERIFY(spy.isEmpty());
}

// Words are cut wherever the line is full. A tab counts as one space, U+2028 becomes a line feed,
// and a line feed in the text starts the count again: after "ab" the rest is cut into "cdef" and
// "gh".
void TestChatBubbles::textWrapping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("display");
    QTest::addColumn<int>("lines");

    // Four characters fit on a line.
    QTest::newRow("long word") << "abcdefghij"
                               << "abcd\nefgh\nij" << 3;
    QTest::newRow("tab") << "a\tb"
                         << "a b" << 1;
    QTest::newRow("line separator") << QStringLiteral("ab") + QChar(0x2028) + QStringLiteral("cd") << "ab\ncd" << 2;
    QTest::newRow("own line feed") << "ab\ncdefgh"
                                   << "ab\ncdef\ngh" << 3;
}

void TestChatBubbles::textWrapping()
{
    QFETCH(QString, text);
    QFETCH(QString, display);
    QFETCH(int, lines);

    const QFontMetrics metrics(BubbleView::pinnedFont());
    // Widths are counted in this letter's advance instead of fixed pixels. The view is 118 wider
    // than four letters plus one spare pixel, so four fit on a line and a fifth doesn't.
    const int cw = metrics.horizontalAdvance(QLatin1Char('a'));
    // A line is at least 20 high, even if the font needs less.
    const int lineHeight = qMax(20, metrics.height());
    HVMessage message = makeMessage(2, text);
    BubbleView view;
    CHVChatViewItemText item(&message, new IChatViewTalkItemData(false, true, QString()));
    item.setChatView(&view);
    ::layout(&item, 118 + 4 * cw + 1);
    QCOMPARE(item.displayText(), display);
    QCOMPARE(item.lineHeight(), lineHeight);
    // The 12 are the padding of 6 above and below. Three lines of 20, for example, give 72.
    QCOMPARE(int(item.getContentRect().height()), lines * lineHeight + 12);
}

// Indexes count the text as displayed, including the line feeds put in by wrapping, so the lines
// start at 0, 5 and 10.
void TestChatBubbles::hitTest_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<double>("dy"); // offset inside the line; 0: exactly on its top edge
    QTest::addColumn<double>("chars"); // x in character widths from the text's left
    QTest::addColumn<int>("index");

    // "abcd\nefgh\nij"
    QTest::newRow("first char") << 0 << 5.0 << 0.5 << 0;
    // The second line starts at 5, and 2.5 widths in lies its third letter: 5 + 2 = 7.
    QTest::newRow("line 2 middle") << 1 << 5.0 << 2.5 << 7;
    // A point exactly on the edge between two lines belongs to the upper one, so the answer is the
    // "b" of the first line and not the "f" below it.
    QTest::newRow("on the boundary hits the line above") << 1 << 0.0 << 1.5 << 1;
    // Right of the last letter, but still inside the bubble, the line's last character is hit: "j"
    // at 10 + 1 = 11.
    QTest::newRow("beyond the end of a line") << 2 << 5.0 << 3.5 << 11;
}

void TestChatBubbles::hitTest()
{
    QFETCH(int, line);
    QFETCH(double, dy);
    QFETCH(double, chars);
    QFETCH(int, index);

    const QFontMetrics metrics(BubbleView::pinnedFont());
    const int cw = metrics.horizontalAdvance(QLatin1Char('a'));
    HVMessage message = makeMessage(2, QStringLiteral("abcdefghij"));
    BubbleView view;
    CHVChatViewItemText item(&message, new IChatViewTalkItemData(false, true, QString()));
    item.setChatView(&view);
    ::layout(&item, 118 + 4 * cw + 1);
    // Takes off the padding of 6 on each side to get the rectangle the text is drawn in, which the
    // character offsets start from.
    const QRectF t = item.getContentRect().adjusted(6, 6, -6, -6);
    const QPointF p(t.left() + chars * cw, t.top() + line * item.lineHeight() + dy);
    QCOMPARE(item.hitTest(p), index);
    // Outside the bubble the answer is -1 and not the nearest character, even at the height of a
    // line.
    QCOMPARE(item.hitTest(QPointF(item.getContentRect().right() + 5, p.y())), -1);
}

// Drags from the "g" on the second line back to the first letter. The start keeps the pressed
// position and the end follows the mouse, so the start is the larger one, 7 against 0, and code
// that reads the two has to put them in order itself.
void TestChatBubbles::backwardsDragSelection()
{
    const QFontMetrics metrics(BubbleView::pinnedFont());
    const int cw = metrics.horizontalAdvance(QLatin1Char('a'));
    HVMessage message = makeMessage(2, QStringLiteral("abcdefghij"));
    BubbleView view(0, new FakeAccess);
    QGraphicsScene scene;
    // Allocated on the heap because the scene takes ownership of it.
    auto* item = new CHVChatViewItemText(&message, new IChatViewTalkItemData(false, true, QString()));
    scene.addItem(item);
    item->setChatView(&view);
    ::layout(item, 118 + 4 * cw + 1);
    const QRectF t = item->getContentRect().adjusted(6, 6, -6, -6);
    const int lh = item->lineHeight();

    sendMouse(&scene, item, QEvent::GraphicsSceneMousePress, QPointF(t.left() + 2.5 * cw, t.top() + lh + 5));
    sendMouse(&scene, item, QEvent::GraphicsSceneMouseMove, QPointF(t.left() + 0.5 * cw, t.top() + 5));
    sendMouse(&scene, item, QEvent::GraphicsSceneMouseRelease, QPointF(t.left() + 0.5 * cw, t.top() + 5));
    QVERIFY(item->isTextSelected());
    QCOMPARE(item->selectionStart(), 7);
    QCOMPARE(item->selectionEnd(), 0);
    // Inclusive, with a line feed where the text was wrapped.
    QCOMPARE(item->getSelectedText(), QStringLiteral("abcd\nefg"));
    // Paints while the start is still behind the end, so the drawing of a reversed selection is
    // run as well.
    paintItem(item);
}

void TestChatBubbles::pressWithoutMoveSelectsNothing()
{
    HVMessage message = makeMessage(2, QStringLiteral("hello world"));
    BubbleView view(0, new FakeAccess);
    QGraphicsScene scene;
    auto* item = new CHVChatViewItemText(&message, new IChatViewTalkItemData(false, true, QString()));
    scene.addItem(item);
    item->setChatView(&view);
    ::layout(item, 600);
    // A press with no move after it has to leave the selection empty, although it lands inside the
    // bubble.
    sendMouse(&scene, item, QEvent::GraphicsSceneMousePress, item->getContentRect().center());
    QVERIFY(!item->isTextSelected());
    QCOMPARE(item->getSelectedText(), QString());
    // Selecting the bubble as a whole is a second way to get text: with no part marked, the full
    // message is returned.
    item->setSelected(true);
    QCOMPARE(item->getSelectedText(), QStringLiteral("hello world"));
}

// If the image can't be loaded, the bubble takes the size of its path written on one line, without
// padding, and must still be paintable.
void TestChatBubbles::expressionMissingImage()
{
    HVMessage message = makeMessage(4);
    message.setBody(QStringLiteral(":/Resources/msgpage/expression/none.png"));
    BubbleView view;
    CHVChatViewItemFace item(&message, new IChatViewTalkItemData(false, true, QString()));
    item.setChatView(&view);
    ::layout(&item, 600);
    const QFontMetrics metrics(BubbleView::pinnedFont());
    QVERIFY(!item.isLoaded());
    QCOMPARE(
        item.getContentRect().size().toSize(), QSize(metrics.horizontalAdvance(message.getBody()), metrics.height()));
    QCOMPARE(item.getSelectedText(), QString());
    paintItem(&item);
}

// With no link text the member's name is the part that can be pressed, and the business type picks
// the code: 21 to 24 for the four types named first, 4 for another one, and nothing for a removal.
void TestChatBubbles::noticeLinkCode_data()
{
    QTest::addColumn<QString>("businessType");
    QTest::addColumn<QString>("linkText");
    QTest::addColumn<QString>("pressOn"); // "member", "link" or "text"
    QTest::addColumn<int>("raised"); // 0: nothing

    QTest::newRow("join request on member") << "muc_applyjoin"
                                            << ""
                                            << "member" << 21;
    QTest::newRow("agreed") << "muc_agreejoin"
                            << ""
                            << "member" << 22;
    QTest::newRow("direct join") << "muc_directJoin"
                                 << ""
                                 << "member" << 23;
    QTest::newRow("pin request") << "stickRoom"
                                 << ""
                                 << "member" << 24;
    QTest::newRow("other type") << "muc_addmember"
                                << ""
                                << "member" << 4;
    QTest::newRow("removal highlights nothing") << "muc_removemember"
                                                << ""
                                                << "member" << 0;
    QTest::newRow("link wins over member") << "muc_applyjoin"
                                           << "同意"
                                           << "link" << 21;
    // A link text takes over the press, so the name stops reacting although the same type raises
    // 21 on it without one.
    QTest::newRow("with a link the member is plain") << "muc_applyjoin"
                                                     << "同意"
                                                     << "member" << 0;
    QTest::newRow("plain text") << "muc_applyjoin"
                                << ""
                                << "text" << 0;
}

void TestChatBubbles::noticeLinkCode()
{
    QFETCH(QString, businessType);
    QFETCH(QString, linkText);
    QFETCH(QString, pressOn);
    QFETCH(int, raised);

    // The notice begins with "AB", the same string that is set as linkNo, so the member's name
    // occupies the first two letters.
    HVMessage message = makeMessage(12, QStringLiteral("AB申请加入群聊"));
    ChatMessage chat(message);
    chat.setBusinessType(businessType);
    chat.setContentParam(QStringLiteral("linkNo"), QStringLiteral("AB"));
    // The parameter is left out altogether in rows without a link, instead of being stored empty.
    if (!linkText.isEmpty())
        message.setExtendParam(QStringLiteral("linkText"), linkText, QStringLiteral("business"));

    BubbleView view;
    QGraphicsScene scene;
    CHVChatViewItem* item = createChatViewItem(&message);
    QVERIFY(item);
    scene.addItem(item);
    item->setChatView(&view);
    ::layout(item, 600);
    paintItem(item);

    const QFontMetrics metrics(BubbleView::pinnedFont());
    const QRectF box = item->getContentRect();
    // The text starts 4 in from the box's left edge and 2 below its top; another 10 is half of a
    // 20 high line.
    const double x0 = box.left() + 4;
    const double y = box.top() + 2 + 10;
    QPointF press;
    // Each point lies 2 pixels past the start of the wanted part, so it falls inside its first
    // character. The link text stands behind the notice and one space, which is why the last case
    // measures the notice with that space.
    if (pressOn == QLatin1String("member"))
        press = QPointF(x0 + 2, y);
    else if (pressOn == QLatin1String("text"))
        press = QPointF(x0 + metrics.horizontalAdvance(QStringLiteral("AB申请")) + 2, y);
    else
        press = QPointF(x0 + metrics.horizontalAdvance(QStringLiteral("AB申请加入群聊 ")) + 2, y);
    QSignalSpy spy(view.getNotify(), &CHVChatViewNotify::itemNotify);
    sendMouse(&scene, item, QEvent::GraphicsSceneMousePress, press);
    QCOMPARE(spy.isEmpty() ? 0 : spy.first().at(0).toInt(), raised);
}

void TestChatBubbles::noticeWrapsAndStripsBreaks()
{
    const QFontMetrics metrics(BubbleView::pinnedFont());
    const int cw = metrics.horizontalAdvance(QLatin1Char('a'));
    const int lh = qMax(20, metrics.height());
    // The line break is dropped and not replaced by a space, so the text becomes one word of ten
    // letters that has to be wrapped afresh.
    HVMessage message = makeMessage(12, QStringLiteral("abc\r\ndefghij"));
    BubbleView view;
    CHVChatViewItemInfo item(&message);
    item.setChatView(&view);
    QCOMPARE(item.text(), QStringLiteral("abcdefghij"));
    // Four characters a line.
    const int viewWidth = 28 + 4 * cw + 1;
    // This call gives the bubble its width, so it has to come before the wrapped text is read.
    const QSize size = item.calcSize(QSize(viewWidth, 0));
    // Wrapped lines are joined with a carriage return here, not with the line feed that text
    // bubbles use.
    QCOMPARE(item.wrappedText(), QStringLiteral("abcd\refgh\rij"));
    // The width is the text plus 4 on each side. The 14 added to the lines are 2 above and below
    // the text and 5 above and below the box.
    QCOMPARE(size, QSize(4 * cw + 1 + 8, 3 * lh + 14));
    item.setPosition(0, 100, size.width(), size.height(), viewWidth);
    // The box is centred, here at (28 + 1 - 9) / 2 = 10 whatever the letter width, and the outer
    // margin of 5 is taken off at the top and bottom: 100 + 5 = 105.
    QCOMPARE(item.getContentRect(), QRectF((viewWidth - size.width()) / 2.0, 105, size.width(), size.height() - 10));
    QCOMPARE(int(item.getItemType()), int(ITEMTYPE_NOTICE));
    QVERIFY(!item.isMore());
}

QTEST_MAIN(TestChatBubbles)
#include "tst_chatbubbles.moc"
