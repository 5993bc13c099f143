// The quote recipient picker: members grouped and ordered by organisation,
// without my organisation and the room's service provider, the search, the
// single choice, and members whose users arrive later.
#include "ApiServiceBase.h"
#include "CHVMessageBox.h"
#include "ChatDialogTestKit.h"
#include "EventMessageReceiver.h"
#include "HVConfiger.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "QuoteUserItemWidget.h"
#include "SelQuoteUserDlg.h"
#include "TestHome.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Path under which the fake server answers the provider query; the tests also use it to find the
// recorded requests.
constexpr auto kSP = "/ctx/oc2/iqm012";
constexpr auto kRoom = "room_quote";

// The tests share this one service, so users and rooms added by one remain for the next. Tests
// with special rooms therefore use room ids of their own.
IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

void addUser(const QString& id, const QString& nick, const QString& organId, const QString& organName)
{
    HVUser user;
    user.setID(id);
    user.setNick(nick);
    user.setOrgId(organId);
    user.setOrgName(organName);
    ctx()->OnAddUser(user);
}

// Stores member ids only; no user has to exist for them yet, which the late member test relies on.
void addRoom(const QString& id, const QStringList& members)
{
    HVSession session;
    session.setID(id);
    for (const QString& member : members)
        session.addUser(member);
    ctx()->OnAddSession(session);
}

// "organisation: id id" per group, in tree order.
QStringList groups(const SelQuoteUserDlg& dialog)
{
    // Top-level rows carry a label with the organisation name and their children carry the member
    // widgets. A group with two members reads "北方汽配: a1_bu a2_bu", so one list comparison checks
    // grouping, order and membership together.
    QStringList result;
    QTreeWidget* tree = dialog.treeWidget();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree->topLevelItem(i);
        QStringList ids;
        for (int j = 0; j < top->childCount(); ++j)
            ids << qobject_cast<QuoteUserItemWidget*>(tree->itemWidget(top->child(j), 0))->id();
        result << qobject_cast<QLabel*>(tree->itemWidget(top, 0))->text() + QStringLiteral(": ") + ids.join(' ');
    }
    return result;
}

// Finds the tree item through the id of the widget placed on it. Returns null when the member
// isn't listed, for example because a search hides it.
QTreeWidgetItem* memberItem(const SelQuoteUserDlg& dialog, const QString& id)
{
    QTreeWidget* tree = dialog.treeWidget();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree->topLevelItem(i);
        for (int j = 0; j < top->childCount(); ++j) {
            auto* row = qobject_cast<QuoteUserItemWidget*>(tree->itemWidget(top->child(j), 0));
            if (row->id() == id)
                return top->child(j);
        }
    }
    return nullptr;
}

// Also false for a member that isn't listed at all, not just for one without a tick.
bool isChecked(const SelQuoteUserDlg& dialog, const QString& id)
{
    QTreeWidgetItem* item = memberItem(dialog, id);
    return item && qobject_cast<QuoteUserItemWidget*>(dialog.treeWidget()->itemWidget(item, 0))->isChecked();
}

} // namespace

// The users and the main room are set up once, while the provider reply is set again before each
// test. Building a dialog is enough to send the provider query, whose answer arrives later, so the
// tests either retry a comparison or wait for the background work to end.
class TestSelQuoteUserDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void groupsWithoutMyOrganisationAndTheProvider_data();
    void groupsWithoutMyOrganisationAndTheProvider();
    void search_data();
    void search();
    void secondChoiceReplacesTheFirst();
    void onlyMyOrganisationRefusesOk();
    void unknownRoomShowsNothing();
    void memberArrivingLaterIsListed();

private:
    TestHome m_home;
    FakeRestServer m_server;
};

void TestSelQuoteUserDlg::initTestCase()
{
    // Static sizes shared by the message boxes, set once before a test raises one.
    CHVMessageBox::m_gWidth = 360;
    CHVMessageBox::m_gHeight = 254;
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
    // The server has to be running before its base address is written into the configuration
    // below.
    QVERIFY(m_server.start());
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));

    HVUser* me = ctx()->GetMySelf();
    me->setID(QStringLiteral("me_bu"));
    me->setOrgId(QStringLiteral("501"));
    addUser(QStringLiteral("me_bu"), QStringLiteral("我"), QStringLiteral("501"), QStringLiteral("华东汽配"));
    addUser(QStringLiteral("mate_bu"), QStringLiteral("同事"), QStringLiteral("501"), QStringLiteral("华东汽配"));
    addUser(QStringLiteral("sp_bu"), QStringLiteral("服务商"), QStringLiteral("800"), QStringLiteral("锦栈服务"));
    addUser(QStringLiteral("a1_bu"), QStringLiteral("Alice"), QStringLiteral("90"), QStringLiteral("北方汽配"));
    // 白房汽配 and 北方汽配 share the pinyin initials bfqp, so their order rests on the organisation ids.
    // Compared as text "100" comes before "90", while as numbers it would come after; the two ids
    // were picked to tell these apart.
    addUser(QStringLiteral("b1_bu"), QStringLiteral("Bob"), QStringLiteral("100"), QStringLiteral("白房汽配"));
    addUser(QStringLiteral("a2_bu"), QStringLiteral("阿明"), QStringLiteral("90"), QStringLiteral("北方汽配"));
    addUser(QStringLiteral("c1_bu"), QStringLiteral("Carl"), QStringLiteral("300"), QStringLiteral("安徽配件"));
    // The members are given in an order that differs from the expected tree, where c1_bu comes
    // first although it is last here.
    addRoom(QString::fromLatin1(kRoom),
        { "me_bu", "a1_bu", "mate_bu", "sp_bu", "b1_bu", "a2_bu", "c1_bu" });
}

