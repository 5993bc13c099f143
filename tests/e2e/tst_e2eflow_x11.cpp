// The program's main road against the stand-in community, on a real X
// server, with the program's own plug-ins and windows in this process: the
// login window with a seeded account, the main window on the message page
// and the left menu's pages, with no message box or failed connection on
// the way. Then whole conversations between programs of their own (the real
// program with a driver, one user each): two users see their rooms, write
// to each other live, see and clear the badge and exit; a customer talks to
// the community's agent; a new chat, a hand-over and a first login on a new
// computer count every unread line. The stand-in is started as the run
// command starts it and must have answered every service the programs called.
#include "ApiResponse.h"
#include "ApiService.h"
#include "AppStartup.h"
#include "CChatListBase.h"
#include "CComboBoxLogin.h"
#include "CHVChatViewItem.h"
#include "CHVChatViewItemPack.h"
#include "CHVChatViewItemText.h"
#include "CHVList.h"
#include "CHVListItem.h"
#include "CListItemWidgetData.h"
#include "CHVRichEdit.h"
#include "CMsgChatList.h"
#include "CMsgChatPage.h"
#include "CMsgChatView.h"
#include "CTKSGraphicsView.h"
#include "CTKSMainWindow.h"
#include "CTKSWebMainWindow.h"
#include "ChatListItemWidget.h"
#include "ChatMessage.h"
#include "ChatSession.h"
#include "CollectSuccessDlg.h"
#include "HVConfiger.h"
#include "HVMessage.h"
#include "HVMineBrowser.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUnifiedToolsFrame.h"
#include "HVUser.h"
#include "IContextService.h"
#include "InProcessClient.h"
#include "MsgChatViewForm.h"
#include "PackMessageDlg.h"
#include "ProjectFile.h"
#include "QIconMenuButton.h"
#include "StandinCommunity.h"
#include "TestHome.h"
#include "UnaskedBoxes.h"
#include "WebEngine.h"
#include "frmlogin.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kStartMs = 60000;
constexpr int kStepMs = 30000;
// A whole program (web engine included) starting and logging in on a
// loaded machine.
constexpr int kProgramStartMs = 180000;

QStringList g_wiringFaults;
QtMessageHandler g_previousHandler = nullptr;

// Failed connections and missing slots only show as warnings at run time.
void watchWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg
        && (text.startsWith(QLatin1String("QObject::connect")) || text.contains(QLatin1String("No such slot"))
            || text.contains(QLatin1String("No such signal"))))
        g_wiringFaults << text;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

// The real program for one user, with the driver of its windows.
class Program
{
public:
    // In a base folder of its own, or in home, which a program of the same
    // user used before; with the arguments a restart gives the next copy.
    Program(const QString& name, const QString& apiUrl, const QString& caFile, const QString& home = QString(),
        const QStringList& arguments = {})
        : m_name(name)
        , m_home(home.isEmpty() ? m_ownHome.path() : home)
        , m_child(QStringLiteral(E2E_QUORVEL_PROGRAM))
    {
        // What the run command writes: the client's configuration in a base
        // folder of its own.
        QDir(m_home.path()).mkpath(QStringLiteral("config"));
        QFile config(m_home.filePath(QString::fromLatin1(HVConfiger::kConfigFile)));
        if (config.open(QIODevice::WriteOnly))
            config.write(QStringLiteral("[General]\nApiUrl=%1\nImCaFile=%2\n").arg(apiUrl, caFile).toUtf8());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUORVEL_HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        m_child.start(arguments, environment);
    }
    // Left running by a failed row: asked to exit, so that it signs off and
    // the server holds no session of hers for the next row; killed only
    // when it does not.
    ~Program()
    {
        if (m_child.process().state() == QProcess::NotRunning)
            return;
        command(QStringLiteral("exit"));
        m_child.process().waitForFinished(kStepMs);
    }

    ChildProcess& child() { return m_child; }
    QString home() const { return m_home.path(); }
    QProcess& process() { return m_child.process(); }
    // What the driver said, then the end of the program's own log.
    QString report() const
    {
        QString log;
        const QDir logs(m_home.filePath(QStringLiteral("logs")));
        for (const QFileInfo& file : logs.entryInfoList({ QStringLiteral("*.log") }, QDir::Files)) {
            QFile in(file.filePath());
            if (in.open(QIODevice::ReadOnly))
                log += QStringLiteral("--- %1 ---\n").arg(file.fileName()) + QString::fromUtf8(in.readAll().right(6000));
        }
        return m_name + QStringLiteral(":\n") + m_child.report().right(6000) + QLatin1Char('\n') + log;
    }
    void command(const QString& line) { m_child.write(line); }
    bool has(const QString& line) const { return m_child.hasLine(line); }

    // Output lines of the answer to a listing command ("rows", "shown").
    QStringList ask(const QString& command, const QString& end)
    {
        const int before = lines().count(end);
        m_child.write(command);
        if (!QTest::qWaitFor([&] { return lines().count(end) > before; }, kStepMs))
            return {};
        const QStringList all = lines();
        const int last = all.lastIndexOf(end);
        int first = last;
        while (first > 0 && all.at(first - 1) != end && all.at(first - 1).startsWith(command == "rows" ? "row " : "shown "))
            --first;
        return all.mid(first, last - first);
    }
    // Rows as "<session id> <badge>", in list order.
    QStringList rows()
    {
        QStringList out;
        for (const QString& row : ask(QStringLiteral("rows"), QStringLiteral("rows-end")))
            out << row.section(QLatin1Char(' '), 1, 2);
        return out;
    }
    int badge(const QString& sessionId)
    {
        for (const QString& row : rows()) {
            if (row.section(QLatin1Char(' '), 0, 0) == sessionId)
                return row.section(QLatin1Char(' '), 1, 1).toInt();
        }
        return -1;
    }
    bool shows(const QString& text) { return timesShown(text) > 0; }
    int timesShown(const QString& text)
    {
        const QStringList shown = ask(QStringLiteral("shown"), QStringLiteral("shown-end"));
        return static_cast<int>(std::count_if(
            shown.begin(), shown.end(), [&](const QString& l) { return l.endsWith(QLatin1Char(' ') + text); }));
    }
    // The row's title as the list names it; null without a row.
    QString title(const QString& sessionId)
    {
        for (const QString& row : ask(QStringLiteral("rows"), QStringLiteral("rows-end"))) {
            if (row.section(QLatin1Char(' '), 1, 1) == sessionId)
                return row.section(QLatin1Char(' '), 3);
        }
        return QString();
    }
    // The row's last message as drawn.
    QString preview(const QString& sessionId)
    {
        const QString mark = QStringLiteral("preview %1 ").arg(sessionId);
        const int before = lines().filter(mark).count();
        m_child.write(QStringLiteral("preview ") + sessionId);
        if (!QTest::qWaitFor([&] { return lines().filter(mark).count() > before; }, kStepMs))
            return {};
        return lines().filter(mark).constLast().mid(mark.size());
    }
    // The row's time as drawn.
    QString timeText(const QString& sessionId)
    {
        return askLine(QStringLiteral("time ") + sessionId, QStringLiteral("time %1 ").arg(sessionId));
    }
    // The news entry's mark, after a click on it when open.
    int newsMark(bool open = false)
    {
        const QString answer
            = askLine(open ? QStringLiteral("news-open") : QStringLiteral("news"), QStringLiteral("news "));
        return answer.isNull() ? -1 : answer.toInt();
    }
    // The 消息 tab's badge.
    int total()
    {
        const QString answer = askLine(QStringLiteral("total"), QStringLiteral("total "));
        return answer.isNull() ? -1 : answer.toInt();
    }
    // Whether the 消息 tab counts what its page shows: every row's badge and
    // the news entry's mark; what was read, when not.
    bool tabAddsUpThePage(QString* seen)
    {
        const QStringList listed = rows();
        int badges = 0;
        for (const QString& row : listed)
            badges += std::max(0, row.section(QLatin1Char(' '), 1, 1).toInt());
        const int news = newsMark();
        const int tab = total();
        *seen = QStringLiteral("tab %1, news %2, rows:\n").arg(tab).arg(news) + listed.join(QLatin1Char('\n'));
        return tab >= 0 && news >= 0 && !listed.isEmpty() && tab == badges + news;
    }
    // Scrolls the open conversation half a screen up; the gaps still marked
    // in it.
    int chatUp()
    {
        const QString answer = askLine(QStringLiteral("chat-up"), QStringLiteral("chat-up "));
        return answer.isNull() ? -1 : answer.toInt();
    }
    // Scrolls the open conversation half a screen up; whether it shows its
    // first line held.
    bool chatTop() { return askLine(QStringLiteral("chat-top"), QStringLiteral("chat-top ")) == QLatin1String("1"); }
    // Whether a catch-up of the room is under way or waits.
    bool catchingUp(const QString& sessionId)
    {
        return askLine(QStringLiteral("catching-up ") + sessionId, QStringLiteral("catching-up %1 ").arg(sessionId))
            != QLatin1String("0");
    }
    // What the open conversation's input holds; null without an answer.
    QString input(const QString& sessionId)
    {
        const QString answer = askLine(QStringLiteral("input"), QStringLiteral("input ") + sessionId);
        return answer.isNull() ? answer : answer.trimmed();
    }
    // Session ids in list order.
    QStringList rowIds()
    {
        QStringList ids;
        for (const QString& row : rows())
            ids << row.section(QLatin1Char(' '), 0, 0);
        return ids;
    }
    QStringList boxes() const
    {
        QStringList out;
        for (const QString& line : lines()) {
            if (line.startsWith(QLatin1String("box ")))
                out << line.mid(4);
        }
        return out;
    }
    QStringList errors() const
    {
        QStringList out;
        for (const QString& line : lines()) {
            if (line.startsWith(QLatin1String("error ")))
                out << line;
        }
        return out;
    }

private:
    QStringList lines() const { return m_child.output().split(QLatin1Char('\n')); }
    // What follows mark in the next line that starts with it; null when none came.
    QString askLine(const QString& command, const QString& mark)
    {
        const auto count = [&] {
            const QStringList all = lines();
            return std::count_if(all.begin(), all.end(), [&](const QString& l) { return l.startsWith(mark); });
        };
        const auto before = count();
        m_child.write(command);
        if (!QTest::qWaitFor([&] { return count() > before; }, kStepMs))
            return QString();
        const QStringList all = lines();
        for (auto it = all.crbegin(); it != all.crend(); ++it) {
            if (it->startsWith(mark))
                return it->mid(mark.size());
        }
        return QString();
    }

    QString m_name;
    QTemporaryDir m_ownHome;
    QDir m_home;
    QTemporaryDir m_runtime;
    ChildProcess m_child;
};

// The in-process client's row of a session: its badge as drawn (hidden
// means none), or -1 without a row.
int drawnBadge(CTKSMainWindow* window, const QString& sessionId)
{
    CHVList* list = window->pageMsgPage()->chatList()->list();
    for (int i = 0; i < list->count(); ++i) {
        auto* row = dynamic_cast<CHVListItem*>(list->item(i));
        if (!row || row->isHidden() || row->getSessionID() != sessionId)
            continue;
        // A row out of sight gets its widget for the asking.
        auto* item = dynamic_cast<ChatListItemWidget*>(row->getWidget());
        return item && item->badge()->isVisible() ? item->badge()->text().toInt() : 0;
    }
    return -1;
}

// The 消息 button's number of the in-process client.
int messageTotal(CTKSMainWindow* window)
{
    auto* button = qobject_cast<QIconMenuButton*>(window->buttonsByLink().value(QStringLiteral("tkMsg")));
    return button ? button->GetMsgNum() : -1;
}

// Lines of others shown in a session of the in-process client: what its
// user has to read.
int linesToRead(const QString& sessionId)
{
    HVSession* session = ChatSession::findSession(sessionId);
    HVUser* me = HVPlatform::instance()->getContextService()->GetMySelf();
    if (!session || !me)
        return 0;
    int count = 0;
    for (HVMessage* message : session->getMsgList()) {
        if (message && message->getIsShow() && message->getSenderId() != me->getID())
            ++count;
    }
    return count;
}

// What a script gives back from a page, waited for here (empty after ten
// seconds without an answer).
QString scriptResult(QWebEnginePage* page, const QString& script)
{
    // Outlives a late answer.
    auto result = std::make_shared<QPair<bool, QString>>();
    page->runJavaScript(script, [result](const QVariant& value) { *result = qMakePair(true, value.toString()); });
    QElapsedTimer waited;
    waited.start();
    while (!result->first && waited.elapsed() < 10000)
        QTest::qWait(20);
    return result->second;
}

