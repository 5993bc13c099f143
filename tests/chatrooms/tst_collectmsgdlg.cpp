// The collect dialog: paging the file groups, choosing a row or a new group,
// the collect requests per message, and what the user is told afterwards.
#include "ApiServiceBase.h"
#include "CHVMessageBoxPri.h"
#include "ChatMessage.h"
#include "CollectMsgDlg.h"
#include "CollectSuccessDlg.h"
#include "EventMessageReceiver.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVEventMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "TestHome.h"
#include "WhenWindowShown.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextLayout>
#include <QtTest>

#include <functional>

namespace {

// Full paths as the fake server sees them: initTestCase() ends the API address in /ctx/tks2/, so
// the name ops001 gives kPages. Replies are set and requests counted under these strings, so
// prefix and constants must change together.
constexpr auto kPages = "/ctx/tks2/ops001";
constexpr auto kNewGroup = "/ctx/tks2/ops009";
constexpr auto kCollect = "/ctx/tks2/ops011";
// The stored messages, the session put into the context and every dialog opened here share this
// id.
constexpr auto kSession = "organ_0_7_12";

IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// A total below 0 leaves the key out of the reply, while 0 is sent as a real 0. paging() needs
// both: its row with -1 tests a missing total, its row with 0 an empty list.
FakeRestServer::Reply ok(const QVariantMap& result, int total = -1)
{
    QVariantMap reply { { QStringLiteral("retCode"), QStringLiteral("200") }, { QStringLiteral("result"), result } };
    if (total >= 0)
        reply.insert(QStringLiteral("total"), total);
    return FakeRestServer::json(reply);
}

// Built by json() just like ok(), so only the retCode in the body tells the failure.
FakeRestServer::Reply failed()
{
    return FakeRestServer::json(QVariantMap { { QStringLiteral("retCode"), QStringLiteral("500") },
        { QStringLiteral("retMsg"), QStringLiteral("服务繁忙") } });
}

// A page of groups numbered from first, with the given total.
FakeRestServer::Reply groupsPage(int first, int count, int total)
{
    // groupsPage(1, 3, 3) gives ids 101 to 103 and numbers P1 to P3. The dialog's row 0 is the new
    // group, so on this page table row n holds id 100 + n. A count of 0 gives an empty list.
    QVariantList projects;
    for (int i = first; i < first + count; ++i)
        projects << QVariantMap { { QStringLiteral("id"), 100 + i },
            { QStringLiteral("projectNo"), QStringLiteral("P%1").arg(i) },
            { QStringLiteral("remarks"), QStringLiteral("分组%1").arg(i) } };
    return ok({ { QStringLiteral("projects"), projects } }, total);
}

// Records the message box's text and closes it.
void closeBoxNoting(QString* text)
{
    // Has to be called before the click that opens the box. The string is written through the
    // pointer when the box appears, so it must still exist then.
    whenWindowShown<CHVMessageBoxPri>([text](CHVMessageBoxPri* box) {
        for (QLabel* label : box->findChildren<QLabel*>()) {
            // The texts of all labels run together with '|' between them, which is why the tests
            // look for a part of the string and not for an equal one.
            if (!label->text().isEmpty())
                *text += label->text() + QLatin1Char('|');
        }
        box->close();
    });
}

// A request without "param" gives an empty map, whose values read as 0 or "". Where a missing key
// matters, a test has to ask contains().
QVariantMap param(const FakeRestServer::Recorded& request)
{
    return request.map().value(QStringLiteral("param")).toMap();
}

HVMessage stored(const QString& id, unsigned type, const QString& sender)
{
    HVMessage m;
    m.setID(id);
    m.setSessionId(QString::fromLatin1(kSession));
    m.setType(type);
    m.setSenderId(sender);
    m.setTime(1765600000000ULL);
    return m;
}

} // namespace

