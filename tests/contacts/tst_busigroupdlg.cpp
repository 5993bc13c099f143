// The business-group dialog with its yellow page, the join prompt and the
// certification reminder: OK's state by mode, read-only flag and group type,
// the agreement link, failures, inert documents, late replies.
#include "ApiServiceBase.h"
#include "BusiGroupDlg.h"
#include "CMessageDlg.h"
#include "EncodedImage.h"
#include "EventMessageReceiver.h"
#include "FakeRestServer.h"
#include "GroupYellowPage.h"
#include "HVConfiger.h"
#include "HVPlatform.h"
#include "JoinBusiGroupDlg.h"
#include "MessageBoxWatcher.h"
#include "SafeHtmlView.h"
#include "TestHome.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Replies are scripted and requests counted by these paths. They begin with /ctx/tks2/, the base
// address that initTestCase() configures.
constexpr auto kDetail = "/ctx/tks2/gis001";
constexpr auto kAgreements = "/ctx/tks2/grpagree006";
constexpr auto kAgreement = "/ctx/tks2/grpagree003";
constexpr auto kGroupAd = "/ctx/tks2/grpad307";

FakeRestServer::Reply ok(const QVariantMap& result)
{
    return FakeRestServer::json(QVariantMap { { "retCode", "200" }, { "result", result } });
}

// The failure is told by the retCode in the body; the HTTP status stays as json() sets it.
FakeRestServer::Reply failed()
{
    return FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "retMsg", "不存在" } });
}

// The type decides the course of the dialog: 1 and 2 are stock-transfer groups, 0 is a group where
// a role must be chosen first. The id 31 is the one notice() carries.
FakeRestServer::Reply group(int type, const QString& introduction = QStringLiteral("<p>群介绍</p>"))
{
    return ok({ { "grpInfo",
        QVariantMap { { "id", 31 }, { "grpName", "华东配件群" }, { "telephone", "400-1" }, { "type", type },
            { "organName", "秘书处" }, { "introduction", introduction } } } });
}

FakeRestServer::Reply agreements(const QVariantList& list)
{
    return ok({ { "grpAgreements", list } });
}

// The title and organisation here differ from those in group(), so a test can tell whether a label
// was filled from the message or from the server's record.
PushMessage notice()
{
    PushMessage message;
    message.title = QStringLiteral("华东群");
    message.params = { { "grpId", 31 }, { "noticeId", 9 }, { "organName", "申城汽配" } };
    return message;
}

// The picture is wider than high, so a size with its sides swapped would not match the 8 x 6
// expected later.
QByteArray pictureBytes(const char* format, QSize size = QSize(8, 6))
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    return encodedImage(picture, format);
}

// A bitmap header claiming width x height with no pixels behind it.
QByteArray bitmapHeader(qint32 width, qint32 height)
{
    QByteArray header(54, '\0');
    // Writes four bytes, lowest first, as bitmap headers store their numbers: 20000 is 0x4E20 and
    // becomes 20 4E 00 00.
    const auto put = [&header](int at, qint32 value) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = char((value >> (8 * i)) & 0xff);
    };
    header[0] = 'B';
    header[1] = 'M';
    // Both the file size and the start of the pixels are 54, the length of the header, so the file
    // ends exactly where its pixels would begin.
    put(2, 54);
    put(10, 54);
    put(14, 40);
    put(18, width);
    put(22, height);
    header[26] = 1;
    header[28] = 24;
    return header;
}

// Restores TMPDIR when the test ends.
class TempDirGuard
{
public:
    // The old value is read in the initialiser, before the body overwrites it. The variable
    // belongs to the whole process, so two guards have to be nested or follow one another.
    explicit TempDirGuard(const QByteArray& value)
        : m_old(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", value);
    }
    ~TempDirGuard() { qputenv("TMPDIR", m_old); }

private:
    QByteArray m_old;
};

} // namespace

class TestBusiGroupDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void okButton_data();
    void okButton();
    void agreementLinkFollowsTheRole();
    void agreementPageAndBack();
    void failedAgreement();
    void yellowPage();
    void yellowPageFailure();
    void documentsAreInert();
    void documentPictures_data();
    void documentPictures();
    void unwritableDocument();
    void announcement();
    void closedDialogDropsLateReplies();
    void joinPrompt();
    void reminder();

