// The announcement bar: platform and group lists, the rotation, hiding on a
// failed or empty list, and the detail shown on a click.
#include "Announcement.h"
#include "ApiServiceBase.h"
#include "EventMessageReceiver.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVEventMessage.h"
#include "TestHome.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTextBrowser>
#include <QTextCodec>
#include <QtTest>

namespace {

// Full request paths: the "/ctx/tks2/" part must match the API URL set in initTestCase, or the
// server has no reply for the call.
constexpr auto kList = "/ctx/tks2/oats001";
constexpr auto kDetail = "/ctx/tks2/oats002";
constexpr auto kGroupList = "/ctx/tks2/grpad306";
constexpr auto kGroupDetail = "/ctx/tks2/grpad307";

// The same shape serves as a list entry and as a detail reply. The content is the title in a
// paragraph, so the detail text can be recognised by its title.
QVariantMap item(int id, const QString& title)
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("title"), title },
        { QStringLiteral("content"), QStringLiteral("<p>%1</p>").arg(title) } };
}

FakeRestServer::Reply ok(const QVariantMap& result)
{
    return FakeRestServer::json(
        QVariantMap { { QStringLiteral("retCode"), QStringLiteral("200") }, { QStringLiteral("result"), result } });
}

// Ids start at 10 and titles at 0, so platformList(3) gives ids 10 to 12 with "标题0" to "标题2", and
// an id cannot be mistaken for an index. A count of 0 gives a good reply with an empty list.
FakeRestServer::Reply platformList(int count)
{
    QVariantList items;
    for (int i = 0; i < count; ++i)
        items << item(10 + i, QStringLiteral("标题%1").arg(i));
    return ok({ { QStringLiteral("announcements"), items } });
}

// The reply itself arrives as normal JSON; the failure is in its retCode.
FakeRestServer::Reply failed()
{
    return FakeRestServer::json(QVariantMap { { QStringLiteral("retCode"), QStringLiteral("500") },
        { QStringLiteral("retMsg"), QStringLiteral("服务繁忙") } });
}

// The single group is a setting of the shared HVConfiger. The destructor restores it even when a
// failed check leaves the test early, so the tests after it do not stay in group mode. Create the
// guard before changing the setting.
struct SingleGroupGuard
{
    QString saved = HVConfiger::instance()->getSingleGroup();
    ~SingleGroupGuard() { HVConfiger::instance()->setSingleGroup(saved); }
};

QVariantMap param(const FakeRestServer::Recorded& request)
{
    return request.map().value(QStringLiteral("param")).toMap();
}

// Sends only the release, without a press. sendEvent() delivers directly, so the widget's handler
// has run when this returns.
void click(QWidget* widget)
{
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

} // namespace

// Each test builds its own bar against the shared fake server. UpdateAnnouncement() loads the
// list, UpdateNotice() or the timer moves on one title, and a click on the title requests the
// detail, whose dialog arrives through detailShown. Replies come in later through the event loop,
// hence the waiting checks.
class TestAnnouncement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rotatesThroughThePlatformList();
    void hiddenOnFailureOrEmptyList_data();
    void hiddenOnFailureOrEmptyList();
    void reloadRestartsAtTheFirstItem();
    void groupModeAsksForTheGroupAds();
    void longTitleIsElided();
    void clickReportsAndShowsTheDetail();
    void detailLoadsNothingFromOutside();

private:
    TestHome m_home;
    FakeRestServer m_server;
};

void TestAnnouncement::initTestCase()
{
    QVERIFY(m_server.start());
    // Without pauses between retries the unanswered request in hiddenOnFailureOrEmptyList comes to
    // its end sooner.
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    HVConfiger::instance()->setSingleGroup(QString());
}

void TestAnnouncement::init()
{
    m_server.clearRequests();
    // Puts back the three-item list that other tests replace; the detail replies are set by the
    // tests that click.
    m_server.setReply(QString::fromLatin1(kList), platformList(3));
}

void TestAnnouncement::cleanup()
{
    // Lets background requests finish and delivers their posted results, so that none of them
    // reaches into the next test.
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
}

void TestAnnouncement::rotatesThroughThePlatformList()
{
    Announcement bar;
    QVERIFY(bar.isHidden());
    QCOMPARE(bar.rotationTimer().interval(), 5000);

    bar.UpdateAnnouncement();
    QTRY_VERIFY(bar.isVisible());
    // The first item at once, without waiting for the timer.
    QCOMPARE(bar.titleLabel()->text(), QStringLiteral("公告：标题0"));
    QVERIFY(bar.rotationTimer().isActive());
    // With five seconds between steps, the first title seen above cannot come from a timer tick.
    QCOMPARE(bar.rotationTimer().interval(), 5000);

    // Shortened only now, after the first title was checked; otherwise the rotation could already
    // have moved on.
    bar.setRotationInterval(20);
    QSignalSpy ticks(&bar.rotationTimer(), &QTimer::timeout);
    QStringList shown;
    for (int i = 0; i < 4; ++i) {
        QVERIFY(ticks.wait(2000));
        shown << bar.titleLabel()->text();
    }
    // Starting from "标题0", four ticks give 1, 2, 0, 1: the third one wraps from the last of the
    // three items to the first.
    QCOMPARE(shown,
        QStringList({ QStringLiteral("公告：标题1"), QStringLiteral("公告：标题2"), QStringLiteral("公告：标题0"),
            QStringLiteral("公告：标题1") }));
    // The rotation runs on the list already loaded, so four steps cost no further request.
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kList)), 1);
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kGroupList)), 0);
}

