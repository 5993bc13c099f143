// The chat-history window: one day fetched from the server and shown as
// [midnight, next midnight) of UTC+8, a failed fetch still showing the local
// day, closing while a fetch runs, stale replies, keyword search, newly
// arrived messages, and a calendar that reaches the community's today on a
// machine ten hours behind UTC.
#include <QAbstractItemModel>
#include <QApplication>
#include <QImage>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

#include <ctime>

#include "ApiServiceBase.h"
#include "CHistoryRecord.h"
#include "CommunityCalendar.h"
#include "ChatViewFixture.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVEventMessage.h"
#include "HVUser.h"
#include "IHVCodec.h"
#include "TestHome.h"

using namespace chatfixture;

namespace {

// Path under which the fake server files replies and counts requests. It has to match the base
// address set in initTestCase, which ends in "/ctx/tks2/", plus the name of the call.
constexpr auto kHistory = "/ctx/tks2/rms004";
// Tests mix this date with second offsets from kDay, so the two have to be changed together.
const QDate kDate(2025, 12, 12); // kDay is its midnight in UTC+8

// Bodies are "<id>|<type>|<text>".
class TypedCodec final : public IHVCodec
{
public:
    // Gives back just the id, so an encoded message does not survive Decode, which wants three
    // parts.
    QString Encode(HVMessage message) override { return message.getID(); }
    void Decode(HVMessage& message, QString body) override
    {
        // A body that does not split into exactly three parts leaves the message untouched, so a
        // text containing '|' is rejected as well.
        const QStringList parts = body.split(QLatin1Char('|'));
        if (parts.size() != 3)
            return;
        message.setID(parts[0]);
        message.setType(parts[1].toUInt());
        message.setIsShow(true);
        ChatMessage(message).setText(parts[2]);
    }
    void DecodePubSub(HVMessage&, QHash<QString, QVariant>) override { }
};

// One message as the server sends it. Seconds go in and milliseconds go out, in 64 bits because
// the product does not fit in 32. record("s_pic", 5, t) has the body "s_pic|5|server s_pic": the
// first arg() fills both %1 places, the second fills %2.
QVariantMap record(const QString& id, int type, qint64 secs)
{
    return QVariantMap { { "body", QStringLiteral("%1|%2|server %1").arg(id).arg(type) },
        { "timePeg", secs * 1000 }, { "sengderJid", "2002@im.test" } };
}

FakeRestServer::Reply ok(const QVariantList& records)
{
    return FakeRestServer::json(
        QVariantMap { { "retCode", "200" }, { "result", QVariantMap { { "msgList", records } } } });
}

// The failure is told by retCode inside a JSON body, built the same way as a good reply.
FakeRestServer::Reply failed()
{
    return FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "retMsg", "down" } });
}

// The cell of a day of the month a calendar shows, in its view's viewport.
QRect calendarCell(QCalendarWidget* calendar, int day)
{
    // This is the object name Qt gives the table inside QCalendarWidget. The widget has no public
    // call for the place of a day, so the cell is looked up through that table.
    auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (!view)
        return QRect();
    const QAbstractItemModel* model = view->model();
    // Row 0 holds the day names; the page's first 1 starts the month, its second ends it.
    int ones = 0;
    for (int row = 1; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const int shown = model->index(row, column).data().toInt();
            // Counted before the test below, so that asking for day 1 finds the first 1 itself.
            // Days of the previous month are passed while the count is 0, and days of the next
            // month once it is 2; a 30 left over from November is therefore not taken for 30
            // December.
            ones += shown == 1;
            if (ones == 1 && shown == day)
                return view->visualRect(model->index(row, column));
        }
    }
    return QRect();
}

// The darkest grey level inside a cell, its grid lines left out: the colour of its digits.
int darkest(const QImage& image, const QRect& cell)
{
    // Clipping to the image keeps pixel() within bounds when a cell is partly outside it.
    const QRect rect = cell.adjusted(2, 2, -2, -2) & image.rect();
    // Starts at white, so an empty rectangle yields 255, which would pass for faint. Callers check
    // that the cell is valid first.
    int level = 255;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            level = qMin(level, qGray(image.pixel(x, y)));
    }
    return level;
}

