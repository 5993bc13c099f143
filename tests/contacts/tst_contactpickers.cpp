// The category row and picker and the create-chat-room dialog against a
// scripted REST peer: paging, cached employees, selections and the rules for
// keeping what the user chose.
#include "ApiServiceBase.h"
#include "CFriendsImpl.h"
#include "CLineEditSearch.h"
#include "CListItemWidget.h"
#include "CategoryWidgetItem.h"
#include "CreateChatRoomDlg.h"
#include "EditProductCategory.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "MessageBoxWatcher.h"
#include "SessionData.h"
#include "TestHome.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// Paths under which the tests script replies and count requests: category lists, partner pages,
// the user's own organisation's employees and other organisations' employees. The categories sit
// under a different root than the API URL set in initTestCase, so the paths are spelled out in
// full.
constexpr auto kCategories = "/ctx/vrl/gca033";
constexpr auto kPartners = "/ctx/tks2/sps002";
constexpr auto kOwnEmployees = "/ctx/tks2/sps001";
constexpr auto kEmployees = "/ctx/tks2/sps005";

// Wraps a result in the success envelope. The total goes beside the result, not inside it, and is
// left out altogether when the variant is invalid. QVariant(0) is valid, so a total of 0 is still
// sent.
FakeRestServer::Reply ok(const QVariantMap& result, QVariant total = QVariant())
{
    QVariantMap reply { { "retCode", "200" }, { "result", result } };
    if (total.isValid())
        reply.insert("total", total);
    return FakeRestServer::json(reply);
}

// The failure is in the retCode of a well-formed JSON body, so callers have to look at the body to
// notice it.
FakeRestServer::Reply failed()
{
    return FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "retMsg", "繁忙" } });
}

// Category and employee queries travel in a nested "param" map, while pageno and pagesize stay at
// the top level and are read without this helper. A missing map or key reads as 0 or an empty
// string, so a request without parentID counts as one for parent 0.
QVariantMap param(const FakeRestServer::Recorded& request)
{
    return request.map().value("param").toMap();
}

// Names in display order, which the tests compare as well as the content. The cast is unchecked,
// so each item of the list must carry a CategoryWidgetItem.
QStringList rowNames(const QListWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << static_cast<CategoryWidgetItem*>(list->itemWidget(list->item(i)))->name();
    return names;
}

// First row with that name, or nullptr. Most callers click the result straight away, so they may
// only ask for a name known to be listed; the check after a deletion relies on the nullptr.
CategoryWidgetItem* rowNamed(const QListWidget* list, const QString& name)
{
    for (int i = 0; i < list->count(); ++i) {
        auto* row = static_cast<CategoryWidgetItem*>(list->itemWidget(list->item(i)));
        if (row->name() == name)
            return row;
    }
    return nullptr;
}

// Builds one server record. The picker's behaviour hangs on the numbers: parent and level decide
// whether the record is listed at all, and a first-level record with children above 0 becomes an
// expand row instead of an add row.
QVariantMap category(int id, const char* name, int parent, int children, int level)
{
    return { { "id", id }, { "name", QString::fromUtf8(name) }, { "parentID", parent }, { "childCnt", children },
        { "level", level } };
}

// Row widgets live in column 0 of the top-level items. Fetch them again after each change of list
// instead of keeping the pointer, since a reload can replace the rows.
CListItemWidget* treeRow(const QTreeWidget* tree, int index)
{
    return qobject_cast<CListItemWidget*>(tree->itemWidget(tree->topLevelItem(index), 0));
}

QStringList treeIds(const QTreeWidget* tree)
{
    QStringList ids;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        ids << treeRow(tree, i)->getId();
    return ids;
}

} // namespace

// Qt Test runs init, one test function with one data row, then cleanup, all on this one object.
// The fake server is therefore shared by all tests, and each test scripts the replies it needs
// before it creates a dialog.
class TestContactPickers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();


    void categoryRow_data();
    void categoryRow();
    void categoryPicker();
    void categoryPickerKeepsSelectionOnFailure();
    void categoryPickerShowsLastExpanded_data();
    void categoryPickerShowsLastExpanded();

    void chatRoomPaging_data();
    void chatRoomPaging();
    void chatRoomEmployeesAndSelection();
    void chatRoomEmployeesAskedOnce();
    void chatRoomLateFailureKeepsOtherList();
    void chatRoomTheme();

