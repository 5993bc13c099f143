// The announcement text dialog: its form, the text fetched by id, nothing
// the server's HTML names loaded, and a late reply after the dialog went.
#include "AnnouncementInfoDlg.h"
#include "ApiServiceBase.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "TestHome.h"

#include <QFile>
#include <QLabel>
#include <QTextEdit>
#include <QtTest>

namespace {

// The path the dialog's request arrives at. It is the API address set in initTestCase() plus the
// service's own last segment, so the two have to change together or the prepared replies are not
// found.
constexpr auto kDetail = "/ctx/tks2/oats002";

// Nests the text at result.announcement.content, where the dialog reads it. The id in the reply is
// fixed at 7, so the tests ask for 7 as well. Passing another code changes the envelope and leaves
// the content as it is.
FakeRestServer::Reply detail(const QString& content, const char* code = "200")
{
    return FakeRestServer::json(QVariantMap { { QStringLiteral("retCode"), QString::fromLatin1(code) },
        { QStringLiteral("result"),
            QVariantMap { { QStringLiteral("announcement"),
                QVariantMap { { QStringLiteral("id"), 7 }, { QStringLiteral("content"), content } } } } } });
}

// Fills in the id and the title only. The body text is left out, so whatever the dialog shows
// later came from the server.
AnnouncementInfo info(int id)
{
    AnnouncementInfo record;
    record.id = id;
    record.title = QStringLiteral("停机公告");
    return record;
}

} // namespace

// The tests share one server, so each test that fetches sets its reply before handing the record
// to a dialog, and cleanup() empties the request list for the next count.
class TestAnnouncementInfoDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void formAndTitle();
    void textIsFetchedById_data();
    void textIsFetchedById();
    void nothingNamedByThePageIsLoaded();
    void lateReplyAfterTheDialogWent();

private:
    // Declared before the server, so it is built first and destroyed last.
    TestHome m_home;
    FakeRestServer m_server;
};

void TestAnnouncementInfoDlg::initTestCase()
{
    QVERIFY(m_server.start());
    // Set on the class and not on an object, so it holds for the whole run.
    ApiServiceBase::RetryInterval = 0;
    // The address is read after start(), once the server is running.
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
}

void TestAnnouncementInfoDlg::cleanup()
{
    // A request still running in the pool could otherwise be counted in the next test. The queued
    // results are delivered next, and the request list is emptied last.
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
    m_server.clearRequests();
}

void TestAnnouncementInfoDlg::formAndTitle()
{
    AnnouncementInfoDlg dialog;
    QCOMPARE(dialog.minimumSize(), QSize(480, 320));
    QCOMPARE(dialog.getParent()->objectName(), QStringLiteral("AnnouncementInfoDlg"));
    QTextEdit* text = dialog.textEdit();
    QCOMPARE(text->objectName(), QStringLiteral("textEdit"));
    QVERIFY(text->isReadOnly());
    QCOMPARE(text->frameShape(), QFrame::NoFrame);
    QCOMPARE(text->sizeAdjustPolicy(), QAbstractScrollArea::AdjustToContents);
    QVERIFY(dialog.findChildren<QLabel*>().size() > 0);
    // The title label is found by its text among the dialog's labels, so the check does not depend
    // on the label's object name.
    bool titled = false;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        titled = titled || label->text() == QStringLiteral("公告");
    QVERIFY(titled);
}

void TestAnnouncementInfoDlg::textIsFetchedById_data()
{
    QTest::addColumn<QByteArray>("code");
    // The text is shown whatever the reply's success flag says.
    QTest::newRow("success") << QByteArray("200");
    QTest::newRow("failure flag") << QByteArray("500");
}

void TestAnnouncementInfoDlg::textIsFetchedById()
{
    QFETCH(QByteArray, code);
    // The reply has to be in place before setAnnouncement(), which starts the request.
    m_server.setReply(QString::fromLatin1(kDetail), detail(QStringLiteral("<p>今晚<b>停机</b>维护</p>"), code.constData()));
    AnnouncementInfoDlg dialog;
    dialog.setAnnouncement(info(7));
    QCOMPARE(dialog.announcement().id, 7);
    // The tags are gone from the plain text only if the content was parsed as HTML. The reply
    // comes from the pool, hence the polling.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.textEdit()->toPlainText(), QStringLiteral("今晚停机维护"), 20000);
    // Shown as HTML: the bold run keeps its weight.
    QVERIFY(dialog.textEdit()->toHtml().contains(QStringLiteral("font-weight")));
    const auto requests = m_server.requests(QString::fromLatin1(kDetail));
    // One call to setAnnouncement() makes one request, and its id travels inside the "param"
    // object.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().map().value(QStringLiteral("param")).toMap().value(QStringLiteral("id")).toInt(), 7);
}

void TestAnnouncementInfoDlg::nothingNamedByThePageIsLoaded()
{
    // The file really exists and has content, so an empty answer below cannot come from a missing
    // file.
    const QString secret = m_home.filePath(QStringLiteral("secret.txt"));
    QFile file(secret);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("TOPSECRET");
    file.close();
    m_server.setReply(QString::fromLatin1(kDetail),
        detail(QStringLiteral("<p>看图</p><img src=\"file://%1\"><img src=\"/dev/zero\">").arg(secret)));
    AnnouncementInfoDlg dialog;
    dialog.setAnnouncement(info(7));
    // Once the paragraph is there the page has been set, image tags included.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.textEdit()->toPlainText().contains(QStringLiteral("看图")), 20000);
    // An invalid QVariant means that no resource was handed out, and the document has nothing to
    // draw.
    QCOMPARE(dialog.textEdit()->loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(secret)), QVariant());
    // /dev/zero has no end, so reading it to the end would never return.
    QCOMPARE(dialog.textEdit()->loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile("/dev/zero")), QVariant());
}

void TestAnnouncementInfoDlg::lateReplyAfterTheDialogWent()
{
    // The 300 ms delay keeps the answer back until the dialog is destroyed.
    m_server.setReply(QString::fromLatin1(kDetail), FakeRestServer::delayed(300, detail(QStringLiteral("late"))));
    auto dialog = std::make_unique<AnnouncementInfoDlg>();
    dialog->setAnnouncement(info(7));
    // Destroys the dialog at a chosen moment, while its request is still under way.
    dialog.reset();
    // The request reaches the server even though its dialog is gone. Then the task has to finish
    // and its queued result be delivered, and the test passes if that touches nothing of the
    // destroyed dialog.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(QString::fromLatin1(kDetail)), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
}

QTEST_MAIN(TestAnnouncementInfoDlg)
#include "tst_announcementinfodlg.moc"
