// The quick-reply dialog: the filter and its order, paging, sending from a
// row, and the synchronisation that uploads the use counts and reloads.
#include "ApiServiceBase.h"
#include "CPageWidget.h"
#include "FakeRestServer.h"
#include "HVConfiger.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "IContextService.h"
#include "QuickReplyDlg.h"
#include "QuickReplyItemWidget.h"
#include "SessionData.h"
#include "TestHome.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {

// Paths as the server records them. initTestCase sets the API address to the server's base URL
// plus /ctx/tks2/, so the two prefixes must stay the same or the replies set below match no
// request.
constexpr auto kList = "/ctx/tks2/cs012";
constexpr auto kUpload = "/ctx/tks2/cs013";

// lastMonth is left at 0 where a test is not about use counts; such replies tie there and their
// order falls to the code.
QuickReply reply(int id, const QString& code, const QString& content, int lastMonth = 0)
{
    QuickReply r;
    r.id = id;
    r.shortcut = code;
    r.content = content;
    r.useCountLastMonth = lastMonth;
    return r;
}

// Ids, codes and the digits in the content all run from 1 to count, so a keyword matches a reply
// by code exactly when it matches by content. A count of 0 gives an empty list.
QList<QuickReply> numbered(int count)
{
    QList<QuickReply> replies;
    for (int i = 1; i <= count; ++i)
        replies << reply(i, QString::number(i), QStringLiteral("回复%1").arg(i));
    return replies;
}

QStringList codes(const QList<QuickReply>& replies)
{
    QStringList out;
    for (const QuickReply& r : replies)
        out << r.shortcut;
    return out;
}

// Reads the row widgets of the page now shown, not the whole filtered list. An item without its
// row widget gives "?", so the comparison fails with a readable list instead of dereferencing
// null.
QStringList shownCodes(const QuickReplyDlg& dlg)
{
    QStringList out;
    for (int i = 0; i < dlg.listWidget()->count(); ++i) {
        auto* row = qobject_cast<QuickReplyItemWidget*>(dlg.listWidget()->itemWidget(dlg.listWidget()->item(i)));
        out << (row ? row->shortcutLabel()->text() : QStringLiteral("?"));
    }
    return out;
}

// Success is told by retCode 200 in the body, and the replies sit under result.list in the form
// toMap gives them.
FakeRestServer::Reply listReply(const QList<QuickReply>& replies)
{
    QVariantList list;
    for (const QuickReply& r : replies)
        list << r.toMap();
    return FakeRestServer::json(QVariantMap { { QStringLiteral("retCode"), QStringLiteral("200") },
        { QStringLiteral("result"), QVariantMap { { QStringLiteral("list"), list } } } });
}

FakeRestServer::Reply failed()
{
    return FakeRestServer::json(QVariantMap { { QStringLiteral("retCode"), QStringLiteral("500") },
        { QStringLiteral("retMsg"), QStringLiteral("服务繁忙") } });
}

} // namespace

// Lets the list be the type of a test data column, which addColumn and QFETCH handle by metatype.
// It has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(QList<QuickReply>)

class TestQuickReplyDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void filterOrder_data();
    void filterOrder();
    void pagesOfTen();
    void searchKeepsMatchesOnly();
    void rowSendsItsReply();
    void itemRowTexts();
    void synchronisationUploadsCountsAndReloads();
    void failedSynchronisationChangesNothing();
    void backslashCodeSuggestion_data();
    void backslashCodeSuggestion();

private:
    // Built before the server and destroyed after it, following the order of declaration.
    TestHome m_home;
    FakeRestServer m_server;
};

// Runs once. The server has to be started before its base URL is read, and the address has to be
// set before a test makes a request.
void TestQuickReplyDlg::initTestCase()
{
    QVERIFY(m_server.start());
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
    // One service chat and one chat of another kind, the two known sessions of
    // backslashCodeSuggestion. Its jzt_0_gone row relies on that id not being added here.
    for (const char* id : { "jzt_0_c1", "organ_0_7_12" }) {
        HVSession session;
        session.setID(QString::fromLatin1(id));
        HVPlatform::instance()->getContextService()->OnAddSession(session);
    }
}

// Runs before each test and each data row. The replies are static state shared by the tests, and
// the request log must start empty for the exact counts checked later.
void TestQuickReplyDlg::init()
{
    m_server.clearRequests();
    SessionData::setQuickReplies({});
}

// Waits until no pool thread is busy, then delivers what they posted, so a late answer cannot
// change the session data or the request log of the next test.
void TestQuickReplyDlg::cleanup()
{
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
}

