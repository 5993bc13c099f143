// The member picker: pages and titles by mode, the lists of colleagues and
// customer-service staff, exclusion of the user and of excluded ids, and the
// single-choice check on confirming.
#include "CItemWidget.h"
#include "ColleaguePickerTestKit.h"
#include "HVUser.h"
#include "TestHome.h"
#include "addRoomMembers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Builds one entry of the employeeList reply. The buId becomes the row id and the key in the
// context store, while the numeric userId comes back through getExtID.
QVariantMap employee(const QString& buId, int userId, const QString& nick, const QString& sdesc)
{
    return { { "buId", buId }, { "userId", userId }, { "nickName", nick }, { "sdesc", sdesc }, { "isOnline", 1 } };
}

// The widgets belong to the dialog's tree, so the pointers are good only while the dialog lives
// and its rows are not reloaded.
QList<CItemWidget*> rows(const addRoomMembers& dialog)
{
    return pickerRows<CItemWidget>(dialog);
}

QStringList rowIds(const addRoomMembers& dialog)
{
    return pickerRowIds<CItemWidget>(dialog);
}

} // namespace

// One fake server and one signed-in user serve all tests. Before each test function and each data
// row, init() puts the standard replies back. The tests then build their own dialog, mostly call
// loadMembers(), and wait in the event loop for the rows. cleanup() lets background work end
// before the next test starts.
class TestAddRoomMembers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void titleAndPageByMode_data();
    void titleAndPageByMode();
    void colleaguesWithoutMe();
    void staffRowsByMode_data();
    void staffRowsByMode();
    void emptyOrFailedReply_data();
    void emptyOrFailedReply();
    void excludedIds_data();
    void excludedIds();
    void singleChoiceOnConfirm();
    void friendsSearchEndsOnNothingFound();

private:
    // A timeout in here only returns from this helper. The test is marked failed but the caller
    // runs on, so what follows must cope with a wrong number of rows.
    void waitForRows(const addRoomMembers& dialog, int count);

    TestHome m_home;
    FakeRestServer m_server;
};

void TestAddRoomMembers::initTestCase()
{
    // Has to come first: it initialises the platform that ctx() is taken from, and a failure here
    // keeps the tests from running against no server.
    QVERIFY(startWithRestPeer(m_server));
    HVOrganize organ = signInToOrganisation();
    // The short name differs from the full name "华东汽配", so colleaguesWithoutMe can tell which of
    // the two a user received.
    organ.setExtendParam(QStringLiteral("organAbbreviation"), QStringLiteral("华东"), QStringLiteral("business"));
    ctx()->OnAddOrg(organ);
}

void TestAddRoomMembers::init()
{
    // Request counts and lastRequest() must speak of the current test only, for example the count
    // of exactly 1 in staffRowsByMode.
    m_server.clearRequests();
    // "me_bu" is the signed-in user, so these three employees must give two rows.
    m_server.setReply(QString::fromLatin1(kEmployees),
        okReply(QVariantMap { { "employeeList",
            QVariantList { employee("me_bu", 1, "我", "在线"), employee("li_bu", 2, "李四", "忙碌"),
                employee("wang_bu", 3, "王五", "离开") } } }));
    // Needed for every test, since emptyOrFailedReply replaces the staff reply on the shared
    // server.
    setStaffReplies(m_server);
}

void TestAddRoomMembers::cleanup()
{
    // Waits until no pool thread is active, then delivers what the workers have posted, so that a
    // late result cannot run into the next test.
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
}

void TestAddRoomMembers::waitForRows(const addRoomMembers& dialog, int count)
{
    QTRY_COMPARE(dialog.colleagueTreeWidget()->topLevelItemCount(), count);
}

void TestAddRoomMembers::titleAndPageByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("page");
    // Page 0 holds the tree, page 1 the friends, and page 2 is also where an empty list or a
    // search without a match ends.
    QTest::newRow("colleagues") << 0 << "选择同事" << 0;
    QTest::newRow("friends") << 1 << "选择好友" << 1;
    QTest::newRow("platform staff") << 2 << "锦栈通客服列表" << 0;
    QTest::newRow("group staff") << 3 << "生意群客服列表" << 0;
    QTest::newRow("unknown mode") << 7 << "" << 2;
}

