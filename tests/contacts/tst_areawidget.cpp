// The area selector against a scripted area service: the cascade of the
// three levels, preselection, a single city chosen at once, the placeholder
// resetting the levels below, and a late reply for a province no longer chosen.
#include "ApiServiceBase.h"
#include "CAreaWidget.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVPlatform.h"
#include "TestHome.h"

#include <QtTest>

namespace {

// Keeps the order of the pairs given, so the handler below can send a level unsorted.
QVariantList areas(const QList<QPair<int, QString>>& list)
{
    QVariantList out;
    for (const auto& area : list)
        out << QVariantMap { { "id", area.first }, { "name", area.second } };
    return out;
}

// Wraps a level in the envelope the widget is served: a retCode of "200" and the list under
// result.areaList. An empty list is still a success.
FakeRestServer::Reply reply(const QVariantList& list)
{
    return FakeRestServer::json(
        QVariantMap { { "retCode", "200" }, { "result", QVariantMap { { "areaList", list } } } });
}

QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

class TestAreaWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstShowListsProvincesByIdOrder();
    void preselectionCascades();
    void singleCityIsChosen();
    void placeholderResetsLevelsBelow();
    void staleCityReplyIsDropped();

private:
    void settle();

    TestHome m_home;
    FakeRestServer m_server;
    // Read by the handler for each request and put back to 0 by init(). A test must set it before
    // it chooses the province.
    int m_slowProvince = 0; // cities of this province arrive late
};

void TestAreaWidget::initTestCase()
{
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
    QVERIFY(m_server.start());
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    m_server.setHandler([this](const FakeRestServer::Recorded& request) {
        const QVariantMap p = request.map().value("param").toMap();
        const int grade = p.value("grade").toInt();
        const int parent = p.value("parentID").toInt();
        // Sent as 44, 11, 31 while firstShowListsProvincesByIdOrder() expects 11, 31, 44, so a box
        // that merely kept the order of the reply would fail.
        if (grade == 2)
            return reply(areas({ { 44, "广东" }, { 11, "北京" }, { 31, "上海" } }));
        if (grade == 3 && parent == 44)
            return reply(areas({ { 4403, "深圳" }, { 4401, "广州" } }));
        if (grade == 3 && parent == 11) {
            const auto answer = reply(areas({ { 1101, "北京市" } }));
            // The delay sits in the branch for parent 11, so 11 is the one value of m_slowProvince
            // that has an effect.
            return parent == m_slowProvince ? FakeRestServer::delayed(1500, answer) : answer;
        }
        if (grade == 4 && parent == 4401)
            return reply(areas({ { 440106, "天河" }, { 440104, "越秀" } }));
        if (grade == 4 && parent == 1101)
            return reply(areas({ { 110101, "东城" } }));
        // Everything else, such as the cities of province 31, is a success with an empty list.
        return reply({});
    });
}

void TestAreaWidget::init()
{
    m_server.clearRequests();
    m_slowProvince = 0;
}

void TestAreaWidget::cleanup()
{
    settle();
}

// Waits up to 20 seconds for the global thread pool to go idle, then delivers what the workers
// posted to this thread. On a timeout the macro returns from settle() alone; the calling test runs
// on, already marked as failed.
void TestAreaWidget::settle()
{
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
}

void TestAreaWidget::firstShowListsProvincesByIdOrder()
{
    CAreaWidget w;
    settle();
    // Creating the widget must not ask for anything; the first request belongs to show().
    QCOMPARE(m_server.requests().size(), 0);
    w.show();
    QTRY_COMPARE(items(w.comboBoxprovince), (QStringList { "省", "北京", "上海", "广东" }));
    QCOMPARE(w.comboBoxprovince->currentIndex(), 0);
    QCOMPARE(items(w.comboBoxcity), QStringList { "市" });
    QCOMPARE(items(w.comboBoxregion), QStringList { "区/县" });
    QVERIFY(!w.comboBoxcity->isEnabled());
    QVERIFY(!w.comboBoxregion->isEnabled());
    // Starting from -1 proves that getSelectedAreas() writes the zeros itself when only
    // placeholders are chosen.
    int p = -1, c = -1, d = -1;
    w.getSelectedAreas(&p, &c, &d);
    QCOMPARE(QList<int>({ p, c, d }), QList<int>({ 0, 0, 0 }));
}

