// A new member against the stand-in community, on a real X server, with the
// program's own plug-ins and windows: the login window's register button,
// the SMS code the community sends, the area, the licence upload to its
// object store, the registration, and the login of the new account.
#include "AccountWindows.h"
#include "AppHelper.h"
#include "BusinessImplExt.h"
#include "CAreaWidget.h"
#include "CComboBoxLogin.h"
#include "CRegisteraccountWnd_wfn.h"
#include "DefaultPersistenceService.h"
#include "HVCodecImpl.h"
#include "HVConfiger.h"
#include "HVLoginInfo.h"
#include "IContextService.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "PHPUpdater_wfn.h"
#include "RegisterSuccess.h"
#include "TestHome.h"
#include "WebEngine.h"
#include "frmlogin.h"

#include <QButtonGroup>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kStartMs = 60000;
constexpr int kStepMs = 30000;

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
    void start(const QStringList& arguments)
    {
        m_process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        m_process.start(m_program, arguments);
    }
    bool hasLine(const QString& line) const { return m_output.split(QLatin1Char('\n')).contains(line); }
    QString output() const { return m_output; }
    QString report() const { return m_output.right(4000) + QStringLiteral("\n--- stderr ---\n") + m_errors.right(4000); }

private:
    QString m_program;
    QProcess m_process;
    QString m_output;
    QString m_errors;
};

int indexOf(QComboBox* box, const QString& text)
{
    return box->findText(text);
}

} // namespace

class TstE2eRegister : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void registerAndLogIn();

private:
    QString smsCode(const QString& phone) const;

    TestHome m_home;
    QTemporaryDir m_state;
    Child m_standin { QStringLiteral(STANDIN_PROGRAM) };
    QStringList m_boxes;
    QTimer m_boxWatch;
};

QString TstE2eRegister::smsCode(const QString& phone) const
{
    const QRegularExpression line(QStringLiteral("SMS code for %1: (\\d{6})").arg(phone));
    QString code;
    auto it = line.globalMatch(m_standin.output());
    while (it.hasNext())
        code = it.next().captured(1);
    return code;
}

void TstE2eRegister::initTestCase()
{
    QVERIFY(m_state.isValid());
    m_standin.start({ QStringLiteral("--state"), m_state.path() });
    QTRY_VERIFY2_WITH_TIMEOUT(m_standin.hasLine(QStringLiteral("ready")), qPrintable(m_standin.report()), kStartMs);
    QFile info(m_state.filePath(QStringLiteral("standin.json")));
    QVERIFY(info.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(info.readAll()).object();
    QVERIFY(m_home.writeFile(QString::fromLatin1(HVConfiger::kConfigFile),
        QStringLiteral("[General]\nApiUrl=%1\nImCaFile=%2\n")
            .arg(object.value(QStringLiteral("apiUrl")).toString(), object.value(QStringLiteral("imCaFile")).toString())
            .toUtf8()));
    HVConfiger::instance()->init(m_home.filePath(QString::fromLatin1(HVConfiger::kConfigFile)));
    HVPlatform::instance()->init(new BusinessImplExt, new DefaultPersistenceService, new HVCodecImpl);
    installAccountWindows();
    frmlogin::setUpdateQuestion([](const QString&) { return false; });

    const QString licence = m_home.filePath(QStringLiteral("licence.png"));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 160));
    QVERIFY(image.save(licence, "PNG"));
    CRegisteraccountWnd_wfn::setFileChooser([licence](QWidget*, const QString&, const QString&) { return licence; });

    // The confirmation is answered "立即体验"; any other box is recorded.
    connect(&m_boxWatch, &QTimer::timeout, this, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* confirmation = qobject_cast<RegisterSuccess*>(modal)) {
            confirmation->pushButtonSkip->click();
            return;
        }
        auto* text = modal ? modal->findChild<QLabel*>(QStringLiteral("msgBox_text")) : nullptr;
        if (!text)
            return;
        m_boxes << text->text();
        qobject_cast<QDialog*>(modal)->reject();
    });
    m_boxWatch.start(50);
}