void TestAddRoomMembers::titleAndPageByMode()
{
    QFETCH(int, mode);
    QFETCH(QString, title);
    QFETCH(int, page);
    // loadMembers() is not called, so title and page must already be set by the constructor.
    addRoomMembers dialog(mode, true, false);
    QCOMPARE(dialogTitle(&dialog), title);
    QCOMPARE(dialog.stackedWidget()->currentIndex(), page);
}

void TestAddRoomMembers::colleaguesWithoutMe()
{
    addRoomMembers dialog(0, true, false);
    dialog.loadMembers();
    waitForRows(dialog, 2);
    QCOMPARE(rowIds(dialog), QStringList({ "li_bu", "wang_bu" }));
    // The nick stands between U+2068 and U+2069, which isolate its text direction. The status,
    // taken from sdesc, follows outside the isolate.
    QCOMPARE(rows(dialog).at(0)->text(), QStringLiteral("\u2068李四\u2069<font color=#999999 >【忙碌】</font>"));
    QCOMPARE(dialog.stackedWidget()->currentIndex(), 0);
    QCOMPARE(m_server.lastRequest(QString::fromLatin1(kEmployees)).map().value("param").toMap().value("queryStr"),
        QVariant(QString()));

    // The employees went into the context store with their organisation.
    HVUser* li = ctx()->GetUser(QStringLiteral("li_bu"));
    // Stops the test before the null pointer would be used below.
    QVERIFY(li);
    QCOMPARE(li->getNick(), QStringLiteral("李四"));
    QCOMPARE(li->getOrgName(), QStringLiteral("华东汽配"));
    QCOMPARE(li->getOrgsName(), QStringLiteral("华东"));
    QCOMPARE(li->getStatusSdec(), QStringLiteral("忙碌"));
    QCOMPARE(li->getExtID(), 2);
}

void TestAddRoomMembers::staffRowsByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("texts");
    // The names in setStaffReplies differ on purpose for this check: member 31 has nick "客服甲" and
    // staff name "甲", member 41 has nick "群客服" and staff name "小群".
    QTest::newRow("platform staff show the nick")
        << 2 << kStaff << QStringList { "31", "32" } << QStringList { "客服甲", "客服乙" };
    QTest::newRow("group staff show the staff name")
        << 3 << kGroupStaff << QStringList { "41" } << QStringList { "小群" };
}

void TestAddRoomMembers::staffRowsByMode()
{
    QFETCH(int, mode);
    QFETCH(QString, path);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, texts);
    addRoomMembers dialog(mode, true, false);
    // Set before loading because the group request carries it as grpId. Mode 2 gets it too, but
    // only mode 3 is checked for it.
    dialog.setGroupId(66);
    dialog.loadMembers();
    waitForRows(dialog, ids.size());
    QCOMPARE(rowIds(dialog), ids);
    QStringList shown;
    for (CItemWidget* row : rows(dialog))
        shown << row->text();
    // Each name isolated from the text beside it.
    QStringList isolated;
    // The data rows keep the plain names, because the stored nick is compared with them without
    // the isolates further down.
    for (const QString& text : qAsConst(texts))
        isolated << QChar(0x2068) + text + QChar(0x2069);
    QCOMPARE(shown, isolated);
    QCOMPARE(m_server.requestCount(path), 1);
    if (mode == 3)
        QCOMPARE(m_server.lastRequest(path).map().value("param").toMap().value("grpId").toInt(), 66);
    // Each staff member is known to the store under the row's id.
    HVUser* first = ctx()->GetUser(ids.first());
    QVERIFY(first);
    // The store holds the name that the row shows: for group member 41 that is the staff name
    // "小群", not the nickName of the reply.
    QCOMPARE(first->getNick(), texts.first());
    QCOMPARE(first->getOrgId(), QStringLiteral("77"));
}

void TestAddRoomMembers::emptyOrFailedReply_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<int>("page");
    QTest::newRow("no colleague but me") << 0 << kEmployees << false << 2;
    QTest::newRow("empty staff list") << 2 << kStaff << false << 2;
    // A failure must not look like an empty list: page 2 is for a good reply without rows, while a
    // failed one leaves page 0.
    QTest::newRow("failed staff reply keeps the list page") << 2 << kStaff << true << 0;
}