// The tests share one server and the process-wide context that initTestCase() fills. init()
// empties the request log and puts the default replies back but leaves a handler in place, so a
// test that sets one also removes it. A test's usual path is openDialog(), a choice in the table
// or the radio buttons, then runOk() and a look at the recorded requests.
class TestCollectMsgDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void paging_data();
    void paging();
    void lateReplyOfAnOlderPageIsDropped();
    void ungroupedSendsOneRequestPerKnownMessage();
    void clickedGroupRowCollectsIntoIt();
    void newGroupIsCreatedFirst();
    void refusesWithoutAGroupOrName_data();
    void refusesWithoutAGroupOrName();
    void failedGroupCreationSendsNothing();
    void failedCollectIsReported();
    void backToUngroupedClearsTheChoice();
    // Takes both rows of the other data function, one per mode. The test fetches only projectMode
    // and leaves the button and tab columns alone.
    void successTextKeepsArrowsAndNamesWhole_data() { successDialogOpensDocumentManagement_data(); }
    void successTextKeepsArrowsAndNamesWhole();
    void successDialogOpensDocumentManagement_data();
    void successDialogOpensDocumentManagement();

private:
    // A dialog with its first page shown.
    std::unique_ptr<CollectMsgDlg> openDialog(const QStringList& ids);
    QString runOk(CollectMsgDlg* dlg, bool expectSuccess, QString* boxText = nullptr);

    TestHome m_home;
    FakeRestServer m_server;
};

void TestCollectMsgDlg::initTestCase()
{
    // A failed check in initTestCase() makes Qt Test skip all the tests, so none runs without a
    // server.
    QVERIFY(m_server.start());
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
    // The two ids differ on purpose: paging() expects 55, the external one, as queryUserID.
    ctx()->GetMySelf()->setID(QStringLiteral("1001"));
    ctx()->GetMySelf()->setExtID(55);

    // The only sender in the store. Messages from 2002 are expected to carry organisation 77, and
    // m_file comes from 3003, who is not added, so that its linkOrganID is 0.
    HVUser sender;
    sender.setID(QStringLiteral("2002"));
    sender.setOrgId(QStringLiteral("77"));
    ctx()->OnAddUser(sender);

    HVSession session;
    session.setID(QString::fromLatin1(kSession));
    ctx()->OnAddSession(session);

    // One message with text, one with file data and one with neither, so each shape of the collect
    // request has a source. The id "gone", used by a test further down, is left out of the store.
    ChatMessage text(stored(QStringLiteral("m_text"), 2, QStringLiteral("2002")));
    text.setText(QStringLiteral("你好"));
    ctx()->OnAddMessage(text, false);
    ChatMessage file(stored(QStringLiteral("m_file"), 6, QStringLiteral("3003")));
    file.setName(QStringLiteral("报价.xlsx"));
    file.setUrl(QStringLiteral("chat/2026/abc.xlsx"));
    file.setSize(4096);
    file.setExt(QStringLiteral("xlsx"));
    ctx()->OnAddMessage(file, false);
    ctx()->OnAddMessage(stored(QStringLiteral("m_pack"), 15, QStringLiteral("2002")), false);
}

void TestCollectMsgDlg::init()
{
    // The log is emptied before each test, so the counts in a test include the page request made
    // by openDialog().
    m_server.clearRequests();
    m_server.setReply(QString::fromLatin1(kPages), groupsPage(1, 3, 3));
    // 900 lies outside the ids 101 to 103 of the default page, so a request carrying it can only
    // have got it from this reply.
    m_server.setReply(QString::fromLatin1(kNewGroup), ok({ { QStringLiteral("projectID"), 900 } }));
    m_server.setReply(QString::fromLatin1(kCollect), ok({}));
}

void TestCollectMsgDlg::cleanup()
{
    // First the workers finish, then what they posted is delivered. The other way round, a result
    // posted late could reach the next test.
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
}

std::unique_ptr<CollectMsgDlg> TestCollectMsgDlg::openDialog(const QStringList& ids)
{
    auto dlg = std::make_unique<CollectMsgDlg>();
    // The spy exists before the dialog is shown, as it records only signals sent after its own
    // creation.
    QSignalSpy loaded(dlg.get(), &CollectMsgDlg::sgPageLoaded);
    dlg->setSessionId(QString::fromLatin1(kSession));
    dlg->setMessageIds(ids);
    dlg->show();
    // No page within ten seconds gives a null pointer, so callers check the result before using
    // it.
    if (!loaded.wait(10000))
        return nullptr;
    return dlg;
}

