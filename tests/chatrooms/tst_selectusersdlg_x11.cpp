// The member chooser with the real selection page frame: a page's result
// accepts, a page that closes itself without one rejects.
#include "CHVMessageBoxPri.h"
#include "SelectUsersDlg.h"
#include "TestHome.h"
#include "UserSelectBrowser.h"
#include "UserSelectPage.h"
#include "WebEngine.h"
#include "WebTestPage.h"

#include <QApplication>
#include <QtTest>

// Messages are sent as the page's JSON text and reach the dialog through the browser
// asynchronously. The tests therefore wait for the finished signal or for a box, with long
// timeouts, rather than check straight after sending.
class TestSelectUsersDlgPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void resultAcceptsCloseRejects();

private:
    // A chooser whose page frame shows the local test page.
    UserSelectBrowser* openPage(SelectUsersDlg& dlg);

    TestHome m_home;
    QString m_page;
};

void TestSelectUsersDlgPage::initTestCase()
{
    QVERIFY(m_home.writeFile(QStringLiteral("pages/select.html"), recordingPage("select")));
    m_page = m_home.filePath(QStringLiteral("pages/select.html"));
}

// Starts the load, opens the dialog and waits until the page is loaded, since a message sent
// earlier would have no page to come from. Returns null when the dialog's page is of another type
// or the load doesn't finish, so callers must check the result.
UserSelectBrowser* TestSelectUsersDlgPage::openPage(SelectUsersDlg& dlg)
{
    auto* page = qobject_cast<UserSelectPage*>(dlg.page());
    if (!page)
        return nullptr;
    page->browser()->loadUrl(m_page, false);
    dlg.open();
    return waitForPageLoaded(page->browser(), QStringLiteral("select.html")) ? page->browser() : nullptr;
}

void TestSelectUsersDlgPage::resultAcceptsCloseRejects()
{
    {
        SelectUsersDlg dlg;
        UserSelectBrowser* browser = openPage(dlg);
        QVERIFY(browser);
        QVERIFY(!browser->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The spy is set up before the message is sent so that the signal can't be missed.
        QSignalSpy finished(&dlg, &QDialog::finished);
        pageSendsText(browser,
            QStringLiteral(R"({"type":"onGetSelectedUsers","params":{"title":" 询价 ","users":[)"
                           R"({"grpId":3,"buId":"b3"},{"roomId":"r1"}]}})"));
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
        QCOMPARE(dlg.topic(), QStringLiteral("询价"));
        // The second user has only a roomId, so it adds nothing to the ids but still counts among
        // the two selected users.
        QCOMPARE(dlg.selectedIds(), QStringList { QStringLiteral("b3") });
        QCOMPARE(dlg.selectedUsers().size(), 2);
        QCOMPARE(dlg.selectedUsers().at(1).roomId, QStringLiteral("r1"));
    }
    {
        // A refused answer, then the page's own close: a cancel, not the old picks.
        SelectUsersDlg dlg;
        dlg.setSelectParams(11, 0, QStringLiteral("默认"));
        UserSelectBrowser* browser = openPage(dlg);
        QVERIFY(browser);
        QSignalSpy finished(&dlg, &QDialog::finished);

        bool boxShown = false;
        QTimer closer;
        closer.setInterval(20);
        // Looks for a visible message box every 20 ms and closes it. A timer keeps working even
        // while the box runs an event loop of its own.
        connect(&closer, &QTimer::timeout, &closer, [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<CHVMessageBoxPri*>(window); box && box->isVisible()) {
                    boxShown = true;
                    box->close();
                }
            }
        });
        closer.start();
        pageSendsText(browser,
            QStringLiteral(R"({"type":"onGetSelectedUsers","params":{"title":"  ","users":[{"buId":"b1"}]}})"));
        QTRY_VERIFY_WITH_TIMEOUT(boxShown, 20000);
        // The refused blank title must not have finished the dialog; otherwise the wait below
        // would be judging the wrong signal.
        QVERIFY(finished.isEmpty());

        pageSendsText(browser, QStringLiteral(R"({"type":"closewindow"})"));
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
        QVERIFY(dlg.selectedIds().isEmpty());
    }
}

// CEF is started before the application object exists and shut down after the last test. The test
// result is kept in a variable so that the shutdown runs before main returns it.
int main(int argc, char** argv)
{
    initializeCef();
    QApplication app(argc, argv);
    TestSelectUsersDlgPage test;
    const int result = QTest::qExec(&test, argc, argv);
    shutdownCef();
    return result;
}

#include "tst_selectusersdlg_x11.moc"