// The copy of the program that one in home started on its way out: its
// process id and arguments (without the program); 0 when none came within
// timeoutMs.
qint64 successorIn(const QString& home, qint64 previous, QStringList* arguments, int timeoutMs)
{
    const QString program = QFileInfo(QStringLiteral(E2E_QUORVEL_PROGRAM)).canonicalFilePath();
    const QByteArray homeEntry = "QUORVEL_HOME=" + home.toUtf8();
    qint64 found = 0;
    const bool came = QTest::qWaitFor(
        [&] {
            const QStringList pids = QDir(QStringLiteral("/proc")).entryList({ QStringLiteral("[0-9]*") }, QDir::Dirs);
            for (const QString& pid : pids) {
                if (pid.toLongLong() == previous
                    || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != program)
                    continue;
                QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
                if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().split('\0').contains(homeEntry))
                    continue;
                QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
                if (!command.open(QIODevice::ReadOnly))
                    continue;
                QList<QByteArray> parts = command.readAll().split('\0');
                if (!parts.isEmpty() && parts.last().isEmpty())
                    parts.removeLast();
                arguments->clear();
                for (int i = 1; i < parts.size(); ++i)
                    *arguments << QString::fromUtf8(parts.at(i));
                found = pid.toLongLong();
                return true;
            }
            return false;
        },
        timeoutMs);
    return came ? found : 0;
}

// Ends a process this test started indirectly; true once it is gone.
bool endProcess(qint64 pid, int timeoutMs)
{
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    const auto gone = [pid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        // Ended, not yet reaped by whoever adopted it.
        return stat.readAll().split(' ').value(2) == "Z";
    };
    if (QTest::qWaitFor(gone, timeoutMs))
        return true;
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    return QTest::qWaitFor(gone, timeoutMs);
}

// The ids of a room's lines in a home's store, oldest first.
QStringList storedRoomIds(const QString& home, const QString& room)
{
    QStringList ids;
    const QDir localdb(QDir(home).filePath(QStringLiteral("localdb")));
    for (const QFileInfo& file : localdb.entryInfoList({ QStringLiteral("*.db") }, QDir::Files)) {
        const QString name = QStringLiteral("e2e-stored-%1").arg(ids.size());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file.filePath());
            if (db.open()) {
                QSqlQuery query(db);
                query.prepare(QStringLiteral("select id from hv_message where session_id=? order by msg_time, rowid"));
                query.addBindValue(room);
                if (query.exec()) {
                    while (query.next())
                        ids << query.value(0).toString();
                }
            }
        }
        QSqlDatabase::removeDatabase(name);
    }
    return ids;
}

// How many of a room's lines in a home's store bear ids that contain part;
// cheap enough to be asked while lines stream in.
int storedRoomCount(const QString& home, const QString& room, const QString& part)
{
    int count = 0;
    const QDir localdb(QDir(home).filePath(QStringLiteral("localdb")));
    for (const QFileInfo& file : localdb.entryInfoList({ QStringLiteral("*.db") }, QDir::Files)) {
        const QString name = QStringLiteral("e2e-counted");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file.filePath());
            if (db.open()) {
                QSqlQuery query(db);
                query.prepare(QStringLiteral("select count(*) from hv_message where session_id=? and instr(id, ?) > 0"));
                query.addBindValue(room);
                query.addBindValue(part);
                if (query.exec() && query.next())
                    count += query.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }
    return count;
}

// Where two lists of ids part: the index and a few of each from there.
QString whereTheyPart(const QStringList& got, const QStringList& expected)
{
    int same = 0;
    while (same < got.size() && same < expected.size() && got.at(same) == expected.at(same))
        ++same;
    return QStringLiteral("%1 of %2, at %3: %4 where %5")
        .arg(got.size())
        .arg(expected.size())
        .arg(same)
        .arg(QStringList(got.mid(same, 3)).join(QLatin1Char(',')), QStringList(expected.mid(same, 3)).join(QLatin1Char(',')));
}

// How many lines of the server's room archive hold text.
int archivedWith(const QString& archivePath, const QString& text)
{
    QFile archive(archivePath);
    return archive.open(QIODevice::ReadOnly) ? QString::fromUtf8(archive.readAll()).count(text) : 0;
}

} // namespace

class TstE2eFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void mainRoad();
    void twoUsersConverse();
    void aRoomTakesHerLinesAgainAfterTheConnectionDrops();
    void customerTalksToTheAgent();
    void messagesWhileAwayAreListed();
    void handOverReachesTheColleague();
    void aNewChatCountsItsFirstLine();
    void firstLoginInANewHomeShowsWhatCameWhileAway();
    void aRoomNeverReadCountsAlikeWhicheverComesFirst();
    void aComputerSheComesBackToGetsWhatAnotherTook_data();
    void aComputerSheComesBackToGetsWhatAnotherTook();
    void aTrimmedRoomIsReachedToItsFirstLineAfterARestart();
    void aNewHomeCountsEveryLinePastTheServersStore();
    void aLoginCutWhileItsKeptLinesStreamLosesNone_data();
    void aLoginCutWhileItsKeptLinesStreamLosesNone();
    void noticesAndNewsOutlastARestart();
    void agentKeepsHerRoomsAcrossARestart();
    void anExpiredLoginLeadsBackIn();
    void aRenamedPersonReachesTheReadersRow();

private:
    // Logged in and online, on the message page; in home when given.
    std::unique_ptr<Program> startProgram(const QString& userName, const QString& home = QString());
    bool endProgram(Program& program);
    // 刘洋 logged in in this process, by the login window as a user does;
    // the main road does it first, a row run alone here.
    bool logInColleague();
    // 张伟 on a client of his own, online; null (with its report given) when
    // it did not come online.
    std::unique_ptr<ChildProcess> startContact(const QString& home);
    // Posts count lines to room from contact, text "<prefix>第<n>条" with n
    // from 1 and ids keyed as the sender's, appended to posted and keys; true
    // once every one of them is in the server's room.
    bool postBacklog(ChildProcess& contact, const QString& room, const QString& prefix, int count,
        QStringList* posted, QStringList* keys);

    TestHome m_home;
    StandinCommunity m_standin { QStringLiteral(STANDIN_PROGRAM) };
    // Between these the stand-in started, which dates its seeded lines.
    QDateTime m_beforeStart;
    QDateTime m_afterStart;
    // Message boxes nobody asked for: recorded and closed.
    UnaskedBoxes m_boxes;
};

void TstE2eFlow::initTestCase()
{
    g_previousHandler = qInstallMessageHandler(watchWarnings);
    QLoggingCategory::setFilterRules(QStringLiteral("sqlite.debug=false"));
    m_beforeStart = QDateTime::currentDateTimeUtc();
    QVERIFY2(m_standin.start(kStartMs), qPrintable(m_standin.report()));
    m_afterStart = QDateTime::currentDateTimeUtc();
    QVERIFY(m_standin.accounts().contains(QStringLiteral("zhangwei")));

    // What the run command writes into the client's configuration.
    QVERIFY(m_home.writeFile(QString::fromLatin1(HVConfiger::kConfigFile),
        QStringLiteral("[General]\nApiUrl=%1\nImCaFile=%2\nToolsHost=%3\n")
            .arg(m_standin.apiUrl(), m_standin.caFile(), m_standin.webUrl())
            .toUtf8()));
    InProcessClient::start(m_home.filePath(QString::fromLatin1(HVConfiger::kConfigFile)));
    m_boxes.watch();
}

void TstE2eFlow::cleanupTestCase()
{
    InProcessClient::stop();
    m_standin.stop();
    qInstallMessageHandler(g_previousHandler);
}

bool TstE2eFlow::logInColleague()
{
    frmlogin login;
    QSignalSpy loaded(&login, &frmlogin::loginsLoaded);
    login.show();
    if (!(loaded.count() > 0 || loaded.wait(kStepMs)) || !QTest::qWaitForWindowExposed(&login))
        return false;
    // A user the programs of the later cases leave alone.
    login.comboBoxAccount->setEditText(QStringLiteral("liuyang"));
    login.lineEditPass->setText(m_standin.password(QStringLiteral("liuyang")));
    QTest::mouseClick(login.pushButtonLogin, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return login.result() == QDialog::Accepted; }, kStartMs)) {
        qWarning().noquote() << login.labelErrorTip->text() << login.pushButtonLogin->text();
        return false;
    }
    CTKSMainWindow* window = CTKSMainWindow::instance();
    window->show();
    return QTest::qWaitForWindowExposed(window);
}

void TstE2eFlow::mainRoad()
{
    // The login window with a seeded account.
    QVERIFY(logInColleague());

    // The main window opens on the message page.
    CTKSMainWindow* window = CTKSMainWindow::instance();
    CMsgChatPage* page = window->pageMsgPage();
    QVERIFY(page);
    QCOMPARE(window->stackedWidgetMainOption()->currentWidget(), page);

    QVERIFY(page->isVisible());
    QVERIFY(page->chatList()->isVisible());

    // The left menu's pages switch.
    QStackedWidget* pages = window->stackedWidgetMainOption();
    auto* mine = qobject_cast<QAbstractButton*>(window->buttonsByLink().value(QStringLiteral("tkMine")));
    auto* messages = qobject_cast<QAbstractButton*>(window->buttonsByLink().value(QStringLiteral("tkMsg")));
    QVERIFY(mine && messages);
    QTest::mouseClick(mine, Qt::LeftButton);
    QTRY_COMPARE(pages->currentWidget(), static_cast<QWidget*>(window->pageMinePage()));
    QVERIFY(mine->isChecked());
    // The enterprise page is the community's own, loaded and ready.
    QTRY_VERIFY_WITH_TIMEOUT(window->pageMinePage()->isPageReady(), kStepMs);
    QTest::mouseClick(messages, Qt::LeftButton);
    QTRY_COMPARE(pages->currentWidget(), static_cast<QWidget*>(page));
    QVERIFY(messages->isChecked());

    // A business entry opens the tools window on its route.
    auto* saler = qobject_cast<QAbstractButton*>(window->buttonsByLink().value(QStringLiteral("b_findSaler")));
    QVERIFY(saler);
    QTest::mouseClick(saler, Qt::LeftButton);
    HVUnifiedToolsFrame* tools = window->webMainWindow()->webToolsPage();
    QTRY_VERIFY_WITH_TIMEOUT(window->webMainWindow()->isVisible() && tools->isPageReady(), kStepMs);
    const auto shownTab = [tools] {
        return scriptResult(tools->webPage(), QStringLiteral("document.getElementById('tab').textContent"));
    };
    QTRY_VERIFY_WITH_TIMEOUT(shownTab().contains(QStringLiteral("b_findSaler")), kStepMs);
    window->webMainWindow()->on_pushButtonWebToolsHide_clicked();

    // What the collect dialog stores, into a new group and ungrouped, its
    // success box's button finds listed on the enterprise page.
    ApiResponse<int> group;
    ApiService::instance()->addCollectProject(QStringLiteral("刹车片资料"), &group);
    QVERIFY2(group.isSuccess(), qPrintable(group.getReturnMsg()));
    ProjectFile file;
    file.fileName = QStringLiteral("刹车片报价.xlsx");
    file.fileUrl = QStringLiteral("chat/files/brakes.xlsx");
    file.fileSize = 4096;
    file.fileType = QStringLiteral("xlsx");
    file.fileSource = 1;
    ApiResponse<void*> intoGroup;
    ApiService::instance()->addCollectProjectFile(2, group.body, file, &intoGroup);
    QVERIFY2(intoGroup.isSuccess(), qPrintable(intoGroup.getReturnMsg()));
    file.fileName = QStringLiteral("发货单.pdf");
    ApiResponse<void*> ungrouped;
    ApiService::instance()->addCollectProjectFile(1, 0, file, &ungrouped);
    QVERIFY2(ungrouped.isSuccess(), qPrintable(ungrouped.getReturnMsg()));
    const auto wordManage = [window] {
        return scriptResult(window->pageMinePage()->webPage(),
            QStringLiteral(
                "(function(){ var b = document.getElementById('wordmanage'); return b ? b.innerText : ''; })()"));
    };
    for (const bool intoAGroup : { true, false }) {
        QTest::mouseClick(messages, Qt::LeftButton);
        QTRY_COMPARE(pages->currentWidget(), static_cast<QWidget*>(page));
        CollectSuccessDlg done(window);
        done.setProjectMode(intoAGroup);
        done.show();
        QTest::mouseClick(done.viewButton(), Qt::LeftButton);
        QTRY_COMPARE(pages->currentWidget(), static_cast<QWidget*>(window->pageMinePage()));
        const QString expected = intoAGroup ? QStringLiteral("刹车片资料") : QStringLiteral("发货单.pdf");
        QTRY_VERIFY2_WITH_TIMEOUT(wordManage().contains(expected), qPrintable(wordManage()), kStepMs);
        if (intoAGroup)
            QVERIFY2(wordManage().contains(QStringLiteral("刹车片报价.xlsx")), qPrintable(wordManage()));
        else
            QVERIFY2(!wordManage().contains(QStringLiteral("刹车片资料")), qPrintable(wordManage()));
    }
    // Back on the message page, where the later cases find him.
    QTest::mouseClick(messages, Qt::LeftButton);
    QTRY_COMPARE(pages->currentWidget(), static_cast<QWidget*>(page));

    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.joined()));
    QVERIFY2(g_wiringFaults.isEmpty(), qPrintable(g_wiringFaults.join(QLatin1Char('\n'))));
}