// Presses Ok and returns the success dialog's text ("" when none opened).
QString TestCollectMsgDlg::runOk(CollectMsgDlg* dlg, bool expectSuccess, QString* boxText)
{
    // Filled by the callback below through a reference. It stays empty when no success dialog
    // opens, which is what the failure tests compare with.
    QString successText;
    if (expectSuccess) {
        // Set up before the click, since the dialog opens as a result of it and has to be read and
        // closed from the callback.
        whenWindowShown<CollectSuccessDlg>([&successText](CollectSuccessDlg* success) {
            // As read: the joiners that keep the arrows whole and the breaks after them show nothing.
            successText = success->textLabel()->text().remove(QChar(0x2060)).remove(QChar(0x200B));
            success->okButton()->click();
        });
    } else if (boxText) {
        closeBoxNoting(boxText);
    }
    QSignalSpy collected(dlg, &CollectMsgDlg::sgCollected);
    dlg->findChild<QPushButton*>(QStringLiteral("pushButtonOk"))->click();
    // The two texts in angle brackets are not empty, so a test expecting a failure with "" also
    // learns that sgCollected came, and came with false.
    if (!collected.wait(10000))
        return QStringLiteral("<no answer>");
    // The first argument of the first sgCollected is the overall success.
    if (collected.at(0).at(0).toBool() != expectSuccess)
        return QStringLiteral("<unexpected result>");
    return successText;
}

void TestCollectMsgDlg::paging_data()
{
    // Five groups to a page, rounded up: 11 groups need 3 pages, and 10 need exactly 2 with no
    // empty third. With no groups or no total the last page is 0, although the current page is
    // still 1.
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("lastPage");
    QTest::newRow("11 groups") << 11 << 3;
    QTest::newRow("10 groups") << 10 << 2;
    QTest::newRow("no groups") << 0 << 0;
    QTest::newRow("no total in the reply") << -1 << 0;
}

void TestCollectMsgDlg::paging()
{
    QFETCH(int, total);
    QFETCH(int, lastPage);
    // qBound keeps the row count between 0 and 5: 11 gives 5, and -1 gives 0. The same reply
    // answers every page, so the later steps check page numbers and requests, not the rows.
    m_server.setReply(QString::fromLatin1(kPages), groupsPage(1, qBound(0, total, 5), total));
    auto dlg = openDialog({});
    QVERIFY(dlg);
    QCOMPARE(dlg->currentPage(), 1);
    QCOMPARE(dlg->lastPage(), lastPage);
    // The extra row is the new group, there even when the server has no groups.
    QCOMPARE(dlg->table()->rowCount(), 1 + qBound(0, total, 5));
    QCOMPARE(dlg->table()->item(0, 1)->text(), QStringLiteral("新文件分组"));
    QVERIFY(dlg->newGroupEdit());

    const QVariantMap first = m_server.lastRequest(QString::fromLatin1(kPages)).map();
    QCOMPARE(first.value("pageno").toInt(), 1);
    QCOMPARE(first.value("pagesize").toInt(), 5);
    QCOMPARE(param(m_server.lastRequest(QString::fromLatin1(kPages))).value("queryUserID").toInt(), 55);

    // Forward as far as the last page goes, then back to the first.
    QSignalSpy loaded(dlg.get(), &CollectMsgDlg::sgPageLoaded);
    const QString pages = QString::fromLatin1(kPages);
    auto press = [&dlg](const char* name) { dlg->findChild<QPushButton*>(QLatin1String(name))->click(); };
    // For buttons that must load a page. Those that should do nothing use press() alone, as
    // waiting for a signal that never comes would take the full ten seconds.
    auto pressAndWait = [&](const char* name) {
        press(name);
        return loaded.wait(10000);
    };
    QList<int> visited;
    // With 11 groups this visits 2 and 3; with a last page of 0 or 1 it does not run. The limit of
    // 5 ends the loop if the page number stops moving.
    while (dlg->currentPage() < dlg->lastPage() && visited.size() < 5) {
        QVERIFY(pressAndWait("pushButtonPagedown"));
        visited << dlg->currentPage();
        QCOMPARE(m_server.lastRequest(pages).map().value("pageno").toInt(), dlg->currentPage());
    }
    QList<int> expected;
    for (int p = 2; p <= lastPage; ++p)
        expected << p;
    QCOMPARE(visited, expected);

    // Buttons that would leave the range ask for nothing.
    const int asked = m_server.requestCount(pages);
    press("pushButtonPagedown");
    press("pushButtonLastPage");
    // With 11 groups, pages 1, 2 and 3 make three requests so far. First page brings the count to
    // 4, which also shows that the two presses above added none, and it stays 4 while already on
    // page 1.
    if (lastPage > 1) {
        QVERIFY(pressAndWait("pushButtonFirstPage"));
        QCOMPARE(dlg->currentPage(), 1);
        QCOMPARE(m_server.requestCount(pages), asked + 1);
        press("pushButtonPageup");
        press("pushButtonFirstPage");
        QCOMPARE(m_server.requestCount(pages), asked + 1);
        QVERIFY(pressAndWait("pushButtonLastPage"));
        QCOMPARE(dlg->currentPage(), lastPage);
        QVERIFY(pressAndWait("pushButtonPageup"));
        QCOMPARE(dlg->currentPage(), lastPage - 1);
    } else {
        press("pushButtonPageup");
        press("pushButtonFirstPage");
        QCOMPARE(m_server.requestCount(pages), asked);
        QCOMPARE(dlg->currentPage(), 1);
    }
}

