#pragma once

#include "CLineEditVerify.h"
#include "HVEventMessage.h"

#include <QDialog>
#include <QPoint>
#include <QStringList>

#include <functional>
#include <memory>

class CComboBoxLogin;
class HVLoginInfo;
class HVShadow;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class QWidget;

inline constexpr char qss_login_eye_button[]
    = "QPushButton{border:0px;background:transparent;image:url(:/Resources/login/password-off.png);}"
      "QPushButton:checked{image:url(:/Resources/login/password-on.png);}";
inline constexpr char qss_login_code_button[]
    = "QPushButton{border:0px;background:transparent;color:#20a0ff;font-size:14px;}"
      "QPushButton:disabled{color:#c9d0d5;}";
using CLineEditVerifyPassword = CLineEditVerify<310, 46, 46, 1, qss_login_eye_button, 0, 0, 0>;
using CLineEditVerifyCode = CLineEditVerify<310, 46, 84, 0, qss_login_code_button, 0, 6, 1>;

// The login window: account and password, or mobile number and SMS code.
// Checks for a newer client first, then offers the saved logins.
class frmlogin : public QDialog
{
    Q_OBJECT

public:
    struct Options
    {
        QStringList arguments; // the program's arguments; empty: the application's
        QString updaterPath;   // empty: "updater" beside the program
    };

    explicit frmlogin(Options options = {});
    ~frmlogin() override;

    // The text an information box shows; tests replace it.
    using InfoBox = std::function<void(QWidget* parent, const QString& title, const QString& text)>;
    static void setInfoBox(InfoBox box);
    // Answers the update question (true: update); tests replace it.
    using UpdateQuestion = std::function<bool(const QString& versionName)>;
    static void setUpdateQuestion(UpdateQuestion question);
    // The registration and password-recovery windows come from the account
    // area; without them the buttons do nothing. A registration window comes
    // with its two operations the login window calls: the complete-information
    // entry (phone, SMS code, verification id) and, once it was accepted, the
    // login record of the new account.
    struct RegisterWindow
    {
        QDialog* dialog = nullptr;
        std::function<void(const QString& phone, const QString& code, const QString& verId)> showCompleteInfo;
        std::function<void(HVLoginInfo* info)> fillLoginInfo;
    };
    using RegisterWindowFactory = std::function<RegisterWindow(QWidget* parent)>;
    using WindowFactory = std::function<QDialog*(QWidget* parent)>;
    static void setRegisterWindowFactory(RegisterWindowFactory factory);
    static void setForgetPasswordWindowFactory(WindowFactory factory);

    // The form's controls, named as the form names them.
    QLabel* labelVersion = nullptr;
    QPushButton* pushButtonMin = nullptr;
    QPushButton* pushButtonClose = nullptr;
    QWidget* groupBoxMenu = nullptr;
    QTabWidget* tabWidget = nullptr;
    QFrame* frameErrorTip = nullptr;
    QLabel* labelErrorTip = nullptr;
    QFrame* frameErrorTip_2 = nullptr;
    QLabel* labelErrorTip_2 = nullptr;
    QLabel* labelTitle = nullptr;
    QLabel* labelTitle_2 = nullptr;
    CComboBoxLogin* comboBoxAccount = nullptr;
    CComboBoxLogin* comboBoxAccount_2 = nullptr;
    CLineEditVerifyPassword* lineEditPass = nullptr;
    CLineEditVerifyCode* lineEditVercode = nullptr;
    QPushButton* pushButtonLogin = nullptr;
    QPushButton* pushButtonLogin_2 = nullptr;
    QCheckBox* checkBoxRememberPass = nullptr;
    QCheckBox* checkBoxAutoLogin = nullptr;
    QPushButton* pushButtonRegister = nullptr;
    QPushButton* pushButtonRegister_2 = nullptr;
    QPushButton* pushButtonForgetPass = nullptr;

    QTimer* delayLoginTimer() const { return m_delayLoginTimer; }
    QTimer* resendTimer() const { return m_resendTimer; }
    QString verifyId() const { return m_verifyId; }

    // The one-login key of an account.
    static QString accountKey(const QString& id);
    // The key of the account just logged in: named as the service answered,
    // whichever of its names (login name, phone) was typed as `typedId`.
    static QString loggedInAccountKey(const QString& typedId);
    // The single JSON argument of the updater.
    static QString updaterArgument(const QString& appName, const QString& appPath, const QString& desc,
        const QString& title, const QString& url);

signals:
    // The version check is over and the saved logins are shown.
    void loginsLoaded();
    void updaterStarted(const QString& program, const QString& argument);

public slots:
    void onApiGetVersion(void* reply);
    void on_passwordOnOff(bool bOn);
    void on_getVerifyCode();
    void onVerifyCodeReply(void* reply);
    void on_pushButtonMin_clicked();
    void onRegisterClicked();
    void onRegisterFinished(int type);
    void on_pushButtonForgetPass_clicked();
    void onLogin();
    void on_switchLoginModel(bool isAuto);
    void OnSelectAccount(const QString& text);
    void onDeleteAccount(const QString& id);
    void OnDelayLogin();
    void onSetResendTimeLeft();
    void OnNotify(uint type, HVEventMessage msg);
    void OnNotifyPlatFormLog(const QString& infomation);
    void on_lineEditPass_textChanged(const QString& text);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupUi();
    void initForm();
    void checkVersion();
    void loadSavedLogins();
    bool validateInput(HVLoginInfo* info);
    void setControlsEnabled(bool enabled);
    void showError(const QString& text, bool passwordTab);
    void setCodeTabNumber(const QString& account);
    static bool isNumberWarning(const QString& text);
    // Runs on the pool; touches no window state.
    static void sendClientRecord();
    bool passwordTabShown() const;
    QPushButton* currentLoginButton() const;
    QString argumentText() const;

    void loginAsRegistered(const RegisterWindow& window);

    Options m_options;
    RegisterWindow m_registerWindow; // the one opened by the register button
    QTimer* m_delayLoginTimer = nullptr;
    QTimer* m_resendTimer = nullptr;
    QString m_verifyId = QStringLiteral("0");
    int m_resendTimeLeft = 0;
    bool m_codeRequestRunning = false;
    bool m_dragging = false;
    QPoint m_dragOffset;
    std::unique_ptr<HVShadow> m_shadow;
};