std::unique_ptr<Program> TstE2eFlow::startProgram(const QString& userName, const QString& home)
{
    auto program = std::make_unique<Program>(userName, m_standin.apiUrl(), m_standin.caFile(), home);
    if (!QTest::qWaitFor([&] { return program->has(QStringLiteral("login-window")); }, kProgramStartMs)) {
        qWarning().noquote() << program->report();
        return nullptr;
    }
    program->command(QStringLiteral("login %1 %2").arg(userName, m_standin.password(userName)));
    if (!QTest::qWaitFor([&] { return program->has(QStringLiteral("online")); }, kProgramStartMs)) {
        qWarning().noquote() << program->report();
        return nullptr;
    }
    return program;
}

// The program's own exit: the question answered, the process gone in time.
bool TstE2eFlow::endProgram(Program& program)
{
    program.command(QStringLiteral("exit"));
    if (!program.process().waitForFinished(kStepMs)) {
        // Where it stands: every thread's stack, before the process is killed.
        QProcess stacks;
        stacks.start(QStringLiteral("gdb"),
            { QStringLiteral("-batch"), QStringLiteral("-p"), QString::number(program.process().processId()),
                QStringLiteral("-ex"), QStringLiteral("thread apply all bt 20") });
        stacks.waitForFinished(kStepMs);
        qWarning().noquote() << program.report() << QString::fromLocal8Bit(stacks.readAllStandardOutput());
        return false;
    }
    return program.process().exitStatus() == QProcess::NormalExit && program.process().exitCode() == 0;
}

std::unique_ptr<ChildProcess> TstE2eFlow::startContact(const QString& home)
{
    auto contact = std::make_unique<ChildProcess>(QStringLiteral(E2E_CLIENT_PROGRAM));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUORVEL_HOME"), home);
    contact->start({ QStringLiteral("--api"), m_standin.apiUrl(), QStringLiteral("--ca"), m_standin.caFile(),
                       QStringLiteral("--user"), QStringLiteral("zhangwei"), QStringLiteral("--password"),
                       m_standin.password(QStringLiteral("zhangwei")) },
        environment);
    if (!QTest::qWaitFor([&] { return contact->hasLine(QStringLiteral("online")); }, kProgramStartMs)) {
        qWarning().noquote() << contact->report();
        return nullptr;
    }
    return contact;
}

bool TstE2eFlow::postBacklog(ChildProcess& contact, const QString& room, const QString& prefix, int count,
    QStringList* posted, QStringList* keys)
{
    const QString zhangId = QStringLiteral("bu1001a") + m_standin.group();
    const QString archive = m_standin.statePath(QStringLiteral("room-archive.jsonl"));
    const QString marker = prefix + QStringLiteral("第");
    const int before = archivedWith(archive, marker);
    // A share at a time, each once the chat server has taken the one before:
    // tens of thousands at once, it drops some.
    constexpr int kShare = 2000;
    for (int n = 1; n <= count; ++n) {
        if (n > 1 && (n - 1) % kShare == 0
            && !QTest::qWaitFor([&] { return archivedWith(archive, marker) >= before + n - 1; }, kProgramStartMs))
            break;
        *posted << QStringLiteral("%1第%2条").arg(prefix).arg(n);
        *keys << QStringLiteral("%1_%2-%3").arg(zhangId, room).arg(n);
        contact.write(QStringLiteral("send %1 %2 %3").arg(room, keys->constLast(), posted->constLast()));
    }
    if (QTest::qWaitFor([&] { return archivedWith(archive, marker) >= before + count; }, kProgramStartMs))
        return true;
    qWarning().noquote() << QStringLiteral("%1 of %2 lines reached the room").arg(archivedWith(archive, marker) - before).arg(count)
                         << contact.report().right(3000);
    return false;
}

void TstE2eFlow::twoUsersConverse()
{
    const QString organRoom = QStringLiteral("organ_0_102_101_1003_1001"); // 张伟 and 王芳
    const QString groupRoom = QStringLiteral("jzt_1_standin_partners");
    const QString othersRoom = QStringLiteral("organ_0_102_101_1004_1002"); // 李娜 and 刘洋
    auto zhang = startProgram(QStringLiteral("zhangwei"));
    QVERIFY(zhang);
    auto wang = startProgram(QStringLiteral("wangfang"));
    QVERIFY(wang);

    // Each lists the rooms of the user, the latest activity first, and no
    // room of others.
    for (Program* program : { zhang.get(), wang.get() }) {
        QStringList ids;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         ids.clear();
                         for (const QString& row : program->rows())
                             ids << row.section(QLatin1Char(' '), 0, 0);
                         return ids.contains(organRoom) && ids.contains(groupRoom);
                     },
                     kStepMs),
            qPrintable(ids.join(QLatin1Char(' ')) + QLatin1Char('\n') + program->report()));
        QVERIFY2(ids.indexOf(organRoom) < ids.indexOf(groupRoom), qPrintable(ids.join(QLatin1Char(' '))));
        QVERIFY(!ids.contains(othersRoom));
    }

    // Both open their conversation, 张伟 through the chat button of 王芳's
    // row in the group's member panel; a line typed by one shows at once in
    // the other's.
    zhang->command(QStringLiteral("click ") + groupRoom);
    QTRY_VERIFY_WITH_TIMEOUT(zhang->has(QStringLiteral("open ") + groupRoom), kStepMs);
    zhang->command(QStringLiteral("member-chat bu1003a213"));
    QTRY_VERIFY2_WITH_TIMEOUT(zhang->has(QStringLiteral("member-chat bu1003a213")), qPrintable(zhang->report()), kStepMs);
    wang->command(QStringLiteral("click ") + organRoom);
    QTRY_VERIFY_WITH_TIMEOUT(zhang->has(QStringLiteral("open ") + organRoom), kStepMs);
    QTRY_VERIFY_WITH_TIMEOUT(wang->has(QStringLiteral("open ") + organRoom), kStepMs);
    const QString hello = QStringLiteral("王经理您好，刹车片明天到货");
    zhang->command(QStringLiteral("send ") + hello);
    QVERIFY2(QTest::qWaitFor([&] { return wang->shows(hello); }, kStepMs), qPrintable(wang->report()));
    QVERIFY(zhang->shows(hello));
    // The conversation on screen is read as its lines arrive: no badge.
    QCOMPARE(wang->badge(organRoom), 0);
    QCOMPARE(zhang->badge(organRoom), 0);

    // With another conversation open, the next one raises the badge of its
    // row, which a click clears.
    wang->command(QStringLiteral("click ") + groupRoom);
    QTRY_VERIFY_WITH_TIMEOUT(wang->has(QStringLiteral("open ") + groupRoom), kStepMs);
    const QString price = QStringLiteral("单价一百二十元");
    zhang->command(QStringLiteral("send ") + price);
    QVERIFY2(QTest::qWaitFor([&] { return wang->badge(organRoom) > 0; }, kStepMs), qPrintable(wang->report()));
    // One line, one unread; the click clears it at once.
    QCOMPARE(wang->badge(organRoom), 1);
    wang->command(QStringLiteral("click ") + organRoom);
    QCOMPARE(wang->badge(organRoom), 0);
    QVERIFY(QTest::qWaitFor([&] { return wang->shows(price); }, kStepMs));

    // The reply comes back the same way.
    const QString reply = QStringLiteral("收到，谢谢张总");
    wang->command(QStringLiteral("send ") + reply);
    QVERIFY2(QTest::qWaitFor([&] { return zhang->shows(reply); }, kStepMs), qPrintable(zhang->report()));

    QVERIFY2(zhang->errors().isEmpty(), qPrintable(zhang->report()));
    QVERIFY2(wang->errors().isEmpty(), qPrintable(wang->report()));
    QVERIFY2(zhang->boxes().isEmpty(), qPrintable(zhang->boxes().join(QLatin1Char('\n'))));
    QVERIFY2(wang->boxes().isEmpty(), qPrintable(wang->boxes().join(QLatin1Char('\n'))));
    QVERIFY(endProgram(*zhang));
    QVERIFY(endProgram(*wang));
    QVERIFY2(!m_standin.output().contains(QLatin1String("no such service here")), qPrintable(m_standin.output()));
}

// The chat connection drops under an open room and the program connects
// again by itself: the room is entered again, so her lines are taken (no
// red mark), and what came meanwhile is the room's, once.
void TstE2eFlow::aRoomTakesHerLinesAgainAfterTheConnectionDrops()
{
    const QString groupRoom = QStringLiteral("jzt_1_standin_partners");
    auto zhang = startProgram(QStringLiteral("zhangwei"));
    QVERIFY(zhang);
    auto wang = startProgram(QStringLiteral("wangfang"));
    QVERIFY(wang);
    for (Program* program : { zhang.get(), wang.get() }) {
        QTRY_VERIFY_WITH_TIMEOUT(program->rowIds().contains(groupRoom), kStepMs);
        program->command(QStringLiteral("click ") + groupRoom);
        QTRY_VERIFY_WITH_TIMEOUT(program->has(QStringLiteral("open ") + groupRoom), kStepMs);
    }
    const QString before = QStringLiteral("断线之前的一句");
    zhang->command(QStringLiteral("send ") + before);
    QVERIFY2(QTest::qWaitFor([&] { return wang->shows(before); }, kStepMs), qPrintable(wang->report()));

    const auto stateLines = [&](const QString& state) {
        return zhang->child().output().count(QStringLiteral("\nstate ") + state + QLatin1Char('\n'));
    };
    const int online = stateLines(QStringLiteral("在线"));
    zhang->command(QStringLiteral("drop-connection"));
    QTRY_VERIFY2_WITH_TIMEOUT(stateLines(QStringLiteral("离线")) > 0, qPrintable(zhang->report()), kStepMs);
    // Written while she is away: wang's line waits for her on the server.
    const QString meanwhile = QStringLiteral("断线期间的一句");
    wang->command(QStringLiteral("send ") + meanwhile);
    QVERIFY2(QTest::qWaitFor([&] { return wang->shows(meanwhile); }, kStepMs), qPrintable(wang->report()));
    QTRY_VERIFY2_WITH_TIMEOUT(stateLines(QStringLiteral("在线")) > online, qPrintable(zhang->report()), kStepMs);

    // Opened again, the room shows it once.
    const QString organRoom = QStringLiteral("organ_0_102_101_1003_1001"); // 张伟 and 王芳
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     zhang->command(QStringLiteral("click ") + organRoom);
                     zhang->command(QStringLiteral("click ") + groupRoom);
                     return zhang->timesShown(meanwhile) == 1;
                 },
                 kStepMs),
        qPrintable(zhang->report()));
    const QString after = QStringLiteral("重新连上之后的一句");
    zhang->command(QStringLiteral("send ") + after);
    QVERIFY2(QTest::qWaitFor([&] { return wang->shows(after); }, kStepMs), qPrintable(wang->report()));
    const auto status = [&] {
        return zhang->child().output().count(QStringLiteral("\nstatus sent ") + after + QLatin1Char('\n'));
    };
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     zhang->command(QStringLiteral("status ") + after);
                     return QTest::qWaitFor([&] { return status() > 0; }, 500);
                 },
                 kStepMs),
        qPrintable(zhang->report()));
    QCOMPARE(wang->timesShown(after), 1);

    QVERIFY2(zhang->errors().isEmpty(), qPrintable(zhang->report()));
    QVERIFY2(zhang->boxes().isEmpty(), qPrintable(zhang->boxes().join(QLatin1Char('\n'))));
    QVERIFY(endProgram(*zhang));
    QVERIFY(endProgram(*wang));
}