private:
    void settle();

    TestHome m_home;
    FakeRestServer m_server;
};

void TestBusiGroupDlg::initTestCase()
{
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
    QVERIFY(m_server.start());
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
}

void TestBusiGroupDlg::init()
{
    m_server.clearRequests();
    // Dialogs that load a group go on to ask for its agreements, so an empty list is the default.
    // Replies for the other paths are set by the tests that need them.
    m_server.setReply(QString::fromLatin1(kAgreements), agreements({}));
}

void TestBusiGroupDlg::cleanup()
{
    settle();
}

// Waits for the workers, then delivers their posted results. The last call names the event type
// because a plain sendPostedEvents() can leave objects waiting that were released with
// deleteLater().
void TestBusiGroupDlg::settle()
{
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestBusiGroupDlg::okButton_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("groupType");
    QTest::addColumn<bool>("enabled"); // once the group and its agreements are loaded
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("roleShown");
    QTest::newRow("join, stock transfer") << 0 << false << 1 << true << "同意" << false;
    QTest::newRow("join, stock transfer, read-only") << 0 << true << 1 << false << "已同意" << false;
    // Disabled although the group is loaded, because no role is chosen yet; okButton() then picks
    // one and expects the button to be enabled.
    QTest::newRow("join, roles") << 0 << false << 0 << false << "同意" << true;
    QTest::newRow("join, roles, read-only") << 0 << true << 0 << false << "已同意" << true;
    QTest::newRow("agreement") << 1 << false << 0 << true << "同意" << false;
    QTest::newRow("agreement, read-only") << 1 << true << 0 << false << "已同意" << false;
    QTest::newRow("announcement") << 2 << false << 0 << true << "关闭" << false;
    QTest::newRow("announcement, read-only flag ignored") << 2 << true << 1 << true << "关闭" << false;
}

void TestBusiGroupDlg::okButton()
{
    QFETCH(int, mode);
    QFETCH(bool, readOnly);
    QFETCH(int, groupType);
    QFETCH(bool, enabled);
    QFETCH(QString, text);
    QFETCH(bool, roleShown);
    m_server.setReply(QString::fromLatin1(kDetail), group(groupType));
    // In mode 0 the constructor itself asks for the group, so the reply has to be scripted before
    // this line.
    BusiGroupDlg dialog(notice(), mode, readOnly);
    QCOMPARE(dialog.stackedWidget->currentIndex(), mode);
    QCOMPARE(dialog.pushButtonOk->text(), text);
    if (mode == 0) {
        // Nothing can be agreed to before the group is known.
        QVERIFY(!dialog.pushButtonOk->isEnabled());
        // The agreements are requested once the group has arrived. Seeing that request and then
        // settling means that both replies were handled.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount(QString::fromLatin1(kAgreements)) >= 1, 20000);
        settle();
        QCOMPARE(m_server.lastRequest(QString::fromLatin1(kDetail)).map().value("param").toMap().value("grpId").toInt(),
            31);
    }
    QCOMPARE(dialog.pushButtonOk->isEnabled(), enabled);
    // The dialog is never shown, so isVisible() would be false for all of its children. isHidden()
    // tells whether the widget itself was hidden.
    QCOMPARE(!dialog.widgetRole->isHidden(), roleShown);
    QCOMPARE(dialog.pushButtonBack->isHidden(), mode == 1);
    if (roleShown) {
        dialog.radioButtonSeller->click();
        QCOMPARE(dialog.getSelectedRole(), 2);
        // Choosing a role enables the button unless the dialog is read-only, where it stays
        // disabled whatever is chosen.
        QCOMPARE(dialog.pushButtonOk->isEnabled(), !readOnly);
        dialog.radioButtonBuyer->click();
        QCOMPARE(dialog.getSelectedRole(), 1);
    }
    QCOMPARE(dialog.labelTitle->text(), mode == 0 ? QStringLiteral("华东群-申城汽配 邀请你加入该群") : QString());
    QCOMPARE(dialog.pushButtonAgreement->text(), QStringLiteral("《华东群成员协议》"));
}