void TestCollectMsgDlg::lateReplyOfAnOlderPageIsDropped()
{
    // 11 groups make three pages, enough to press page down twice. The first page is loaded before
    // the handler is set and so comes from this fixed reply.
    m_server.setReply(QString::fromLatin1(kPages), groupsPage(1, 5, 11));
    auto dlg = openDialog({});
    QVERIFY(dlg);
    m_server.setHandler([](const FakeRestServer::Recorded& request) {
        const int page = request.map().value("pageno").toInt();
        // The first group of a page is page * 5 - 4: 1, 6 and 11. Page 3 holds only the eleventh.
        const FakeRestServer::Reply reply = groupsPage(page * 5 - 4, page == 3 ? 1 : 5, 11);
        // Page 2 is held back 400 ms so that its reply comes in after that of page 3, which was
        // asked for later.
        return page == 2 ? FakeRestServer::delayed(400, reply) : reply;
    });
    QSignalSpy loaded(dlg.get(), &CollectMsgDlg::sgPageLoaded);
    // Both clicks happen with no event loop between them. The page number moves at once, 1 to 2 to
    // 3, without waiting for a reply.
    dlg->findChild<QPushButton*>(QStringLiteral("pushButtonPagedown"))->click();
    dlg->findChild<QPushButton*>(QStringLiteral("pushButtonPagedown"))->click();
    QCOMPARE(dlg->currentPage(), 3);
    QVERIFY(loaded.wait(10000));
    // Let the older reply come in too.
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
    m_server.setHandler(nullptr);

    // The late reply must neither signal a load nor touch the table: two rows are the new group
    // and P11, where page 2 would have made six.
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(dlg->table()->rowCount(), 2);
    QCOMPARE(dlg->table()->item(1, 1)->text(), QStringLiteral("P11"));
}