// Waits until every pool task is done and their results have been handed over.
void settle()
{
    // The main thread is blocked here, so results queued for it are not delivered until the
    // processEvents() calls that follow. The second call takes up what the first one posted.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

// Qt Test runs init() before each test and data row, which gives it a fresh room and a failing
// server. A slot ending in _data supplies the rows that the slot of the same name reads with
// QFETCH.
class TestHistoryRecord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void unknownConversationHasItsOwnSession();
    void dateSearch_data();
    void dateSearch();
    void burstOfOneMillisecondInServerOrder();
    void closingWhileFetching();
    void newerDateWins();
    void keywordSearch();
    void emptyKeyIsRefused();
    void arrivingMessages();
    void dialogCaption_data();
    void dialogCaption();
    void returnWithNoFieldFocusedKeepsTheWindow_data();
    void returnWithNoFieldFocusedKeepsTheWindow();
    void calendarReachesTheCommunitysToday();

private:
    QString newRoom();

    // Declared first, so it is constructed before the server and destroyed after it.
    TestHome m_home;
    FakeRestServer m_server;
    QString m_room;
};

void TestHistoryRecord::initTestCase()
{
    // Ten hours behind UTC: the machine's day and the community's differ most of the time.
    qputenv("TZ", "QVL+10");
    // Makes the C library read the changed TZ. POSIX signs run backwards: "+10" means ten hours
    // behind UTC, not ahead.
    tzset();
    QVERIFY(m_server.start());
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    HVConfiger::instance()->setImServer(QStringLiteral("im.test"), QStringLiteral("127.0.0.1"), 1);
    HVPlatform::instance()->init(nullptr, nullptr, new TypedCodec);
    // record() names 2002 as sender, so messages from the server come from somebody other than
    // this account.
    ctx()->GetMySelf()->setID(QStringLiteral("1001"));
}

void TestHistoryRecord::init()
{
    m_server.clearRequests();
    // A failed fetch is the default. Tests that set no reply of their own still get sgDateShown,
    // with the local day.
    m_server.setReply(QLatin1String(kHistory), failed());
    m_room = newRoom();
}

// A room holding messages of three days.
QString TestHistoryRecord::newRoom()
{
    // The context outlives a single test, so the counter gives each room an id not used before,
    // and messages added by one test do not turn up in another.
    static int rooms = 0;
    const QString id = QStringLiteral("jzt_1_history%1").arg(++rooms);
    addSession(id);
    // The times sit on the edges of the day: "before" is its eve's last second, "first" its
    // midnight, "last" its final second (86399) and "next" the following midnight (86400). Type 6
    // belongs in the file view, type 5 in the picture view.
    addMessage(makeMessage(id, QStringLiteral("before"), 2, kDay - 1));
    addMessage(makeMessage(id, QStringLiteral("first"), 2, kDay));
    addMessage(makeMessage(id, QStringLiteral("file"), 6, kDay + 100));
    addMessage(makeMessage(id, QStringLiteral("pic"), 5, kDay + 200));
    addMessage(makeMessage(id, QStringLiteral("last"), 2, kDay + 86399));
    addMessage(makeMessage(id, QStringLiteral("next"), 2, kDay + 86400));
    return id;
}

void TestHistoryRecord::unknownConversationHasItsOwnSession()
{
    // On the heap, so that it can be deleted before the second half of the test.
    auto* window = new CHistoryRecord(QStringLiteral("jzt_1_unknown"));
    QVERIFY(window->ownsSession());
    QVERIFY(window->session());
    QCOMPARE(window->session()->getID(), QStringLiteral("jzt_1_unknown"));
    // The window's private session must not be registered in the shared context.
    QVERIFY(!ctx()->GetSession(QStringLiteral("jzt_1_unknown")));
    for (int page = 0; page < 4; ++page)
        QCOMPARE(window->view(page)->getCount(), 0);
    delete window;

    // A known one is used as it is, and the views start with the whole of it.
    CHistoryRecord known(m_room);
    QVERIFY(!known.ownsSession());
    QCOMPARE(known.session(), ctx()->GetSession(m_room));
    // All six messages of newRoom() are there, including those of the neighbouring days, because
    // no date has been searched yet.
    QCOMPARE(known.view(0)->getCount(), 6);
    QCOMPARE(shownIds(*known.view(1)), QStringList { "file" });
    QCOMPARE(shownIds(*known.view(2)), QStringList { "pic" });
}