void TestAnnouncement::hiddenOnFailureOrEmptyList_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("failed header") << "failed";
    QTest::newRow("empty list") << "empty";
    QTest::newRow("not answered") << "dropped";
}

void TestAnnouncement::hiddenOnFailureOrEmptyList()
{
    QFETCH(QString, kind);
    const FakeRestServer::Reply reply = kind == QLatin1String("failed") ? failed()
        : kind == QLatin1String("empty")                                ? platformList(0)
                                                                        : FakeRestServer::dropped();
    // The bar is first brought up with the good list. A new bar is hidden anyway, so without this
    // step the check for hiding would prove nothing.
    Announcement bar;
    bar.UpdateAnnouncement();
    QTRY_VERIFY(bar.isVisible());

    m_server.setReply(QString::fromLatin1(kList), reply);
    bar.UpdateAnnouncement();
    // Given more time than the default, since an unanswered request may be tried again before it
    // counts as failed.
    QTRY_VERIFY_WITH_TIMEOUT(bar.isHidden(), 20000);
    QVERIFY(!bar.rotationTimer().isActive());
}

void TestAnnouncement::reloadRestartsAtTheFirstItem()
{
    Announcement bar;
    bar.UpdateAnnouncement();
    QTRY_VERIFY(bar.isVisible());
    // Moves away from the first item, so that the return to "标题0" after the reload can be seen.
    bar.UpdateNotice();
    QCOMPARE(bar.titleLabel()->text(), QStringLiteral("公告：标题1"));

    bar.UpdateAnnouncement();
    // Waits for the second request before looking at the title, which changes only once that reply
    // is worked off.
    QTRY_COMPARE(m_server.requestCount(QString::fromLatin1(kList)), 2);
    QTRY_COMPARE(bar.titleLabel()->text(), QStringLiteral("公告：标题0"));
    // Still one step per timeout after the reload.
    bar.setRotationInterval(20);
    QSignalSpy ticks(&bar.rotationTimer(), &QTimer::timeout);
    QVERIFY(ticks.wait(2000));
    // If the reload had connected the timer a second time, one timeout would move two steps and
    // show "标题2".
    QCOMPARE(bar.titleLabel()->text(), QStringLiteral("公告：标题1"));
}

void TestAnnouncement::groupModeAsksForTheGroupAds()
{
    // Comes before setSingleGroup() so that it saves the old value, not "88".
    SingleGroupGuard guard;
    HVConfiger::instance()->setSingleGroup(QStringLiteral("88"));
    // The group replies use their own keys, grpAdList for the list and grpAd for the detail,
    // unlike announcements and announcement on the platform side.
    m_server.setReply(QString::fromLatin1(kGroupList),
        ok({ { QStringLiteral("grpAdList"), QVariantList { item(5, QStringLiteral("群广告")) } } }));
    m_server.setReply(
        QString::fromLatin1(kGroupDetail), ok({ { QStringLiteral("grpAd"), item(5, QStringLiteral("群广告")) } }));

    Announcement bar;
    bar.UpdateAnnouncement();
    QTRY_VERIFY(bar.isVisible());
    QCOMPARE(bar.titleLabel()->text(), QStringLiteral("公告：群广告"));
    QCOMPARE(param(m_server.lastRequest(QString::fromLatin1(kGroupList))).value(QStringLiteral("grpId")), QVariant(88));

    // The spy must exist before the click, or a detail shown quickly could be missed.
    QSignalSpy detail(&bar, &Announcement::detailShown);
    click(bar.titleLabel());
    QVERIFY(detail.wait(20000));
    const QVariantMap request = param(m_server.lastRequest(QString::fromLatin1(kGroupDetail)));
    QCOMPARE(request.value(QStringLiteral("grpId")), QVariant(88));
    QCOMPARE(request.value(QStringLiteral("id")), QVariant(5));
    // In group mode neither platform path may be asked, not even for the detail.
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kList)), 0);
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kDetail)), 0);
}

