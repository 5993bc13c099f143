// The chat member chooser around a stand-in selection page: what it asks the
// page, the topic rule, the picks it hands back and a page closed without
// picks.
#include "CHVMessageBoxPri.h"
#include "SelectUsersDlg.h"
#include "SelectUsersPage.h"
#include "TestHome.h"
#include "WhenWindowShown.h"

#include <QFrame>
#include <QLabel>
#include <QtTest>

#include <functional>

namespace {

// The selection page's stand-in: records what it was asked, answers what
// the test sets.
class FakeSelectPage final : public SelectUsersPage
{
public:
    // The frame starts without a parent or an object name, so a test can tell from the frame
    // itself what the dialog did with it.
    FakeSelectPage()
        : m_frame(new QFrame)
    {
    }
    ~FakeSelectPage() override
    {
        // Once the frame sits inside a dialog, Qt deletes it together with its parent. The
        // QPointer then reads null and the delete is skipped; without that check the frame would
        // be freed twice.
        if (m_frame)
            delete m_frame.data();
    }

    QWidget* widget() const override { return m_frame; }
    void loadSelectPage(const QString& title, int type, int grpId) override
    {
        // Packs one call into one string so that the number, order and arguments of the calls
        // compare in a single check. A null title leaves its part empty: title QString(), type 10,
        // group 0 gives "|10|0".
        loads << QStringLiteral("%1|%2|%3").arg(title).arg(type).arg(grpId);
    }
    QStringList selectedUserIds() const override { return ids; }
    QList<SelectTarget> selectedTargets() const override { return targets; }
    QString selectedTitle() const override { return title; }

    // Plays the page delivering a result. The answer is stored first and the signal goes out last,
    // because a slot connected directly reads the ids, targets and title while the signal is still
    // being emitted.
    void answer(const QStringList& newIds, const QString& newTitle)
    {
        ids = newIds;
        title = newTitle;
        // A page may answer twice, as after a refused topic; without clearing, the second answer
        // would still carry the targets of the first.
        targets.clear();
        for (const QString& id : newIds) {
            // Each id becomes one target with only buId set, an empty id included, so ids and
            // targets have the same length.
            SelectTarget target;
            target.buId = id;
            targets << target;
        }
        emit resultReady();
    }

    QStringList loads;
    QStringList ids;
    QList<SelectTarget> targets;
    QString title;

private:
    // A guarded pointer, since the frame can be destroyed by its Qt parent before this object
    // goes.
    QPointer<QFrame> m_frame;
};

// Closes the next message box once shown and keeps its texts.
void closeBoxNoting(QString* text)
{
    // Call this before the step that raises the box. The text is written through the pointer
    // later, so the caller's string must live until the box has been shown.
    whenWindowShown<CHVMessageBoxPri>([text](CHVMessageBoxPri* box) {
        // Title and message are both collected from the labels into one string, so a check looks
        // for a part with contains() and doesn't depend on the order of the labels.
        for (QLabel* label : box->findChildren<QLabel*>())
            *text += label->text() + QLatin1Char('|');
        box->close();
    });
}

} // namespace

// Each test hands a heap-allocated fake page to a dialog on the stack and never deletes the page
// itself. The fake's signals stand for the user finishing or closing the page, and the dialog's
// result, topic and picks are then read back.
class TestSelectUsersDlg : public QObject
{
    Q_OBJECT

private slots:
    void formHostsThePage();
    void passesTheParametersToThePage();
    void topicRule_data();
    void topicRule();
    void refusedTopicCanBeAnsweredAgain();
    void pageClosedWithoutResultRejects_data();
    void pageClosedWithoutResultRejects();

private:
    TestHome m_home;
};