void TstE2eFlow::customerTalksToTheAgent()
{
    auto customer = startProgram(QStringLiteral("zhangwei"));
    QVERIFY(customer);
    auto agent = startProgram(QStringLiteral("lina01"));
    QVERIFY(agent);
    const QString room = QStringLiteral("jzt_4_213_%1").arg(QStringLiteral("bu1001a213"));

    // "客服" opens the customer's own service conversation.
    customer->command(QStringLiteral("service"));
    QTRY_VERIFY2_WITH_TIMEOUT(customer->has(QStringLiteral("open ") + room), qPrintable(customer->report()), kStepMs);
    const QString question = QStringLiteral("请问刹车片什么时候发货？");
    customer->command(QStringLiteral("send ") + question);
    QVERIFY(QTest::qWaitFor([&] { return customer->shows(question); }, kStepMs));

    // The agent has the customer's session and reads the question there.
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     const QStringList rows = agent->rows();
                     return std::any_of(rows.begin(), rows.end(),
                         [&](const QString& row) { return row.startsWith(room + QLatin1Char(' ')); });
                 },
                 kStepMs),
        qPrintable(agent->report()));
    agent->command(QStringLiteral("click ") + room);
    QTRY_VERIFY_WITH_TIMEOUT(agent->has(QStringLiteral("open ") + room), kStepMs);
    QVERIFY2(QTest::qWaitFor([&] { return agent->shows(question); }, kStepMs), qPrintable(agent->report()));

    // The agent's answer reaches the customer's open conversation.
    const QString answer = QStringLiteral("今天下午发货");
    agent->command(QStringLiteral("send ") + answer);
    QVERIFY2(QTest::qWaitFor([&] { return customer->shows(answer); }, kStepMs), qPrintable(customer->report()));

    QVERIFY2(customer->errors().isEmpty(), qPrintable(customer->report()));
    QVERIFY2(agent->errors().isEmpty(), qPrintable(agent->report()));
    QVERIFY(endProgram(*customer));
    QVERIFY(endProgram(*agent));
    QVERIFY2(!m_standin.output().contains(QLatin1String("no such service here")), qPrintable(m_standin.output()));
}

void TstE2eFlow::messagesWhileAwayAreListed()
{
    const QString organRoom = QStringLiteral("organ_0_102_101_1003_1001"); // 张伟 and 王芳
    const QString groupRoom = QStringLiteral("jzt_1_standin_partners");
    QTemporaryDir wangHome;
    auto zhang = startProgram(QStringLiteral("zhangwei"));
    QVERIFY(zhang);
    // 王芳 has both rooms stored and read, then ends her program.
    auto wang = startProgram(QStringLiteral("wangfang"), wangHome.path());
    QVERIFY(wang);
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     const QStringList ids = wang->rowIds();
                     return ids.contains(organRoom) && ids.contains(groupRoom);
                 },
                 kStepMs),
        qPrintable(wang->report()));
    for (const QString& room : { groupRoom, organRoom }) {
        wang->command(QStringLiteral("click ") + room);
        QTRY_VERIFY_WITH_TIMEOUT(wang->has(QStringLiteral("open ") + room), kStepMs);
        QCOMPARE(wang->badge(room), 0);
    }
    QVERIFY(endProgram(*wang));
    wang.reset();

    // Meanwhile 张伟 writes twice to her and once to the group.
    const QString first = QStringLiteral("离线一：报价单已发");
    const QString second = QStringLiteral("离线二：请回电");
    const QString toGroup = QStringLiteral("周五盘点");
    zhang->command(QStringLiteral("click ") + organRoom);
    QTRY_VERIFY_WITH_TIMEOUT(zhang->has(QStringLiteral("open ") + organRoom), kStepMs);
    zhang->command(QStringLiteral("send ") + first);
    QVERIFY(QTest::qWaitFor([&] { return zhang->shows(first); }, kStepMs));
    zhang->command(QStringLiteral("send ") + second);
    QVERIFY(QTest::qWaitFor([&] { return zhang->shows(second); }, kStepMs));
    zhang->command(QStringLiteral("click ") + groupRoom);
    QTRY_VERIFY_WITH_TIMEOUT(zhang->has(QStringLiteral("open ") + groupRoom), kStepMs);
    zhang->command(QStringLiteral("send ") + toGroup);
    QVERIFY(QTest::qWaitFor([&] { return zhang->shows(toGroup); }, kStepMs));
    // Each line has reached the server's room before 王芳 is back.
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     QFile archive(m_standin.statePath(QStringLiteral("room-archive.jsonl")));
                     return archive.open(QIODevice::ReadOnly) && QString::fromUtf8(archive.readAll()).contains(toGroup);
                 },
                 kStepMs),
        qPrintable(zhang->report()));

    // Back, before opening anything: the group first, each row with its
    // latest line and one unread per line.
    wang = startProgram(QStringLiteral("wangfang"), wangHome.path());
    QVERIFY(wang);
    QVERIFY2(QTest::qWaitFor([&] { return wang->badge(organRoom) == 2 && wang->badge(groupRoom) == 1; }, kStepMs),
        qPrintable(wang->rows().join(QLatin1Char('\n')) + QLatin1Char('\n') + wang->report()));
    const QStringList ids = wang->rowIds();
    QVERIFY2(ids.indexOf(groupRoom) < ids.indexOf(organRoom), qPrintable(ids.join(QLatin1Char(' '))));
    QVERIFY2(wang->preview(organRoom).contains(second), qPrintable(wang->preview(organRoom)));
    QVERIFY2(wang->preview(groupRoom).contains(toGroup), qPrintable(wang->preview(groupRoom)));

    // Opened, the conversation shows each line once and the badge goes.
    wang->command(QStringLiteral("click ") + organRoom);
    QTRY_VERIFY_WITH_TIMEOUT(wang->has(QStringLiteral("open ") + organRoom), kStepMs);
    QVERIFY2(QTest::qWaitFor([&] { return wang->timesShown(first) == 1 && wang->timesShown(second) == 1; }, kStepMs),
        qPrintable(wang->report()));
    QCOMPARE(wang->badge(organRoom), 0);
    QCOMPARE(wang->badge(groupRoom), 1);

    QVERIFY2(zhang->errors().isEmpty(), qPrintable(zhang->report()));
    QVERIFY2(wang->errors().isEmpty(), qPrintable(wang->report()));
    QVERIFY(endProgram(*zhang));
    QVERIFY(endProgram(*wang));
    QVERIFY2(!m_standin.output().contains(QLatin1String("no such service here")), qPrintable(m_standin.output()));
}