void TestAnnouncement::longTitleIsElided()
{
    // Eighty wide characters are far more than the 240 pixels checked below can hold, so the title
    // has to be cut.
    m_server.setReply(QString::fromLatin1(kList),
        ok({ { QStringLiteral("announcements"), QVariantList { item(1, QString(80, QChar(0x957F))) } } }));
    Announcement bar;
    bar.UpdateAnnouncement();
    QTRY_VERIFY(bar.isVisible());
    const QString text = bar.titleLabel()->text();
    QVERIFY(text.startsWith(QStringLiteral("公告：")));
    QVERIFY(text.endsWith(QChar(0x2026)));
    // The limit covers the whole text, with the prefix and the ellipsis U+2026, measured in the
    // label's own font.
    QVERIFY(QFontMetrics(bar.titleLabel()->font()).horizontalAdvance(text) <= 240);
}

void TestAnnouncement::clickReportsAndShowsTheDetail()
{
    // The detail title differs from the list's "标题1", so finding it in the browser proves that the
    // text came from the detail reply.
    m_server.setReply(
        QString::fromLatin1(kDetail), ok({ { QStringLiteral("announcement"), item(11, QStringLiteral("配件到货")) } }));
    Announcement bar;
    bar.UpdateAnnouncement();
    QTRY_VERIFY(bar.isVisible());
    bar.UpdateNotice(); // now showing item 1, id 11

    QList<QPair<uint, HVEventMessage>> events;
    // The lambda holds a reference to the local events list, while its context object, the test,
    // lives longer. It is therefore disconnected right after the click, before any check can leave
    // the function.
    QMetaObject::Connection c = connect(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived, this,
        [&](uint type, HVEventMessage msg) {
            events.append({ type, msg });
        });
    QSignalSpy detail(&bar, &Announcement::detailShown);
    click(bar.titleLabel());
    disconnect(c);
    // Read without waiting: the event is sent during the click itself, not when the detail
    // arrives. Its info string is the id of the item on show, here 11.
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.first().first, 1019u);
    QCOMPARE(events.first().second.getOptionEnum(), 3u);
    QCOMPARE(events.first().second.getInfoString(), QStringLiteral("11"));

    QVERIFY(detail.wait(20000));
    QCOMPARE(param(m_server.lastRequest(QString::fromLatin1(kDetail))).value(QStringLiteral("id")), QVariant(11));
    // The signal carries the dialog as a plain QWidget pointer, so the cast also checks that it is
    // a QDialog.
    auto* dialog = qobject_cast<QDialog*>(detail.first().first().value<QWidget*>());
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("公告"));
    QCOMPARE(dialog->minimumSize(), QSize(480, 320));
    auto* browser = dialog->findChild<QTextBrowser*>();
    QVERIFY(browser->toPlainText().contains(QStringLiteral("配件到货")));

    // The page is written in GBK, as its meta tag declares, readable by its owner only.
    QFile file(bar.detailFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Compares the raw bytes, because a page written in another encoding such as UTF-8 would
    // differ in the Chinese characters while its ASCII markup looked the same.
    QCOMPARE(bytes, QTextCodec::codecForName("GBK")->fromUnicode(Announcement::detailPage("<p>配件到货</p>")));
    QVERIFY(bytes.startsWith("<html xmlns=\"http://www.w3.org/TR/REC-html40\"><head>"));
    // Masks out the two read bits and compares with no flags at all, so either bit being set fails
    // the test.
    QCOMPARE(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    QVERIFY(!bar.detailFilePath().startsWith(QCoreApplication::applicationDirPath()));
    dialog->close();
}

void TestAnnouncement::detailLoadsNothingFromOutside()
{
    // A local file the page names must not be read into the dialog.
    const QString secret = m_home.filePath(QStringLiteral("secret.txt"));
    // The file must really exist with known content; otherwise an empty result below would only
    // mean that there was nothing to read.
    QFile f(secret);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("TOPSECRET");
    f.close();
    // Names the file both as a file URL and as a bare path. A single arg() fills both places,
    // since it replaces every %1.
    const QString body = QStringLiteral("<img src=\"file://%1\"><img src=\"%1\"><script>x()</script>").arg(secret);
    m_server.setReply(QString::fromLatin1(kDetail),
        ok({ { QStringLiteral("announcement"),
            QVariantMap { { QStringLiteral("id"), 10 }, { QStringLiteral("content"), body } } } }));
    Announcement bar;
    bar.UpdateAnnouncement();
    QTRY_VERIFY(bar.isVisible());
    QSignalSpy detail(&bar, &Announcement::detailShown);
    click(bar.titleLabel());
    QVERIFY(detail.wait(20000));
    auto* browser = detail.first().first().value<QWidget*>()->findChild<QTextBrowser*>();
    // Asks the browser for the image directly, as the document would when laying out the page. An
    // invalid QVariant means that no data was handed over.
    QCOMPARE(browser->loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(secret)), QVariant());
    // With openLinks off, QTextBrowser does not follow a clicked link by itself.
    QVERIFY(!browser->openLinks());
    QVERIFY(!browser->toPlainText().contains(QStringLiteral("TOPSECRET")));
}

QTEST_MAIN(TestAnnouncement)
#include "tst_announcement.moc"