// The order has three keys: last month's use count, highest first; then the code read as a number,
// lowest first; then the code as text.
void TestQuickReplyDlg::filterOrder_data()
{
    QTest::addColumn<QList<QuickReply>>("replies");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("expected");

    // x leads with 9 uses. The other two tie at 5, and 7 comes before 10 as a number, although
    // "10" would come first as text.
    QTest::newRow("most used first, then code as number")
        << QList<QuickReply> { reply(1, "7", "a", 5), reply(2, "10", "b", 5), reply(3, "x", "c", 9) } << QString()
        << QStringList { "x", "7", "10" };
    // With equal counts the keys are 3, 0 for abc and -1, which gives -1, abc, 3.
    QTest::newRow("no number counts as 0")
        << QList<QuickReply> { reply(1, "3", "a"), reply(2, "abc", "b"), reply(3, "-1", "c") } << QString()
        << QStringList { "-1", "abc", "3" };
    // a and b both count as 0 and 7 and 07 both as 7, so text decides within each pair: a before
    // b, 07 before 7.
    QTest::newRow("equal numbers by text")
        << QList<QuickReply> { reply(1, "7", "a"), reply(2, "07", "b"), reply(3, "b", "c"), reply(4, "a", "d") }
        << QString() << QStringList { "a", "b", "07", "7" };
    // Reply 12 matches by its code and reply 3 by its content; where the match lies does not
    // affect the order, so 3 precedes 12.
    QTest::newRow("keyword in code or content")
        << QList<QuickReply> { reply(1, "12", "您好"), reply(2, "3", "订单12已发"), reply(3, "4", "再见") }
        << QStringLiteral("12") << QStringList { "3", "12" };
    QTest::newRow("keyword is case-sensitive")
        << QList<QuickReply> { reply(1, "1", "Hello"), reply(2, "2", "hello") } << QStringLiteral("hello")
        << QStringList { "2" };
}

// Checks the static filter first and then the dialog on the same data, so a failure shows whether
// the rule or its display broke.
void TestQuickReplyDlg::filterOrder()
{
    QFETCH(QList<QuickReply>, replies);
    QFETCH(QString, keyword);
    QFETCH(QStringList, expected);
    QCOMPARE(codes(QuickReplyDlg::filter(replies, keyword)), expected);

    // The dialog shows the same order, searched from its box.
    SessionData::setQuickReplies(replies);
    // The dialog takes its replies from SessionData, so they are set before it is built.
    QuickReplyDlg dlg(QStringLiteral("s1"), nullptr);
    dlg.searchEdit()->setText(keyword);
    QTest::keyClick(dlg.searchEdit(), Qt::Key_Return);
    QCOMPARE(shownCodes(dlg), expected);
}

// 25 replies make pages of 10, 10 and 5, counted from 1. The use counts tie, so the codes run 1,
// 2, 3 by number and not 1, 10, 11.
void TestQuickReplyDlg::pagesOfTen()
{
    SessionData::setQuickReplies(numbered(25));
    QuickReplyDlg dlg(QStringLiteral("s1"), nullptr);
    QCOMPARE(dlg.filteredReplies().size(), 25);
    QCOMPARE(dlg.pageWidget()->pageCount(), 3);
    QCOMPARE(dlg.pageWidget()->currentPage(), 1);
    QCOMPARE(shownCodes(dlg), codes(numbered(10)));

    QList<int> rowsPerPage;
    // Emits the pager's own signal in place of a click. Ending on page 1 shows that a jump
    // replaces the rows: after the 5 of page 3 there are 10 again, not 15.
    for (int page : { 2, 3, 1 }) {
        emit dlg.pageWidget()->sgJumpToPage(page);
        rowsPerPage << dlg.listWidget()->count();
    }
    QCOMPARE(rowsPerPage, QList<int>({ 10, 5, 10 }));

    // Page 3 skips two pages of 10, so it starts at the 21st reply.
    emit dlg.pageWidget()->sgJumpToPage(3);
    QCOMPARE(shownCodes(dlg), QStringList({ "21", "22", "23", "24", "25" }));
}

void TestQuickReplyDlg::searchKeepsMatchesOnly()
{
    SessionData::setQuickReplies(numbered(25));
    QuickReplyDlg dlg(QStringLiteral("s1"), nullptr);
    // Leaves page 1 first; otherwise the later check that a search returns to page 1 would pass
    // without any reset.
    emit dlg.pageWidget()->sgJumpToPage(2);

    dlg.searchEdit()->setText(QStringLiteral("2"));
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("pushButtonSearch")), Qt::LeftButton);
    // 2, 12, 20 to 25: eight matches on one page, back on page 1.
    QCOMPARE(shownCodes(dlg), QStringList({ "2", "12", "20", "21", "22", "23", "24", "25" }));
    QCOMPARE(dlg.pageWidget()->currentPage(), 1);
    QCOMPARE(dlg.pageWidget()->pageCount(), 1);

    // An empty keyword matches each reply, so searching with a cleared box brings back the full
    // list.
    dlg.searchEdit()->clear();
    QTest::keyClick(dlg.searchEdit(), Qt::Key_Return);
    QCOMPARE(dlg.filteredReplies().size(), 25);
}

