#include "CForgetpasswordWnd.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "BackgroundWorker.h"
#include "CHVMessageBox.h"
#include "HVUiHelper.h"
#include "MobileNumber.h"
#include "VerificationCodes.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kResendSeconds = 60;
const QString kTitle = QStringLiteral("忘记密码");
const QString kGetCode = QStringLiteral("获取验证码");
const char* const kWhiteFrame = ".QFrame{border:0px;background-color:#ffffff;}";

QLabel* caption(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFixedWidth(160);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral(".QLabel{border:0px;background:transparent;font:14px}"));
    label->setText(QStringLiteral("<span style=\"color:#999999;\">%1</span>").arg(text));
    return label;
}

} // namespace

CForgetpasswordWnd::CForgetpasswordWnd(QWidget* parent)
    : CTKSDialogTemplate(parent)
{
    setupUi();
    setMinimumSize(600, 600);
    setTitle(kTitle);
    CenterOnDesktop(this);
    lineEditPhone->field()->setPlaceholderText(QStringLiteral("必填"));
    lineEditVerfycode->field()->setPlaceholderText(QStringLiteral("必填"));
    lineEditPassword->field()->setPlaceholderText(QStringLiteral("必填；限6～20位数字、字母"));
    lineEditPasswordRepeat->field()->setPlaceholderText(QStringLiteral("必填；限6～20位数字、字母"));
    lineEditPhone->field()->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^[0-9]{11}$")), lineEditPhone->field()));

    QString logo = QCoreApplication::applicationDirPath();
    if (!logo.endsWith(QLatin1Char('/')))
        logo += QLatin1Char('/');
    const QImage image(logo + QStringLiteral("Resources/logo.png"));
    if (!image.isNull())
        labelTitle_2->setPixmap(QPixmap::fromImage(GetRoundedRectImage(image, 191, 45, 2, 2)));

    lineEditVerfycode->button()->setText(kGetCode);
    connect(lineEditVerfycode->button(), &QPushButton::clicked, this,
        &CForgetpasswordWnd::on_pushButtonGetVerify_clicked);
    connect(pushButtonSubmit, &QPushButton::clicked, this, &CForgetpasswordWnd::on_pushButtonSubmit_clicked);
}