void TestHistoryRecord::dateSearch_data()
{
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<QStringList>("all");
    QTest::addColumn<QStringList>("pictures");

    // Both sources are merged by time: first +0, s_early +50, file +100, pic +200, s_pic +300,
    // last +86399. The server also sends s_next at +86400, which must be missing because the end
    // of the day is exclusive.
    QTest::newRow("merged with the server's day")
        << true << QStringList { "first", "s_early", "file", "pic", "s_pic", "last" } << QStringList { "pic", "s_pic" };
    QTest::newRow("server down: the local day")
        << false << QStringList { "first", "file", "pic", "last" } << QStringList { "pic" };
}

void TestHistoryRecord::dateSearch()
{
    QFETCH(bool, serverUp);
    QFETCH(QStringList, all);
    QFETCH(QStringList, pictures);

    if (serverUp)
        m_server.setReply(QLatin1String(kHistory),
            ok({ record(QStringLiteral("s_early"), 2, kDay + 50), record(QStringLiteral("s_pic"), 5, kDay + 300),
                record(QStringLiteral("s_next"), 2, kDay + 86400) }));
    CHistoryRecord window(m_room);
    QSignalSpy shown(&window, &CHistoryRecord::sgDateShown);
    window.searchDate(kDate, 0);
    // Can be checked without a race, since the result is handed over by the event loop, which does
    // not run again until shown.wait().
    QCOMPARE(window.view(0)->getCount(), 0); // cleared at once
    QCOMPARE(window.fromTime(), uint(kDay));
    QCOMPARE(window.toTime(), uint(kDay + 86400));
    QVERIFY(shown.wait());
    QCOMPARE(shownIds(*window.view(0)), all);
    QCOMPARE(shownIds(*window.view(1)), QStringList { "file" });
    QCOMPARE(shownIds(*window.view(2)), pictures);
    // On this machine kDay falls at 06:00 on the 11th. A label or request built from local time
    // would therefore say 2025-12-11.
    QCOMPARE(window.labelCalendarVal->text(), QStringLiteral("2025-12-12"));

    const QVariantMap param = m_server.lastRequest(QLatin1String(kHistory)).map().value("param").toMap();
    QCOMPARE(param.value("roomId").toString(), m_room);
    QCOMPARE(param.value("day").toString(), QStringLiteral("2025-12-12"));
    QCOMPARE(param.value("orderMode").toString(), QStringLiteral("asc"));
}

void TestHistoryRecord::burstOfOneMillisecondInServerOrder()
{
    // Several lines of one millisecond (a forward, a burst of pictures) as
    // the server's day holds them, ids against that order; "pic" is shown
    // already in that millisecond and came first.
    QVariantList records;
    QStringList burst;
    for (int i = 0; i < 12; ++i) {
        // 7 and 12 share no factor, so i * 7 % 12 gives each number from 0 to 11 once, out of
        // order: 00, 07, 02, 09 and so on. Sorting equal times by id would break the order
        // expected below.
        burst << QStringLiteral("s_burst%1").arg((i * 7) % 12, 2, 10, QLatin1Char('0'));
        records << record(burst.last(), 2, kDay + 200);
    }
    m_server.setReply(QLatin1String(kHistory), ok(records));
    CHistoryRecord window(m_room);
    QSignalSpy shown(&window, &CHistoryRecord::sgDateShown);
    window.searchDate(kDate, 0);
    QVERIFY(shown.wait());
    QCOMPARE(shownIds(*window.view(0)), QStringList({ "first", "file", "pic" }) + burst + QStringList { "last" });
}