void TestQuickReplyDlg::rowSendsItsReply()
{
    SessionData::setQuickReplies({ reply(41, "1", "第一"), reply(42, "2", "第二") });
    QuickReplyDlg dlg(QStringLiteral("s1"), nullptr);
    QSignalSpy sent(&dlg, &QuickReplyDlg::sgSendQuickReply);
    // Takes the second row, so an id of 42 shows that the signal carries the reply of the clicked
    // row and not that of the first.
    auto* row = qobject_cast<QuickReplyItemWidget*>(dlg.listWidget()->itemWidget(dlg.listWidget()->item(1)));
    QVERIFY(row);
    row->sendButton()->click();
    row->sendButton()->click();
    QCOMPARE(sent.count(), 2);
    QCOMPARE(sent.at(0).at(0).toInt(), 42);
    // Sending leaves the dialog as it was; the user may send again.
    QCOMPARE(dlg.listWidget()->count(), 2);
}

// The label keeps the full text while the tooltip breaks it after 30 characters: 45 become a line
// of 30 and a line of 15.
void TestQuickReplyDlg::itemRowTexts()
{
    const QString content = QString(45, QChar(u'字'));
    QuickReplyItemWidget row(reply(5, "88", content), nullptr);
    QCOMPARE(row.shortcutLabel()->text(), QStringLiteral("88"));
    QCOMPARE(row.contentLabel()->text(), content);
    QCOMPARE(row.contentLabel()->toolTip(), QString(30, QChar(u'字')) + '\n' + QString(15, QChar(u'字')));
    QCOMPARE(row.sendButton()->text(), QStringLiteral("发送"));

    // The chat panel's suggestion row: texts only, its own caption.
    QuickReplyItemWidget suggestion(nullptr);
    // One character is below the 30 of a tooltip line, so no line break is added.
    suggestion.setQuickReply(QStringLiteral("9"), QStringLiteral("短"));
    suggestion.setButtonText(QStringLiteral("确认"));
    QCOMPARE(suggestion.contentLabel()->toolTip(), QStringLiteral("短"));
    QCOMPARE(suggestion.sendButton()->text(), QStringLiteral("确认"));
}

void TestQuickReplyDlg::synchronisationUploadsCountsAndReloads()
{
    // Given out of id order on purpose: the upload below is expected by ascending id, whatever the
    // order of the list.
    SessionData::setQuickReplies({ reply(30, "3", "c"), reply(10, "1", "a"), reply(20, "2", "b") });
    // Two uses of 30, one of 10 and none of 20, so the upload must also carry a count of 0.
    SessionData::countQuickReplyUse(30);
    SessionData::countQuickReplyUse(10);
    SessionData::countQuickReplyUse(30);
    SessionData::countQuickReplyUse(99); // gone from the list since; still counted
    // The upload is answered with an empty list, so the 12 replies found afterwards can have come
    // only from the list request.
    m_server.setReply(QString::fromLatin1(kUpload), listReply({}));
    m_server.setReply(QString::fromLatin1(kList), listReply(numbered(12)));

    QuickReplyDlg dlg(QStringLiteral("s1"), nullptr);
    // Leaves a search active that matches one reply. If it still applied after the reload, only 2
    // and 12 of the new replies would be listed.
    dlg.searchEdit()->setText(QStringLiteral("2"));
    QTest::keyClick(dlg.searchEdit(), Qt::Key_Return);
    QCOMPARE(dlg.filteredReplies().size(), 1);

    // The spy has to exist before the click, and wait runs the event loop through which the
    // answers arrive.
    QSignalSpy done(&dlg, &QuickReplyDlg::sgSynchronised);
    QTest::mouseClick(dlg.updateButton(), Qt::LeftButton);
    QVERIFY(done.wait(10000));
    QCOMPARE(done.at(0).at(0).toBool(), true);
    QVERIFY(!dlg.updateButton()->isChecked());

    const QVariantMap upload = m_server.lastRequest(QString::fromLatin1(kUpload)).map().value("param").toMap();
    const QVariantList counts = upload.value(QStringLiteral("replyList")).toList();
    QStringList sent;
    for (const QVariant& count : counts)
        sent << QStringLiteral("%1:%2").arg(count.toMap().value("id").toInt()).arg(count.toMap().value("count").toInt());
    // Ids ascend, the unused 20 goes out with 0, and 99 is reported although no listed reply has
    // that id.
    QCOMPARE(sent, QStringList({ "10:1", "20:0", "30:2", "99:1" }));
    // The upload goes out before the list is asked for.
    const QList<FakeRestServer::Recorded> all = m_server.requests();
    QCOMPARE(all.size(), 2);
    QVERIFY(all.at(0).request.path.endsWith(QLatin1String("cs013")));
    QCOMPARE(m_server.lastRequest(QString::fromLatin1(kList)).map().value("param").toMap().value("keyword"),
        QVariant(QString()));

    // The new list, every reply listed despite the search text, counts at 0.
    QCOMPARE(SessionData::getQuickReplies().size(), 12);
    QCOMPARE(dlg.filteredReplies().size(), 12);
    // The first page holds 10 of the 12 replies and the second the other 2.
    QCOMPARE(dlg.listWidget()->count(), 10);
    QCOMPARE(dlg.pageWidget()->pageCount(), 2);
    const QMap<int, QuickReplyFrequency> after = SessionData::getQuickReplyFrequencies();
    // One entry for each new reply, so 99 has been dropped. Id 10 is in both lists, and its
    // earlier count of 1 must be back at 0.
    QCOMPARE(after.size(), 12);
    for (const QuickReplyFrequency& count : after)
        QCOMPARE(count.count, 0);
}