void TestAreaWidget::preselectionCascades()
{
    CAreaWidget w;
    QSignalSpy changed(&w, &CAreaWidget::sgAreaChange);
    w.setSelectedAreas(44, 4401, 440106);
    w.show();
    int p = 0, c = 0, d = 0;
    // The comma operator refreshes p, c and d on each poll and then tests d. The district is the
    // last level to load, so once it matches, the two above it can be compared without waiting.
    QTRY_VERIFY((w.getSelectedAreas(&p, &c, &d), d == 440106));
    QCOMPARE(p, 44);
    QCOMPARE(c, 4401);
    QCOMPARE(w.comboBoxregion->currentText(), QStringLiteral("天河"));
    QVERIFY(changed.count() >= 1);

    // Shown again: the stored province, not the user's last choice.
    w.comboBoxprovince->setCurrentIndex(w.comboBoxprovince->findText("北京"));
    // No city is picked here: 1101 is the only city of province 11 and is chosen on its own. That
    // moves the selection away from 44 before the widget is hidden and shown again.
    QTRY_VERIFY((w.getSelectedAreas(&p, &c, &d), c == 1101));
    w.hide();
    w.show();
    QTRY_VERIFY((w.getSelectedAreas(&p, &c, &d), d == 440106));
    QCOMPARE(p, 44);
}

void TestAreaWidget::singleCityIsChosen()
{
    CAreaWidget w;
    w.show();
    // Four entries are the placeholder and the three provinces; findText() would return -1 before
    // they are there.
    QTRY_VERIFY(w.comboBoxprovince->count() == 4);
    w.comboBoxprovince->setCurrentIndex(w.comboBoxprovince->findText("北京"));
    QTRY_COMPARE(w.comboBoxcity->currentText(), QStringLiteral("北京市"));
    QTRY_COMPARE(items(w.comboBoxregion), (QStringList { "区/县", "东城" }));
    QVERIFY(w.comboBoxregion->isEnabled());
}

void TestAreaWidget::placeholderResetsLevelsBelow()
{
    CAreaWidget w;
    w.setSelectedAreas(44, 4401, 440106);
    w.show();
    int p = 0, c = 0, d = 0;
    QTRY_VERIFY((w.getSelectedAreas(&p, &c, &d), d == 440106));
    // Index 0 is the placeholder. The checks that follow do not wait, so the lower levels have to
    // be reset within this call.
    w.comboBoxprovince->setCurrentIndex(0);
    QCOMPARE(items(w.comboBoxcity), QStringList { "市" });
    QCOMPARE(items(w.comboBoxregion), QStringList { "区/县" });
    QVERIFY(!w.comboBoxcity->isEnabled());
    QVERIFY(!w.comboBoxregion->isEnabled());
    w.getSelectedAreas(&p, &c, &d);
    QCOMPARE(QList<int>({ p, c, d }), QList<int>({ 0, 0, 0 }));
}

void TestAreaWidget::staleCityReplyIsDropped()
{
    m_slowProvince = 11;
    CAreaWidget w;
    w.show();
    QTRY_VERIFY(w.comboBoxprovince->count() == 4);
    w.comboBoxprovince->setCurrentIndex(w.comboBoxprovince->findText("北京"));
    // The first request is for the provinces, the second for the cities of 11. Changing the choice
    // before the second has arrived would leave no late reply to test.
    QVERIFY(m_server.waitForRequests("/ctx/vrl/are001", 2));
    w.comboBoxprovince->setCurrentIndex(w.comboBoxprovince->findText("广东"));
    QTRY_COMPARE(items(w.comboBoxcity), (QStringList { "市", "广州", "深圳" }));
    // Outlasts the 1500 ms delay, so the comparison below is made after the late reply was
    // handled.
    settle();
    // The late Beijing reply came after Guangdong's and changed nothing.
    QCOMPARE(items(w.comboBoxcity), (QStringList { "市", "广州", "深圳" }));
}

QTEST_MAIN(TestAreaWidget)
#include "tst_areawidget.moc"