void TestHistoryRecord::closingWhileFetching()
{
    // The window's own session, and a reply that comes after the window is gone.
    m_server.setReply(QLatin1String(kHistory),
        FakeRestServer::delayed(200, ok({ record(QStringLiteral("late"), 2, kDay + 5) })));
    auto* window = new CHistoryRecord(QStringLiteral("jzt_1_closing"));
    QVERIFY(window->ownsSession());
    window->searchDate(kDate, 0);
    // The request has to be at the server before the window is deleted, so that the deletion falls
    // between request and reply.
    QVERIFY(m_server.waitForRequests(QLatin1String(kHistory), 1));
    delete window;
    // Lets the late reply come in while the window no longer exists. A callback still using the
    // window would do so here.
    settle();
    QVERIFY(!ctx()->GetSession(QStringLiteral("jzt_1_closing")));

    // Closing during the opener's delay: the fetch never starts.
    m_server.clearRequests();
    window = new CHistoryRecord(m_room);
    window->searchDate(kDate, 100);
    delete window;
    QTest::qWait(150); // past the delay; there is no signal of a fetch that must not happen
    settle();
    QCOMPARE(m_server.requestCount(QLatin1String(kHistory)), 0);
}

void TestHistoryRecord::newerDateWins()
{
    // Replies are handed out in the order of the requests: the earlier search gets the slow one,
    // the later search the quick one.
    m_server.setReplies(QLatin1String(kHistory),
        { FakeRestServer::delayed(200, ok({ record(QStringLiteral("old_day"), 2, kDay - 86400 + 5) })),
            ok({ record(QStringLiteral("new_day"), 2, kDay + 7) }) });
    CHistoryRecord window(m_room);
    QSignalSpy shown(&window, &CHistoryRecord::sgDateShown);
    window.searchDate(kDate.addDays(-1), 0);
    // Without this wait the two requests could reach the server in either order and swap their
    // replies.
    QVERIFY(m_server.waitForRequests(QLatin1String(kHistory), 1));
    window.searchDate(kDate, 0);
    QVERIFY(shown.wait());
    // Gives the outdated reply time to arrive, so that the single signal counted next really shows
    // it was dropped.
    settle();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0][0].toDate(), kDate);
    QCOMPARE(shownIds(*window.view(0)), (QStringList { "first", "new_day", "file", "pic", "last" }));
}

void TestHistoryRecord::keywordSearch()
{
    const QString id = m_room;
    for (const char* text : { "Brake pads", "brake disc", "Brake hose", "Brakes", "filter" }) {
        // The text serves as the message id too, and its length shifts the time a little: "Brakes"
        // lands at +1006, "Brake pads" at +1010.
        HVMessage m = makeMessage(id, QLatin1String(text), 2, kDay + 1000 + int(qstrlen(text)));
        ChatMessage(m).setText(QLatin1String(text));
        addMessage(m);
    }
    CHistoryRecord window(id);
    window.lineEditPopUpSearchKey->setText(QStringLiteral("Brake"));
    window.on_pushButtonPopUpSearch_clicked();
    QCOMPARE(window.stackedWidgetChatView->currentIndex(), 3);
    // The hits are "Brake pads", "Brake hose" and "Brakes". "brake disc" is left out because case
    // counts, while "Brakes" shows that part of a word is enough.
    QCOMPARE(window.view(3)->getCount(), 3);
    QCOMPARE(window.labelSearchNum->text(), QStringLiteral("已搜索到3条消息记录"));

    window.pushButtonPic->click();
    window.on_pushButtonReturn_clicked();
    // Return leads to page 2, chosen with the picture button, and not to page 0, where the search
    // began. It also empties the result view.
    QCOMPARE(window.stackedWidgetChatView->currentIndex(), 2);
    QCOMPARE(window.view(3)->getCount(), 0);

    // The second search field has a button of its own but fills the same result view, page 3.
    window.lineEditWideSearchKey->setText(QStringLiteral("filter"));
    window.on_pushButtonWideSearch_clicked();
    QCOMPARE(window.view(3)->getCount(), 1);
}