// Qt Test runs this before each test function and each data row, so a failed provider reply set by
// one row doesn't reach the next.
void TestSelQuoteUserDlg::init()
{
    m_server.clearRequests();
    m_server.setReply(QString::fromLatin1(kSP), okReply(QVariantMap { { "spBUID", "sp_bu" }, { "spOID", 800 } }));
}

// Waits until no pool thread is busy, then delivers the events those threads posted. The order
// matters: delivering first could miss a result posted a moment later. Some tests also call this
// themselves to reach a state with nothing pending.
void TestSelQuoteUserDlg::cleanup()
{
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
}

void TestSelQuoteUserDlg::groupsWithoutMyOrganisationAndTheProvider_data()
{
    QTest::addColumn<bool>("spKnown");
    QTest::addColumn<QStringList>("expected");
    // Same initials: the organisation ids decide, as text ("100" before "90").
    QTest::newRow("provider left out") << true
                                       << QStringList { "安徽配件: c1_bu", "白房汽配: b1_bu", "北方汽配: a1_bu a2_bu" };
    // Without a provider id the group 锦栈服务 stays in the list, at the end. My own organisation is
    // left out in both rows, since that doesn't depend on the reply.
    QTest::newRow("failed provider reply excludes nobody")
        << false << QStringList { "安徽配件: c1_bu", "白房汽配: b1_bu", "北方汽配: a1_bu a2_bu", "锦栈服务: sp_bu" };
}

void TestSelQuoteUserDlg::groupsWithoutMyOrganisationAndTheProvider()
{
    QFETCH(bool, spKnown);
    QFETCH(QStringList, expected);
    // The reply must be replaced before the dialog is built, because construction already triggers
    // the query.
    if (!spKnown)
        m_server.setReply(QString::fromLatin1(kSP), failedReply());
    SelQuoteUserDlg dialog(QString::fromLatin1(kRoom));
    QCOMPARE(dialogTitle(&dialog), QStringLiteral("选择报价对象"));
    QCOMPARE(dialog.size(), QSize(210, 520));
    // The list is complete only after the provider reply, so the comparison is repeated until it
    // holds or times out.
    QTRY_COMPARE(groups(dialog), expected);
    // The query must name the room, since the provider is looked up for a particular one.
    QCOMPARE(m_server.lastRequest(QString::fromLatin1(kSP)).map().value("param").toMap().value("roomid").toString(),
        QString::fromLatin1(kRoom));
    QVERIFY(dialog.treeWidget()->topLevelItem(0)->isExpanded());
}

void TestSelQuoteUserDlg::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("nick, any case") << "alice" << QStringList { "北方汽配: a1_bu" };
    // The text matches the organisation name and neither nick, yet Alice and 阿明 both stay: a hit
    // on the group keeps the whole group.
    QTest::newRow("organisation keeps all its members") << "北方" << QStringList { "北方汽配: a1_bu a2_bu" };
    QTest::newRow("my organisation stays out") << "华东" << QStringList();
    QTest::newRow("cleared") << "" << QStringList { "安徽配件: c1_bu", "白房汽配: b1_bu", "北方汽配: a1_bu a2_bu" };
}

void TestSelQuoteUserDlg::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    SelQuoteUserDlg dialog(QString::fromLatin1(kRoom));
    // Three groups mean that the list is in place and the provider is out; with the provider there
    // would be four.
    QTRY_COMPARE(dialog.treeWidget()->topLevelItemCount(), 3);
    auto* search = dialog.findChild<QLineEdit*>(QStringLiteral("lineEditSearch"));
    // QLineEdit reports a change only when the text really differs. The field starts empty, so in
    // the "cleared" row setting "" alone would trigger nothing; going through "x" makes it a real
    // change.
    search->setText(QStringLiteral("x"));
    search->setText(text);
    // A plain comparison suffices here, as the filter works within setText().
    QCOMPARE(groups(dialog), expected);
}

