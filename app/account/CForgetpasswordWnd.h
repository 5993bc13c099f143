#pragma once

#include "CLineEditButtonVerifyInput.h"
#include "CLineEditVerifyInput.h"
#include "CTKSDialogTemplate.h"
#include "WidgetStyles.h"

class QLabel;
class QPushButton;
class QTimer;

// Sets a new password for the account bound to a phone number, with an SMS
// code the service sends to that phone.
class CForgetpasswordWnd : public CTKSDialogTemplate<qss_dialog_universal, 0, 0>
{
    Q_OBJECT

public:
    using VerifyInput = CLineEditVerifyInput<240, 30, 0>;
    using PasswordInput = CLineEditVerifyInput<240, 30, 1>;
    using CodeInput = CLineEditButtonVerifyInput<140, 90, 30, 0, qss_btn_verify>;

    explicit CForgetpasswordWnd(QWidget* parent = nullptr);

    QTimer* resendTimerObject() const { return resendTimer; }
    QString verificationId() const { return verId; }

    QLabel* labelTitle_2 = nullptr;
    VerifyInput* lineEditPhone = nullptr;
    CodeInput* lineEditVerfycode = nullptr;
    PasswordInput* lineEditPassword = nullptr;
    PasswordInput* lineEditPasswordRepeat = nullptr;
    QPushButton* pushButtonSubmit = nullptr;

public slots:
    void on_pushButtonGetVerify_clicked();
    void on_pushButtonSubmit_clicked();
    void onSetResendTimeLeft();
    void onVerificationCode(void* response);
    void onResetPassword(void* response);

private:
    void setupUi();

    QString verId = QStringLiteral("0");
    int timeLeft = 0;
    QTimer* resendTimer = nullptr;
};