void TestHistoryRecord::emptyKeyIsRefused()
{
    CHistoryRecord window(m_room);
    QString boxText;
    QTimer closer;
    // The click below does not return while the modal box is open. The timer fires inside the
    // box's own event loop, collects the label texts and closes the box, which lets the click
    // return.
    connect(&closer, &QTimer::timeout, this, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            for (QLabel* label : box->findChildren<QLabel*>())
                boxText += label->text();
            box->close();
        }
    });
    closer.start(10);
    window.on_pushButtonPopUpSearch_clicked();
    closer.stop();
    QVERIFY2(boxText.contains(QStringLiteral("请输入搜索关键字")), qPrintable(boxText));
    // The refused search must not have switched to the result page.
    QCOMPARE(window.stackedWidgetChatView->currentIndex(), 0);
}

void TestHistoryRecord::arrivingMessages()
{
    CHistoryRecord window(m_room);
    window.searchDate(kDate, 0);
    // The spy may be connected after searchDate() because the signal is sent later, from the event
    // loop.
    QSignalSpy shown(&window, &CHistoryRecord::sgDateShown);
    QVERIFY(shown.wait());
    // The message is stored before the event is sent, since the event carries nothing but ids: the
    // conversation in setID(), the message in setInfoString().
    addMessage(makeMessage(m_room, QStringLiteral("arrived"), 5, kDay + 4000));
    HVEventMessage event;
    event.setID(QStringLiteral("jzt_1_other"));
    event.setInfoString(QStringLiteral("arrived"));
    window.onMessageAdded(event);
    // The message does exist in this room, so it is the event's conversation id alone that keeps
    // it out.
    QVERIFY(!window.view(0)->hasMessageItem(QStringLiteral("arrived")));
    event.setID(m_room);
    window.onMessageAdded(event);
    QVERIFY(window.view(0)->hasMessageItem(QStringLiteral("arrived")));
    QVERIFY(window.view(2)->hasMessageItem(QStringLiteral("arrived")));
    QVERIFY(!window.view(1)->hasMessageItem(QStringLiteral("arrived")));
}

void TestHistoryRecord::dialogCaption_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("caption");
    // An empty title stands for the default caption.
    QTest::newRow("default") << QString() << QStringLiteral("消息记录");
    QTest::newRow("given") << QStringLiteral("与李四的消息") << QStringLiteral("与李四的消息");
}

void TestHistoryRecord::dialogCaption()
{
    QFETCH(QString, title);
    QFETCH(QString, caption);
    // The time of day in the string does not matter: the date shown must be kDate, just as with
    // the plain date another test passes.
    CHistoryRecord* record = CHistoryRecord::openHistoryDialog(m_room, QStringLiteral("2025-12-12 10:00:00"), title);
    QSignalSpy shown(record, &CHistoryRecord::sgDateShown);
    // Becomes null when the dialog is destroyed, which is how the test sees the deletion.
    QPointer<QWidget> dialog(record->window());
    QVERIFY(dialog != record);
    // Whatever stands before the dash is left open; the caption has to follow it.
    QVERIFY2(dialog->windowTitle().endsWith(QLatin1Char('-') + caption), qPrintable(dialog->windowTitle()));
    QVERIFY(dialog->minimumWidth() >= 800 && dialog->minimumHeight() >= 700);
    QVERIFY(dialog->isVisible());
    QVERIFY(shown.wait());
    QCOMPARE(shown[0][0].toDate(), kDate);
    dialog->close();
    // Destruction may come after close() has returned, so the check is repeated until it holds or
    // times out.
    QTRY_VERIFY(!dialog);
}

void TestHistoryRecord::returnWithNoFieldFocusedKeepsTheWindow_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("return") << int(Qt::Key_Return);
    QTest::newRow("enter") << int(Qt::Key_Enter);
}