void TestCollectMsgDlg::ungroupedSendsOneRequestPerKnownMessage()
{
    // Four ids, one of them unknown to the store. That one is skipped without stopping the rest,
    // so three requests follow.
    auto dlg = openDialog({ QStringLiteral("m_text"), QStringLiteral("gone"), QStringLiteral("m_file"),
        QStringLiteral("m_pack") });
    QVERIFY(dlg);
    // The blanks around the remark are there to show that it is sent exactly as typed.
    dlg->findChild<QLineEdit*>(QStringLiteral("lineEdit"))->setText(QStringLiteral(" 备注 "));

    const QString text = runOk(dlg.get(), true);
    QCOMPARE(text, QStringLiteral("收藏至未分组文件成功，请到“企业”->“文档管理”->“未分组文件”中查看。"));
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QVERIFY(!dlg->isVisible());

    const QList<FakeRestServer::Recorded> sent = m_server.requests(QString::fromLatin1(kCollect));
    QCOMPARE(sent.size(), 3);
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kNewGroup)), 0);
    for (const FakeRestServer::Recorded& request : sent) {
        QCOMPARE(param(request).value("type").toInt(), 1);
        // Asked with contains(), since toInt() would give 0 for a missing key as well as for a
        // sent 0.
        QVERIFY(!param(request).contains("projectID"));
    }
    // The requests come in the order of the ids, so at(0) is m_text, at(1) m_file and at(2)
    // m_pack.
    const QVariantMap textFile = param(sent.at(0)).value("projectFile").toMap();
    QCOMPARE(textFile.value("text").toString(), QStringLiteral("你好"));
    QCOMPARE(textFile.value("remarks").toString(), QStringLiteral(" 备注 "));
    QCOMPARE(textFile.value("fileSource").toInt(), 2);
    QCOMPARE(textFile.value("linkOrganID").toInt(), 77);
    QCOMPARE(textFile.value("fileName").toString(), QString());

    const QVariantMap file = param(sent.at(1)).value("projectFile").toMap();
    QCOMPARE(file.value("fileName").toString(), QStringLiteral("报价.xlsx"));
    QCOMPARE(file.value("fileUrl").toString(), QStringLiteral("chat/2026/abc.xlsx"));
    QCOMPARE(file.value("fileSize").toDouble(), 4096.0);
    QCOMPARE(file.value("fileType").toString(), QStringLiteral("xlsx"));
    QCOMPARE(file.value("linkOrganID").toInt(), 0); // sender not in the store
    QCOMPARE(file.value("text").toString(), QString());

    // A message with neither text nor file is still collected, with both fields empty or absent;
    // the comparison accepts either.
    const QVariantMap other = param(sent.at(2)).value("projectFile").toMap();
    QCOMPARE(other.value("text").toString(), QString());
    QCOMPARE(other.value("fileName").toString(), QString());
    QCOMPARE(other.value("linkOrganID").toInt(), 77);
}