void TestBusiGroupDlg::agreementLinkFollowsTheRole()
{
    // Two agreements of the same type: 71 is expected throughout, so the first of the list has to
    // win.
    const QVariantList list { QVariantMap { { "id", 71 }, { "type", 1 } }, QVariantMap { { "id", 72 }, { "type", 1 } } };
    // Stock-transfer group: the first agreement at once.
    m_server.setReply(QString::fromLatin1(kDetail), group(1));
    m_server.setReply(QString::fromLatin1(kAgreements), agreements(list));
    {
        BusiGroupDlg dialog(notice(), 0, false);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.widgetAgreement->isHidden(), 20000);
        QCOMPARE(dialog.agreementId(), 71);
    }
    // The first dialog is gone, but its work may still be running; it must end before the replies
    // are changed for the second.
    settle();
    // Group with roles: only the buyer has an agreement.
    m_server.setReply(QString::fromLatin1(kDetail), group(0));
    BusiGroupDlg dialog(notice(), 0, false);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.widgetRole->isHidden(), 20000);
    // The role choice can appear before the agreements arrive. Without this wait the link would be
    // hidden merely because the list is not there yet.
    settle();
    QVERIFY(dialog.widgetAgreement->isHidden());
    dialog.radioButtonSeller->click();
    QVERIFY(dialog.widgetAgreement->isHidden());
    QVERIFY(dialog.pushButtonOk->isEnabled());
    // For the seller the id is 0, meaning no agreement, and the button is enabled all the same.
    QCOMPARE(dialog.agreementId(), 0);
    dialog.radioButtonBuyer->click();
    QVERIFY(!dialog.widgetAgreement->isHidden());
    QCOMPARE(dialog.agreementId(), 71);
}

void TestBusiGroupDlg::agreementPageAndBack()
{
    m_server.setReply(QString::fromLatin1(kDetail), group(1));
    m_server.setReply(QString::fromLatin1(kAgreements), agreements({ QVariantMap { { "id", 71 }, { "type", 1 } } }));
    m_server.setReply(QString::fromLatin1(kAgreement),
        ok({ { "grpAgreement", QVariantMap { { "title", "<b>成员协议</b>" }, { "content", "<p>第一条</p>" } } } }));
    BusiGroupDlg dialog(notice(), 0, false);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.widgetAgreement->isHidden(), 20000);
    dialog.pushButtonAgreement->click();
    QCOMPARE(dialog.stackedWidget->currentIndex(), 1);
    // Reached from the join page, the agreement is only for reading, so the button is hidden until
    // the user goes back. In mode 1 the same page is opened directly and keeps it.
    QVERIFY(dialog.line->isHidden() && dialog.pushButtonOk->isHidden());
    QTRY_COMPARE_WITH_TIMEOUT(dialog.labelAgreementTitle->text(), QStringLiteral("<b>成员协议</b>"), 20000);
    // The title comes from the server, so its tags must appear as typed and not be taken as
    // formatting.
    QCOMPARE(dialog.labelAgreementTitle->textFormat(), Qt::PlainText);
    const QVariantMap param = m_server.lastRequest(QString::fromLatin1(kAgreement)).map().value("param").toMap();
    QCOMPARE(param.value("grpId").toInt(), 31);
    // The id was taken from the agreements list, while the group number above comes from the
    // message.
    QCOMPARE(param.value("id").toInt(), 71);
    QVERIFY(dialog.frameAgreementContent->toPlainText().contains(QStringLiteral("第一条")));
    dialog.pushButtonBack->click();
    QCOMPARE(dialog.stackedWidget->currentIndex(), 0);
    QVERIFY(!dialog.line->isHidden() && !dialog.pushButtonOk->isHidden());
}

void TestBusiGroupDlg::failedAgreement()
{
    m_server.setReply(QString::fromLatin1(kAgreement), failed());
    // Has to exist before the request, so that the box raised by the failure is recorded in its
    // texts.
    MessageBoxWatcher boxes;
    BusiGroupDlg dialog(notice(), 1, false);
    dialog.setAgreementId(5);
    dialog.requestAgreement();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList { QStringLiteral("协议已被删除！") }, 20000);
    // In mode 1 the button starts enabled, as the table of okButton() shows, so it is the failed
    // request that disabled it.
    QVERIFY(!dialog.pushButtonOk->isEnabled());
}

