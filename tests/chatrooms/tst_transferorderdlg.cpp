// The order hand-over dialog: candidates by mode, the single choice, the
// chat's newest messages with the newest ten non-notice ones preselected,
// and the day filter over [midnight, next midnight).
#include "CHVChatViewItem.h"
#include "CHVChatViewScene.h"
#include "CTKSGraphicsView.h"
#include "ChatMessage.h"
#include "ColleaguePickerTestKit.h"
#include "CommunityCalendar.h"
#include "HVSession.h"
#include "HVUser.h"
#include "TestHome.h"
#include "TransferOrderDlg.h"
#include "UserItemWidget.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <ctime>

namespace {

// The userId is the same for everybody, so the rows can be told apart only by buId.
QVariantMap employee(const QString& buId, const QString& nick, const QString& sdesc, int online)
{
    return { { "buId", buId }, { "userId", 7 }, { "nickName", nick }, { "sdesc", sdesc }, { "isOnline", online } };
}

QList<UserItemWidget*> rows(const TransferOrderDlg& dialog)
{
    return pickerRows<UserItemWidget>(dialog);
}

QStringList rowIds(const TransferOrderDlg& dialog)
{
    return pickerRowIds<UserItemWidget>(dialog);
}

// Types 2 and 12 are used by these tests; a message of type 12 also gets the business type that
// marks it as a notice line. The session must have been added beforehand for the dialog to show
// its messages.
void addMessage(const QString& session, const QString& id, int type, qint64 secs)
{
    ChatMessage m;
    m.setID(id);
    m.setSessionId(session);
    m.setType(uint(type));
    m.setSenderId(QStringLiteral("peer_bu"));
    // Tests count in seconds while messages hold milliseconds, hence the factor of 1000.
    m.setTime(quint64(secs) * 1000);
    m.setIsShow(true);
    m.setSendStatus(HVMessage::Sent);
    m.setText(QStringLiteral("text of ") + id);
    if (type == 12)
        m.setBusinessType(QStringLiteral("noticeText"));
    ctx()->OnAddMessage(m, false);
}

void addSession(const QString& id)
{
    HVSession session;
    session.setID(id);
    ctx()->OnAddSession(session);
}

// Message ids of the view's items in display order, selected ones marked "*".
QStringList shown(CTKSGraphicsView* view, bool onlySelected = false)
{
    QStringList ids;
    const QHash<QGraphicsItem*, bool>& selected = view->getScene()->ItemSelectMap();
    for (QGraphicsItem* graphicsItem : view->getScene()->getItems()) {
        // Graphics items aren't QObjects, so the type is tested with dynamic_cast. Other items and
        // the "more" entry aren't messages and are skipped.
        auto* item = dynamic_cast<CHVChatViewItem*>(graphicsItem);
        if (!item || item->isMore())
            continue;
        // An item missing from the selection map counts as not selected; value() doesn't add an
        // entry, unlike the index operator.
        const bool isSelected = selected.value(graphicsItem, false);
        if (!onlySelected || isSelected)
            ids << item->getMsgID();
    }
    return ids;
}

// Days are the community's (UTC+8), whatever the machine's zone.
qint64 midnight(const QDate& date)
{
    // Uses a fixed offset of 8 * 3600 = 28800 seconds. Midnight of 2026-11-20 is thus 16:00 UTC on
    // 2026-11-19, whatever TZ says.
    return QDateTime(date, QTime(0, 0), Qt::OffsetFromUTC, 8 * 3600).toSecsSinceEpoch();
}

} // namespace

// A dialog is filled from two sides: loadMembers() asks the fake server for candidates and
// finishes later, while setSessionId() fills the chat view from stored messages before it returns.
// Checks on rows are therefore retried, and checks on messages are made directly.
class TestTransferOrderDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void captionByMode_data();
    void captionByMode();
    void colleaguesWithPresence();
    void staffRowsByMode_data();
    void staffRowsByMode();
    void excludedIds_data();
    void excludedIds();
    void sendNeedsOnePerson();
    void newestTenNonNoticePreselected();
    void dayFilterShowsThatDayOnly();
    void unknownSessionLeavesTheViewEmpty();