void TestCollectMsgDlg::clickedGroupRowCollectsIntoIt()
{
    auto dlg = openDialog({ QStringLiteral("m_text") });
    QVERIFY(dlg);
    auto* project = dlg->findChild<QRadioButton*>(QStringLiteral("radioButtonProject"));
    // The mode starts as ungrouped, so the check after the click proves that choosing a row
    // switches it.
    QVERIFY(!project->isChecked());

    // A click on the check box column reaches the table.
    QTableWidget* table = dlg->table();
    // visualRect() is in viewport coordinates, so the click goes to the viewport. It lands in the
    // middle of column 0, over the check box.
    const QRect cell = table->visualRect(table->model()->index(2, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QCOMPARE(table->currentRow(), 2);
    QVERIFY(project->isChecked());
    QVERIFY(dlg->rowCheckBox(2)->isChecked());
    QCOMPARE(dlg->chosenGroup(), 102);

    // Another row moves the mark.
    table->setCurrentCell(1, 2);
    // No click this time: changing the current cell is enough to move the mark, and column 2
    // serves as well as column 0. Only one row stays marked.
    QVERIFY(!dlg->rowCheckBox(2)->isChecked());
    QVERIFY(dlg->rowCheckBox(1)->isChecked());
    QCOMPARE(dlg->chosenGroup(), 101);

    const QString text = runOk(dlg.get(), true);
    QCOMPARE(text, QStringLiteral("收藏至文件分组成功，请到“企业”->“文档管理”->“文件分组”中查看。"));
    const QVariantMap sent = param(m_server.lastRequest(QString::fromLatin1(kCollect)));
    // Type 2 goes with a projectID, type 1 is the ungrouped collect without one.
    QCOMPARE(sent.value("type").toInt(), 2);
    QCOMPARE(sent.value("projectID").toInt(), 101);
}

void TestCollectMsgDlg::newGroupIsCreatedFirst()
{
    auto dlg = openDialog({ QStringLiteral("m_text"), QStringLiteral("m_file") });
    QVERIFY(dlg);
    // Row 0 stands for the group still to be created, so the choice is kNewGroup and not an id
    // from the server.
    dlg->table()->setCurrentCell(0, 1);
    QCOMPARE(dlg->chosenGroup(), CollectMsgDlg::kNewGroup);
    dlg->newGroupEdit()->setText(QStringLiteral("  新的分组  "));

    QVERIFY(!runOk(dlg.get(), true).isEmpty());
    QCOMPARE(param(m_server.lastRequest(QString::fromLatin1(kNewGroup))).value("remarks").toString(),
        QStringLiteral("  新的分组  "));
    const QList<FakeRestServer::Recorded> sent = m_server.requests(QString::fromLatin1(kCollect));
    QCOMPARE(sent.size(), 2);
    // Both requests carry 900, known only from the reply to the creation, so the creation must
    // have been answered before the first of them was sent.
    for (const FakeRestServer::Recorded& request : sent) {
        QCOMPARE(param(request).value("type").toInt(), 2);
        QCOMPARE(param(request).value("projectID").toInt(), 900);
    }
}

void TestCollectMsgDlg::refusesWithoutAGroupOrName_data()
{
    QTest::addColumn<int>("row"); // -1: project mode without a row
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // A name of blanks alone is refused like an empty one, though blanks around a real name are
    // kept, as newGroupIsCreatedFirst() shows.
    QTest::newRow("no group") << -1 << QString() << QStringLiteral("请选择文件分组或新建文件分组！");
    QTest::newRow("empty name") << 0 << QString() << QStringLiteral("新文件分组名称不能为空！");
    QTest::newRow("blank name") << 0 << QStringLiteral("   ") << QStringLiteral("新文件分组名称不能为空！");
}

void TestCollectMsgDlg::refusesWithoutAGroupOrName()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QString, message);
    auto dlg = openDialog({ QStringLiteral("m_text") });
    QVERIFY(dlg);
    if (row < 0) {
        // Switches the mode by the radio button alone, which leaves no row chosen.
        dlg->findChild<QRadioButton*>(QStringLiteral("radioButtonProject"))->setChecked(true);
    } else {
        dlg->table()->setCurrentCell(row, 1);
        dlg->newGroupEdit()->setText(name);
    }

    QString shown;
    // The text is checked right after the click, with no wait: the refusal is shown and closed
    // within the click itself.
    closeBoxNoting(&shown);
    dlg->findChild<QPushButton*>(QStringLiteral("pushButtonOk"))->click();
    QVERIFY2(shown.contains(message), qPrintable(shown));
    QVERIFY(dlg->isVisible());
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kNewGroup)), 0);
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kCollect)), 0);
}

void TestCollectMsgDlg::failedGroupCreationSendsNothing()
{
    // Replaces the default for this test only; init() sets it back before the next one.
    m_server.setReply(QString::fromLatin1(kNewGroup), failed());
    auto dlg = openDialog({ QStringLiteral("m_text") });
    QVERIFY(dlg);
    dlg->table()->setCurrentCell(0, 1);
    dlg->newGroupEdit()->setText(QStringLiteral("组"));

    QString shown;
    QCOMPARE(runOk(dlg.get(), false, &shown), QString());
    QVERIFY2(shown.contains(QStringLiteral("新文件分组创建失败")), qPrintable(shown));
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kCollect)), 0);
    QVERIFY(dlg->isVisible());
    // The dialog stays open with its choice kept, so that Ok can be pressed again.
    QCOMPARE(dlg->chosenGroup(), CollectMsgDlg::kNewGroup);
}