void TstE2eFlow::handOverReachesTheColleague()
{
    const QString organRoom = QStringLiteral("organ_0_102_101_1003_1001"); // 张伟 and 王芳
    const QString handedRoom = QStringLiteral("organ_0_102_101_1004_1001"); // 张伟 and 刘洋
    // 刘洋 is the colleague: the main road logged him in in this process.
    if (!CTKSMainWindow::existingInstance())
        QVERIFY(logInColleague());
    CTKSMainWindow* colleague = CTKSMainWindow::instance();
    QVERIFY(colleague && colleague->pageMsgPage());
    auto wang = startProgram(QStringLiteral("wangfang"));
    QVERIFY(wang);
    QVERIFY2(QTest::qWaitFor([&] { return wang->rowIds().contains(organRoom); }, kStepMs), qPrintable(wang->report()));
    const int totalBefore = messageTotal(colleague);

    // 王芳 hands her customer 张伟 over to 刘洋; the new room opens and she
    // writes there.
    wang->command(QStringLiteral("click ") + organRoom);
    QTRY_VERIFY_WITH_TIMEOUT(wang->has(QStringLiteral("open ") + organRoom), kStepMs);
    wang->command(QStringLiteral("transfer bu1004a213"));
    QTRY_VERIFY2_WITH_TIMEOUT(wang->has(QStringLiteral("transfer bu1004a213")), qPrintable(wang->report()), kStepMs);
    QTRY_VERIFY2_WITH_TIMEOUT(wang->has(QStringLiteral("open ") + handedRoom), qPrintable(wang->report()), kStepMs);
    const QString note = QStringLiteral("这位客户请你跟进");
    wang->command(QStringLiteral("send ") + note);
    QVERIFY(QTest::qWaitFor([&] { return wang->shows(note); }, kStepMs));

    // 刘洋 has the room in his list, with the hand-over and the line in it.
    const auto colleagueHas = [&](const QString& text) {
        HVSession* session = ChatSession::findSession(handedRoom);
        if (!session)
            return false;
        const QList<HVMessage*> messages = session->getMsgList();
        return std::any_of(messages.begin(), messages.end(), [&](HVMessage* m) {
            return m && (text.isEmpty() ? m->getType() == 15 : ChatMessage(*m).getText() == text);
        });
    };
    QVERIFY2(QTest::qWaitFor([&] { return colleagueHas(QString()) && colleagueHas(note); }, kStepMs),
        qPrintable(wang->report()));
    CHVList* list = colleague->pageMsgPage()->chatList()->list();
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (int i = 0; i < list->count(); ++i) {
                auto* row = dynamic_cast<CHVListItem*>(list->item(i));
                if (row && !row->isHidden() && row->getSessionID() == handedRoom)
                    return true;
            }
            return false;
        }(),
        kStepMs);
    // Every line of the new room is unread for him, the hand-over first: on
    // its row, in the session and in the 消息 total. The room's join notice
    // may still come after his line, so the lines are counted inside the wait.
    int lines = 0;
    QTRY_VERIFY2_WITH_TIMEOUT(
        [&] {
            lines = linesToRead(handedRoom);
            return lines >= 2 && drawnBadge(colleague, handedRoom) == lines
                && ChatSession::findSession(handedRoom)->getInc() == static_cast<uint>(lines)
                && messageTotal(colleague) == totalBefore + lines;
        }(),
        qPrintable(QStringLiteral("lines %1, badge %2, total %3 of %4")
                       .arg(lines)
                       .arg(drawnBadge(colleague, handedRoom))
                       .arg(messageTotal(colleague))
                       .arg(totalBefore + lines)),
        kStepMs);

    // 刘洋 opens the room and its card: the lines 王芳 chose come with it,
    // and the card names their writer, never "我".
    HVMessage* card = nullptr;
    for (HVMessage* m : ChatSession::findSession(handedRoom)->getMsgList()) {
        if (m && m->getType() == 15)
            card = m;
    }
    QVERIFY(card);
    const QStringList chosen
        = ChatMessage(*card).getBusinessParam(QStringLiteral("text")).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    QVERIFY(!chosen.isEmpty());
    for (int i = 0; i < list->count(); ++i) {
        auto* row = dynamic_cast<CHVListItem*>(list->item(i));
        if (row && !row->isHidden() && row->getSessionID() == handedRoom) {
            list->scrollToItem(row);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(row).center());
        }
    }
    const auto openView = [&]() -> CTKSGraphicsView* {
        QWidget* open = colleague->pageMsgPage()->stack()->currentWidget();
        auto* view = open ? open->findChild<CTKSGraphicsView*>() : nullptr;
        return view && view->getSessionId() == handedRoom ? view : nullptr;
    };
    const auto packBubble = [&]() -> CHVChatViewItemPack* {
        CTKSGraphicsView* view = openView();
        for (int i = 0; view && i < view->getCount(); ++i) {
            if (auto* pack = dynamic_cast<CHVChatViewItemPack*>(view->getItem(i)))
                return pack;
        }
        return nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(packBubble(), kStepMs);
    const QString desc = packBubble()->description();
    QVERIFY2(!desc.isEmpty() && !desc.startsWith(QStringLiteral("我：")) && !desc.contains(QStringLiteral("】：")),
        qPrintable(desc));

    CTKSGraphicsView* view = openView();
    view->ensureVisible(packBubble());
    view->viewport()->repaint(); // painting places the card's click region
    const QPoint at = view->mapFromScene(packBubble()->mapToScene(packBubble()->getContentRect().center()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    const auto packDialog = []() -> PackMessageDlg* {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<PackMessageDlg*>(widget); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(packDialog(), kStepMs);
    QCOMPARE(packDialog()->roomId(), organRoom);
    const auto packedLines = [&] {
        QStringList texts;
        CTKSGraphicsView* lines = packDialog() ? packDialog()->chatView() : nullptr;
        for (int i = 0; lines && i < lines->getCount(); ++i) {
            if (auto* text = dynamic_cast<CHVChatViewItemText*>(lines->getItem(i)))
                texts << text->text();
        }
        return texts;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(packedLines().size() == chosen.size(),
        qPrintable(packedLines().join(QLatin1Char('\n')) + QLatin1Char('\n') + m_standin.output().right(3000)), kStepMs);
    for (const QString& id : chosen)
        QVERIFY2(packDialog()->session()->getMessage(id), qPrintable(id));
    packDialog()->close();

    QVERIFY2(wang->errors().isEmpty(), qPrintable(wang->report()));
    QVERIFY2(wang->boxes().isEmpty(), qPrintable(wang->boxes().join(QLatin1Char('\n'))));
    QVERIFY(endProgram(*wang));
    QVERIFY2(!m_standin.output().contains(QLatin1String("no such service here")), qPrintable(m_standin.output()));
}

void TstE2eFlow::aNewChatCountsItsFirstLine()
{
    const QString groupRoom = QStringLiteral("jzt_1_standin_partners");
    const QString newRoom = QStringLiteral("organ_0_102_102_1004_1003"); // 王芳 and 刘洋, colleagues
    CTKSMainWindow* colleague = CTKSMainWindow::instance();
    QVERIFY(colleague && colleague->pageMsgPage());
    QVERIFY(!ChatSession::findSession(newRoom));
    const int totalBefore = messageTotal(colleague);
    auto wang = startProgram(QStringLiteral("wangfang"));
    QVERIFY(wang);

    // 王芳 starts a chat with her colleague 刘洋 from the group's member
    // panel and writes twice; he had no such conversation.
    QVERIFY2(QTest::qWaitFor([&] { return wang->rowIds().contains(groupRoom); }, kStepMs), qPrintable(wang->report()));
    wang->command(QStringLiteral("click ") + groupRoom);
    QTRY_VERIFY_WITH_TIMEOUT(wang->has(QStringLiteral("open ") + groupRoom), kStepMs);
    wang->command(QStringLiteral("member-chat bu1004a213"));
    QTRY_VERIFY2_WITH_TIMEOUT(wang->has(QStringLiteral("open ") + newRoom), qPrintable(wang->report()), kStepMs);
    const QString first = QStringLiteral("转发一：客户要二十套刹车片");
    const QString second = QStringLiteral("转发二：周三前报价");
    wang->command(QStringLiteral("send ") + first);
    QVERIFY(QTest::qWaitFor([&] { return wang->shows(first); }, kStepMs));
    wang->command(QStringLiteral("send ") + second);
    QVERIFY(QTest::qWaitFor([&] { return wang->shows(second); }, kStepMs));

    // Both lines are unread for him, the one that brought the chat too.
    QVERIFY2(QTest::qWaitFor([&] { return linesToRead(newRoom) == 2; }, kStepMs), qPrintable(wang->report()));
    QTRY_COMPARE_WITH_TIMEOUT(drawnBadge(colleague, newRoom), 2, kStepMs);
    QCOMPARE(ChatSession::findSession(newRoom)->getInc(), 2u);
    QTRY_COMPARE_WITH_TIMEOUT(messageTotal(colleague), totalBefore + 2, kStepMs);

    QVERIFY2(wang->errors().isEmpty(), qPrintable(wang->report()));
    QVERIFY(endProgram(*wang));
}

void TstE2eFlow::firstLoginInANewHomeShowsWhatCameWhileAway()
{
    const QString groupRoom = QStringLiteral("jzt_1_standin_partners"); // 华东江南采购群
    const QString organRoom = QStringLiteral("organ_0_102_101_1003_1001"); // 张伟 and 王芳
    // 王芳 has been in (what the server kept for her is delivered) and said
    // something in the group, her read point there, then is away. Whether
    // the lines kept for her or the room's history reach the new computer
    // first, the lines past that point are the same.
    const auto archived = [this](const QString& line) {
        QFile archive(m_standin.statePath(QStringLiteral("room-archive.jsonl")));
        return archive.open(QIODevice::ReadOnly) && QString::fromUtf8(archive.readAll()).contains(line);
    };
    const QString here = QStringLiteral("新电脑：在");
    {
        auto wang = startProgram(QStringLiteral("wangfang"));
        QVERIFY(wang);
        QVERIFY2(QTest::qWaitFor([&] { return wang->rowIds().contains(groupRoom); }, kStepMs), qPrintable(wang->report()));
        wang->command(QStringLiteral("click ") + groupRoom);
        QTRY_VERIFY_WITH_TIMEOUT(wang->has(QStringLiteral("open ") + groupRoom), kStepMs);
        wang->command(QStringLiteral("send ") + here);
        QVERIFY2(QTest::qWaitFor([&] { return archived(here); }, kStepMs), qPrintable(wang->report()));
        QVERIFY(endProgram(*wang));
    }

    // 张伟 writes twice in the group meanwhile.
    auto zhang = startProgram(QStringLiteral("zhangwei"));
    QVERIFY(zhang);
    QVERIFY2(QTest::qWaitFor([&] { return zhang->rowIds().contains(groupRoom); }, kStepMs), qPrintable(zhang->report()));
    zhang->command(QStringLiteral("click ") + groupRoom);
    QTRY_VERIFY_WITH_TIMEOUT(zhang->has(QStringLiteral("open ") + groupRoom), kStepMs);
    const QString first = QStringLiteral("新电脑一：调价");
    const QString second = QStringLiteral("新电脑二：盘库");
    zhang->command(QStringLiteral("send ") + first);
    QVERIFY(QTest::qWaitFor([&] { return zhang->shows(first); }, kStepMs));
    zhang->command(QStringLiteral("send ") + second);
    QVERIFY(QTest::qWaitFor([&] { return zhang->shows(second); }, kStepMs));
    QVERIFY2(QTest::qWaitFor([&] { return archived(second); }, kStepMs), qPrintable(zhang->report()));

    // She logs in on a new computer (a base folder never used): the group's
    // row shows the newest line and both as unread.
    auto wang = startProgram(QStringLiteral("wangfang"));
    QVERIFY(wang);
    QVERIFY2(QTest::qWaitFor([&] { return wang->badge(groupRoom) == 2; }, kStepMs),
        qPrintable(wang->rows().join(QLatin1Char('\n')) + QLatin1Char('\n') + wang->report()));
    QVERIFY2(wang->preview(groupRoom).contains(second), qPrintable(wang->preview(groupRoom)));
    // Opened, it shows each line once and the badge goes.
    wang->command(QStringLiteral("click ") + groupRoom);
    QTRY_VERIFY_WITH_TIMEOUT(wang->has(QStringLiteral("open ") + groupRoom), kStepMs);
    QVERIFY2(QTest::qWaitFor([&] { return wang->timesShown(first) == 1 && wang->timesShown(second) == 1; }, kStepMs),
        qPrintable(wang->report()));
    QCOMPARE(wang->badge(groupRoom), 0);

    // She answers there. Lines she gets afterwards but never opens are
    // unread there; the next new computer, where only the room's history
    // brings them, shows the newest of them without a badge: read state
    // stays on the computer that had the lines.
    const QString answer = QStringLiteral("新电脑：收到");
    wang->command(QStringLiteral("send ") + answer);
    QVERIFY2(QTest::qWaitFor([&] { return zhang->shows(answer); }, kStepMs), qPrintable(zhang->report()));
    wang->command(QStringLiteral("click ") + organRoom);
    QTRY_VERIFY_WITH_TIMEOUT(wang->has(QStringLiteral("open ") + organRoom), kStepMs);
    const QString unopened = QStringLiteral("新电脑三：未读");
    const QString unopenedToo = QStringLiteral("新电脑四：也未读");
    zhang->command(QStringLiteral("send ") + unopened);
    QVERIFY2(QTest::qWaitFor([&] { return wang->badge(groupRoom) == 1; }, kStepMs), qPrintable(wang->report()));
    zhang->command(QStringLiteral("send ") + unopenedToo);
    QVERIFY2(QTest::qWaitFor([&] { return wang->badge(groupRoom) == 2; }, kStepMs), qPrintable(wang->report()));
    QVERIFY2(wang->errors().isEmpty(), qPrintable(wang->report()));
    QVERIFY(endProgram(*wang));
    wang = startProgram(QStringLiteral("wangfang"));
    QVERIFY(wang);
    QVERIFY2(QTest::qWaitFor([&] { return wang->rowIds().contains(groupRoom); }, kStepMs), qPrintable(wang->report()));
    QVERIFY2(QTest::qWaitFor([&] { return wang->preview(groupRoom).contains(unopenedToo); }, kStepMs),
        qPrintable(wang->preview(groupRoom) + QLatin1Char('\n') + wang->report()));
    QCOMPARE(wang->badge(groupRoom), 0);
    // The 消息 total is what the page shows: the rows' badges and the news
    // entry's mark.
    QString page;
    QVERIFY2(QTest::qWaitFor([&] { return wang->tabAddsUpThePage(&page); }, kStepMs), qPrintable(page));

    QVERIFY2(zhang->errors().isEmpty(), qPrintable(zhang->report()));
    QVERIFY2(wang->errors().isEmpty(), qPrintable(wang->report()));
    QVERIFY(endProgram(*zhang));
    QVERIFY(endProgram(*wang));
    QVERIFY2(!m_standin.output().contains(QLatin1String("no such service here")), qPrintable(m_standin.output()));
}

void TstE2eFlow::aRoomNeverReadCountsAlikeWhicheverComesFirst()
{
    const QString room = QStringLiteral("jzt_1_e2e_neverread");
    const QString wangId = QStringLiteral("bu1003a") + m_standin.group();
    const auto archived = [this](const QString& line) {
        QFile archive(m_standin.statePath(QStringLiteral("room-archive.jsonl")));
        return archive.open(QIODevice::ReadOnly) && QString::fromUtf8(archive.readAll()).contains(line);
    };
    // The lines the chat server keeps for her while she is away, all sent.
    const auto nothingKept = [this, wangId] {
        QDirIterator stores(m_standin.statePath(QStringLiteral("prosody/data")), { wangId + QStringLiteral(".list") },
            QDir::Files, QDirIterator::Subdirectories);
        while (stores.hasNext()) {
            const QFileInfo store(stores.next());
            if (store.path().endsWith(QLatin1String("/offline")) && store.size() > 0)
                return false;
        }
        return true;
    };
    // 张伟, on a client of his own, makes a group with 王芳 and writes in it.
    QTemporaryDir contactHome;
    const auto contactProgram = startContact(contactHome.path());
    QVERIFY(contactProgram);
    ChildProcess& contact = *contactProgram;
    int posted = 0;
    const auto post = [&] {
        ++posted;
        const QString text = QStringLiteral("未读群第%1条").arg(posted);
        contact.write(QStringLiteral("send %1 neverread-%2 %3").arg(room).arg(posted).arg(text));
        return text;
    };

    // She is in, on her first computer, and leaves the lines unread there.
    {
        auto wang = startProgram(QStringLiteral("wangfang"));
        QVERIFY(wang);
        contact.write(QStringLiteral("room %1 %2 未读群").arg(room, wangId));
        QVERIFY2(QTest::qWaitFor([&] { return contact.hasLine(QStringLiteral("room %1 ok").arg(room)); }, kStepMs),
            qPrintable(contact.report()));
        post();
        post();
        QVERIFY2(QTest::qWaitFor([&] { return wang->badge(room) == 2; }, kStepMs),
            qPrintable(wang->rows().join(QLatin1Char('\n')) + QLatin1Char('\n') + wang->report()));
        QVERIFY(endProgram(*wang));
    }
    // Two more while she is away: the chat server keeps them for her. In a
    // later second: the room's join asks its history since the second of
    // the newest line a client has, which would bring the first two again.
    const qint64 secondOfTheFirst = QDateTime::currentSecsSinceEpoch();
    QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > secondOfTheFirst, kStepMs);
    post();
    const QString fourth = post();
    QVERIFY2(QTest::qWaitFor([&] { return archived(fourth) && !nothingKept(); }, kStepMs), qPrintable(contact.report()));

    // A new computer where the kept lines come first: the room's history
    // waits until they are listed. The kept lines count; the two before
    // them came to the first computer, unread there, and do not.
    QVERIFY(m_standin.hold(QStringLiteral("wangfang"), QStringLiteral("history"), true, kStepMs));
    {
        auto wang = startProgram(QStringLiteral("wangfang"));
        QVERIFY(wang);
        QVERIFY2(QTest::qWaitFor([&] { return wang->badge(room) == 2; }, kStepMs),
            qPrintable(wang->rows().join(QLatin1Char('\n')) + QLatin1Char('\n') + wang->report()));
        QVERIFY(m_standin.hold(QStringLiteral("wangfang"), QStringLiteral("history"), false, kStepMs));
        QVERIFY2(QTest::qWaitFor([&] { return wang->preview(room).contains(QStringLiteral("未读群第4条")); }, kStepMs),
            qPrintable(wang->preview(room) + QLatin1Char('\n') + wang->report()));
        QCOMPARE(wang->badge(room), 2);
        QVERIFY2(wang->errors().isEmpty(), qPrintable(wang->report()));
        QVERIFY(endProgram(*wang));
    }

    // One more while she is away, and a new computer whose connection drops
    // before the kept line comes: the stream is resumed, so the kept line is
    // still to come on it and the room's history still waits for it. Once it
    // comes it counts once, and the history after it counts nothing again.
    const QString fifth = post();
    QVERIFY2(QTest::qWaitFor([&] { return archived(fifth) && !nothingKept(); }, kStepMs), qPrintable(contact.report()));
    QVERIFY(m_standin.hold(QStringLiteral("wangfang"), QStringLiteral("offline"), true, kStepMs));
    // Held on, the flows after this one would wait for kept lines that never come.
    const auto release
        = qScopeGuard([this] { m_standin.hold(QStringLiteral("wangfang"), QStringLiteral("offline"), false, kStepMs); });
    {
        auto wang = startProgram(QStringLiteral("wangfang"));
        QVERIFY(wang);
        const auto stateLines = [&](const QString& state) {
            return wang->child().output().count(QStringLiteral("\nstate ") + state + QLatin1Char('\n'));
        };
        QTRY_VERIFY2_WITH_TIMEOUT(stateLines(QStringLiteral("在线")) > 0, qPrintable(wang->report()), kStepMs);
        wang->command(QStringLiteral("drop-connection"));
        QTRY_VERIFY2_WITH_TIMEOUT(stateLines(QStringLiteral("在线")) > 1, qPrintable(wang->report()), kStepMs);
        // The room's history waits for the kept lines while the session lasts.
        QTest::qWait(1000);
        QVERIFY2(!wang->rowIds().contains(room) || !wang->preview(room).contains(fifth), qPrintable(wang->report()));
        QVERIFY(!nothingKept());
        QVERIFY(m_standin.hold(QStringLiteral("wangfang"), QStringLiteral("offline"), false, kStepMs));
        QVERIFY2(QTest::qWaitFor(nothingKept, kStepMs), qPrintable(wang->report()));
        QVERIFY2(QTest::qWaitFor([&] { return wang->rowIds().contains(room); }, kStepMs), qPrintable(wang->report()));
        QVERIFY2(QTest::qWaitFor([&] { return wang->preview(room).contains(fifth); }, kStepMs),
            qPrintable(wang->preview(room) + QLatin1Char('\n') + wang->report()));
        QVERIFY2(QTest::qWaitFor([&] { return wang->badge(room) == 1; }, kStepMs),
            qPrintable(wang->rows().join(QLatin1Char('\n')) + QLatin1Char('\n') + wang->report()));
        // A line after the kept one, on the same stream: once it counts, the
        // kept line has been taken in.
        const QString last = post();
        QVERIFY2(QTest::qWaitFor([&] { return wang->preview(room).contains(last); }, kStepMs),
            qPrintable(wang->rows().join(QLatin1Char('\n')) + QLatin1Char('\n') + wang->report()));
        QCOMPARE(wang->badge(room), 2);
        QVERIFY2(wang->errors().isEmpty(), qPrintable(wang->report()));
        QVERIFY(endProgram(*wang));
    }
    contact.write(QStringLiteral("quit"));
    contact.process().waitForFinished(10000);
    QVERIFY2(!m_standin.output().contains(QLatin1String("no such service here")), qPrintable(m_standin.output()));
}

void TstE2eFlow::aComputerSheComesBackToGetsWhatAnotherTook_data()
{
    QTest::addColumn<int>("taken");
    // More than a page of the history's.
    QTest::newRow("a page and more") << 160;
    // More than the pages asked at login: the rest is marked in the room
    // and fetched as she scrolls up to it.
    QTest::newRow("past the bound") << 1160;
}

// Two computers of one user: what came while the first was away, the
// second took from the server's offline store. Back on the first, the room
// asks for what is newer than its newest line, page by page: its row shows
// the newest line without a badge, and every line is stored once, in the
// order written, also after a restart; past the pages' bound, every line
// is reachable in order by scrolling the room.
void TstE2eFlow::aComputerSheComesBackToGetsWhatAnotherTook()
{
    QFETCH(int, taken);
    const QString room = QStringLiteral("jzt_1_e2e_twohomes%1").arg(taken);
    const QString wangId = QStringLiteral("bu1003a") + m_standin.group();
    const QString zhangId = QStringLiteral("bu1001a") + m_standin.group();
    const int kTaken = taken;
    // The pages asked at login, and the lines of a room a run reads in
    // from its store.
    constexpr int kBound = 1000;
    constexpr int kPage = 100;
    constexpr int kHeldAtLogin = 1000;
    const auto archived = [this](const QString& line) {
        QFile archive(m_standin.statePath(QStringLiteral("room-archive.jsonl")));
        return archive.open(QIODevice::ReadOnly) && QString::fromUtf8(archive.readAll()).contains(line);
    };
    QTemporaryDir contactHome;
    const auto contactProgram = startContact(contactHome.path());
    QVERIFY(contactProgram);
    ChildProcess& contact = *contactProgram;
    QStringList keys;
    const auto post = [&](const QString& text) {
        // Keyed in the sender's scheme: the key is the line's id.
        keys << QStringLiteral("%1_twohomes%2-%3").arg(zhangId).arg(taken).arg(keys.size());
        contact.write(QStringLiteral("send %1 %2 %3").arg(room, keys.constLast(), text));
    };

    // Computer A: she reads the room's first line there, and quits.
    QTemporaryDir homeA;
    {
        auto wang = startProgram(QStringLiteral("wangfang"), homeA.path());
        QVERIFY(wang);
        contact.write(QStringLiteral("room %1 %2 两台电脑").arg(room, wangId));
        QVERIFY2(QTest::qWaitFor([&] { return contact.hasLine(QStringLiteral("room %1 ok").arg(room)); }, kStepMs),
            qPrintable(contact.report()));
        post(QStringLiteral("两台电脑：开始"));
        QVERIFY2(QTest::qWaitFor([&] { return wang->badge(room) == 1; }, kStepMs), qPrintable(wang->report()));
        wang->command(QStringLiteral("click ") + room);
        QTRY_VERIFY_WITH_TIMEOUT(wang->has(QStringLiteral("open ") + room), kStepMs);
        QTRY_COMPARE_WITH_TIMEOUT(wang->badge(room), 0, kStepMs);
        QVERIFY(endProgram(*wang));
    }
    // While she is away from every computer.
    for (int n = 1; n <= kTaken; ++n)
        post(QStringLiteral("两台第%1条").arg(n));
    const QString newest = QStringLiteral("两台第%1条").arg(kTaken);
    QVERIFY2(QTest::qWaitFor([&] { return archived(newest); }, kStepMs), qPrintable(contact.report()));

    // Computer B, new: the server hands it what it kept for her.
    {
        auto wang = startProgram(QStringLiteral("wangfang"));
        QVERIFY(wang);
        QVERIFY2(QTest::qWaitFor([&] { return wang->badge(room) == kTaken; }, kStepMs),
            qPrintable(wang->rows().join(QLatin1Char('\n')) + QLatin1Char('\n') + wang->report()));
        QVERIFY(endProgram(*wang));
    }

    // Back on A, twice: the newest line without a badge, every line stored.
    const auto storedKeys = [&] { return storedRoomIds(homeA.path(), room); };
    const QString ours = QStringLiteral("_twohomes%1-").arg(taken);
    QStringList posted { QStringLiteral("两台电脑：开始") };
    for (int n = 1; n <= kTaken; ++n)
        posted << QStringLiteral("两台第%1条").arg(n);
    for (int run = 0; run < 2; ++run) {
        auto wang = startProgram(QStringLiteral("wangfang"), homeA.path());
        QVERIFY(wang);
        QVERIFY2(QTest::qWaitFor([&] { return wang->preview(room).contains(newest); }, kStepMs),
            qPrintable(QStringLiteral("run %1: ").arg(run) + wang->preview(room) + QLatin1Char('\n') + wang->report()));
        QCOMPARE(wang->badge(room), 0);
        QVERIFY2(wang->errors().isEmpty(), qPrintable(wang->report()));
        // Past the bound, the pages take a while after the newest line
        // shows (the join's history may bring it first).
        if (kTaken > kBound && run == 0) {
            QTRY_VERIFY_WITH_TIMEOUT(storedKeys().filter(ours).size() > kBound - kPage, kStepMs);
        }
        if (kTaken > kBound && run == 1) {
            // Scrolled up, half a screen at a time, to the gap's mark and on
            // until its lines are in: the room shows its lines once, in
            // order, the gap's among them.
            wang->command(QStringLiteral("click ") + room);
            QTRY_VERIFY_WITH_TIMEOUT(wang->has(QStringLiteral("open ") + room), kStepMs);
            QVERIFY2(QTest::qWaitFor([&] { return wang->chatUp() == 1; }, kStepMs), qPrintable(wang->report()));
            QVERIFY2(QTest::qWaitFor([&] { return wang->chatUp() == 0; }, kStepMs * 2), qPrintable(wang->report()));
            // On up to its first line: the older lines come as she scrolls.
            QVERIFY2(QTest::qWaitFor([&] { return wang->chatTop(); }, kStepMs * 2), qPrintable(wang->report()));
            QStringList texts;
            for (const QString& line : wang->ask(QStringLiteral("shown"), QStringLiteral("shown-end"))) {
                if (line.contains(QStringLiteral("两台")))
                    texts << line.section(QLatin1Char(' '), 2);
            }
            // As far back as a run reads its store in (the room's notices
            // take some of that), and across the gap: nothing skipped.
            QVERIFY2(texts.size() > kHeldAtLogin - kPage, qPrintable(QString::number(texts.size())));
            const QStringList tail = posted.mid(posted.size() - texts.size());
            int same = 0;
            while (same < texts.size() && texts.at(same) == tail.at(same))
                ++same;
            QVERIFY2(same == texts.size(),
                qPrintable(QStringList(texts.mid(same, 3)).join(QLatin1Char(',')) + QStringLiteral(" where ")
                    + QStringList(tail.mid(same, 3)).join(QLatin1Char(',')) + QStringLiteral(" at %1 of %2").arg(same).arg(texts.size())));
            QVERIFY2(wang->errors().isEmpty(), qPrintable(wang->report()));
        }
        QVERIFY(endProgram(*wang));
        // The room's own notices aside: every line once, in order; past the
        // bound, the first pages and the newest page, the rest left to
        // scrolling.
        const QStringList stored = storedKeys().filter(ours);
        if (kTaken <= kBound) {
            QCOMPARE(stored, keys);
        } else if (run == 0) {
            // The first pages from her newest line on (a page's last
            // millisecond may be asked again), then the room's newest
            // page, the lines between left out.
            int pages = 0;
            while (pages < stored.size() && stored.at(pages) == keys.at(pages))
                ++pages;
            QVERIFY2(pages > kBound - kPage && pages <= kBound, qPrintable(QString::number(pages)));
            const QStringList newestPage = stored.mid(pages);
            QVERIFY2(!newestPage.isEmpty() && newestPage.size() <= kPage, qPrintable(QString::number(newestPage.size())));
            QCOMPARE(newestPage, keys.mid(keys.size() - newestPage.size()));
        }
    }
    contact.write(QStringLiteral("quit"));
    contact.process().waitForFinished(10000);
}

// A room of more lines than the store keeps on opening: opened, it keeps its
// newest lines and marks what lies above them as not held; after a restart,
// scrolled up, every line of the room comes back in order, once each, up to
// the first one posted.
void TstE2eFlow::aTrimmedRoomIsReachedToItsFirstLineAfterARestart()
{
    const QString room = QStringLiteral("jzt_1_e2e_trimmed");
    const QString wangId = QStringLiteral("bu1003a") + m_standin.group();
    const QString prefix = QStringLiteral("修剪");
    constexpr int kLines = 1160;
    // What the store keeps of a room opened with more than 500 lines.
    constexpr int kKeptOnOpening = 100;
    // The room's lines in the store, its own notices aside.
    const QString ours = QStringLiteral("_%1-").arg(room);
    QTemporaryDir contactHome;
    auto contact = startContact(contactHome.path());
    QVERIFY(contact);
    // Made while she is away, every line of it posted then.
    contact->write(QStringLiteral("room %1 %2 修剪群").arg(room, wangId));
    QVERIFY2(QTest::qWaitFor([&] { return contact->hasLine(QStringLiteral("room %1 ok").arg(room)); }, kStepMs),
        qPrintable(contact->report()));
    QStringList posted;
    QStringList keys;
    QVERIFY(postBacklog(*contact, room, prefix, kLines, &posted, &keys));

    QTemporaryDir home;
    {
        auto wang = startProgram(QStringLiteral("wangfang"), home.path());
        QVERIFY(wang);
        QStringList stored;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         stored = storedRoomIds(home.path(), room).filter(ours);
                         return stored == keys;
                     },
                     kProgramStartMs),
            qPrintable(whereTheyPart(stored, keys) + QLatin1Char('\n') + wang->report()));
        // Every line is stored before the catch-up is done with them (kept
        // lines are stored again with the history's millisecond): opened
        // meanwhile, the room is trimmed under the catch-up's feet.
        QVERIFY2(QTest::qWaitFor([&] { return !wang->catchingUp(room); }, kProgramStartMs), qPrintable(wang->report()));
        wang->command(QStringLiteral("click ") + room);
        QTRY_VERIFY_WITH_TIMEOUT(wang->has(QStringLiteral("open ") + room), kStepMs);
        QStringList kept;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         kept = storedRoomIds(home.path(), room).filter(ours);
                         return kept == keys.mid(kLines - kKeptOnOpening);
                     },
                     kStepMs),
            qPrintable(whereTheyPart(kept, keys.mid(kLines - kKeptOnOpening))));
        QVERIFY2(wang->errors().isEmpty(), qPrintable(wang->report()));
        QVERIFY(endProgram(*wang));
    }

    // Started again in the same home and scrolled up, half a screen at a
    // time, until it shows its first line with nothing left to fetch.
    auto wang = startProgram(QStringLiteral("wangfang"), home.path());
    QVERIFY(wang);
    QVERIFY2(QTest::qWaitFor([&] { return wang->rowIds().contains(room); }, kStepMs), qPrintable(wang->report()));
    wang->command(QStringLiteral("click ") + room);
    QTRY_VERIFY_WITH_TIMEOUT(wang->has(QStringLiteral("open ") + room), kStepMs);
    QStringList texts;
    const auto shownLines = [&] {
        texts.clear();
        for (const QString& line : wang->ask(QStringLiteral("shown"), QStringLiteral("shown-end"))) {
            if (line.contains(prefix + QStringLiteral("第")))
                texts << line.section(QLatin1Char(' '), 2);
        }
        return texts.size();
    };
    QVERIFY2(QTest::qWaitFor([&] { return wang->chatTop() && wang->chatUp() == 0 && shownLines() >= kLines; },
                 kProgramStartMs),
        qPrintable(QStringLiteral("%1 of %2 shown\n").arg(texts.size()).arg(kLines) + wang->report()));
    int same = 0;
    while (same < texts.size() && same < posted.size() && texts.at(same) == posted.at(same))
        ++same;
    QVERIFY2(same == posted.size() && texts.size() == posted.size(),
        qPrintable(QStringList(texts.mid(same, 3)).join(QLatin1Char(',')) + QStringLiteral(" where ")
            + QStringList(posted.mid(same, 3)).join(QLatin1Char(','))
            + QStringLiteral(" at %1 of %2 shown").arg(same).arg(texts.size())));
    QVERIFY2(wang->errors().isEmpty(), qPrintable(wang->report()));
    QVERIFY(endProgram(*wang));
    contact->write(QStringLiteral("quit"));
    contact->process().waitForFinished(10000);
}