private:
    void settle();
    // Me in organisation 500 (stored), and partner 601 as the only page.
    void ownOrganisationAndOnePartner();

    // Declared before the server, so it is constructed first and destroyed last.
    TestHome m_home;
    FakeRestServer m_server;
};

void TestContactPickers::initTestCase()
{
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
    // QSignalSpy keeps signal arguments as QVariants, so the pointer type must be known to the
    // meta-type system before categoryRow reads it back.
    qRegisterMetaType<CategoryWidgetItem*>();
    // Must come before the API URL is set, because that URL is built from the address of the
    // running server.
    QVERIFY(m_server.start());
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
}

// Several tests compare request counts with exact numbers, so the requests of the previous run
// have to be forgotten. SessionData and CFriendsImpl are not reset here; a test that depends on
// them stores its own values.
void TestContactPickers::init()
{
    m_server.clearRequests();
    m_server.setHandler({});
}

// Runs after a failed check too, when the test has already returned and its dialogs are gone.
// Waiting here keeps late workers from reaching into the next test.
void TestContactPickers::cleanup()
{
    settle();
}

// Waits for the workers, then delivers what they posted. A delivered answer may start another
// request, which a single pass does not wait for, so tests that rule out follow-up requests call
// this twice. On a timeout the macro returns from this helper only, and the calling test carries
// on with the failure recorded.
void TestContactPickers::settle()
{
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
    // Deferred deletions need their own call: outside a running event loop they are held back
    // unless this event type is asked for by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Kind 0 adds and kind 1 expands; 7 stands for the remaining values, which fall back to delete.
void TestContactPickers::categoryRow_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("tip");
    QTest::newRow("add") << 0 << "添加";
    QTest::newRow("expand") << 1 << "展开";
    QTest::newRow("delete") << 2 << "删除";
    QTest::newRow("any other kind deletes") << 7 << "删除";
}

void TestContactPickers::categoryRow()
{
    QFETCH(int, kind);
    QFETCH(QString, tip);
    // The name contains markup on purpose: the label must show the tags as text, and the signal
    // must pass the name on unchanged.
    CategoryWidgetItem row(QStringLiteral("<b>滤清器</b>"), 42, 3, kind);
    QCOMPARE(row.size(), QSize(172, 30));
    QCOMPARE(row.productPushButton->toolTip(), tip);
    QCOMPARE(row.produceNameLabel->text(), QStringLiteral("<b>滤清器</b>"));
    QCOMPARE(row.produceNameLabel->textFormat(), Qt::PlainText);
    QSignalSpy clicks(&row, &CategoryWidgetItem::dealWithBtnOperation);
    row.productPushButton->click();
    // The second click shows that a row stays usable after the first and emits once per click.
    row.productPushButton->click();
    QCOMPARE(clicks.size(), 2);
    QCOMPARE(clicks.first().at(0).toString(), QStringLiteral("<b>滤清器</b>"));
    QCOMPARE(clicks.first().at(1).toInt(), 42);
    QCOMPARE(clicks.first().at(2).toInt(), 3);
    QCOMPARE(clicks.first().at(3).value<CategoryWidgetItem*>(), &row);
}