void TestCollectMsgDlg::failedCollectIsReported()
{
    // The second message fails; the next Ok sends only that one again, into
    // the group created the first time.
    int collects = 0;
    // openDialog() needs its page, so this handler answers ops001 as well. Loading sends no
    // collect request, so the counter is still 0 when the second handler takes over.
    m_server.setHandler([&collects](const FakeRestServer::Recorded& request) {
        if (request.request.path.endsWith(QLatin1String("ops001")))
            return groupsPage(1, 1, 1);
        if (request.request.path.endsWith(QLatin1String("ops009")))
            return ok({ { QStringLiteral("projectID"), 900 } });
        return ++collects == 2 ? failed() : ok({});
    });
    auto dlg = openDialog({ QStringLiteral("m_text"), QStringLiteral("m_file") });
    m_server.setHandler(nullptr);
    QVERIFY(dlg);
    dlg->table()->setCurrentCell(0, 1);
    dlg->newGroupEdit()->setText(QStringLiteral("组"));
    // Counts whatever is not ops009 as a collect request: the first, m_text, succeeds, the second,
    // m_file, fails, and the third, sent by the next Ok, succeeds again.
    m_server.setHandler([&collects](const FakeRestServer::Recorded& request) {
        if (request.request.path.endsWith(QLatin1String("ops009")))
            return ok({ { QStringLiteral("projectID"), 900 } });
        return ++collects == 2 ? failed() : ok({});
    });

    QString shown;
    QCOMPARE(runOk(dlg.get(), false, &shown), QString());
    QVERIFY2(shown.contains(QStringLiteral("1条消息收藏失败")), qPrintable(shown));
    QVERIFY(dlg->isVisible());
    QCOMPARE(dlg->result(), int(QDialog::Rejected));
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kCollect)), 2);

    // From here the counts cover only the second Ok.
    m_server.clearRequests();
    QVERIFY(!runOk(dlg.get(), true).isEmpty());
    // The group made by the first Ok is used again. A second creation would leave the user with
    // two groups of the same name.
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kNewGroup)), 0);
    const QList<FakeRestServer::Recorded> again = m_server.requests(QString::fromLatin1(kCollect));
    QCOMPARE(again.size(), 1);
    QCOMPARE(param(again.at(0)).value("projectID").toInt(), 900);
    QCOMPARE(param(again.at(0)).value("projectFile").toMap().value("fileName").toString(),
        QStringLiteral("报价.xlsx"));
    // The handler refers to the local counter and must be gone before the function returns.
    m_server.setHandler(nullptr);
}

void TestCollectMsgDlg::backToUngroupedClearsTheChoice()
{
    auto dlg = openDialog({ QStringLiteral("m_text") });
    QVERIFY(dlg);
    dlg->table()->setCurrentCell(3, 1);
    QCOMPARE(dlg->chosenGroup(), 103);

    dlg->findChild<QRadioButton*>(QStringLiteral("radioButtonBackup"))->setChecked(true);
    QCOMPARE(dlg->chosenGroup(), CollectMsgDlg::kNoGroup);
    // Qt keeps the current cell apart from the selection, so each is checked to be cleared.
    QCOMPARE(dlg->table()->currentItem(), nullptr);
    QVERIFY(dlg->table()->selectedItems().isEmpty());
    for (int row = 0; row < dlg->table()->rowCount(); ++row)
        QVERIFY(!dlg->rowCheckBox(row)->isChecked());

    runOk(dlg.get(), true);
    QCOMPARE(param(m_server.lastRequest(QString::fromLatin1(kCollect))).value("type").toInt(), 1);
}

void TestCollectMsgDlg::successDialogOpensDocumentManagement_data()
{
    QTest::addColumn<bool>("projectMode");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("tab");
    // The last column is the string expected in the event sent by the view button: "2" for groups,
    // "3" for ungrouped files.
    QTest::newRow("group") << true << QStringLiteral("查看文件分组") << QStringLiteral("2");
    QTest::newRow("ungrouped") << false << QStringLiteral("查看未分组文件") << QStringLiteral("3");
}