void TstE2eRegister::cleanupTestCase()
{
    PHPUpdater_wfn::instance()->requestStop();
    HVPlatform::instance()->uninit();
    HVOssInterface::GetInstance()->UninitOss();
    m_standin.stop();
    AppHelper::unregisterKeyInSharedMemory();
}

void TstE2eRegister::registerAndLogIn()
{
    const QString phone = QStringLiteral("139%1").arg(QRandomGenerator::global()->bounded(100000000), 8, 10, QLatin1Char('0'));
    frmlogin login;
    QSignalSpy loaded(&login, &frmlogin::loginsLoaded);
    login.show();
    QVERIFY(loaded.count() > 0 || loaded.wait(kStepMs));
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    QTest::mouseClick(login.pushButtonRegister, Qt::LeftButton);
    auto* window = login.findChild<CRegisteraccountWnd_wfn*>();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QTest::keyClicks(window->lineEditPhone->field(), phone);
    QTest::mouseClick(window->lineEditVerfycode->button(), Qt::LeftButton);
    QTRY_VERIFY2_WITH_TIMEOUT(!smsCode(phone).isEmpty(), qPrintable(m_standin.report()), kStepMs);
    QTest::keyClicks(window->lineEditVerfycode->field(), smsCode(phone));
    window->lineEditCompanyName->field()->setText(QStringLiteral("上海嘉定宏达汽修"));
    window->lineEditCompanyName_2->field()->setText(QStringLiteral("赵六"));
    QTest::keyClicks(window->lineEditPassword->field(), QStringLiteral("newmember7"));

    CAreaWidget* area = window->areaWidget;
    QTRY_VERIFY_WITH_TIMEOUT(indexOf(area->comboBoxprovince, QStringLiteral("上海市")) > 0, kStepMs);
    area->comboBoxprovince->setCurrentIndex(indexOf(area->comboBoxprovince, QStringLiteral("上海市")));
    QTRY_VERIFY_WITH_TIMEOUT(indexOf(area->comboBoxregion, QStringLiteral("嘉定区")) > 0, kStepMs);
    area->comboBoxregion->setCurrentIndex(indexOf(area->comboBoxregion, QStringLiteral("嘉定区")));
    QTRY_VERIFY_WITH_TIMEOUT(window->organRoleGroup->checkedButton(), kStepMs);

    QTRY_VERIFY_WITH_TIMEOUT(window->pushButtonAddLicense->isEnabled(), kStepMs);
    QTest::mouseClick(window->pushButtonAddLicense, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window->photos().isEmpty(), kStepMs);

    QTest::mouseClick(window->pushButtonRegister, Qt::LeftButton);
    QTRY_VERIFY2_WITH_TIMEOUT(m_standin.output().contains(QStringLiteral("registered: %1").arg(phone)),
        qPrintable(m_boxes.join(QLatin1Char('\n')) + QLatin1Char('\n') + m_standin.report()), kStepMs);
    // The new account logs in as soon as the window has been accepted.
    QTRY_VERIFY2_WITH_TIMEOUT(login.result() == QDialog::Accepted,
        qPrintable(login.labelErrorTip->text() + QLatin1Char(' ') + m_boxes.join(QLatin1Char('\n'))), kStartMs);
    QCOMPARE(HVPlatform::instance()->getContextService()->GetLoginInfo()->getID(), phone);
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(QLatin1Char('\n'))));
}

int main(int argc, char** argv)
{
    initializeCef();
    QApplication app(argc, argv);
    TstE2eRegister test;
    const int result = QTest::qExec(&test, argc, argv);
    shutdownCef();
    std::fflush(nullptr);
    std::_Exit(result);
}
#include "tst_e2eregister_x11.moc"