void TestAddRoomMembers::emptyOrFailedReply()
{
    QFETCH(int, mode);
    QFETCH(QString, path);
    QFETCH(bool, failed);
    QFETCH(int, page);
    if (failed) {
        m_server.setReply(path, failedReply());
    } else if (mode == 0) {
        // The list is not empty, but its only entry is the user, so no row is left after the
        // exclusion.
        m_server.setReply(
            path, okReply(QVariantMap { { "employeeList", QVariantList { employee("me_bu", 1, "我", "") } } }));
    } else {
        m_server.setReply(path, okReply(QVariantMap { { "list", QVariantList() } }));
    }
    addRoomMembers dialog(mode, true, false);
    dialog.loadMembers();
    // In the failed case page 0 is also the starting page, so the comparison below would pass
    // before any reply. Waiting for the request makes sure the load has begun.
    QVERIFY(m_server.waitForRequests(path, 1));
    QTRY_COMPARE(dialog.stackedWidget()->currentIndex(), page);
    // Called by hand while the dialog still lives: the reply is worked off completely, and only
    // then do page and row count show the final state.
    cleanup();
    QCOMPARE(dialog.stackedWidget()->currentIndex(), page);
    QCOMPARE(dialog.colleagueTreeWidget()->topLevelItemCount(), 0);
}

void TestAddRoomMembers::excludedIds_data()
{
    QTest::addColumn<bool>("showExcluded");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("hidden") << false << QStringList { "32" };
    QTest::newRow("shown ticked and disabled") << true << QStringList { "31", "32" };
}

void TestAddRoomMembers::excludedIds()
{
    QFETCH(bool, showExcluded);
    QFETCH(QStringList, ids);
    addRoomMembers dialog(2, false, showExcluded);
    // Must be known before the load, as the rows are compared right after it. Of 31 and 32, the
    // hidden case leaves only 32.
    dialog.setExcludedIds({ QStringLiteral("31") });
    dialog.loadMembers();
    waitForRows(dialog, ids.size());
    QCOMPARE(rowIds(dialog), ids);
    if (showExcluded) {
        CItemWidget* excluded = rows(dialog).first();
        QVERIFY(excluded->checkButton()->isChecked());
        QVERIFY(!excluded->isEnabled());
    }
    // An excluded row that is shown ticked does not count as a choice, so callers get only newly
    // picked ids.
    QVERIFY(dialog.selectedIds().isEmpty());
}

void TestAddRoomMembers::singleChoiceOnConfirm()
{
    addRoomMembers dialog(2, true, false);
    dialog.loadMembers();
    waitForRows(dialog, 2);
    auto* confirm = dialog.findChild<QPushButton*>(QStringLiteral("pushButtonConfirm"));
    QVERIFY(confirm);
    QSignalSpy finished(&dialog, &QDialog::finished);

    // Nothing ticked: accepted with an empty list.
    dialog.show();
    confirm->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.selectedIds().isEmpty());

    // Clears the Accepted of the first confirm, which would otherwise satisfy the later check by
    // itself. Accepting also hid the dialog, hence the new show().
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    const QList<CItemWidget*> items = rows(dialog);
    items.at(0)->checkButton()->click();
    items.at(1)->checkButton()->click();
    QCOMPARE(dialog.selectedIds(), QStringList({ "31", "32" }));
    // Must be armed before the click: the box runs its own event loop inside click(), which
    // returns only once the timer has pressed the button.
    auto box = answerNextBox(QStringLiteral("msgBox_btnOk"));
    confirm->click();
    QVERIFY(box->shown);
    QCOMPARE(box->title, QStringLiteral("人数错误"));
    QCOMPARE(box->text, QStringLiteral("选择人数不能超过1人"));
    // The refusal leaves the dialog open with both ticks, so the user can correct the choice.
    QVERIFY(dialog.isVisible());
    QVERIFY(items.at(0)->checkButton()->isChecked());
    QVERIFY(items.at(1)->checkButton()->isChecked());

    // Unticks 31, which leaves the single choice 32 that confirm accepts.
    items.at(0)->checkButton()->click();
    confirm->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.selectedIds(), QStringList({ "32" }));

    // Cancel rejects.
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("pushButtonCancel"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestAddRoomMembers::friendsSearchEndsOnNothingFound()
{
    addRoomMembers dialog(1, true, false);
    dialog.loadMembers();
    QCOMPARE(dialog.stackedWidget()->currentIndex(), 1);
    dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit"))->setText(QStringLiteral("李"));
    // Checked without waiting: the friends search works on what is held locally and sends no
    // request, as the count below confirms.
    QCOMPARE(dialog.stackedWidget()->currentIndex(), 2);
    QCOMPARE(m_server.requests().size(), 0);
}

QTEST_MAIN(TestAddRoomMembers)
#include "tst_addroommembers.moc"