void TestContactPickers::categoryPicker()
{
    // Answers by parent: 0 gets the first level, anything else the children of category 1. Both
    // answers include a record that the picker has to leave out.
    m_server.setHandler([](const FakeRestServer::Recorded& request) {
        const int parent = param(request).value("parentID").toInt();
        if (parent == 0) {
            // Leaves and parents alternate; one record belongs elsewhere.
            return ok({ { "industryList",
                QVariantList { category(1, "发动机", 0, 2, 1), category(2, "轮胎", 0, 0, 1),
                    category(3, "底盘", 0, 1, 1), category(4, "灯具", 0, 0, 1), category(9, "别处", 5, 0, 2) } } });
        }
        return ok({ { "industryList",
            QVariantList { category(11, "活塞", 1, 0, 2), category(12, "曲轴", 1, 4, 2), category(13, "三级", 1, 0, 3) } } });
    });
    EditProductCategory picker;
    OrganCategoryInfo seven, thirty, again, after;
    seven.id = 7;
    seven.categoryName = QStringLiteral("刹车片");
    thirty.id = 30;
    thirty.categoryName = QStringLiteral("雨刮");
    again = seven;
    after.id = 2;
    after.categoryName = QStringLiteral("轮胎");
    // The chosen rows are there as soon as the call returns, in the order given, so 30 stands
    // before 7. The available rows come from the server and have to be waited for.
    picker.setSelectedCategories({ thirty, seven, again, after });
    // A repeated id is shown once and does not end the list.
    QCOMPARE(rowNames(picker.chocedCategoryListWidget), QStringList({ "雨刮", "刹车片", "轮胎" }));
    // Categories without children come first, then those with children, each group in server
    // order: 2 and 4, then 1 and 3. Record 9 is dropped, as its parent is 5 and its level 2.
    QTRY_COMPARE_WITH_TIMEOUT(rowNames(picker.addCategoryListWidget), QStringList({ "轮胎", "灯具", "发动机", "底盘" }), 20000);
    QCOMPARE(param(m_server.lastRequest(QString::fromLatin1(kCategories))).value("keyWord").toString(), QString());

    // Adding what is chosen already adds nothing; the first-level row stays.
    rowNamed(picker.addCategoryListWidget, QStringLiteral("轮胎"))->productPushButton->click();
    QCOMPARE(picker.chocedCategoryListWidget->count(), 3);
    rowNamed(picker.addCategoryListWidget, QStringLiteral("灯具"))->productPushButton->click();
    QCOMPARE(rowNames(picker.chocedCategoryListWidget).last(), QStringLiteral("灯具"));
    QCOMPARE(picker.addCategoryListWidget->count(), 4);

    // Expanding lists second-level records only, all as add rows.
    rowNamed(picker.addCategoryListWidget, QStringLiteral("发动机"))->productPushButton->click();
    // Record 13 has the right parent but level 3, so it is left out.
    QTRY_COMPARE_WITH_TIMEOUT(rowNames(picker.level_2CategoryListWidget), QStringList({ "活塞", "曲轴" }), 20000);
    QCOMPARE(param(m_server.lastRequest(QString::fromLatin1(kCategories))).value("parentID").toInt(), 1);
    // This record reports four children, yet it is an add row: the picker offers no third level,
    // so a second-level category can only be chosen.
    QCOMPARE(rowNamed(picker.level_2CategoryListWidget, QStringLiteral("曲轴"))->kind(), 0);
    rowNamed(picker.level_2CategoryListWidget, QStringLiteral("曲轴"))->productPushButton->click();

    // Deleting frees the id; adding it again works.
    rowNamed(picker.chocedCategoryListWidget, QStringLiteral("刹车片"))->productPushButton->click();
    QVERIFY(!rowNamed(picker.chocedCategoryListWidget, QStringLiteral("刹车片")));
    rowNamed(picker.chocedCategoryListWidget, QStringLiteral("灯具"))->productPushButton->click();
    rowNamed(picker.addCategoryListWidget, QStringLiteral("灯具"))->productPushButton->click();
    // The ids run 30, 7, 2 at first; 4 and 12 are appended, 7 and 4 deleted, and 4 added again at
    // the end, which leaves 30, 2, 12, 4.
    QCOMPARE(rowNames(picker.chocedCategoryListWidget), QStringList({ "雨刮", "轮胎", "曲轴", "灯具" }));

    picker.okButton->click();
    QCOMPARE(picker.result(), int(QDialog::Accepted));
    const QMap<int, QString> chosen = picker.selectedCategories();
    // The result is a QMap, so its keys come out sorted by id and the display order is lost.
    QCOMPARE(chosen.keys(), QList<int>({ 2, 4, 12, 30 }));
    QCOMPARE(chosen.value(12), QStringLiteral("曲轴"));
}

void TestContactPickers::categoryPickerKeepsSelectionOnFailure()
{
    m_server.setReply(QString::fromLatin1(kCategories), failed());
    EditProductCategory picker;
    OrganCategoryInfo seven;
    seven.id = 7;
    seven.categoryName = QStringLiteral("刹车片");
    picker.setSelectedCategories({ seven });
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount(QString::fromLatin1(kCategories)) >= 1, 20000);
    // Lets the failure reach the picker. Without this the empty list below would prove nothing,
    // because it is empty before any answer as well.
    settle();
    QCOMPARE(picker.addCategoryListWidget->count(), 0);
    picker.okButton->click();
    QCOMPARE(picker.selectedCategories(), (QMap<int, QString> { { 7, QStringLiteral("刹车片") } }));

    // Cancel returns nothing.
    EditProductCategory cancelled;
    cancelled.setSelectedCategories({ seven });
    cancelled.cancelButton->click();
    QCOMPARE(cancelled.result(), int(QDialog::Rejected));
    QVERIFY(cancelled.selectedCategories().isEmpty());
}

