// A new member against the stand-in community, on a real X server, with the
// program's own plug-ins and windows: the login window's register button,
// the SMS code the community sends, the area, the licence upload to its
// object store, the registration, and the login of the new account.
#include "AccountWindows.h"
#include "CAreaWidget.h"
#include "CComboBoxLogin.h"
#include "CRegisteraccountWnd_wfn.h"
#include "HVConfiger.h"
#include "HVLoginInfo.h"
#include "HVPlatform.h"
#include "IContextService.h"
#include "InProcessClient.h"
#include "RegisterSuccess.h"
#include "StandinCommunity.h"
#include "TestHome.h"
#include "UnaskedBoxes.h"
#include "WebEngine.h"
#include "frmlogin.h"

#include <QButtonGroup>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

namespace {

// Limit for the slow waits: the community's start and the final login. Single steps in the window
// get kStepMs, half as long.
constexpr int kStartMs = 60000;
constexpr int kStepMs = 30000;

// Gives -1 while the entry is missing, which lets callers poll a box until its entries arrive.
int indexOf(QComboBox* box, const QString& text)
{
    return box->findText(text);
}

} // namespace

// One test slot does the whole journey, with initTestCase preparing what it needs: a running
// community, a client configured for it, a licence picture and the watch on message boxes.
class TstE2eRegister : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void registerAndLogIn();

private:
    // The newest code the stand-in printed for phone.
    QString smsCode(const QString& phone) const
    {
        // An empty result means no code yet, which registerAndLogIn uses as its polling condition.
        const QStringList codes = m_standin.smsCodes(phone);
        return codes.isEmpty() ? QString() : codes.constLast();
    }

    TestHome m_home;
    StandinCommunity m_standin { QStringLiteral(STANDIN_PROGRAM) };
    // The confirmation is answered "立即体验"; any other box is recorded.
    UnaskedBoxes m_boxes { [](QWidget* modal) {
        // The cast gives null for any other modal. Returning false then leaves that box in the
        // record, and the check at the end of the test fails on it.
        auto* confirmation = qobject_cast<RegisterSuccess*>(modal);
        if (confirmation)
            confirmation->pushButtonSkip->click();
        return confirmation != nullptr;
    } };
};

void TstE2eRegister::initTestCase()
{
    QVERIFY2(m_standin.start(kStartMs), qPrintable(m_standin.report()));
    // The client is started with this file's path, so the addresses must be written first.
    QVERIFY(m_home.writeFile(QString::fromLatin1(HVConfiger::kConfigFile),
        QStringLiteral("[General]\nApiUrl=%1\nImCaFile=%2\n").arg(m_standin.apiUrl(), m_standin.caFile()).toUtf8()));
    InProcessClient::start(m_home.filePath(QString::fromLatin1(HVConfiger::kConfigFile)));
    installAccountWindows();

    const QString licence = m_home.filePath(QStringLiteral("licence.png"));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 160));
    QVERIFY(image.save(licence, "PNG"));
    // Replaces the file dialog, which would otherwise wait for a person. The path is captured by
    // value because the chooser runs after this method has returned.
    CRegisteraccountWnd_wfn::setFileChooser([licence](QWidget*, const QString&, const QString&) { return licence; });
    m_boxes.watch();
}

void TstE2eRegister::cleanupTestCase()
{
    // The client goes first, while the community it talks to is still running.
    InProcessClient::stop();
    m_standin.stop();
}

void TstE2eRegister::registerAndLogIn()
{
    // Zero padding keeps the number at 11 digits: a draw of 4217 gives 13900004217. A random
    // number makes a clash with an existing account unlikely.
    const QString phone = QStringLiteral("139%1").arg(QRandomGenerator::global()->bounded(100000000), 8, 10, QLatin1Char('0'));
    frmlogin login;
    QSignalSpy loaded(&login, &frmlogin::loginsLoaded);
    login.show();
    // The signal may already have come during show(); wait() alone would then look for a second
    // one and time out.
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
    // Set directly, because simulated key clicks are built for Latin characters.
    window->lineEditCompanyName->field()->setText(QStringLiteral("上海嘉定宏达汽修"));
    window->lineEditCompanyName_2->field()->setText(QStringLiteral("赵六"));
    QTest::keyClicks(window->lineEditPassword->field(), QStringLiteral("newmember7"));

    CAreaWidget* area = window->areaWidget;
    // Above 0 rules out both a missing entry (-1) and the first position. The regions are polled
    // only after a province is chosen.
    QTRY_VERIFY_WITH_TIMEOUT(indexOf(area->comboBoxprovince, QStringLiteral("上海市")) > 0, kStepMs);
    area->comboBoxprovince->setCurrentIndex(indexOf(area->comboBoxprovince, QStringLiteral("上海市")));
    QTRY_VERIFY_WITH_TIMEOUT(indexOf(area->comboBoxregion, QStringLiteral("嘉定区")) > 0, kStepMs);
    area->comboBoxregion->setCurrentIndex(indexOf(area->comboBoxregion, QStringLiteral("嘉定区")));
    // The test picks no role itself; it waits until one is checked.
    QTRY_VERIFY_WITH_TIMEOUT(window->organRoleGroup->checkedButton(), kStepMs);

    QTRY_VERIFY_WITH_TIMEOUT(window->pushButtonAddLicense->isEnabled(), kStepMs);
    QTest::mouseClick(window->pushButtonAddLicense, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window->photos().isEmpty(), kStepMs);

    QTest::mouseClick(window->pushButtonRegister, Qt::LeftButton);
    // On failure the message shows unexpected boxes as well as the community's report.
    QTRY_VERIFY2_WITH_TIMEOUT(m_standin.output().contains(QStringLiteral("registered: %1").arg(phone)),
        qPrintable(m_boxes.joined() + QLatin1Char('\n') + m_standin.report()), kStepMs);
    // The new account logs in as soon as the window has been accepted.
    QTRY_VERIFY2_WITH_TIMEOUT(login.result() == QDialog::Accepted,
        qPrintable(login.labelErrorTip->text() + QLatin1Char(' ') + m_boxes.joined()), kStartMs);
    // Being accepted is not enough: the logged-in ID must be the number just registered.
    QCOMPARE(HVPlatform::instance()->getContextService()->GetLoginInfo()->getID(), phone);
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.joined()));
}

int main(int argc, char** argv)
{
    initializeCef();
    QApplication app(argc, argv);
    TstE2eRegister test;
    const int result = QTest::qExec(&test, argc, argv);
    shutdownCef();
    // _Exit runs no destructors and need not flush stdio, so buffered test output is written out
    // first.
    std::fflush(nullptr);
    std::_Exit(result);
}
#include "tst_e2eregister_x11.moc"