void TestCollectMsgDlg::successTextKeepsArrowsAndNamesWhole()
{
    QFETCH(bool, projectMode);
    // The program's font, whose widths break the text where the arrows are.
    const QFont before = QApplication::font();
    // A failed check returns from the function early, and the guard puts the font back even then,
    // so later tests keep their own.
    const auto restore = qScopeGuard([&before] { QApplication::setFont(before); });
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei")));
    CollectSuccessDlg dlg;
    dlg.setProjectMode(projectMode);
    dlg.show();
    // Only after the window is shown does the label have its final size, on which all the
    // measuring below depends.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Broken as the label breaks its plain text: at word boundaries, in its
    // font, at its width.
    QLabel* label = dlg.textLabel();
    const QRect area = label->contentsRect();
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    qreal widest = 0;
    // Lines stacked as a label paints them: the font's leading between them.
    const qreal leading = QFontMetricsF(label->font()).leading();
    // Starts one leading below zero because the loop adds one before every line, the first
    // included. Three lines thus count their heights plus two leadings.
    qreal height = -leading;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line has no text, height or natural width until its width is set, so this comes before
        // the readings below.
        line.setLineWidth(area.width());
        height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
        // Text that cannot be broken may run past the width it was given, and the natural width
        // shows that.
        widest = qMax(widest, line.naturalTextWidth());
        lines << label->text().mid(line.textStart(), line.textLength()).remove(QChar(0x2060)).remove(QChar(0x200B));
    }
    layout.endLayout();
    const QString shown = lines.join(QLatin1Char('|'));
    // With a single line nothing would be broken and the checks on the breaks would pass without
    // testing anything.
    QVERIFY2(lines.size() > 1, qPrintable(shown));
    // Every line within the label's width and every line within its height
    // (the last "中查看。" cut at the edge before), the label above the buttons.
    QVERIFY2(widest <= area.width(), qPrintable(QStringLiteral("%1 > %2: %3").arg(widest).arg(area.width()).arg(shown)));
    QVERIFY2(height <= area.height(), qPrintable(QStringLiteral("%1 > %2: %3").arg(height).arg(area.height()).arg(shown)));
    QVERIFY(label->geometry().bottom() < dlg.okButton()->geometry().top());
    // mapTo() turns the label's corner into dialog coordinates, so the check holds even if the
    // label sits inside another widget.
    QVERIFY(QRect(QPoint(0, 0), dlg.size()).contains(QRect(label->mapTo(&dlg, QPoint(0, 0)), label->size())));
    // An arrow torn apart would leave '-' at the end of one line or '>' at the start of the next.
    // A torn name would leave a line with one opening quote and no closing one.
    for (const QString& line : qAsConst(lines)) {
        QVERIFY2(!line.trimmed().endsWith(QLatin1Char('-')) && !line.startsWith(QLatin1Char('>')),
            qPrintable(lines.join(QLatin1Char('|'))));
        // Each quoted name, quotes included, on one line.
        QVERIFY2(line.count(QChar(0x201C)) == line.count(QChar(0x201D)), qPrintable(lines.join(QLatin1Char('|'))));
    }
}

void TestCollectMsgDlg::successDialogOpensDocumentManagement()
{
    QFETCH(bool, projectMode);
    QFETCH(QString, button);
    QFETCH(QString, tab);
    // Listens before either button is pressed, so an event wrongly sent by Ok would be counted
    // too.
    QSignalSpy events(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived);

    CollectSuccessDlg dlg;
    dlg.setProjectMode(projectMode);
    QCOMPARE(dlg.viewButton()->text(), button);
    dlg.show();
    // Ok and the view button both end the dialog as accepted, so only the event tells them apart.
    // The same dialog is shown twice to compare them.
    dlg.okButton()->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(events.count(), 0);

    dlg.show();
    dlg.viewButton()->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // Waits for the count, as the event may arrive only once the event loop runs.
    QTRY_COMPARE(events.count(), 1);
    QCOMPARE(events.at(0).at(0).toUInt(), 1024u);
    QCOMPARE(events.at(0).at(1).value<HVEventMessage>().getInfoString(), tab);
}

// The test class is declared in this source file with Q_OBJECT, so the moc output has to be
// included after it.
QTEST_MAIN(TestCollectMsgDlg)
#include "tst_collectmsgdlg.moc"