void TestContactPickers::categoryPickerShowsLastExpanded_data()
{
    QTest::addColumn<bool>("firstAnsweredFirst");
    QTest::newRow("answered in order") << true;
    QTest::newRow("answered in reverse") << false;
}

void TestContactPickers::categoryPickerShowsLastExpanded()
{
    QFETCH(bool, firstAnsweredFirst);
    // Each parent's children wait until the test lets them go.
    struct Gates
    {
        // Both semaphores start at zero, so a handler that reaches one blocks until the test
        // releases it.
        QSemaphore engine, chassis;
        ~Gates()
        {
            engine.release(100);
            chassis.release(100);
        }
    };
    // Shared ownership, because the server keeps the handler after this function returns; a
    // reference to a local would dangle.
    auto gates = std::make_shared<Gates>();
    m_server.setHandler([gates](const FakeRestServer::Recorded& request) {
        const int parent = param(request).value("parentID").toInt();
        if (parent == 0)
            return ok({ { "industryList", QVariantList { category(1, "发动机", 0, 2, 1), category(3, "底盘", 0, 1, 1) } } });
        if (parent == 1) {
            // The time limit keeps a request from blocking for ever when the test returns early.
            // The result is ignored: after the limit the answer is sent anyway.
            gates->engine.tryAcquire(1, 30000);
            return ok({ { "industryList", QVariantList { category(11, "活塞", 1, 0, 2), category(12, "曲轴", 1, 0, 2) } } });
        }
        gates->chassis.tryAcquire(1, 30000);
        return ok({ { "industryList", QVariantList { category(31, "刹车盘", 3, 0, 2) } } });
    });
    const QString path = QString::fromLatin1(kCategories);
    EditProductCategory picker;
    picker.setSelectedCategories({});
    QTRY_COMPARE_WITH_TIMEOUT(rowNames(picker.addCategoryListWidget), QStringList({ "发动机", "底盘" }), 20000);

    // Two quick clicks: both asked before either is answered.
    rowNamed(picker.addCategoryListWidget, QStringLiteral("发动机"))->productPushButton->click();
    // The count includes the first-level request, so 2 means the engine's request has arrived and
    // 3 the chassis's. Waiting in between fixes the order of the two, which pool threads would not
    // guarantee.
    QVERIFY(m_server.waitForRequests(path, 2, 20000));
    rowNamed(picker.addCategoryListWidget, QStringLiteral("底盘"))->productPushButton->click();
    QVERIFY(m_server.waitForRequests(path, 3, 20000));
    QCOMPARE(param(m_server.lastRequest(path)).value("parentID").toInt(), 3);

    // The first answer is delivered while the other still waits.
    (firstAnsweredFirst ? gates->engine : gates->chassis).release();
    // One active thread left means the released request is finished while the other is still held
    // at its gate. Its posted result is then delivered before the second gate opens, so the two
    // answers cannot arrive together.
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 1, 20000);
    QCoreApplication::sendPostedEvents();
    (firstAnsweredFirst ? gates->chassis : gates->engine).release();
    settle();
    // Only the category expanded last lists its children: the engine's
    // pistons never sit under the chassis.
    QCOMPARE(rowNames(picker.level_2CategoryListWidget), QStringList({ "刹车盘" }));
}

// The own organisation takes one of the ten places on page 1, so the page count follows from total
// plus one: 9 gives 10 entries and 1 page, 10 gives 11 and 2 pages, 25 gives 26 and 3 pages. A
// reply without a total counts as one page.
void TestContactPickers::chatRoomPaging_data()
{
    QTest::addColumn<QVariant>("total");
    QTest::addColumn<int>("pages");
    QTest::newRow("nine partners") << QVariant(9) << 1;
    QTest::newRow("ten partners") << QVariant(10) << 2;
    QTest::newRow("no total") << QVariant() << 1;
    QTest::newRow("twenty-five partners") << QVariant(25) << 3;
}