void TestHistoryRecord::returnWithNoFieldFocusedKeepsTheWindow()
{
    QFETCH(int, key);
    CHistoryRecord* record = CHistoryRecord::openHistoryDialog(m_room, QStringLiteral("2025-12-12"), QString());
    QSignalSpy shown(record, &CHistoryRecord::sgDateShown);
    QPointer<QWidget> dialog(record->window());
    QVERIFY(shown.wait());
    // Activated without a click: the focus is where the window put it, on
    // no field of the user's.
    QApplication::setActiveWindow(dialog);
    // The window system activates windows asynchronously, so the focus cannot be read straight
    // away.
    QTRY_VERIFY(dialog->isActiveWindow());
    QWidget* focused = QApplication::focusWidget();
    // A line edit could take the key for itself, and the test would then no longer cover the case
    // of no field having the focus.
    QVERIFY(!qobject_cast<QLineEdit*>(focused));
    // With no focus widget the key goes to the dialog itself. The keypad modifier goes with
    // Key_Enter, as that key sits on the number pad.
    QTest::keyClick(focused ? focused : dialog.data(), Qt::Key(key),
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCoreApplication::processEvents();
    // A QDialog answers an unhandled Return by clicking its default button, so the dialog is
    // checked for having been destroyed, hidden or minimized.
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isMinimized());
    dialog->close();
    QTRY_VERIFY(!dialog);
}

void TestHistoryRecord::calendarReachesTheCommunitysToday()
{
    // 20:00 UTC on the 12th: the 12th on this machine, the 13th in the community.
    const qint64 now = QDateTime(kDate, QTime(20, 0), Qt::UTC).toSecsSinceEpoch();
    // Confirms that the time zone set in initTestCase is in force: 20:00 UTC is 10:00 on the 12th
    // here, but 04:00 on the 13th in UTC+8.
    QCOMPARE(QDateTime::fromSecsSinceEpoch(now).date(), kDate);
    CommunityCalendar::setClock([now] { return now; });
    // The clock is shared by the whole process. QVERIFY and QCOMPARE leave the function on
    // failure, so a guard resets it on those paths too. It needs a name, as a temporary would
    // reset the clock at once.
    const auto restore = qScopeGuard([] { CommunityCalendar::setClock(nullptr); });
    const QDate today = kDate.addDays(1);
    m_server.setReply(
        QLatin1String(kHistory), ok({ record(QStringLiteral("this_morning"), 2, kDay + 86400 + 3600) }));

    CHistoryRecord window(m_room);
    CommunityCalendar* calendar = window.calendar();
    QCOMPARE(calendar->maximumDate(), today);
    window.on_pushButtonCalendar_clicked();
    // The cells have their final places only once the calendar is on screen, and those places are
    // used for both the pixels and the clicks below.
    QVERIFY(QTest::qWaitForWindowExposed(calendar));
    auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(view);
    const QRect past = calendarCell(calendar, 11);
    const QRect todayCell = calendarCell(calendar, 13);
    const QRect future = calendarCell(calendar, 14);
    QVERIFY(past.isValid() && todayCell.isValid() && future.isValid());

    // Days after today are drawn faint, days before it plain.
    const QImage page = view->viewport()->grab().toImage();
    // Grey runs from 0 for black to 255 for white. The gap between 100 and 150 keeps plain and
    // faint digits apart despite smoothed edges, and a failure prints the measured level.
    QVERIFY2(darkest(page, past) < 100, qPrintable(QString::number(darkest(page, past))));
    QVERIFY2(darkest(page, future) > 150, qPrintable(QString::number(darkest(page, future))));

    // Today can be chosen and shows the day's messages.
    QSignalSpy shown(&window, &CHistoryRecord::sgDateShown);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, todayCell.center());
    QVERIFY(shown.wait());
    QCOMPARE(shown[0][0].toDate(), today);
    QCOMPARE(window.fromTime(), uint(kDay + 86400));
    // "next" is the room's local message at that midnight; "this_morning" comes from the server an
    // hour later.
    QCOMPARE(shownIds(*window.view(0)), QStringList({ "next", "this_morning" }));

    // A later day cannot be chosen.
    window.on_pushButtonCalendar_clicked();
    QVERIFY(QTest::qWaitForWindowExposed(calendar));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, future.center());
    QCOMPARE(shown.size(), 1);
    calendar->hide();
}

// Creates the QApplication the widgets need and runs the slots. The moc file is included after it
// because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_MAIN(TestHistoryRecord)
#include "tst_historyrecord.moc"