void TestBusiGroupDlg::yellowPage()
{
    m_server.setReply(QString::fromLatin1(kDetail), group(2, QStringLiteral("<h1>介绍</h1>")));
    GroupYellowPage page;
    // Before any request the record reads as zero and not as leftover memory.
    QCOMPARE(page.getGroupInfo().id, 0);
    QCOMPARE(page.getGroupInfo().type, 0);
    QSignalSpy ready(&page, &GroupYellowPage::sgInitFinish);
    page.requestGroupDetail(31);
    QVERIFY(ready.wait(20000));
    QCOMPARE(ready.size(), 1);
    const QVariantMap param = m_server.lastRequest(QString::fromLatin1(kDetail)).map().value("param").toMap();
    QCOMPARE(param.value("grpId").toInt(), 31);
    QCOMPARE(param.value("queryObserver").toInt(), 1);
    QCOMPARE(param.value("querySellerMode").toInt(), 1);
    QCOMPARE(param.value("querySetting").toInt(), 1);
    // Type 2 counts as a stock-transfer group.
    QCOMPARE(page.labelsaltproducts->text(), QStringLiteral("是"));
    QCOMPARE(page.labelgroupname->text(), QStringLiteral("华东配件群"));
    QCOMPARE(page.labeltelnum->text(), QStringLiteral("400-1"));
    QCOMPARE(page.labelunit->text(), QStringLiteral("秘书处"));
    QCOMPARE(page.getGroupInfo().id, 31);
    QCOMPARE(page.frameDetails->toPlainText().trimmed(), QStringLiteral("介绍"));

    // A success without a group fills the page from an empty record.
    m_server.setReply(QString::fromLatin1(kDetail), ok({}));
    // The same page is used again, so this also shows that nothing of group 31 remains: the name
    // is empty, the id 0 and the stock-transfer label says no.
    page.requestGroupDetail(32);
    QVERIFY(ready.wait(20000));
    QCOMPARE(page.labelsaltproducts->text(), QStringLiteral("否"));
    QCOMPARE(page.labelgroupname->text(), QString());
    QCOMPARE(page.getGroupInfo().id, 0);
}

void TestBusiGroupDlg::yellowPageFailure()
{
    m_server.setReply(QString::fromLatin1(kDetail), failed());
    MessageBoxWatcher boxes;
    BusiGroupDlg dialog(notice(), 0, false);
    QSignalSpy ready(dialog.widgetGroupYP, &GroupYellowPage::sgInitFinish);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList { QStringLiteral("未找到生意群黄页") }, 20000);
    settle();
    // On a failure the page does not report that it is ready, so the dialog never moves on: no
    // roles, no button, no request for agreements.
    QCOMPARE(ready.size(), 0);
    QVERIFY(dialog.widgetRole->isHidden());
    QVERIFY(!dialog.pushButtonOk->isEnabled());
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kAgreements)), 0);
}