void TestContactPickers::chatRoomPaging()
{
    QFETCH(QVariant, total);
    QFETCH(int, pages);
    OrganInfo own;
    own.id = 500;
    own.organName = QStringLiteral("自家");
    SessionData::setOrganInfo(own);
    UserInfo me;
    me.organID = 500;
    SessionData::setUserInfo(me);
    // The partner list is empty in each case, so the page count can come only from the total and
    // the single row on page 1 only from the own organisation.
    m_server.setReply(QString::fromLatin1(kPartners), ok({ { "organs", QVariantList {} } }, total));
    m_server.setReply(QString::fromLatin1(kOwnEmployees), ok({ { "employeeList", QVariantList {} } }));
    m_server.setReply(QString::fromLatin1(kEmployees), ok({ { "employeeList", QVariantList {} } }));
    CreateChatRoomDlg dialog;
    // Nothing is loaded before the first page is asked for.
    QCOMPARE(dialog.organTreeWidget->topLevelItemCount(), 0);
    dialog.pushButtonFirPage->click();
    // Page 1 starts with the own organisation even without partners.
    QTRY_COMPARE_WITH_TIMEOUT(treeIds(dialog.organTreeWidget), QStringList { "500" }, 20000);
    QCOMPARE(dialog.pageTotal(), pages);
    const auto request = m_server.lastRequest(QString::fromLatin1(kPartners)).map();
    QCOMPARE(request.value("pageno").toInt(), 1);
    // Nine partners are asked for here and ten on later pages, because the own organisation fills
    // the remaining place.
    QCOMPARE(request.value("pagesize").toInt(), 9);
    QVERIFY(!dialog.pushButtonFirPage->isEnabled() && !dialog.pushButtonPreviousPage->isEnabled());
    QCOMPARE(dialog.pushButtonNextPage->isEnabled(), pages > 1);
    if (pages == 1)
        return;
    dialog.pushButtonNextPage->click();
    // Waits for the number in the newest request, since the request for page 1 is already on
    // record under the same path.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.lastRequest(QString::fromLatin1(kPartners)).map().value("pageno").toInt(), 2, 20000);
    QCOMPARE(m_server.lastRequest(QString::fromLatin1(kPartners)).map().value("pagesize").toInt(), 10);
    settle();
    QCOMPARE(dialog.pushButtonNextPage->isEnabled(), pages > 2);
    QVERIFY(dialog.pushButtonPreviousPage->isEnabled());
    // Later pages have no own organisation.
    QCOMPARE(dialog.organTreeWidget->topLevelItemCount(), 0);
    dialog.pushButtonPreviousPage->click();
    // From page 2 the first click leads to page 1; the second must not take the index below 1.
    dialog.pushButtonPreviousPage->click();
    QCOMPARE(dialog.currentPageIndex(), 1);
    QVERIFY(!dialog.pushButtonPreviousPage->isEnabled());
}

// Call this before creating a dialog. The buID matters as well: it is how the user's own entry can
// be recognised and left out of the employee list.
void TestContactPickers::ownOrganisationAndOnePartner()
{
    OrganInfo own;
    own.id = 500;
    own.organName = QStringLiteral("自家");
    SessionData::setOrganInfo(own);
    UserInfo me;
    me.organID = 500;
    me.buID = QStringLiteral("me_bu");
    SessionData::setUserInfo(me);
    // The program stores its own organisation at start-up.
    CFriendsImpl::instance()->addOrganize(own);
    m_server.setReply(QString::fromLatin1(kPartners),
        ok({ { "organs", QVariantList { QVariantMap { { "id", 601 }, { "organName", "伙伴甲" } } } } }, 1));
}