// More lines come to a room while she is away from every computer than the
// chat server's offline store keeps for her: it keeps the first 10,000 and
// refuses the rest, which only the room's history has. A new home counts
// every line once and holds every one of them.
void TstE2eFlow::aNewHomeCountsEveryLinePastTheServersStore()
{
    const QString room = QStringLiteral("jzt_1_e2e_fullstore");
    const QString wangId = QStringLiteral("bu1003a") + m_standin.group();
    // The server's store takes 10,000 lines a user.
    constexpr int kLines = 10100;
    const QString ours = QStringLiteral("_%1-").arg(room);
    QTemporaryDir contactHome;
    auto contact = startContact(contactHome.path());
    QVERIFY(contact);
    contact->write(QStringLiteral("room %1 %2 满库群").arg(room, wangId));
    QVERIFY2(QTest::qWaitFor([&] { return contact->hasLine(QStringLiteral("room %1 ok").arg(room)); }, kStepMs),
        qPrintable(contact->report()));
    QStringList posted;
    QStringList keys;
    QVERIFY(postBacklog(*contact, room, QStringLiteral("满库"), kLines, &posted, &keys));
    contact->write(QStringLiteral("quit"));
    contact->process().waitForFinished(10000);

    auto wang = startProgram(QStringLiteral("wangfang"));
    QVERIFY(wang);
    QVERIFY2(QTest::qWaitFor([&] { return wang->badge(room) == kLines; }, kProgramStartMs),
        qPrintable(wang->rows().join(QLatin1Char('\n')) + QLatin1Char('\n') + wang->report()));
    // Every line held once. Lines of one millisecond that came by two roads
    // are held in the order they came, not always the order posted.
    const QSet<QString> every(keys.cbegin(), keys.cend());
    QStringList stored;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     stored = storedRoomIds(wang->home(), room).filter(ours);
                     return stored.size() == kLines && QSet<QString>(stored.cbegin(), stored.cend()) == every;
                 },
                 kProgramStartMs),
        qPrintable(QString::number(stored.size()) + QLatin1Char('\n') + wang->report()));
    QVERIFY2(wang->preview(room).contains(posted.constLast()), qPrintable(wang->preview(room)));
    // Once each: nothing counted again once all are in.
    QCOMPARE(wang->badge(room), kLines);
    QString page;
    QVERIFY2(QTest::qWaitFor([&] { return wang->tabAddsUpThePage(&page); }, kStepMs), qPrintable(page));
    QVERIFY2(wang->errors().isEmpty(), qPrintable(wang->report()));
    QVERIFY(endProgram(*wang));
}