void TestBusiGroupDlg::documentsAreInert()
{
    const QString fragment = QStringLiteral("<p>协议</p><img src=\"file:///etc/passwd\"><script>x()</script>");
    const QByteArray document = SafeHtmlView::buildDocument(QStringLiteral("a:b"), fragment);
    QVERIFY(document.startsWith("<html xmlns=\"http://www.w3.org/TR/REC-html40\"><head>"
                                "<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\"></head>"));
    // The fragment is put in unchanged, picture and script included. That neither has an effect is
    // therefore up to the view, which the rest of the test examines.
    QVERIFY(document.endsWith(fragment.toUtf8() + "</div></body></html>"));
    QVERIFY(document.contains("<div class=WordSection1 style='a:b'>"));

    SafeHtmlView view;
    QVERIFY(view.showFragment(QStringLiteral("a:b"), fragment));
    QFile file(view.documentPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), document);
    // Private to the user.
    QCOMPARE(TestHome::unixMode(view.documentPath()) & 077, 0);
    QVERIFY(view.toPlainText().contains(QStringLiteral("协议")));
    QVERIFY(!view.openLinks() && !view.openExternalLinks());

    // Nothing but the document itself is ever read: not a picture named by an
    // absolute path, nor one beside the document.
    QTemporaryDir secrets;
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const QString secret = secrets.filePath(QStringLiteral("secret.png"));
    QVERIFY(picture.save(secret));
    QFile secretFile(secret);
    QVERIFY(secretFile.open(QIODevice::ReadOnly));
    const QByteArray secretBytes = secretFile.readAll();
    QVERIFY(view.showFragment(QString(),
        QStringLiteral("<img src=\"%1\"><img src=\"secret.png\">").arg(QUrl::fromLocalFile(secret).toString())));
    const QUrl besideDocument
        = QUrl::fromLocalFile(QFileInfo(view.documentPath()).absolutePath() + QStringLiteral("/secret.png"));
    // Copied only after showFragment(), because the folder is taken from the path of the document
    // now on display.
    QVERIFY(QFile::copy(secret, besideDocument.toLocalFile()));
    // Three ways to name the file: its absolute path, the copy beside the document, and the bare
    // relative name used in the fragment.
    for (const QUrl& url : { QUrl::fromLocalFile(secret), besideDocument, QUrl(QStringLiteral("secret.png")) }) {
        const QVariant loaded = view.document()->resource(QTextDocument::ImageResource, url);
        // A document resource may be held as raw bytes or as a decoded image, so both forms are
        // checked.
        QVERIFY2(loaded.toByteArray() != secretBytes, qPrintable(url.toString()));
        QVERIFY(loaded.value<QImage>().isNull());
    }
    // This copy lies outside the temporary folder `secrets` and would not be removed with it.
    QFile::remove(besideDocument.toLocalFile());

    // A new document does not rewrite the file of the one before.
    const QString first = view.documentPath();
    QVERIFY(view.showFragment(QString(), QStringLiteral("二")));
    QVERIFY(view.documentPath() != first);
}

void TestBusiGroupDlg::documentPictures_data()
{
    QTest::addColumn<QString>("address"); // "{own}" is the community's REST host
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("fetched");
    QTest::addColumn<QSize>("shown"); // invalid: no picture
    // Also used as the body in the cases with a wrong type, status or address, so there the
    // picture data cannot be the reason for the refusal.
    const QByteArray png = pictureBytes("PNG");
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"6\"/>";
    QTest::newRow("png of the community") << "{own}/pics/a.png" << png << QByteArray("image/png") << 200 << true
                                          << QSize(8, 6);
    QTest::newRow("jpeg of the community") << "{own}/pics/a.jpg" << pictureBytes("JPEG") << QByteArray("image/jpeg")
                                           << 200 << true << QSize(8, 6);
    // The content type claims PNG but the body is SVG. The request is made and the picture
    // refused, so the claimed type alone does not decide.
    QTest::newRow("svg named png") << "{own}/pics/s.png" << svg << QByteArray("image/png") << 200 << true << QSize();
    QTest::newRow("svg as svg") << "{own}/pics/s.svg" << svg << QByteArray("image/svg+xml") << 200 << true << QSize();
    QTest::newRow("not a picture") << "{own}/pics/p.png" << png << QByteArray("text/html") << 200 << true << QSize();
    QTest::newRow("larger than allowed") << "{own}/pics/big.png" << QByteArray(5 * 1024 * 1024, 'x')
                                         << QByteArray("image/png") << 200 << true << QSize();
    // A 54-byte file that announces 20000 x 20000 pixels of three bytes, about 1.2 GB if the size
    // in the header were believed.
    QTest::newRow("header claims 20000 x 20000") << "{own}/pics/huge.bmp" << bitmapHeader(20000, 20000)
                                                 << QByteArray("image/bmp") << 200 << true << QSize();
    QTest::newRow("redirect not followed") << "{own}/pics/moved.png" << png << QByteArray("image/png") << 302 << true
                                           << QSize();
    QTest::newRow("failed") << "{own}/pics/gone.png" << png << QByteArray("image/png") << 404 << true << QSize();
    // The host is the server's own but the port is not, so comparing host names alone would let
    // this one through.
    QTest::newRow("another port") << "http://127.0.0.1:1/pics/a.png" << png << QByteArray("image/png") << 200 << false
                                  << QSize();
    QTest::newRow("another host") << "http://pictures.invalid/a.png" << png << QByteArray("image/png") << 200 << false
                                  << QSize();
    QTest::newRow("another scheme") << "ftp://127.0.0.1/a.png" << png << QByteArray("image/png") << 200 << false
                                    << QSize();
}