// Follows one choice through the three trees: organisations on the left of the flow, the current
// organisation's employees, and the selection, which has to outlive a change of organisation.
void TestContactPickers::chatRoomEmployeesAndSelection()
{
    ownOrganisationAndOnePartner();
    // All the people share userId 1, so the expected lists come out right only if buId tells them
    // apart.
    const auto employee = [](const char* buId, const char* nick) {
        return QVariantMap { { "buId", buId }, { "nickName", QString::fromUtf8(nick) }, { "userId", 1 } };
    };
    m_server.setReply(QString::fromLatin1(kOwnEmployees),
        ok({ { "employeeList", QVariantList { employee("me_bu", "我"), employee("own_1", "同事") } } }));
    m_server.setReply(QString::fromLatin1(kEmployees),
        ok({ { "employeeList",
            QVariantList { employee("p_1", "甲一"), employee("p_2", "甲二"), employee("gone", "排除") } } }));
    CreateChatRoomDlg dialog;
    dialog.setExcludedIds({ QStringLiteral("gone") });
    dialog.pushButtonFirPage->click();
    QTRY_COMPARE_WITH_TIMEOUT(treeIds(dialog.organTreeWidget), QStringList({ "500", "601" }), 20000);
    // The own organisation comes first and lists its people without me.
    QTRY_COMPARE_WITH_TIMEOUT(treeIds(dialog.employeeTreeWidget), QStringList { "own_1" }, 20000);
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kOwnEmployees)), 1);

    treeRow(dialog.employeeTreeWidget, 0)->pushButtonSel->click();
    QCOMPARE(treeIds(dialog.selectTreeWidget), QStringList { "own_1" });
    // The selection mixes people from several organisations, so a chosen row carries the
    // organisation's name in front of the nickname.
    QCOMPARE(treeRow(dialog.selectTreeWidget, 0)->getName(), QStringLiteral("自家-同事"));
    QCOMPARE(dialog.label_3->text(), QStringLiteral("已选员工(1)"));

    // Another organisation, then back: the choice is still ticked.
    dialog.organTreeWidget->setCurrentItem(dialog.organTreeWidget->topLevelItem(1));
    // Changing the current item is followed by an explicit call, which lists the people of
    // whichever organisation is current at that moment.
    dialog.ShowUserList();
    QTRY_COMPARE_WITH_TIMEOUT(treeIds(dialog.employeeTreeWidget), QStringList({ "p_1", "p_2" }), 20000);
    const auto param601 = param(m_server.lastRequest(QString::fromLatin1(kEmployees)));
    QCOMPARE(param601.value("queryOrganId").toInt(), 601);
    QCOMPARE(param601.value("type").toInt(), 2);
    QVERIFY(!param601.contains("purchasing"));
    treeRow(dialog.employeeTreeWidget, 1)->pushButtonSel->click();
    dialog.organTreeWidget->setCurrentItem(dialog.organTreeWidget->topLevelItem(0));
    dialog.ShowUserList();
    // Checked without waiting: the list of organisation 500 is kept from its first answer, and the
    // tick is restored from the selection when the rows are shown again.
    QVERIFY(treeRow(dialog.employeeTreeWidget, 0)->pushButtonSel->isChecked());
    QCOMPARE(dialog.getSelectedIds(), QStringList({ "own_1", "p_2" }));

    // Deleting a chosen row unticks its employee.
    treeRow(dialog.selectTreeWidget, 0)->pushButtonDel->click();
    QCOMPARE(treeIds(dialog.selectTreeWidget), QStringList { "p_2" });
    QVERIFY(!treeRow(dialog.employeeTreeWidget, 0)->pushButtonSel->isChecked());
    QCOMPARE(dialog.getSelectedIds(), QStringList { "p_2" });

    // A search that matches nothing empties only the organisation list.
    dialog.lineEditSearch->setText(QStringLiteral("无此企业"));
    QCOMPARE(dialog.organTreeWidget->topLevelItemCount(), 0);
    QCOMPARE(dialog.employeeTreeWidget->topLevelItemCount(), 1);
    dialog.lineEditSearch->setText(QStringLiteral("伙伴"));
    QCOMPARE(treeIds(dialog.organTreeWidget), QStringList { "601" });
    // Still the one request for organisation 601: neither coming back to it nor searching asks
    // again.
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kEmployees)), 1);
}