void TestSelQuoteUserDlg::secondChoiceReplacesTheFirst()
{
    SelQuoteUserDlg dialog(QString::fromLatin1(kRoom));
    QTRY_COMPARE(dialog.treeWidget()->topLevelItemCount(), 3);
    QTreeWidget* tree = dialog.treeWidget();

    // A group row chooses nobody.
    tree->setCurrentItem(tree->topLevelItem(0));
    QVERIFY(dialog.selectedIds().isEmpty());

    // Making a member row current is what chooses it; the tick follows from that, without a click
    // on the row.
    tree->setCurrentItem(memberItem(dialog, QStringLiteral("a1_bu")));
    QVERIFY(isChecked(dialog, QStringLiteral("a1_bu")));
    tree->setCurrentItem(memberItem(dialog, QStringLiteral("b1_bu")));
    QVERIFY(!isChecked(dialog, QStringLiteral("a1_bu")));
    QVERIFY(isChecked(dialog, QStringLiteral("b1_bu")));
    QCOMPARE(dialog.selectedIds(), QStringList { "b1_bu" });

    // A search keeps the choice; a new pick after it replaces the choice.
    auto* search = dialog.findChild<QLineEdit*>(QStringLiteral("lineEditSearch"));
    // The search hides b1_bu, so the choice can't be read from the visible rows alone; it has to
    // survive outside them.
    search->setText(QStringLiteral("Carl"));
    QCOMPARE(dialog.selectedIds(), QStringList { "b1_bu" });
    tree->setCurrentItem(memberItem(dialog, QStringLiteral("c1_bu")));
    QCOMPARE(dialog.selectedIds(), QStringList { "c1_bu" });

    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("pushButtonOk"))->click();
    // A dialog's result starts out as Rejected, so Accepted can only come from the OK click.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestSelQuoteUserDlg::onlyMyOrganisationRefusesOk()
{
    addRoom(QStringLiteral("room_mine"), { "me_bu", "mate_bu" });
    SelQuoteUserDlg dialog(QStringLiteral("room_mine"));
    // An empty tree proves nothing before the reply has been handled. Waiting for the request and
    // then calling cleanup() makes sure the zero below is the final state and not the initial one.
    QVERIFY(m_server.waitForRequests(QString::fromLatin1(kSP), 1));
    cleanup();
    QCOMPARE(dialog.treeWidget()->topLevelItemCount(), 0);
    dialog.show();
    // The answer is prepared before the click because the box appears during it. The returned
    // record keeps what the box showed, so it can be checked after the box is gone.
    auto box = answerNextBox(QStringLiteral("msgBox_btnOk"));
    dialog.findChild<QPushButton*>(QStringLiteral("pushButtonOk"))->click();
    QVERIFY(box->shown);
    QCOMPARE(box->title, QStringLiteral("提示"));
    QCOMPARE(box->text, QStringLiteral("请选择报价对象"));
    // The refusal must leave the picker open so that the user can still choose or cancel.
    QVERIFY(dialog.isVisible());

    dialog.findChild<QPushButton*>(QStringLiteral("pushButtonCancel"))->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// No session with this id was added. The provider query still goes out, and its reply must not
// bring rows into a room without known members.
void TestSelQuoteUserDlg::unknownRoomShowsNothing()
{
    SelQuoteUserDlg dialog(QStringLiteral("no_such_room"));
    QVERIFY(m_server.waitForRequests(QString::fromLatin1(kSP), 1));
    cleanup();
    QCOMPARE(dialog.treeWidget()->topLevelItemCount(), 0);
}

// The room names late_bu as a member before a user with that id exists, so at first there is
// nobody to list.
void TestSelQuoteUserDlg::memberArrivingLaterIsListed()
{
    addRoom(QStringLiteral("room_late"), { "me_bu", "late_bu" });
    SelQuoteUserDlg dialog(QStringLiteral("room_late"));
    QVERIFY(m_server.waitForRequests(QString::fromLatin1(kSP), 1));
    cleanup();
    QCOMPARE(dialog.treeWidget()->topLevelItemCount(), 0);

    // The roster's background fetch stores the user and says so.
    addUser(QStringLiteral("late_bu"), QStringLiteral("Late"), QStringLiteral("77"), QStringLiteral("迟到公司"));
    // The event carries just the id, so the user has to be stored before it is sent for a receiver
    // to find nick and organisation.
    HVEventMessage added;
    added.setID(QStringLiteral("late_bu"));
    EventMessageReceiver::instance()->sendEvent(12, added);
    QTRY_COMPARE(groups(dialog), QStringList { "迟到公司: late_bu" });
}

QTEST_MAIN(TestSelQuoteUserDlg)
#include "tst_selquoteuserdlg.moc"