private:
    TestHome m_home;
    FakeRestServer m_server;
};

void TestTransferOrderDlg::initTestCase()
{
    // Ten hours behind UTC: a local midnight is not the community's.
    qputenv("TZ", "QVL+10");
    // Makes the C library take up the new TZ value before a date is computed. In this notation a
    // positive offset lies west of UTC, so local midnight comes 18 hours after the community's
    // midnight of the same date.
    tzset();
    QVERIFY(startWithRestPeer(m_server));
    const HVOrganize organ = signInToOrganisation();
    ctx()->GetMySelf()->setID(QStringLiteral("me_bu"));
    ctx()->OnAddOrg(organ);
}

// Restores the default replies before each test and data row, so a test may replace one without
// affecting those after it. The default colleague list yields two rows, since one of its three
// entries is me.
void TestTransferOrderDlg::init()
{
    m_server.clearRequests();
    m_server.setReply(QString::fromLatin1(kEmployees),
        okReply(QVariantMap { { "employeeList",
            QVariantList { employee("li_bu", "李四", "在线", 1), employee("me_bu", "我", "在线", 1),
                employee("wang_bu", "王五", "离开", 0) } } }));
    setStaffReplies(m_server);
}

// Lets the background requests finish and delivers their posted results, so that nothing from one
// test arrives during the next.
void TestTransferOrderDlg::cleanup()
{
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
}

void TestTransferOrderDlg::captionByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("caption");
    QTest::newRow("colleagues") << 0 << "选择一个同事：";
    QTest::newRow("platform staff") << 1 << "锦栈通客服列表：";
    QTest::newRow("group staff") << 2 << "生意群客服列表：";
}

void TestTransferOrderDlg::captionByMode()
{
    QFETCH(int, mode);
    QFETCH(QString, caption);
    TransferOrderDlg dialog(mode, true, false);
    QCOMPARE(dialogTitle(&dialog), QStringLiteral("转单"));
    QCOMPARE(dialog.size(), QSize(600, 600));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("labelSelText"))->text(), caption);
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("labelCalendarVal"))->text(),
        CommunityCalendar::today().toString(QStringLiteral("yyyy-MM-dd")));
    // The upper limit is the community's today, not the machine's, which under the shifted zone
    // can be a different date.
    QCOMPARE(dialog.calendar()->maximumDate(), CommunityCalendar::today());
    QCOMPARE(dialog.calendar()->minimumDate(), QDate(2017, 1, 1));
}

void TestTransferOrderDlg::colleaguesWithPresence()
{
    // Adds a fourth employee with an empty status description to the default list; she is online,
    // so only the missing text can suppress her status.
    m_server.setReply(QString::fromLatin1(kEmployees),
        okReply(QVariantMap { { "employeeList",
            QVariantList { employee("li_bu", "李四", "在线", 1), employee("me_bu", "我", "在线", 1),
                employee("wang_bu", "王五", "离开", 0), employee("na_bu", "李娜", "", 1) } } }));
    TransferOrderDlg dialog(0, true, false);
    dialog.loadMembers();
    // The rows keep the order of the reply, with me_bu taken out.
    QTRY_COMPARE(rowIds(dialog), QStringList({ "li_bu", "wang_bu", "na_bu" }));
    // The name is wrapped in the Unicode isolate marks U+2068 and U+2069 so that its writing
    // direction can't disturb the status beside it. The colour follows isOnline and the bracketed
    // words come from sdesc.
    QCOMPARE(rows(dialog).at(0)->text(), QStringLiteral("\u2068李四\u2069<font color=#57A64A >【在线】</font>"));
    QCOMPARE(rows(dialog).at(1)->text(), QStringLiteral("\u2068王五\u2069<font color=#999999 >【离开】</font>"));
    // No empty brackets for a member without a status description.
    QCOMPARE(rows(dialog).at(2)->text(), QStringLiteral("\u2068李娜\u2069"));
}