// A successful answer counts as final even when it names nobody, so the organisation is not asked
// again. A failed one leaves the question open, but only ShowUserList repeats it, never the
// arrival of the failure itself.
void TestContactPickers::chatRoomEmployeesAskedOnce()
{
    OrganInfo own;
    own.id = 500;
    SessionData::setOrganInfo(own);
    UserInfo me;
    me.organID = 500;
    SessionData::setUserInfo(me);
    m_server.setReply(QString::fromLatin1(kPartners), ok({ { "organs", QVariantList {} } }, 0));
    // An organisation without listed people, then one whose request fails.
    m_server.setReply(QString::fromLatin1(kOwnEmployees), ok({}));
    CreateChatRoomDlg dialog;
    dialog.pushButtonFirPage->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount(QString::fromLatin1(kOwnEmployees)) >= 1, 20000);
    settle();
    // The second pass would catch a request started by the answer that the first one delivered.
    settle();
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kOwnEmployees)), 1);
    dialog.ShowUserList();
    settle();
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kOwnEmployees)), 1);

    // Starts the count afresh, so the numbers below belong to the failing dialog alone.
    m_server.clearRequests();
    m_server.setReply(QString::fromLatin1(kOwnEmployees), failed());
    CreateChatRoomDlg failing;
    failing.pushButtonFirPage->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount(QString::fromLatin1(kOwnEmployees)) >= 1, 20000);
    settle();
    settle();
    // No loop of requests; a click asks once more.
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kOwnEmployees)), 1);
    failing.ShowUserList();
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount(QString::fromLatin1(kOwnEmployees)) >= 2, 20000);
    settle();
    // At least two was awaited above; after settling it must be exactly two, so the repeated
    // failure started no further request either.
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kOwnEmployees)), 2);
}

void TestContactPickers::chatRoomLateFailureKeepsOtherList()
{
    ownOrganisationAndOnePartner();
    m_server.setReply(QString::fromLatin1(kOwnEmployees),
        ok({ { "employeeList",
            QVariantList { QVariantMap { { "buId", "own_1" }, { "nickName", "同事" }, { "userId", 1 } } } } }));
    // The delay leaves time to switch back to the own organisation while this request is still
    // open.
    m_server.setReply(QString::fromLatin1(kEmployees), FakeRestServer::delayed(300, failed()));
    CreateChatRoomDlg dialog;
    dialog.pushButtonFirPage->click();
    QTRY_COMPARE_WITH_TIMEOUT(treeIds(dialog.employeeTreeWidget), QStringList { "own_1" }, 20000);
    // The partner's people are asked for; the user goes back before the
    // failure arrives, which leaves the own organisation's list alone.
    dialog.organTreeWidget->setCurrentItem(dialog.organTreeWidget->topLevelItem(1));
    dialog.ShowUserList();
    // The request must have arrived before the switch back, otherwise there might be no late
    // failure to test.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount(QString::fromLatin1(kEmployees)) >= 1, 20000);
    dialog.organTreeWidget->setCurrentItem(dialog.organTreeWidget->topLevelItem(0));
    dialog.ShowUserList();
    QCOMPARE(treeIds(dialog.employeeTreeWidget), QStringList { "own_1" });
    settle();
    settle();
    // The same check as before settling, now with the failure delivered: an answer for
    // organisation 601 must not touch the list of 500.
    QCOMPARE(treeIds(dialog.employeeTreeWidget), QStringList { "own_1" });
}

void TestContactPickers::chatRoomTheme()
{
    // Created before the first click, so that it is already watching when the message box appears.
    MessageBoxWatcher boxes;
    CreateChatRoomDlg dialog;
    // The field is not empty but holds only blanks, which must count as no theme.
    dialog.setThemeVisible(true, QStringLiteral("  "));
    dialog.pushButtonChatRoom->click();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList { QStringLiteral("聊天主题不能空！") }, 20000);
    // Rejected is also the value a QDialog starts with, so this shows only that the dialog was not
    // accepted.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    dialog.lineEditTheme->setText(QStringLiteral(" 一汽大众 "));
    dialog.pushButtonChatRoom->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The blanks around the name are trimmed from the returned theme, not just ignored by the
    // check for an empty one.
    QCOMPARE(dialog.getTheme(), QStringLiteral("一汽大众"));

    // Hidden theme row: whatever the field holds, empty included.
    CreateChatRoomDlg hidden;
    hidden.pushButtonChatRoom->click();
    QCOMPARE(hidden.result(), int(QDialog::Accepted));
    QCOMPARE(hidden.getTheme(), QString());
    // The one box is from the blank theme above; the hidden row raised none.
    QCOMPARE(boxes.texts.size(), 1);
}

QTEST_MAIN(TestContactPickers)
#include "tst_contactpickers.moc"