void TestQuickReplyDlg::failedSynchronisationChangesNothing()
{
    SessionData::setQuickReplies(numbered(3));
    // Gives the failure something to lose: this count must still be there afterwards, ready for a
    // later upload.
    SessionData::countQuickReplyUse(2);
    m_server.setReply(QString::fromLatin1(kUpload), failed());
    m_server.setReply(QString::fromLatin1(kList), failed());

    QuickReplyDlg dlg(QStringLiteral("s1"), nullptr);
    QSignalSpy done(&dlg, &QuickReplyDlg::sgSynchronised);
    dlg.OnPushButtonUpdateClicked();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.at(0).at(0).toBool(), false);
    // Exactly one upload: an answer with retCode 500 is not sent again.
    QCOMPARE(m_server.requestCount(QString::fromLatin1(kUpload)), 1);
    QCOMPARE(codes(SessionData::getQuickReplies()), QStringList({ "1", "2", "3" }));
    QCOMPARE(SessionData::getQuickReplyFrequencies().value(2).count, 1);
    QCOMPARE(dlg.listWidget()->count(), 3);
    QVERIFY(dlg.updateButton()->isEnabled());
}

// An id of 0 can stand for no suggestion because none of the replies used has it. In the inputs
// "\\" is a single backslash, so "\\12" is what a user types as \12.
void TestQuickReplyDlg::backslashCodeSuggestion_data()
{
    QTest::addColumn<QString>("session");
    QTest::addColumn<bool>("staff");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("expectedId"); // 0: no suggestion

    const QString service = QStringLiteral("jzt_0_c1");
    // 123 stands before 12 in the list, so a match by prefix would wrongly give 123.
    QTest::newRow("exact code") << service << true << "\\12" << 12;
    QTest::newRow("no prefix match") << service << true << "\\1" << 0;
    // Replies 71 and 72 share the code 7; the one earlier in the list is taken.
    QTest::newRow("first of equal codes") << service << true << "\\7" << 71;
    // The trailing space belongs to the code looked up, and no reply has the code "12 ".
    QTest::newRow("longer text") << service << true << "\\12 " << 0;
    QTest::newRow("no backslash") << service << true << "12" << 0;
    // Only the first backslash is the marker; the rest, \12, is no code.
    QTest::newRow("two backslashes") << service << true << "\\\\12" << 0;
    QTest::newRow("code that is text") << service << true << "\\hi" << 5;
    QTest::newRow("not staff") << service << false << "\\12" << 0;
    QTest::newRow("not a service chat") << QStringLiteral("organ_0_7_12") << true << "\\12" << 0;
    QTest::newRow("unknown session") << QStringLiteral("jzt_0_gone") << true << "\\12" << 0;
}

void TestQuickReplyDlg::backslashCodeSuggestion()
{
    QFETCH(QString, session);
    QFETCH(bool, staff);
    QFETCH(QString, input);
    QFETCH(int, expectedId);
    SessionData::setQuickReplies({ reply(123, "123", "a"), reply(12, "12", "b"), reply(71, "7", "c"),
        reply(72, "7", "d"), reply(5, "hi", "e") });
    const bool wasStaff = SessionData::isCustomerService();
    SessionData::setCustomerService(staff);

    QuickReply found;
    const bool shown = QuickReplyDlg::suggestionFor(session, input, &found);
    // The staff flag is shared by the tests. It is put back before the comparisons, because a
    // failing QCOMPARE returns from the function at once.
    SessionData::setCustomerService(wasStaff);
    QCOMPARE(shown, expectedId != 0);
    if (shown)
        QCOMPARE(found.id, expectedId);
}

QTEST_MAIN(TestQuickReplyDlg)
#include "tst_quickreplydlg.moc"