void TestSelectUsersDlg::formHostsThePage()
{
    auto* page = new FakeSelectPage;
    SelectUsersDlg dlg(page, nullptr);
    QCOMPARE(dlg.size(), QSize(800, 550));
    // The fake never names its frame, so this name can only have been set by the dialog.
    QCOMPARE(page->widget()->objectName(), QStringLiteral("frameSelUsers"));
    QVERIFY(dlg.isAncestorOf(page->widget()));
    // Clicks must reach the page.
    QVERIFY(!page->widget()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Nothing has called setSelectParams yet, so no default topic has made one mandatory.
    QVERIFY(!dlg.isTopicRequired());
}

void TestSelectUsersDlg::passesTheParametersToThePage()
{
    auto* page = new FakeSelectPage;
    SelectUsersDlg dlg(page, nullptr);
    dlg.setMemberIds({ QStringLiteral("a"), QStringLiteral("b") });
    dlg.setSelectParams(11, 15, QStringLiteral("默认主题"));
    dlg.setSelectParams(10, 0, QString());
    // Two setSelectParams calls give exactly two loads; setting the member ids before them adds
    // none.
    QCOMPARE(page->loads, QStringList({ QStringLiteral("默认主题|11|15"), QStringLiteral("|10|0") }));
    // A later call without a topic keeps it required.
    QVERIFY(dlg.isTopicRequired());
}

// A title is trimmed before it is judged and stored: " 新群 " becomes "新群", and " \t " becomes
// empty. An empty result is refused only when a default topic was set beforehand.
void TestSelectUsersDlg::topicRule_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("storedTopic");
    QTest::newRow("no topic, empty title") << QString() << QString() << true << QString();
    QTest::newRow("no topic, title") << QString() << QStringLiteral(" 新群 ") << true << QStringLiteral("新群");
    QTest::newRow("topic, title") << QStringLiteral("默认") << QStringLiteral("  报价讨论\t") << true
                                  << QStringLiteral("报价讨论");
    QTest::newRow("topic, blank title") << QStringLiteral("默认") << QStringLiteral(" \t ") << false << QString();
    QTest::newRow("topic, empty title") << QStringLiteral("默认") << QString() << false << QString();
}

void TestSelectUsersDlg::topicRule()
{
    QFETCH(QString, topic);
    QFETCH(QString, title);
    QFETCH(bool, accepted);
    QFETCH(QString, storedTopic);

    auto* page = new FakeSelectPage;
    SelectUsersDlg dlg(page, nullptr);
    dlg.setSelectParams(11, 0, topic);
    // open() returns at once, unlike exec(), so the test can go on and answer as the page.
    dlg.open();

    QString box;
    // The watcher is armed only when a refusal is expected, and before the answer, because the box
    // comes up while answer() is running.
    if (!accepted)
        closeBoxNoting(&box);
    // The empty second id shows that the dialog hands the ids on as the page gave them, without
    // filtering.
    page->answer({ QStringLiteral("u1"), QString() }, title);

    QCOMPARE(dlg.topic(), storedTopic);
    if (accepted) {
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.selectedIds(), QStringList({ QStringLiteral("u1"), QString() }));
        QCOMPARE(dlg.selectedUsers().size(), 2);
        QCOMPARE(dlg.selectedUsers().at(0).buId, QStringLiteral("u1"));
    } else {
        // On failure the collected label texts are printed, which shows what the box really said.
        QVERIFY2(box.contains(QStringLiteral("聊天主题不能空！")), qPrintable(box));
        QVERIFY(box.contains(QStringLiteral("提示")));
        // A refusal must leave the dialog open with no picks stored, so a caller can't take up
        // half an answer.
        QVERIFY(dlg.isVisible());
        QVERIFY(dlg.selectedIds().isEmpty());
        QVERIFY(dlg.selectedUsers().isEmpty());
    }
}

void TestSelectUsersDlg::refusedTopicCanBeAnsweredAgain()
{
    auto* page = new FakeSelectPage;
    SelectUsersDlg dlg(page, nullptr);
    dlg.setSelectParams(11, 3, QStringLiteral("默认"));
    dlg.open();
    QString box;
    closeBoxNoting(&box);
    page->answer({ QStringLiteral("u1") }, QString());
    QVERIFY(dlg.isVisible());

    // No box watcher is armed this time, since the title is valid. The picks must be u2 and u3
    // alone, with nothing left of the refused u1.
    page->answer({ QStringLiteral("u2"), QStringLiteral("u3") }, QStringLiteral("第二次"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.topic(), QStringLiteral("第二次"));
    QCOMPARE(dlg.selectedIds(), QStringList({ QStringLiteral("u2"), QStringLiteral("u3") }));
}

void TestSelectUsersDlg::pageClosedWithoutResultRejects_data()
{
    QTest::addColumn<QString>("topic");
    QTest::newRow("without topic") << QString();
    QTest::newRow("with topic") << QStringLiteral("默认");
}

void TestSelectUsersDlg::pageClosedWithoutResultRejects()
{
    QFETCH(QString, topic);
    auto* page = new FakeSelectPage;
    SelectUsersDlg dlg(page, nullptr);
    dlg.setSelectParams(10, 0, topic);
    // The zero timer fires only once exec() runs its event loop; emitting the signal directly here
    // would come before the dialog is waiting.
    QTimer::singleShot(0, page, [page] { emit page->closeRequested(); });
    // No message box: the page's close is a cancel.
    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    QVERIFY(dlg.selectedIds().isEmpty());
    QVERIFY(dlg.selectedUsers().isEmpty());
}

QTEST_MAIN(TestSelectUsersDlg)
#include "tst_selectusersdlg.moc"