void CForgetpasswordWnd::setupUi()
{
    QWidget* content = getParent();
    auto* gridLayout = new QGridLayout(content);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    auto* frame = new QFrame(content);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setStyleSheet(QString::fromLatin1(kWhiteFrame));
    gridLayout->addWidget(frame);
    auto* verticalLayout = new QVBoxLayout(frame);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->setSpacing(0);
    auto* frameContent = new QFrame(frame);
    frameContent->setObjectName(QStringLiteral("frameContent"));
    frameContent->setStyleSheet(QStringLiteral(".QFrame{background:#ffffff;border:0px;}"));
    verticalLayout->addWidget(frameContent);
    auto* gridLayout_4 = new QGridLayout(frameContent);
    gridLayout_4->setContentsMargins(0, 0, 0, 0);
    gridLayout_4->setSpacing(0);

    auto* frame_2 = new QFrame(frameContent);
    frame_2->setObjectName(QStringLiteral("frame_2"));
    frame_2->setFixedHeight(100);
    frame_2->setStyleSheet(QString::fromLatin1(kWhiteFrame));
    auto* gridLayout_2 = new QGridLayout(frame_2);
    gridLayout_2->setContentsMargins(0, 15, 0, 40);
    labelTitle_2 = new QLabel(frame_2);
    labelTitle_2->setObjectName(QStringLiteral("labelTitle_2"));
    labelTitle_2->setFixedSize(191, 45);
    gridLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    gridLayout_2->addWidget(labelTitle_2, 0, 1);
    gridLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    gridLayout_4->addWidget(frame_2, 0, 0);

    auto* frame_3 = new QFrame(frameContent);
    frame_3->setObjectName(QStringLiteral("frame_3"));
    frame_3->setStyleSheet(QString::fromLatin1(kWhiteFrame));
    auto* gridLayout_3 = new QGridLayout(frame_3);
    gridLayout_3->setHorizontalSpacing(20);
    gridLayout_3->setVerticalSpacing(10);
    gridLayout_3->setContentsMargins(0, 10, 10, 10);
    gridLayout_3->setColumnStretch(1, 1);
    lineEditPhone = new VerifyInput(frame_3);
    lineEditPhone->setObjectName(QStringLiteral("lineEditPhone"));
    lineEditPhone->setMinimumWidth(385);
    lineEditVerfycode = new CodeInput(frame_3);
    lineEditVerfycode->setObjectName(QStringLiteral("lineEditVerfycode"));
    lineEditPassword = new PasswordInput(frame_3);
    lineEditPassword->setObjectName(QStringLiteral("lineEditPassword"));
    lineEditPasswordRepeat = new PasswordInput(frame_3);
    lineEditPasswordRepeat->setObjectName(QStringLiteral("lineEditPasswordRepeat"));
    gridLayout_3->addWidget(caption(frame_3, "label_5", QStringLiteral("手机号：")), 0, 0);
    gridLayout_3->addWidget(lineEditPhone, 0, 1);
    gridLayout_3->addWidget(caption(frame_3, "label_6", QStringLiteral("短信验证码：")), 1, 0);
    gridLayout_3->addWidget(lineEditVerfycode, 1, 1);
    gridLayout_3->addWidget(caption(frame_3, "label_7", QStringLiteral("设置密码：")), 2, 0);
    gridLayout_3->addWidget(lineEditPassword, 2, 1);
    gridLayout_3->addWidget(caption(frame_3, "label_8", QStringLiteral("重复密码：")), 3, 0);
    gridLayout_3->addWidget(lineEditPasswordRepeat, 3, 1);
    gridLayout_4->addWidget(frame_3, 1, 0);

    auto* frame_5 = new QFrame(frameContent);
    frame_5->setObjectName(QStringLiteral("frame_5"));
    frame_5->setFixedHeight(70);
    frame_5->setStyleSheet(QString::fromLatin1(kWhiteFrame));
    auto* horizontalLayout_2 = new QHBoxLayout(frame_5);
    horizontalLayout_2->setContentsMargins(0, 20, 0, 20);
    pushButtonSubmit = new QPushButton(QStringLiteral("保存并提交"), frame_5);
    pushButtonSubmit->setObjectName(QStringLiteral("pushButtonSubmit"));
    pushButtonSubmit->setFixedSize(200, 30);
    pushButtonSubmit->setCursor(Qt::PointingHandCursor);
    pushButtonSubmit->setAutoDefault(true);
    pushButtonSubmit->setDefault(true);
    pushButtonSubmit->setStyleSheet(QStringLiteral(
        ".QPushButton{color:#ffffff;font:14px;background-color:#29a1f7;border:0px;border-radius:2px;}"
        ".QPushButton:hover{background-color:#4ab0fb;}.QPushButton:pressed{background-color:#2087d3;}"
        ".QPushButton:disabled{background-color:#c9d0d5;}"));
    horizontalLayout_2->addStretch();
    horizontalLayout_2->addWidget(pushButtonSubmit);
    horizontalLayout_2->addStretch();
    gridLayout_4->addWidget(frame_5, 2, 0);
    gridLayout_4->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
}

void CForgetpasswordWnd::on_pushButtonGetVerify_clicked()
{
    const QString phone = lineEditPhone->text().trimmed();
    if (phone.isEmpty()) {
        CHVMessageBox::warning(this, kTitle, QStringLiteral("请输入手机号！"), CHVMessageBox::Ok, CHVMessageBox::NoButton, true);
        return;
    }
    if (!isMobileNumber(phone)) {
        CHVMessageBox::warning(
            this, kTitle, QStringLiteral("请输入正确的手机号！"), CHVMessageBox::Ok, CHVMessageBox::NoButton, true);
        return;
    }
    // In the background, the button off until the answer: one request at a time.
    lineEditVerfycode->button()->setEnabled(false);
    BackgroundWorker::instance()->start(
        [phone]() -> void* {
            auto* reply = new ApiResponse<VerificationCodes>;
            ApiService::instance()->getVerificationCode(phone, reply);
            return reply;
        },
        this, &CForgetpasswordWnd::onVerificationCode);
}