void TestTransferOrderDlg::staffRowsByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("texts");
    // The two modes query different paths and take the displayed name from different fields of the
    // reply.
    QTest::newRow("platform staff show the nick")
        << 1 << kStaff << QStringList { "31", "32" } << QStringList { "客服甲", "客服乙" };
    QTest::newRow("group staff show the staff name")
        << 2 << kGroupStaff << QStringList { "41" } << QStringList { "小群" };
}

void TestTransferOrderDlg::staffRowsByMode()
{
    QFETCH(int, mode);
    QFETCH(QString, path);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, texts);
    TransferOrderDlg dialog(mode, true, false);
    // Has to be set before loadMembers(), because the group staff request carries the id, as
    // checked below for mode 2.
    dialog.setGroupId(66);
    dialog.loadMembers();
    QTRY_COMPARE(rowIds(dialog), ids);
    QStringList shownTexts;
    for (UserItemWidget* row : rows(dialog))
        shownTexts << row->text();
    // Each name isolated from the text beside it.
    QStringList isolated;
    for (const QString& text : qAsConst(texts))
        isolated << QChar(0x2068) + text + QChar(0x2069);
    QCOMPARE(shownTexts, isolated);
    if (mode == 2)
        QCOMPARE(m_server.lastRequest(path).map().value("param").toMap().value("grpId").toInt(), 66);
    // Loading also stores the staff as users in the context, with the displayed text as nick, so
    // other code can look them up by id.
    QCOMPARE(ctx()->GetUser(ids.first())->getNick(), texts.first());
}

// The flag is the dialog's third constructor argument. With id 31 excluded, false leaves just 32,
// while true lists both and locks 31.
void TestTransferOrderDlg::excludedIds_data()
{
    QTest::addColumn<bool>("showExcluded");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("hidden") << false << QStringList { "32" };
    QTest::newRow("shown ticked and disabled") << true << QStringList { "31", "32" };
}

void TestTransferOrderDlg::excludedIds()
{
    QFETCH(bool, showExcluded);
    QFETCH(QStringList, ids);
    TransferOrderDlg dialog(1, true, showExcluded);
    // The exclusions are set before loading so that they are known when the rows are built.
    dialog.setExcludedIds({ QStringLiteral("31") });
    dialog.loadMembers();
    QTRY_COMPARE(rowIds(dialog), ids);
    if (showExcluded) {
        // Row 31 comes first, ticked to show that the person is already included and disabled so
        // that this can't be changed.
        QVERIFY(rows(dialog).first()->indicator()->isChecked());
        QVERIFY(!rows(dialog).first()->isEnabled());
    }
}

void TestTransferOrderDlg::sendNeedsOnePerson()
{
    TransferOrderDlg dialog(1, true, false);
    dialog.loadMembers();
    QTRY_COMPARE(rowIds(dialog).size(), 2);
    auto* send = dialog.findChild<QPushButton*>(QStringLiteral("pushButtonSend"));
    dialog.show();

    // Nobody is chosen yet, so this click must raise the box and not finish the dialog. The answer
    // is prepared beforehand because the box opens during the click.
    auto box = answerNextBox(QStringLiteral("msgBox_btnOk"));
    send->click();
    QCOMPARE(box->title, QStringLiteral("提示"));
    QCOMPARE(box->text, QStringLiteral("请选择转单对象"));
    QVERIFY(dialog.isVisible());

    QTreeWidget* tree = dialog.colleagueTreeWidget();
    // Choosing the first row and then the second must move the tick, leaving exactly one person.
    tree->setCurrentItem(tree->topLevelItem(0));
    tree->setCurrentItem(tree->topLevelItem(1));
    QVERIFY(!rows(dialog).at(0)->indicator()->isChecked());
    QVERIFY(rows(dialog).at(1)->indicator()->isChecked());
    QCOMPARE(dialog.selectedUserIds(), QStringList { "32" });
    send->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // No message needs to be chosen.
    QVERIFY(dialog.selectedMessageIds().isEmpty());
}

