// The program's main road against the stand-in community, on a real X
// server, with the program's own plug-ins and windows in this process: the
// login window with a seeded account, the main window on the message page
// and the left menu's pages, with no message box or failed connection on
// the way.
#include "AppHelper.h"
#include "AppStartup.h"
#include "BusinessImplExt.h"
#include "CChatListBase.h"
#include "CHVList.h"
#include "CHVListItem.h"
#include "CHVChatViewItem.h"
#include "HVMineBrowser.h"
#include "CHVRichEdit.h"
#include "CMsgChatList.h"
#include "CMsgChatPage.h"
#include "CMsgChatView.h"
#include "CTKSGraphicsView.h"
#include "CTKSMainWindow.h"
#include "QIconMenuButton.h"
#include "CComboBoxLogin.h"
#include "DefaultPersistenceService.h"
#include "HVCodecImpl.h"
#include "HVConfiger.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVOssInterface.h"
#include "PHPUpdater_wfn.h"
#include "MsgChatViewForm.h"
#include "TestHome.h"
#include "WebEngine.h"
#include "frmlogin.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kStartMs = 60000;
constexpr int kStepMs = 30000;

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

// A child process whose output lines are collected as they come.
class Child
{
public:
    explicit Child(const QString& program)
        : m_program(program)
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
            [this] { m_output += QString::fromUtf8(m_process.readAllStandardOutput()); });
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
            [this] { m_errors += QString::fromUtf8(m_process.readAllStandardError()); });
    }
    ~Child() { stop(); }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(15000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    void start(const QStringList& arguments, const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(m_program, arguments);
    }
    void write(const QString& line) { m_process.write((line + QLatin1Char('\n')).toUtf8()); }
    bool hasLine(const QString& line) const { return m_output.split(QLatin1Char('\n')).contains(line); }
    bool hasLineStarting(const QString& start) const
    {
        const QStringList lines = m_output.split(QLatin1Char('\n'));
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(start); });
    }
    QString output() const { return m_output; }
    QString report() const { return m_output + QStringLiteral("\n--- stderr ---\n") + m_errors.right(4000); }

private:
    QString m_program;
    QProcess m_process;
    QString m_output;
    QString m_errors;
};

} // namespace

class TstE2eFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void mainRoad();

private:
    TestHome m_home;
    QTemporaryDir m_state;
    Child m_standin { QStringLiteral(STANDIN_PROGRAM) };
    QString m_apiUrl;
    QString m_caFile;
    QMap<QString, QString> m_passwords; // by user name
    // Message boxes nobody asked for: recorded and closed.
    QStringList m_boxes;
    QTimer m_boxWatch;
};

void TstE2eFlow::initTestCase()
{
    g_previousHandler = qInstallMessageHandler(watchWarnings);
    QLoggingCategory::setFilterRules(QStringLiteral("sqlite.debug=false"));
    QVERIFY(m_state.isValid());
    m_standin.start({ QStringLiteral("--state"), m_state.path() }, QProcessEnvironment::systemEnvironment());
    QTRY_VERIFY2_WITH_TIMEOUT(m_standin.hasLine(QStringLiteral("ready")), qPrintable(m_standin.report()), kStartMs);

    QFile info(m_state.filePath(QStringLiteral("standin.json")));
    QVERIFY(info.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(info.readAll()).object();
    m_apiUrl = object.value(QStringLiteral("apiUrl")).toString();
    m_caFile = object.value(QStringLiteral("imCaFile")).toString();
    const QRegularExpression line(
        QStringLiteral("^\\s+(\\S+)\\s+phone (\\d+)\\s+password (\\S+)"), QRegularExpression::MultilineOption);
    auto it = line.globalMatch(m_standin.output());
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        m_passwords.insert(m.captured(1), m.captured(3));
    }
    QVERIFY(m_passwords.contains(QStringLiteral("zhangwei")));

    // What the run command writes into the client's configuration.
    QVERIFY(m_home.writeFile(QString::fromLatin1(HVConfiger::kConfigFile),
        QStringLiteral("[General]\nApiUrl=%1\nImCaFile=%2\n").arg(m_apiUrl, m_caFile).toUtf8()));
    HVConfiger::instance()->init(m_home.filePath(QString::fromLatin1(HVConfiger::kConfigFile)));

    // The program's own plug-ins, as its start-up installs them.
    HVPlatform::instance()->init(new BusinessImplExt, new DefaultPersistenceService, new HVCodecImpl);
    connect(&m_boxWatch, &QTimer::timeout, this, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* text = modal ? modal->findChild<QLabel*>(QStringLiteral("msgBox_text")) : nullptr;
        if (!text)
            return;
        m_boxes << text->text();
        qobject_cast<QDialog*>(modal)->reject();
    });
    m_boxWatch.start(50);
    frmlogin::setUpdateQuestion([](const QString&) { return false; });
    CTKSMainWindow::setProgramLauncher([](const QString&, const QStringList&) { return true; });
    CTKSMainWindow::setLoopExit([](int) {});
}

void TstE2eFlow::cleanupTestCase()
{
    CTKSMainWindow::releaseInstance();
    // As the program ends: the pool's long-running tasks stop first.
    PHPUpdater_wfn::instance()->requestStop();
    HVPlatform::instance()->uninit();
    HVOssInterface::GetInstance()->UninitOss();
    m_standin.stop();
    AppHelper::unregisterKeyInSharedMemory();
    qInstallMessageHandler(g_previousHandler);
}

void TstE2eFlow::mainRoad()
{
    // The login window with a seeded account.
    {
        frmlogin login;
        QSignalSpy loaded(&login, &frmlogin::loginsLoaded);
        login.show();
        QVERIFY(loaded.count() > 0 || loaded.wait(kStepMs));
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        login.comboBoxAccount->setEditText(QStringLiteral("zhangwei"));
        login.lineEditPass->setText(m_passwords.value(QStringLiteral("zhangwei")));
        QTest::mouseClick(login.pushButtonLogin, Qt::LeftButton);
        QTRY_VERIFY2_WITH_TIMEOUT(login.result() == QDialog::Accepted,
            qPrintable(login.labelErrorTip->text() + QLatin1Char(' ') + login.pushButtonLogin->text()), kStartMs);
    }

    // The main window opens on the message page.
    CTKSMainWindow* window = CTKSMainWindow::instance();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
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
    QTest::mouseClick(messages, Qt::LeftButton);
    QTRY_COMPARE(pages->currentWidget(), static_cast<QWidget*>(page));
    QVERIFY(messages->isChecked());

    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(QLatin1Char('\n'))));
    QVERIFY2(g_wiringFaults.isEmpty(), qPrintable(g_wiringFaults.join(QLatin1Char('\n'))));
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