// Lines kept for her while she was away stream in at her login, and her
// chat connection is cut in the middle of them, at a moment chosen here
// (early, in the middle, late): back by itself, the program holds every
// line once and counts every one, none seen on any computer. The moments
// come from a seed printed with them; QUORVEL_E2E_CUT_SEED replays them.
void TstE2eFlow::aLoginCutWhileItsKeptLinesStreamLosesNone_data()
{
    QTest::addColumn<int>("moment");
    const quint32 seed = qEnvironmentVariableIsSet("QUORVEL_E2E_CUT_SEED")
        ? qgetenv("QUORVEL_E2E_CUT_SEED").toUInt()
        : static_cast<quint32>(QDateTime::currentMSecsSinceEpoch());
    QRandomGenerator random(seed);
    // Stored lines of the 9,000 at the cut, within each band. The late one
    // leaves 2,000 lines to come: on a loaded machine one read of the stream
    // brings well over a thousand, and a cut after the last is no cut.
    const int early = 300 + static_cast<int>(random.bounded(2200));
    const int middle = 3500 + static_cast<int>(random.bounded(2000));
    const int late = 6000 + static_cast<int>(random.bounded(1000));
    qInfo("cut moments %d, %d, %d (QUORVEL_E2E_CUT_SEED=%u)", early, middle, late, seed);
    QTest::newRow("early") << early;
    QTest::newRow("middle") << middle;
    QTest::newRow("late") << late;
}

void TstE2eFlow::aLoginCutWhileItsKeptLinesStreamLosesNone()
{
    QFETCH(int, moment);
    const QString room = QStringLiteral("jzt_1_e2e_cut%1").arg(QTest::currentDataTag());
    const QString wangId = QStringLiteral("bu1003a") + m_standin.group();
    constexpr int kLines = 9000;
    const QString ours = QStringLiteral("_%1-").arg(room);
    QTemporaryDir contactHome;
    auto contact = startContact(contactHome.path());
    QVERIFY(contact);
    contact->write(QStringLiteral("room %1 %2 断线群").arg(room, wangId));
    QVERIFY2(QTest::qWaitFor([&] { return contact->hasLine(QStringLiteral("room %1 ok").arg(room)); }, kStepMs),
        qPrintable(contact->report()));
    QStringList posted;
    QStringList keys;
    QVERIFY(postBacklog(*contact, room, QStringLiteral("断线"), kLines, &posted, &keys));
    contact->write(QStringLiteral("quit"));
    contact->process().waitForFinished(10000);

    auto wang = startProgram(QStringLiteral("wangfang"));
    QVERIFY(wang);
    const auto stateLines = [&](const QString& state) {
        return wang->child().output().count(QStringLiteral("\nstate ") + state + QLatin1Char('\n'));
    };
    const int online = stateLines(QStringLiteral("在线"));
    int atCut = 0;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     atCut = storedRoomCount(wang->home(), room, ours);
                     return atCut >= moment;
                 },
                 kProgramStartMs),
        qPrintable(QStringLiteral("%1 stored\n").arg(atCut) + wang->report()));
    wang->command(QStringLiteral("drop-connection"));
    qInfo("cut with %d of %d lines stored (asked at %d)", atCut, kLines, moment);
    // Else the cut fell on an idle stream, which tries nothing here.
    QVERIFY2(atCut < kLines, "every kept line was stored before the cut");
    QTRY_VERIFY2_WITH_TIMEOUT(stateLines(QStringLiteral("离线")) > 0, qPrintable(wang->report()), kStepMs);
    QTRY_VERIFY2_WITH_TIMEOUT(stateLines(QStringLiteral("在线")) > online, qPrintable(wang->report()), kProgramStartMs);

    // Every line held once, each counted once: she saw none of them.
    const QSet<QString> every(keys.cbegin(), keys.cend());
    QStringList stored;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     stored = storedRoomIds(wang->home(), room).filter(ours);
                     return stored.size() >= kLines && QSet<QString>(stored.cbegin(), stored.cend()) == every;
                 },
                 kProgramStartMs),
        qPrintable(whereTheyPart(stored, keys) + QLatin1Char('\n') + wang->report()));
    QCOMPARE(stored.size(), kLines);
    QVERIFY2(QTest::qWaitFor([&] { return wang->badge(room) == kLines; }, kStepMs),
        qPrintable(wang->rows().join(QLatin1Char('\n')) + QLatin1Char('\n') + wang->report()));
    QVERIFY2(wang->preview(room).contains(posted.constLast()), qPrintable(wang->preview(room)));
    QString page;
    QVERIFY2(QTest::qWaitFor([&] { return wang->tabAddsUpThePage(&page); }, kStepMs), qPrintable(page));
    QVERIFY2(wang->errors().isEmpty(), qPrintable(wang->report()));
    QVERIFY(endProgram(*wang));
}

void TstE2eFlow::noticesAndNewsOutlastARestart()
{
    QTemporaryDir home;
    auto zhang = startProgram(QStringLiteral("zhangwei"), home.path());
    QVERIFY(zhang);

    // The news entry marks the news; opening the page reads them.
    QVERIFY2(QTest::qWaitFor([&] { return zhang->newsMark() > 0; }, kStepMs), qPrintable(zhang->report()));
    QCOMPARE(zhang->newsMark(true), 0);

    // Notices while the program runs, none opened: a payment with a key, a
    // brand-service notice, a system notice, then a later payment.
    const QString today = QDateTime::currentDateTimeUtc().addSecs(8 * 3600).date().toString(Qt::ISODate);
    struct Notice
    {
        int noticeType;
        const char* time;
        const char* content;
        const char* distinct;
    };
    const Notice notices[] = {
        { 500, "14:42:00", "付款一：订单已付款", "pay-1" },
        { 600, "14:45:00", "汇仓通：货已入库", "" },
        { 300, "14:46:00", "系统：今晚维护", "" },
        { 500, "14:50:00", "付款二：尾款已付", "" },
    };
    for (const Notice& notice : notices) {
        QVariantMap params { { "roomId", "" } };
        if (*notice.distinct)
            params.insert(QStringLiteral("distinct"), QString::fromUtf8(notice.distinct));
        const QVariantMap fields { { "noticeType", notice.noticeType }, { "busiType", "NOTE_1" },
            { "title", QStringLiteral("通知") }, { "content", QString::fromUtf8(notice.content) },
            { "createTime", today + QLatin1Char(' ') + QString::fromLatin1(notice.time) }, { "params", params } };
        const QVariantMap result = m_standin.push({ { "to", "zhangwei" }, { "notice", fields } }, kStepMs);
        QVERIFY2(result.value(QStringLiteral("pushed")).toBool(), qPrintable(result.value("reason").toString()));
    }
    const QString payments = QStringLiteral("pushSession_500");
    const QString brand = QStringLiteral("pushSession_600");
    const QString system = QStringLiteral("pushSession_300");
    const auto badgesKept = [&](Program& program) {
        return program.badge(payments) == 2 && program.badge(brand) == 1 && program.badge(system) == 1;
    };
    QVERIFY2(QTest::qWaitFor([&] { return badgesKept(*zhang); }, kStepMs),
        qPrintable(zhang->rows().join(QLatin1Char('\n')) + QLatin1Char('\n') + zhang->report()));
    QCOMPARE(zhang->timeText(payments), QStringLiteral("14:50"));
    const int checksBefore = m_standin.output().count(QStringLiteral("news check by zhangwei since"));
    QVERIFY(endProgram(*zhang));
    zhang.reset();

    // Started again: each row keeps its badge, its newest notice and that
    // notice's time, and is listed by it; the tab counts them.
    zhang = startProgram(QStringLiteral("zhangwei"), home.path());
    QVERIFY(zhang);
    QVERIFY2(QTest::qWaitFor([&] { return badgesKept(*zhang); }, kStepMs),
        qPrintable(zhang->rows().join(QLatin1Char('\n')) + QLatin1Char('\n') + zhang->report()));
    QCOMPARE(zhang->timeText(payments), QStringLiteral("14:50"));
    QCOMPARE(zhang->timeText(brand), QStringLiteral("14:45"));
    QVERIFY2(zhang->preview(payments).contains(QStringLiteral("尾款已付")), qPrintable(zhang->preview(payments)));
    const QStringList ids = zhang->rowIds();
    QVERIFY2(ids.indexOf(payments) < ids.indexOf(system) && ids.indexOf(system) < ids.indexOf(brand),
        qPrintable(ids.join(QLatin1Char(' '))));
    QVERIFY2(
        QTest::qWaitFor([&] { return zhang->total() >= 4; }, kStepMs), qPrintable(QString::number(zhang->total())));
    QString page;
    QVERIFY2(QTest::qWaitFor([&] { return zhang->tabAddsUpThePage(&page); }, kStepMs), qPrintable(page));

    // The news read before are not marked again: the program's first check
    // finds nothing newer.
    QVERIFY2(
        QTest::qWaitFor(
            [&] { return m_standin.output().count(QStringLiteral("news check by zhangwei since")) > checksBefore; },
            kStepMs),
        qPrintable(m_standin.output().right(3000)));
    const QStringList checks
        = m_standin.output().split(QLatin1Char('\n')).filter(QStringLiteral("news check by zhangwei since"));
    QVERIFY2(
        checks.value(checksBefore).endsWith(QStringLiteral(": 0 new")), qPrintable(checks.join(QLatin1Char('\n'))));
    QCOMPARE(zhang->newsMark(), 0);

    QVERIFY2(zhang->errors().isEmpty(), qPrintable(zhang->report()));
    QVERIFY2(zhang->boxes().isEmpty(), qPrintable(zhang->boxes().join(QLatin1Char('\n'))));
    QVERIFY(endProgram(*zhang));
}