void CForgetpasswordWnd::onVerificationCode(void* response)
{
    std::unique_ptr<ApiResponse<VerificationCodes>> reply(static_cast<ApiResponse<VerificationCodes>*>(response));
    if (!reply || !reply->isSuccess()) {
        lineEditVerfycode->button()->setEnabled(true);
        CHVMessageBox::error(this, kTitle, QStringLiteral("获取验证码失败！"));
        return;
    }
    verId = reply->body.verId;
    timeLeft = kResendSeconds;
    lineEditVerfycode->button()->setText(QStringLiteral("重新获取(%1)").arg(timeLeft));
    lineEditVerfycode->button()->setEnabled(false);
    if (!resendTimer) {
        resendTimer = new QTimer(this);
        resendTimer->setInterval(1000);
        connect(resendTimer, &QTimer::timeout, this, &CForgetpasswordWnd::onSetResendTimeLeft);
    }
    resendTimer->start();
}

void CForgetpasswordWnd::onSetResendTimeLeft()
{
    --timeLeft;
    lineEditVerfycode->button()->setText(QStringLiteral("重新获取(%1)").arg(timeLeft));
    if (timeLeft <= 0) {
        lineEditVerfycode->button()->setText(kGetCode);
        lineEditVerfycode->button()->setEnabled(true);
        resendTimer->stop();
    }
}

void CForgetpasswordWnd::on_pushButtonSubmit_clicked()
{
    const QString phone = lineEditPhone->text().trimmed();
    const QString code = lineEditVerfycode->text().trimmed();
    const QString password = lineEditPassword->text().trimmed();
    const QString repeat = lineEditPasswordRepeat->text().trimmed();
    if (phone.isEmpty()) {
        lineEditPhone->setTip(false, QStringLiteral("请输入手机号！"));
        return;
    }
    if (!isMobileNumber(phone)) {
        lineEditPhone->setTip(false, QStringLiteral("请输入正确的手机号！"));
        return;
    }
    lineEditPhone->setTip(true, QString());
    if (code.size() != 6) {
        lineEditVerfycode->setTip(false, QStringLiteral("请输入正确的验证码！"));
        return;
    }
    lineEditVerfycode->setTip(true, QString());
    if (password.size() < 6 || password.size() > 20) {
        lineEditPassword->setTip(false, QStringLiteral("请输入6～20位密码！"));
        return;
    }
    lineEditPassword->setTip(true, QString());
    if (repeat.size() < 6 || repeat.size() > 20) {
        lineEditPasswordRepeat->setTip(false, QStringLiteral("请输入6～20位重复密码！"));
        return;
    }
    // Passwords are case-sensitive: "Abc123" and "abc123" are two passwords.
    if (password != repeat) {
        lineEditPasswordRepeat->setTip(false, QStringLiteral("密码输入不一致!"));
        return;
    }
    lineEditPasswordRepeat->setTip(true, QString());
    const QString id = verId;
    pushButtonSubmit->setEnabled(false);
    BackgroundWorker::instance()->start(
        [phone, password, id, code]() -> void* {
            auto* reply = new ApiResponse<void*>;
            ApiService::instance()->resetPassword(phone, password, id, code, reply);
            return reply;
        },
        this, &CForgetpasswordWnd::onResetPassword);
}

void CForgetpasswordWnd::onResetPassword(void* response)
{
    std::unique_ptr<ApiResponse<void*>> reply(static_cast<ApiResponse<void*>*>(response));
    pushButtonSubmit->setEnabled(true);
    if (reply && reply->isSuccess()) {
        CHVMessageBox::information(this, kTitle, QStringLiteral("密码修改成功，请使用新密码登录！"), CHVMessageBox::Ok,
            CHVMessageBox::NoButton, true);
        accept();
        return;
    }
    CHVMessageBox::information(this, kTitle,
        QStringLiteral("修改密码失败，%1！").arg(reply ? reply->getReturnMsg() : QString()), CHVMessageBox::Ok,
        CHVMessageBox::NoButton, true);
}