void TestBusiGroupDlg::documentPictures()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, type);
    QFETCH(int, status);
    QFETCH(bool, fetched);
    QFETCH(QSize, shown);
    // The server's address is known only at run time, so the rows carry a placeholder that is
    // filled in here.
    const QUrl url(QString(address).replace(QStringLiteral("{own}"), m_server.baseUrl()));
    FakeRestServer::Reply reply = FakeRestServer::raw(body, type);
    reply.status = status;
    // The redirect leads to a good picture, scripted below, so following it would show both as a
    // picture and as a second request.
    if (status == 302)
        reply.headers << qMakePair(QByteArray("Location"), (m_server.baseUrl() + QStringLiteral("/pics/a.png")).toUtf8());
    m_server.setReply(url.path(), reply);
    m_server.setReply(QStringLiteral("/pics/a.png"), FakeRestServer::raw(pictureBytes("PNG"), "image/png"));

    SafeHtmlView view;
    view.resize(400, 300);
    view.show();
    QCOMPARE(SafeHtmlView::isCommunityPicture(url), fetched);
    QSignalSpy loaded(&view, &SafeHtmlView::pictureLoaded);
    QVERIFY(view.showFragment(QString(), QStringLiteral("<p>协议</p><img src=\"%1\">").arg(url.toString())));
    // Asking for the size forces the document to be laid out, and the layout is what looks up its
    // images.
    view.document()->size();
    if (fetched) {
        // The signal comes for failures too, with false as its second argument, so a refused
        // picture is waited for in the same way as a good one.
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 20000);
        QCOMPARE(loaded.first().at(0).toUrl(), url);
        QCOMPARE(loaded.first().at(1).toBool(), shown.isValid());
        QCOMPARE(m_server.requestCount(url.path()), 1);
    }
    settle();
    const QImage picture = view.document()->resource(QTextDocument::ImageResource, url).value<QImage>();
    QCOMPARE(picture.isNull() ? QSize() : picture.size(), shown);
    // Only the one picture was asked for, never the redirect's target.
    QCOMPARE(m_server.requestCount(QStringLiteral("/pics/a.png")), url.path() == "/pics/a.png" && fetched ? 1 : 0);
    if (!fetched)
        QCOMPARE(m_server.requests().size(), 0);
}

void TestBusiGroupDlg::unwritableDocument()
{
    // A temporary folder that is a file: no document can be written below it,
    // not even by root; a missing folder must not make the view write into "/".
    QTemporaryDir parent;
    const QString notAFolder = parent.filePath(QStringLiteral("file"));
    QFile blocker(notAFolder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    {
        // Limited to the inner block: TMPDIR is back to its old value before the second guard
        // stores and replaces it.
        const TempDirGuard missing((parent.path() + QStringLiteral("/missing")).toUtf8());
        SafeHtmlView view;
        QVERIFY(!view.showFragment(QString(), QStringLiteral("x")));
    }
    const TempDirGuard guard(notAFolder.toUtf8());
    m_server.setReply(QString::fromLatin1(kAgreement),
        ok({ { "grpAgreement", QVariantMap { { "title", "协议" }, { "content", "<p>x</p>" } } } }));
    MessageBoxWatcher boxes;
    BusiGroupDlg dialog(notice(), 1, false);
    // Enabled before the request, so the disabled state further down results from the text that
    // could not be written.
    QVERIFY(dialog.pushButtonOk->isEnabled());
    dialog.requestAgreement();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList { QStringLiteral("协议内容无法显示！") }, 20000);
    QVERIFY(!dialog.pushButtonOk->isEnabled());

    // The group's details that cannot be written go unsaid: the page is
    // filled and the dialog goes on, its details frame empty.
    boxes.texts.clear();
    m_server.setReply(QString::fromLatin1(kDetail), group(1, QStringLiteral("<p>介绍</p>")));
    GroupYellowPage page;
    QSignalSpy ready(&page, &GroupYellowPage::sgInitFinish);
    page.requestGroupDetail(31);
    QVERIFY(ready.wait(20000));
    QCOMPARE(page.labelgroupname->text(), QStringLiteral("华东配件群"));
    QVERIFY(page.frameDetails->toPlainText().trimmed().isEmpty());
    // Gives a late message box time to appear before the list is found empty.
    settle();
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QLatin1Char('|'))));
}