void TstE2eFlow::agentKeepsHerRoomsAcrossARestart()
{
    const QString groupRoom = QStringLiteral("jzt_1_standin_partners");
    const QString chatRoom = QStringLiteral("organ_0_102_101_1004_1002"); // 李娜 and 刘洋
    const QString serviceRoom = QStringLiteral("jzt_4_213_bu1004a213"); // 刘洋's service session
    QTemporaryDir home;
    // Her first login in a new home, then the same home again.
    for (int run = 0; run < 2; ++run) {
        auto agent = startProgram(QStringLiteral("lina01"), home.path());
        QVERIFY(agent);
        QMap<QString, QString> titles; // session id -> title as listed
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         titles.clear();
                         for (const QString& row : agent->ask(QStringLiteral("rows"), QStringLiteral("rows-end")))
                             titles.insert(row.section(QLatin1Char(' '), 1, 1), row.section(QLatin1Char(' '), 3));
                         return titles.contains(groupRoom) && titles.contains(chatRoom) && titles.contains(serviceRoom);
                     },
                     kStepMs),
            qPrintable(QStringLiteral("run %1: ").arg(run) + QStringList(titles.keys()).join(QLatin1Char(' '))
                + QLatin1Char('\n') + agent->report()));
        // Each row tells which conversation it is.
        const QStringList shown = titles.values();
        QVERIFY2(QSet<QString>(shown.begin(), shown.end()).size() == shown.size(),
            qPrintable(shown.join(QLatin1Char('|'))));
        // Her chat with 刘洋 shows his waiting line and its time, as any
        // user's first login does, and keeps them; it came before this
        // computer and was kept for nobody: no badge.
        QVERIFY2(QTest::qWaitFor([&] { return agent->preview(chatRoom).contains(QStringLiteral("上次的订单到了")); },
                     kStepMs),
            qPrintable(QStringLiteral("run %1:\n").arg(run) + agent->preview(chatRoom) + QLatin1Char('\n')
                + agent->report()));
        QCOMPARE(agent->badge(chatRoom), 0);
        const QStringList lineTimes { CListItemWidgetData::timeText(m_beforeStart.addSecs(-3600).toMSecsSinceEpoch()),
            CListItemWidgetData::timeText(m_afterStart.addSecs(-3600).toMSecsSinceEpoch()) };
        QVERIFY2(lineTimes.contains(agent->timeText(chatRoom)),
            qPrintable(agent->timeText(chatRoom) + QLatin1Char(' ') + lineTimes.join(QLatin1Char(' '))));
        // The group's lines: only those kept for her while she was away
        // (what earlier flows wrote there) count.
        QVERIFY(!agent->preview(groupRoom).isEmpty());
        QVERIFY2(agent->errors().isEmpty(), qPrintable(agent->report()));
        QVERIFY(endProgram(*agent));
    }
    QVERIFY2(!m_standin.output().contains(QLatin1String("no such service here")), qPrintable(m_standin.output()));
}

void TstE2eFlow::anExpiredLoginLeadsBackIn()
{
    // A community of its own: its restart would end the other flows' logins.
    StandinCommunity community { QStringLiteral(STANDIN_PROGRAM) };
    QVERIFY2(community.start(kStartMs), qPrintable(community.report()));
    const QString user = QStringLiteral("zhangwei");
    const QString room = QStringLiteral("organ_0_102_101_1003_1001"); // 张伟 and 王芳
    const QString expired = QStringLiteral("登录已失效，请重新登录");
    const QString written = QStringLiteral("服务器重启时写的一句");
    auto first = std::make_unique<Program>(user, community.apiUrl(), community.caFile());
    QVERIFY2(QTest::qWaitFor([&] { return first->has(QStringLiteral("login-window")); }, kProgramStartMs),
        qPrintable(first->report()));
    first->command(QStringLiteral("login %1 %2").arg(user, community.password(user)));
    QVERIFY2(QTest::qWaitFor([&] { return first->has(QStringLiteral("online")); }, kProgramStartMs),
        qPrintable(first->report()));
    // A room opens once its row is listed.
    const auto open = [](Program& program, const QString& id) {
        if (!QTest::qWaitFor([&] { return program.rowIds().contains(id); }, kStepMs))
            return false;
        program.command(QStringLiteral("click ") + id);
        return QTest::qWaitFor([&] { return program.has(QStringLiteral("open ") + id); }, kStepMs);
    };
    // A line begun in the group and left there, then the chat with 王芳.
    const QString group = QStringLiteral("jzt_1_standin_partners");
    const QString begun = QStringLiteral("下午的报价单稍后发");
    QVERIFY2(open(*first, group), qPrintable(first->report()));
    first->command(QStringLiteral("type ") + begun);
    QVERIFY2(open(*first, room), qPrintable(first->report()));

    // The service restarts and forgets every login; a line is written.
    QVERIFY2(community.restart(kStartMs), qPrintable(community.report()));
    first->command(QStringLiteral("send ") + written);

    // Told once; the state says the connection is gone while the box shows,
    // and 是 ends this copy for the login window.
    QVERIFY2(QTest::qWaitFor([&] { return first->boxes().contains(expired); }, kProgramStartMs),
        qPrintable(first->report()));
    QVERIFY2(first->process().waitForFinished(kProgramStartMs), qPrintable(first->report()));
    QCOMPARE(first->process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->process().exitCode(), 0);
    QCOMPARE(first->boxes(), QStringList { expired });
    // Over the middle of the window, not over its list.
    const QStringList places = first->child().output().split(QLatin1Char('\n')).filter(QStringLiteral("box-place "));
    QVERIFY2(places.size() == 1, qPrintable(first->report()));
    const int dx = places.first().section(QLatin1Char(' '), 1, 1).toInt();
    const int dy = places.first().section(QLatin1Char(' '), 2, 2).toInt();
    QVERIFY2(qAbs(dx) <= 1 && qAbs(dy) <= 1, qPrintable(places.first()));
    const QStringList output = first->child().output().split(QLatin1Char('\n'));
    QVERIFY2(output.indexOf(QStringLiteral("state 离线")) >= 0
            && output.indexOf(QStringLiteral("state 离线")) < output.indexOf(QStringLiteral("box ") + expired),
        qPrintable(first->report()));

    // The next copy, in the same home, with the arguments it was given.
    QStringList arguments;
    const qint64 next = successorIn(first->home(), first->process().processId(), &arguments, kProgramStartMs);
    QVERIFY2(next != 0, qPrintable(first->report()));
    QVERIFY(endProcess(next, kStepMs));
    QCOMPARE(arguments.mid(arguments.size() - 2), (QStringList { "skip_update", "logout" }));
    auto second = std::make_unique<Program>(user, community.apiUrl(), community.caFile(), first->home(), arguments);
    QVERIFY2(QTest::qWaitFor([&] { return second->has(QStringLiteral("login-window")); }, kProgramStartMs),
        qPrintable(second->report()));
    // The login window with the account filled in, waiting for the password.
    second->command(QStringLiteral("login-account"));
    QVERIFY2(QTest::qWaitFor([&] { return second->child().hasLineStarting(QStringLiteral("login-account ")); }, kStepMs),
        qPrintable(second->report()));
    QVERIFY2(second->has(QStringLiteral("login-account ") + user), qPrintable(second->report()));
    QVERIFY(!second->has(QStringLiteral("main-window")));
    second->command(QStringLiteral("login %1 %2").arg(user, community.password(user)));
    QVERIFY2(QTest::qWaitFor([&] { return second->has(QStringLiteral("online")); }, kProgramStartMs),
        qPrintable(second->report()));
    QVERIFY2(QTest::qWaitFor([&] { return second->has(QStringLiteral("state 在线")); }, kStepMs),
        qPrintable(second->report()));

    // The line written as the service restarted went out before the loss
    // was known, or failed then (or, typed while the connection was down,
    // never left the input): it does not come back still sending.
    QVERIFY2(open(*second, room), qPrintable(second->report()));
    second->command(QStringLiteral("status ") + written);
    QVERIFY2(QTest::qWaitFor([&] { return second->child().hasLineStarting(QStringLiteral("status ")); }, kStepMs),
        qPrintable(second->report()));
    QVERIFY2(!second->has(QStringLiteral("status sending ") + written), qPrintable(second->report()));
    // Nothing typed is lost: a line that never left is back in its input,
    // and so is the one begun in the group.
    const QString left = second->has(QStringLiteral("status none ") + written) ? written : QString();
    QCOMPARE(second->input(room), left);
    QVERIFY2(open(*second, group), qPrintable(second->report()));
    QCOMPARE(second->input(group), begun);
    QVERIFY2(second->boxes().isEmpty(), qPrintable(second->report()));
    QVERIFY2(second->errors().isEmpty(), qPrintable(second->report()));
    QVERIFY(endProgram(*second));
}

void TstE2eFlow::aRenamedPersonReachesTheReadersRow()
{
    const QString organRoom = QStringLiteral("organ_0_102_101_1003_1001"); // 张伟 and 王芳
    auto zhang = startProgram(QStringLiteral("zhangwei"));
    QVERIFY(zhang);
    auto wang = startProgram(QStringLiteral("wangfang"));
    QVERIFY(wang);
    QVERIFY2(QTest::qWaitFor([&] { return zhang->title(organRoom).startsWith(QStringLiteral("王芳-")); }, kStepMs),
        qPrintable(zhang->title(organRoom) + QLatin1Char('\n') + zhang->report()));
    const QString organ = zhang->title(organRoom).mid(QStringLiteral("王芳-").size());

    // 王芳 takes a new name on her mine page and writes to 张伟 under it. A
    // new home lists the row once her rooms are listed, which takes a while
    // with the big rooms of the flows before.
    QVERIFY2(QTest::qWaitFor([&] { return wang->rowIds().contains(organRoom); }, kStepMs), qPrintable(wang->report()));
    wang->command(QStringLiteral("click ") + organRoom);
    QTRY_VERIFY2_WITH_TIMEOUT(wang->has(QStringLiteral("open ") + organRoom), qPrintable(wang->report()), kStepMs);
    wang->command(QStringLiteral("rename 芳姐"));
    QTRY_VERIFY2_WITH_TIMEOUT(wang->has(QStringLiteral("renamed 芳姐")), qPrintable(wang->report()), kStepMs);
    // The community keeps her name for the flows after this one.
    bool restored = false;
    const auto restore = qScopeGuard([&] {
        if (!restored)
            wang->command(QStringLiteral("rename 王芳"));
    });
    const QString line = QStringLiteral("以后叫我芳姐就好");
    wang->command(QStringLiteral("send ") + line);
    QVERIFY2(QTest::qWaitFor([&] { return zhang->preview(organRoom).contains(line); }, kStepMs),
        qPrintable(zhang->report()));

    // His row names her by her new name soon after, as her line does.
    QVERIFY2(QTest::qWaitFor([&] { return zhang->title(organRoom) == QStringLiteral("芳姐-") + organ; }, kStepMs),
        qPrintable(zhang->title(organRoom) + QLatin1Char('\n') + zhang->report()));

    wang->command(QStringLiteral("rename 王芳"));
    QTRY_VERIFY2_WITH_TIMEOUT(wang->has(QStringLiteral("renamed 王芳")), qPrintable(wang->report()), kStepMs);
    restored = true;
    QVERIFY2(zhang->errors().isEmpty(), qPrintable(zhang->report()));
    QVERIFY2(wang->errors().isEmpty(), qPrintable(wang->report()));
    QVERIFY(endProgram(*zhang));
    QVERIFY(endProgram(*wang));
}

int main(int argc, char** argv)
{
    initializeCef();
    QApplication app(argc, argv);
    TstE2eFlow test;
    const int result = QTest::qExec(&test, argc, argv);
    shutdownCef();
    // A new IM connection starts after the platform's uninit and keeps a
    // pool thread reconnecting: the pool would wait for it forever.
    std::fflush(nullptr);
    std::_Exit(result);
}
#include "tst_e2eflow_x11.moc"