void TestTransferOrderDlg::newestTenNonNoticePreselected()
{
    const QString session = QStringLiteral("room_order");
    addSession(session);
    const qint64 base = midnight(QDate(2026, 12, 1));
    QStringList all;
    // Fourteen messages a minute apart, oldest first. Numbers 9 and 11 are notices, which leaves
    // twelve others; the newest ten of those drop m00 and m01.
    for (int i = 0; i < 14; ++i) {
        // Pads the number to two digits, giving m00 to m13.
        const QString id = QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0'));
        // Two notice lines among the newest ones.
        addMessage(session, id, i == 11 || i == 9 ? 12 : 2, base + i * 60);
        all << id;
    }

    TransferOrderDlg dialog(0, true, false);
    dialog.setSessionId(session);
    // Notices are displayed like the rest; they are merely not preselected.
    QCOMPARE(shown(dialog.chatView()), all);
    // m09 and m11 are passed over without using up a place, so the selection reaches back to m02
    // and not just to m04.
    const QStringList expected { "m02", "m03", "m04", "m05", "m06", "m07", "m08", "m10", "m12", "m13" };
    QCOMPARE(shown(dialog.chatView(), true), expected);

    dialog.loadMembers();
    QTRY_COMPARE(rowIds(dialog).size(), 2);
    dialog.colleagueTreeWidget()->setCurrentItem(dialog.colleagueTreeWidget()->topLevelItem(0));
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("pushButtonSend"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.selectedUserIds(), QStringList { "li_bu" });
    // The preselection is handed back unchanged and in display order when the user sends without
    // touching the messages.
    QCOMPARE(dialog.selectedMessageIds(), expected);
}

void TestTransferOrderDlg::dayFilterShowsThatDayOnly()
{
    const QString session = QStringLiteral("room_days");
    addSession(session);
    const QDate day(2026, 11, 20);
    const qint64 start = midnight(day);
    const qint64 end = midnight(day.addDays(1));
    // The messages sit right on the limits: one second before the start is out, the start itself
    // is in, the last second is in, and the next midnight is out.
    addMessage(session, QStringLiteral("before"), 2, start - 1);
    addMessage(session, QStringLiteral("at_start"), 2, start);
    addMessage(session, QStringLiteral("noon"), 2, start + 12 * 3600);
    addMessage(session, QStringLiteral("last_second"), 2, end - 1);
    addMessage(session, QStringLiteral("next_day"), 2, end);

    TransferOrderDlg dialog(0, true, false);
    dialog.setSessionId(session);
    // Fewer than ten messages and no notice among them, so all five are preselected. This makes
    // the empty selection after the filter meaningful.
    QCOMPARE(shown(dialog.chatView(), true).size(), 5);

    // Calls the slot directly, as a click on that day in the calendar would.
    dialog.on_calendar_clicked(day);
    QCOMPARE(dialog.dayStart(), uint(start));
    // A day at a fixed offset has no clock change, so its end is 86400 seconds after its start.
    QCOMPARE(dialog.dayEnd(), uint(start + 86400));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("labelCalendarVal"))->text(), QStringLiteral("2026-11-20"));
    QCOMPARE(shown(dialog.chatView()), QStringList({ "at_start", "noon", "last_second" }));
    // Choosing a day shows its messages without preselecting them; the user then picks from them
    // by hand.
    QVERIFY(shown(dialog.chatView(), true).isEmpty());
    QVERIFY(!dialog.calendar()->isVisible());
}

// No session has this id, so there is nothing to take messages from and the view must stay empty.
void TestTransferOrderDlg::unknownSessionLeavesTheViewEmpty()
{
    TransferOrderDlg dialog(0, true, false);
    dialog.setSessionId(QStringLiteral("no_such_room"));
    QVERIFY(shown(dialog.chatView()).isEmpty());
}

QTEST_MAIN(TestTransferOrderDlg)
#include "tst_transferorderdlg.moc"