void TestBusiGroupDlg::announcement()
{
    m_server.setReply(QString::fromLatin1(kGroupAd),
        ok({ { "grpAd", QVariantMap { { "title", "停业通知" }, { "content", "<p>五一放假</p>" } } } }));
    BusiGroupDlg dialog(notice(), 2, false);
    QSignalSpy loaded(&dialog, &BusiGroupDlg::sgGroupAdLoaded);
    // Creating the dialog in mode 2 does not load the announcement for this test; the request is
    // made here, once the spy is listening.
    dialog.requestGroupAd();
    QVERIFY(loaded.wait(20000));
    QCOMPARE(loaded.first().first().toBool(), true);
    const QVariantMap param = m_server.lastRequest(QString::fromLatin1(kGroupAd)).map().value("param").toMap();
    // The 9 is the noticeId of the message, sent as plain id; the group number goes along as
    // grpId.
    QCOMPARE(param.value("id").toInt(), 9);
    QCOMPARE(param.value("grpId").toInt(), 31);
    QCOMPARE(dialog.labelAnnouncementTitle->text(), QStringLiteral("停业通知"));
    QVERIFY(dialog.frameAnnouncementContent->toPlainText().contains(QStringLiteral("五一放假")));

    m_server.setReply(QString::fromLatin1(kGroupAd), failed());
    dialog.requestGroupAd();
    QVERIFY(loaded.wait(20000));
    // Success and failure use the same signal, and its argument tells them apart.
    QCOMPARE(loaded.last().first().toBool(), false);
}

void TestBusiGroupDlg::closedDialogDropsLateReplies()
{
    // The reply takes 300 ms, far longer than the dialog below lives.
    m_server.setReply(QString::fromLatin1(kDetail), FakeRestServer::delayed(300, group(1)));
    {
        BusiGroupDlg dialog(notice(), 0, false);
    }
    // Only when the request has reached the server is a reply on its way for settle() to wait out.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount(QString::fromLatin1(kDetail)) >= 1, 20000);
    settle();
    // The agreements are only asked for by a dialog that saw its group.
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kAgreements)), 0);
}

void TestBusiGroupDlg::joinPrompt()
{
    JoinBusiGroupDlg prompt;
    QCOMPARE(prompt.size(), QSize(300, 180));
    prompt.setTip(QStringLiteral("<b>请先认证</b>"), false);
    QVERIFY(prompt.pushButtonCertificate->isHidden());
    QCOMPARE(prompt.labelContent->textFormat(), Qt::PlainText);
    // Called again on the same prompt: the button hidden by the call before has to come back.
    prompt.setTip(QStringLiteral("请先认证"), true);
    QVERIFY(!prompt.pushButtonCertificate->isHidden());
    QCOMPARE(prompt.pushButtonCertificate->text(), QStringLiteral("现在去认证"));

    QSignalSpy events(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived);
    prompt.pushButtonCertificate->click();
    QCOMPARE(events.size(), 1);
    // The button announces the wish through the shared receiver and not through a signal of the
    // prompt; the number is the first argument of the event.
    QCOMPARE(events.first().first().toUInt(), 1022u);
    QCOMPARE(prompt.result(), int(QDialog::Accepted));
}

void TestBusiGroupDlg::reminder()
{
    CMessageDlg reminder;
    QCOMPARE(reminder.size(), QSize(400, 200));
    reminder.setMessage(QStringLiteral("会员即将到期"));
    QCOMPARE(reminder.labelContent->text(), QStringLiteral("会员即将到期"));
    QSignalSpy certify(&reminder, &CMessageDlg::sgGotoCertificed);
    reminder.pushButtonYes->click();
    QCOMPARE(certify.size(), 1);
    // Agreeing both emits the signal and closes the reminder as accepted, so a caller may rely on
    // either.
    QCOMPARE(reminder.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TestBusiGroupDlg)
#include "tst_busigroupdlg.moc"
