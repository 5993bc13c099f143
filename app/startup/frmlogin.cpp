/*
 * Runs the login dialog from its first paint to an accepted session, with a password tab and a
 * phone-code tab in one frameless window. The constructor builds the widgets disabled; a short
 * timer then starts the version check, which either hands over to the updater or goes on to the
 * saved logins, where an automatic login may begin. Manual, delayed and restart logins meet in one
 * routine that checks the input and passes it to HVPlatform, whose answer comes back later as a
 * notification. A success closes the dialog once the account's shared-memory key has been taken.
 * Message boxes and the registration and password windows come from process-wide hooks, which have
 * to be set before the step that uses them.
 */
#include "frmlogin.h"

#include "AppHelper.h"
#include "AppStartup.h"
#include "ApiResponse.h"
#include "ApiService.h"
#include "AppVersionBody.h"
#include "BackgroundWorker.h"
#include "CComboBoxLogin.h"
#include "CHVMessageBox.h"
#include "DefaultPersistenceService.h"
#include "HVConfiger.h"
#include "HVLoginInfo.h"
#include "HVPlatform.h"
#include "HVShadow.h"
#include "IContextService.h"
#include "MobileNumber.h"
#include "SessionData.h"
#include "VerificationCodes.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcCheckVersion, "check version")

namespace {

constexpr auto kAppCode = "RODIRID_EZ";
// Seconds before another code can be requested. onVerifyCodeReply loads it into the countdown that
// onSetResendTimeLeft runs down once a second.
constexpr int kResendSeconds = 60;
// The pause before an automatic login, during which unticking the auto-login box still cancels it.
constexpr int kAutoLoginDelayMs = 2000;

const QString kLoginText = QStringLiteral("登录");
// The code tab's warnings about the number itself.
const QString kNumberEmptyText = QStringLiteral("手机号不能为空");
// Differs from the next text only in the closing exclamation mark. isNumberWarning compares whole
// strings, so a changed or added number warning has to be listed there too.
const QString kWrongNumberText = QStringLiteral("请输入正确的手机号码");
const QString kWrongNumberForCodeText = QStringLiteral("请输入正确的手机号码！");
const QString kLoggingInText = QStringLiteral("登录中");

// The function-local static is built with its default on first use, and returning a reference lets
// setInfoBox replace it for every login window of the process.
frmlogin::InfoBox& infoBox()
{
    static frmlogin::InfoBox box = [](QWidget* parent, const QString& title, const QString& text) {
        CHVMessageBox::information(parent, title, text);
    };
    return box;
}

frmlogin::UpdateQuestion& updateQuestion()
{
    static frmlogin::UpdateQuestion question = [](const QString& versionName) {
        // Closing the box or choosing Cancel gives false, which onApiGetVersion takes as "log in
        // with the present version".
        return CHVMessageBox::question(nullptr, QStringLiteral("更新提示"),
                   QStringLiteral("发现新的版本%1,是否更新？").arg(versionName), CHVMessageBox::Yes | CHVMessageBox::Cancel)
            == CHVMessageBox::Yes;
    };
    return question;
}

// Empty until it is set: the register links then do nothing, and an unregistered number on the
// code tab gets an error line instead of the registration window.
frmlogin::RegisterWindowFactory& registerFactory()
{
    static frmlogin::RegisterWindowFactory factory;
    return factory;
}

// Empty until it is set; on_pushButtonForgetPass_clicked returns at once in that case.
frmlogin::WindowFactory& forgetFactory()
{
    static frmlogin::WindowFactory factory;
    return factory;
}

// Stretches the picture to 191 by 45, the fixed size of the title labels, without keeping its
// proportions, and clips the corners to a radius of 2. A file that is missing or unreadable gives
// a null pixmap, so the labels stay blank.
QPixmap roundedLogo(const QString& file)
{
    QPixmap source(file);
    if (source.isNull())
        return QPixmap();
    const QPixmap scaled = source.scaled(191, 45, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap out(scaled.size());
    // A new pixmap's contents are undefined, and the corners outside the clip path are not painted
    // afterwards, so they have to be cleared here.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(out.rect(), 2, 2);
    painter.setClipPath(path);
    painter.drawPixmap(0, 0, scaled);
    return out;
}

const char* const kFieldStyle = "QLineEdit{background:#f9fafc;border:1px solid #d3dce6;color:#222222;"
                                "font-size:16px;padding-left:50px;}"
                                "QLineEdit:focus{background:white;border:1px solid #20a0ff;}"
                                "QLineEdit:disabled{background:#f3f5f7;color:#c9d0d5;}";
// The account boxes look like the other fields; the padding leaves room for
// the phone icon the box draws at its left.
const char* const kAccountBoxStyle
    = "QComboBox{background:#f9fafc;border:1px solid #d3dce6;color:#222222;font-size:16px;padding-left:50px;}"
      "QComboBox:focus,QComboBox:on{background:white;border:1px solid #20a0ff;}"
      "QComboBox:disabled{background:#f3f5f7;color:#c9d0d5;}"
      "QComboBox::drop-down{width:24px;margin:3px 0px 3px 0px;border:0px;"
      "border-image:url(:/Resources/login/drop-down_nor.png);}"
      "QComboBox::drop-down:hover{border-image:url(:/Resources/login/drop-down_hover.png);}"
      "QComboBox::drop-down:pressed{border-image:url(:/Resources/login/drop-down_press.png);}"
      "QComboBox::down-arrow{image:none;}";
const char* const kLoginButtonStyle
    = "QPushButton{color:white;font-size:18px;background:#20a0ff;border:0px;border-radius:2px;}"
      "QPushButton:hover{background:#4AB0FB;}QPushButton:pressed{background:#2087D3;}"
      "QPushButton:disabled{background:#c9d0d5;}";
const char* const kCheckStyle
    = "QCheckBox{font-size:14px;color:#818181;}"
      "QCheckBox::indicator{width:16px;height:16px;}"
      "QCheckBox::indicator:unchecked{image:url(:/Resources/login/opt_nor.png);}"
      "QCheckBox::indicator:checked{image:url(:/Resources/login/opt_set.png);}"
      "QCheckBox::indicator:checked:hover{image:url(:/Resources/login/opt_set_hover.png);}";
const char* const kLinkStyle = "QPushButton{border:0px;background:transparent;color:#20a0ff;font-size:14px;}"
                               "QPushButton:hover, QPushButton:pressed{color:#2087d3;}";
const char* const kTabStyle
    = "QTabWidget::tab-bar{alignment:center;}QTabWidget::pane{border:0px;}"
      "QTabBar::tab{width:150px;height:31px;font-size:14px;color:#999999;background:transparent;"
      "border:0px;}"
      "QTabBar::tab:selected{color:#222222;border-bottom:1px solid #20A0FF;}";

// The button's three looks come from one base name plus a digit: "min" gives min1.png at rest,
// min2.png under the pointer and min3.png while pressed. A new button needs its three pictures in
// the resources under that scheme.
QPushButton* imageButton(QWidget* parent, const QString& name, const QString& image, const QString& tip)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFixedSize(36, 26);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tip);
    const QString base = QStringLiteral(":/Resources/login/") + image;
    button->setStyleSheet(QStringLiteral("QPushButton{border:0px;border-image:url(") + base
        + QStringLiteral("1.png);}QPushButton:hover{border-image:url(") + base
        + QStringLiteral("2.png);}QPushButton:pressed{border-image:url(") + base + QStringLiteral("3.png);}"));
    return button;
}

} // namespace

// The box is called without a test for emptiness, so the function passed in must be callable; the
// same holds for the update question below.
void frmlogin::setInfoBox(InfoBox box)
{
    infoBox() = std::move(box);
}

void frmlogin::setUpdateQuestion(UpdateQuestion question)
{
    updateQuestion() = std::move(question);
}

void frmlogin::setRegisterWindowFactory(RegisterWindowFactory factory)
{
    registerFactory() = std::move(factory);
}

void frmlogin::setForgetPasswordWindowFactory(WindowFactory factory)
{
    forgetFactory() = std::move(factory);
}

// The application's key in front of the account id keeps equal account names of differently keyed
// programs apart in shared memory.
QString frmlogin::accountKey(const QString& id)
{
    return HVConfiger::instance()->getAppKey() + id;
}

// Prefers the user name the service reported over what was typed. Someone who signs in once by
// phone number and once by user name thus ends up with the same key, which the typed text alone
// could not ensure.
QString frmlogin::loggedInAccountKey(const QString& typedId)
{
    const QString name = SessionData::getUserInfo().userName;
    return accountKey(name.isEmpty() ? typedId : name);
}

QString frmlogin::updaterArgument(
    const QString& appName, const QString& appPath, const QString& desc, const QString& title, const QString& url)
{
    // QJsonObject keeps its keys sorted, which is the order the updater reads.
    QJsonObject object;
    object.insert(QStringLiteral("appName"), appName);
    object.insert(QStringLiteral("appPath"), appPath);
    object.insert(QStringLiteral("desc"), desc);
    object.insert(QStringLiteral("title"), title);
    object.insert(QStringLiteral("url"), url);
    // Compact form keeps the object on one line; the whole text travels as the updater's single
    // argument.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

frmlogin::frmlogin(Options options)
    : QDialog(nullptr)
    , m_options(std::move(options))
{
    // Options left empty fall back to the process's own arguments and to a program named updater
    // beside this one. Both must be settled before checkVersion reads them.
    if (m_options.arguments.isEmpty())
        m_options.arguments = QCoreApplication::arguments();
    if (m_options.updaterPath.isEmpty())
        m_options.updaterPath = QCoreApplication::applicationDirPath() + QStringLiteral("/updater");

    // Without a frame the window has no title bar, which is why it brings its own minimise and
    // close buttons and is moved through eventFilter.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    setFixedSize(382, 450);
    // The order matters: initForm works on the widgets setupUi creates, and the connections
    // further down need them as well. The version check that initForm schedules cannot run before
    // control returns to the event loop, so the connections are in place by then.
    setupUi();
    initForm();

    // SLOT hands the signature over as text. Renaming OnNotify or changing its parameters still
    // compiles, but the notification no longer arrives.
    HVPlatform::instance()->Register(this, SLOT(OnNotify(uint, HVEventMessage)));
    HVPlatform::instance()->RegistPlatFormLog(this, SLOT(OnNotifyPlatFormLog(QString)));
    connect(lineEditPass->button(), &QPushButton::clicked, this, &frmlogin::on_passwordOnOff);
    connect(lineEditVercode->button(), &QPushButton::clicked, this, &frmlogin::on_getVerifyCode);
    connect(pushButtonClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(pushButtonMin, &QPushButton::clicked, this, &frmlogin::on_pushButtonMin_clicked);
    connect(pushButtonForgetPass, &QPushButton::clicked, this, &frmlogin::on_pushButtonForgetPass_clicked);
    connect(lineEditPass, &QLineEdit::textChanged, this, &frmlogin::on_lineEditPass_textChanged);
    // clicked, not toggled: setChecked, as loadSavedLogins and OnSelectAccount use it, does not
    // emit clicked, so just a click on the box cancels the delay or ticks "remember password".
    connect(checkBoxAutoLogin, &QCheckBox::clicked, this, &frmlogin::on_switchLoginModel);
    // The account box announces a chosen row through the text overload.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    connect(comboBoxAccount, QOverload<const QString&>::of(&QComboBox::currentIndexChanged), this,
        &frmlogin::OnSelectAccount);
    QT_WARNING_POP
    connect(comboBoxAccount, &CComboBoxLogin::sgDeleteItem, this, &frmlogin::onDeleteAccount);
    // Both buttons lead to the same slot; onLogin finds out from the visible tab which fields to
    // read.
    connect(pushButtonLogin, &QPushButton::clicked, this, &frmlogin::onLogin);
    connect(pushButtonLogin_2, &QPushButton::clicked, this, &frmlogin::onLogin);
    connect(pushButtonRegister, &QPushButton::clicked, this, &frmlogin::onRegisterClicked);
    connect(pushButtonRegister_2, &QPushButton::clicked, this, &frmlogin::onRegisterClicked);
}

frmlogin::~frmlogin() = default;

void frmlogin::setupUi()
{
    auto* frameMain = new QFrame(this);
    frameMain->setObjectName(QStringLiteral("frameMain"));
    frameMain->setStyleSheet(QStringLiteral("#frameMain{background:white;}"));
    auto* mainLayout = new QHBoxLayout(this);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(frameMain);

    auto* column = new QVBoxLayout(frameMain);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);

    groupBoxMenu = new QWidget(frameMain);
    groupBoxMenu->setObjectName(QStringLiteral("groupBoxMenu"));
    groupBoxMenu->setFixedHeight(26);
    auto* menuRow = new QHBoxLayout(groupBoxMenu);
    menuRow->setContentsMargins(10, 0, 0, 0);
    menuRow->setSpacing(0);
    labelVersion = new QLabel(QStringLiteral("版本：测试3.4.1"), groupBoxMenu);
    labelVersion->setStyleSheet(QStringLiteral("font-size:14px;color:#666666;"));
    pushButtonMin = imageButton(groupBoxMenu, QStringLiteral("pushButtonMin"), QStringLiteral("min"),
        QStringLiteral("最小化"));
    pushButtonClose = imageButton(groupBoxMenu, QStringLiteral("pushButtonClose"), QStringLiteral("X"),
        QStringLiteral("关闭"));
    menuRow->addWidget(labelVersion);
    menuRow->addStretch();
    menuRow->addWidget(pushButtonMin);
    menuRow->addWidget(pushButtonClose);
    column->addWidget(groupBoxMenu);
    setTabOrder(pushButtonMin, pushButtonClose);

    tabWidget = new QTabWidget(frameMain);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->setStyleSheet(QString::fromLatin1(kTabStyle));
    column->addWidget(tabWidget);

    // One tab page: logo, error line, account box, second field, login button.
    auto buildPage = [this](bool passwordPage) {
        // Created without a parent: addTab takes the page over, and with it the widgets built on
        // it.
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(35, 0, 35, 10);
        pageLayout->setSpacing(10);

        auto* frameTitle = new QFrame(page);
        frameTitle->setFixedHeight(80);
        auto* titleRow = new QHBoxLayout(frameTitle);
        titleRow->setContentsMargins(0, 20, 0, 0);
        auto* title = new QLabel(frameTitle);
        title->setFixedSize(191, 45);
        titleRow->addStretch();
        titleRow->addWidget(title);
        titleRow->addStretch();
        pageLayout->addWidget(frameTitle);

        auto* frameAccount = new QFrame(page);
        // The height is fixed so that the login button keeps its place when the error line appears
        // or goes. Two fields of 46 and two gaps of 15 leave 170 - 92 - 30 = 48 pixels for the
        // error line, enough for its minimum of 30.
        frameAccount->setFixedHeight(170);
        auto* accountColumn = new QVBoxLayout(frameAccount);
        accountColumn->setContentsMargins(0, 0, 0, 0);
        accountColumn->setSpacing(15);

        auto* errorFrame = new QFrame(frameAccount);
        errorFrame->setMinimumHeight(30);
        errorFrame->setMaximumHeight(50);
        auto* errorRow = new QHBoxLayout(errorFrame);
        errorRow->setContentsMargins(5, 0, 5, 0);
        auto* errorIcon = new QLabel(errorFrame);
        errorIcon->setFixedSize(20, 30);
        errorIcon->setPixmap(QPixmap(QStringLiteral(":/Resources/login/loginerror.png")));
        // The text here is not seen as it stands: initForm hides the frame, and showError sets a
        // text of its own whenever it shows it.
        auto* errorText = new QLabel(QStringLiteral("登录超时，请检查您的网络或者本机防火墙设置"), errorFrame);
        errorText->setStyleSheet(QStringLiteral("color:#ff4949;font-size:14px;"));
        errorText->setWordWrap(true);
        // Shows the server's reply messages.
        errorText->setTextFormat(Qt::PlainText);
        errorRow->addWidget(errorIcon);
        errorRow->addWidget(errorText, 1);
        accountColumn->addWidget(errorFrame);

        auto* account = new CComboBoxLogin(frameAccount);
        account->setFixedSize(310, 46);
        account->setEditable(true);
        account->setToolTip(QStringLiteral("选择账号"));
        accountColumn->addWidget(account);

        auto* login = new QPushButton(QStringLiteral("登 录"), page);
        login->setFixedSize(312, 40);
        login->setStyleSheet(QString::fromLatin1(kLoginButtonStyle));

        // The same builder fills two sets of members: the plain names belong to the password tab,
        // those ending in _2 and lineEditVercode to the code tab. A member missed in its branch
        // would stay unset for the slots that use it.
        if (passwordPage) {
            frameErrorTip = errorFrame;
            labelErrorTip = errorText;
            labelTitle = title;
            comboBoxAccount = account;
            lineEditPass = new CLineEditVerifyPassword(frameAccount);
            lineEditPass->setFixedSize(310, 46);
            lineEditPass->setEchoMode(QLineEdit::Password);
            lineEditPass->setPlaceholderText(QStringLiteral("请输入密码"));
            accountColumn->addWidget(lineEditPass);
            pushButtonLogin = login;
        } else {
            frameErrorTip_2 = errorFrame;
            labelErrorTip_2 = errorText;
            labelTitle_2 = title;
            comboBoxAccount_2 = account;
            lineEditVercode = new CLineEditVerifyCode(frameAccount);
            lineEditVercode->setFixedSize(310, 46);
            lineEditVercode->setPlaceholderText(QStringLiteral("请输入验证码"));
            accountColumn->addWidget(lineEditVercode);
            pushButtonLogin_2 = login;
        }
        pageLayout->addWidget(frameAccount);
        pageLayout->addWidget(login, 0, Qt::AlignHCenter);

        auto* regFrame = new QFrame(page);
        regFrame->setFixedHeight(20);
        auto* regRow = new QHBoxLayout(regFrame);
        regRow->setContentsMargins(0, 0, 0, 0);
        regRow->setSpacing(10);
        auto* reg = new QPushButton(QStringLiteral("注册"), regFrame);
        reg->setStyleSheet(QString::fromLatin1(kLinkStyle));
        reg->setCursor(Qt::PointingHandCursor);
        if (passwordPage) {
            checkBoxRememberPass = new QCheckBox(QStringLiteral("记住密码"), regFrame);
            checkBoxAutoLogin = new QCheckBox(QStringLiteral("自动登录"), regFrame);
            checkBoxRememberPass->setStyleSheet(QString::fromLatin1(kCheckStyle));
            checkBoxAutoLogin->setStyleSheet(QString::fromLatin1(kCheckStyle));
            regRow->addWidget(checkBoxRememberPass);
            regRow->addWidget(checkBoxAutoLogin);
            regRow->addStretch();
            regRow->addWidget(reg);
            pushButtonForgetPass = new QPushButton(QStringLiteral("忘记密码"), regFrame);
            pushButtonForgetPass->setStyleSheet(QString::fromLatin1(kLinkStyle));
            pushButtonForgetPass->setCursor(Qt::PointingHandCursor);
            regRow->addWidget(pushButtonForgetPass);
            pushButtonRegister = reg;
        } else {
            regRow->addStretch();
            regRow->addWidget(reg);
            pushButtonRegister_2 = reg;
        }
        pageLayout->addWidget(regFrame);
        pageLayout->addStretch();
        return page;
    };
    // The password page has to be added first, because passwordTabShown recognises it by index 0.
    tabWidget->addTab(buildPage(true), QStringLiteral("密码登录"));
    tabWidget->addTab(buildPage(false), QStringLiteral("验证码登录"));
    tabWidget->setCurrentIndex(0);
    // Return logs in on either tab: the dialog clicks only a visible default button.
    connect(tabWidget, &QTabWidget::currentChanged, this, [this] { currentLoginButton()->setDefault(true); });
    // A warning about the number goes once the number is right.
    connect(comboBoxAccount_2, &QComboBox::editTextChanged, this, [this](const QString& text) {
        // Server messages and warnings about the code itself stay visible while the number is
        // edited; just the texts isNumberWarning knows are taken away.
        if (isMobileNumber(text) && isNumberWarning(labelErrorTip_2->text()))
            frameErrorTip_2->hide();
    });
}

void frmlogin::initForm()
{
    frameErrorTip->hide();
    frameErrorTip_2->hide();
    comboBoxAccount->setStyleSheet(QString::fromLatin1(kAccountBoxStyle));
    comboBoxAccount_2->setStyleSheet(QString::fromLatin1(kAccountBoxStyle));
    comboBoxAccount_2->field()->setPlaceholderText(QStringLiteral("请输入手机号"));
    lineEditPass->setStyleSheet(QString::fromLatin1(kFieldStyle));
    lineEditVercode->setStyleSheet(QString::fromLatin1(kFieldStyle));
    lineEditVercode->button()->setText(QStringLiteral("获取验证码"));

    pushButtonLogin->setFocus();
    pushButtonLogin->setDefault(true);

    // Presses on the menu strip and on empty parts of the tab area move the window. Child widgets
    // that ignore a mouse event pass it up to these two, so labels can be dragged as well.
    groupBoxMenu->installEventFilter(this);
    tabWidget->installEventFilter(this);
    // A validator lets unfinished input stand: "abc" can still grow into a match and stays in the
    // field. validateInput therefore checks the length again.
    comboBoxAccount->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Za-z]{6,11}$")), comboBoxAccount));
    comboBoxAccount_2->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[1][0-9]{10}$")), comboBoxAccount_2));
    // The password is typed without an input method, so no composition text appears in the field.
    lineEditPass->setAttribute(Qt::WA_InputMethodEnabled, false);

    // Input stays locked during the version check, so no login can start while an update may still
    // replace the program. loadSavedLogins unlocks it.
    setControlsEnabled(false);

    // Replaces the caption given in setupUi by the client type and the running program's version.
    labelVersion->setText(
        QStringLiteral("版本：") + HVConfiger::instance()->getClientType() + QCoreApplication::applicationVersion());

    // The logo is read from the program's folder, not from the built-in resources, so it can be
    // exchanged without a rebuild.
    const QPixmap logo = roundedLogo(QCoreApplication::applicationDirPath() + QStringLiteral("/Resources/logo.png"));
    labelTitle->setPixmap(logo);
    labelTitle_2->setPixmap(logo);

    // Having the dialog as context drops the call if the window is destroyed within these 100 ms.
    QTimer::singleShot(100, this, &frmlogin::checkVersion);
}

// Joins the arguments into one text, each with an underscore in front: "app", "skip_update" and
// "logout" give "_app_skip_update_logout". Callers search it for parts of words, which is how
// "restart" is found in an argument that continues with a ticket.
QString frmlogin::argumentText() const
{
    QString text;
    for (const QString& arg : m_options.arguments)
        text += QLatin1Char('_') + arg;
    return text;
}

// The check is skipped when the arguments ask for it, as those of a relaunch do, or when there is
// no updater to start. Otherwise the question goes to the service in the background and
// onApiGetVersion continues from the answer.
void frmlogin::checkVersion()
{
    if (argumentText().contains(QLatin1String("skip_update")) || !QFileInfo::exists(m_options.updaterPath)) {
        loadSavedLogins();
        return;
    }
    qCDebug(lcCheckVersion).noquote() << QStringLiteral("本地版本：") + QCoreApplication::applicationVersion();
    BackgroundWorker::instance()->start(
        []() -> void* {
            // The reply travels as an untyped pointer, so the type created here and the one
            // onApiGetVersion casts to must stay the same.
            auto* reply = new ApiResponse<AppVersionBody>;
            ApiService::instance()->getAppVersion(QString::fromLatin1(kAppCode), reply);
            return reply;
        },
        this, &frmlogin::onApiGetVersion);
}

void frmlogin::onApiGetVersion(void* data)
{
    // Takes ownership of the reply, which frees it on each of the returns below.
    std::unique_ptr<ApiResponse<AppVersionBody>> reply(static_cast<ApiResponse<AppVersionBody>*>(data));
    const int local = HVConfiger::instance()->getVersionCode();
    const AppVersionInfo version = reply ? reply->body.appVersion : AppVersionInfo();
    // A failed check must not keep anyone from logging in, so a missing or unsuccessful reply
    // counts as "no update". So does an equal code: with 5 here and 5 offered the login goes on,
    // with 6 offered it does not.
    if (!reply || !reply->isSuccess() || local >= version.versionCode) {
        loadSavedLogins();
        return;
    }
    // A value above 0 makes the update mandatory and the question is not asked at all. With 0,
    // declining leads on to the saved logins.
    if (version.isForcible <= 0 && !updateQuestion()(version.versionName)) {
        loadSavedLogins();
        return;
    }
    const QString argument = updaterArgument(QGuiApplication::applicationDisplayName(),
        QCoreApplication::applicationFilePath(), version.description, HVConfiger::instance()->getAppSlogan(),
        version.downloadPath);
    // Detached, so the updater keeps running after this process has ended.
    QProcess::startDetached(m_options.updaterPath, { argument });
    emit updaterStarted(m_options.updaterPath, argument);
    // Closing the visible dialog rejects it, so whoever runs it sees no login.
    close();
}

// Every way through the version check except an update ends here. The newest saved login fills the
// fields, then the arguments decide: a normal start may log in after a delay, a restart does so at
// once, and after a logout the window waits for the user.
void frmlogin::loadSavedLogins()
{
    setControlsEnabled(true);
    comboBoxAccount->clear();
    // Set before the saved password is filled in, as the limit applies to text set by code too.
    lineEditPass->setMaxLength(20);

    QList<HVLoginInfo*> logins = HVPlatform::instance()->getLoginfoList();
    // The sort and the loops below dereference each entry without a test.
    logins.removeAll(nullptr);
    // Newest first, and entries with equal times keep their order. The times are compared as
    // unsigned 32-bit numbers, so a stored -1 would count as 4294967295 and come out on top.
    std::stable_sort(logins.begin(), logins.end(), [](const HVLoginInfo* a, const HVLoginInfo* b) {
        return static_cast<quint32>(a->getLoginTime()) > static_cast<quint32>(b->getLoginTime());
    });
    // Filling the list can change the current row. Unblocked, that would run OnSelectAccount in
    // the middle of the filling and overwrite the password and the check boxes.
    comboBoxAccount->blockSignals(true);
    comboBoxAccount->clear();
    comboBoxAccount_2->clear();
    // The code tab offers only the saved logins made with a phone number: a
    // user name there is one the tab itself refuses.
    int phoneRows = 0;
    for (int row = 0; row < logins.size(); ++row) {
        // Both lists keep the newest-first order but number their rows separately: for a phone
        // number, a user name and another phone number this tab gets rows 0, 1 and 2, the code tab
        // rows 0 and 1.
        comboBoxAccount->insertAccount(row, logins.at(row)->getID());
        if (isMobileNumber(logins.at(row)->getID()))
            comboBoxAccount_2->insertAccount(phoneRows++, logins.at(row)->getID());
    }
    comboBoxAccount->blockSignals(false);

    if (!logins.isEmpty()) {
        const HVLoginInfo* newest = logins.first();
        // Setting the edit text does not select a row, so OnSelectAccount is not relied on here
        // and the fields are filled by hand.
        comboBoxAccount->setEditText(newest->getID());
        setCodeTabNumber(newest->getID());
        checkBoxRememberPass->setChecked(newest->getRememberPwd());
        if (checkBoxRememberPass->isChecked())
            lineEditPass->setText(newest->getPassword());

        const QString args = argumentText();
        const bool restart = args.contains(QLatin1String("restart"));
        // "restart" wins when both words are present; "logout" alone enters neither branch, so the
        // fields are filled but nothing is started.
        if (!restart && !args.contains(QLatin1String("logout"))) {
            checkBoxAutoLogin->setChecked(newest->getAutoLogin());
            if (checkBoxAutoLogin->isChecked()) {
                pushButtonLogin->setText(kLoggingInText);
                setControlsEnabled(false);
                // The call above disabled this box along with the rest. It has to be clickable
                // again, since unticking it is how the user stops the pending login.
                checkBoxAutoLogin->setEnabled(true);
                if (!m_delayLoginTimer) {
                    m_delayLoginTimer = new QTimer(this);
                    m_delayLoginTimer->setSingleShot(true);
                    connect(m_delayLoginTimer, &QTimer::timeout, this, &frmlogin::OnDelayLogin);
                }
                m_delayLoginTimer->start(kAutoLoginDelayMs);
            }
        } else if (restart) {
            // A ticket without a token carries an account and password for this window. They
            // replace the saved login's values, so the restart also works for an account whose
            // password was not remembered.
            const RestartTicket& ticket = startupRestartTicket();
            if (ticket.token.isEmpty() && !ticket.account.isEmpty()) {
                comboBoxAccount->setEditText(ticket.account);
                setCodeTabNumber(ticket.account);
                lineEditPass->setText(ticket.password);
            }
            checkBoxAutoLogin->setChecked(newest->getAutoLogin());
            if (lineEditPass->text().trimmed().isEmpty()) {
                // Nothing remembered to log in with: the user types it.
                lineEditPass->setFocus();
            } else {
                pushButtonLogin->setText(kLoggingInText);
                setControlsEnabled(false);
                // No delay after a restart. If the fields fail validation, onLogin unlocks the
                // controls and restores the caption itself.
                onLogin();
            }
        }
    }

    // Reported from a pool thread so the window does not wait for it. The task captures nothing of
    // the dialog and may therefore outlive it.
    QThreadPool::globalInstance()->start([] { sendClientRecord(); });
    emit loginsLoaded();
}

void frmlogin::sendClientRecord()
{
    // The reply is dropped unread; a failed report has no effect on the login.
    ApiResponse<void*> reply;
    ApiService::instance()->reportClientLog(2, &reply);
}

// Brings back what was saved with the chosen account, matching its id without regard to case. An
// id that is not among the saved logins leaves the fields as they are.
void frmlogin::OnSelectAccount(const QString& text)
{
    // Clearing the list announces an empty text, for which there is nothing to look up.
    if (text.isEmpty())
        return;
    for (const HVLoginInfo* info : HVPlatform::instance()->getLoginfoList()) {
        if (info && info->getID().compare(text, Qt::CaseInsensitive) == 0) {
            checkBoxRememberPass->setChecked(info->getRememberPwd());
            // An account without a remembered password empties the field; otherwise the password
            // of the account chosen before would remain and be sent with this one.
            lineEditPass->setText(info->getRememberPwd() ? info->getPassword() : QString());
            checkBoxAutoLogin->setChecked(info->getAutoLogin());
            return;
        }
    }
}

void frmlogin::onDeleteAccount(const QString& id)
{
    if (id.isEmpty())
        return;
    // Removal is offered by this persistence class. With another one in use, or none, the cast
    // gives null and the saved login stays stored.
    if (auto* persistence = dynamic_cast<DefaultPersistenceService*>(HVPlatform::instance()->getDataPersistence()))
        persistence->removeLoginInfo(id);
}

// Unticking during the delay cancels the login and unlocks the window; at other times it changes
// just the box. Ticking also ticks "remember password", since an automatic login has to find a
// saved password next time.
void frmlogin::on_switchLoginModel(bool isAuto)
{
    if (!isAuto) {
        if (m_delayLoginTimer && m_delayLoginTimer->isActive()) {
            m_delayLoginTimer->stop();
            setControlsEnabled(true);
            pushButtonLogin->setText(kLoginText);
        }
    } else if (!checkBoxRememberPass->isChecked()) {
        checkBoxRememberPass->setChecked(true);
    }
}

void frmlogin::OnDelayLogin()
{
    if (m_delayLoginTimer)
        m_delayLoginTimer->stop();
    // The box decides at the end of the delay, not at its start.
    if (checkBoxAutoLogin->isChecked())
        onLogin();
}

bool frmlogin::passwordTabShown() const
{
    return tabWidget->currentIndex() == 0;
}

QPushButton* frmlogin::currentLoginButton() const
{
    return passwordTabShown() ? pushButtonLogin : pushButtonLogin_2;
}

// Checks the visible tab's fields in order and stops at the first failure, showing its text and
// moving the focus to the field concerned. `info` is filled after the last check has passed, so on
// false it is unchanged.
bool frmlogin::validateInput(HVLoginInfo* info)
{
    auto fail = [this](const QString& text, QWidget* focus) {
        showError(text, passwordTabShown());
        focus->setFocus();
        return false;
    };
    if (passwordTabShown()) {
        const QString account = comboBoxAccount->currentText().trimmed();
        const QString password = lineEditPass->text().trimmed();
        if (account.isEmpty())
            return fail(QStringLiteral("用户名不能为空"), comboBoxAccount);
        // The account may be a phone number or a user name of at least six characters.
        if (!isMobileNumber(account) && account.size() < 6)
            return fail(QStringLiteral("请输入正确的帐号或手机号码"), comboBoxAccount);
        if (password.isEmpty())
            return fail(QStringLiteral("密码不能为空"), lineEditPass);
        // The length counts after trimming: five characters between two spaces are refused,
        // although seven were typed. The trimmed text is also what gets sent.
        if (password.size() < 6)
            return fail(QStringLiteral("密码长度不能小于6，请重新输入"), lineEditPass);
        info->setID(account);
        info->setPassword(password);
        info->setAutoLogin(checkBoxAutoLogin->isChecked());
        info->setRememberPwd(checkBoxRememberPass->isChecked());
        // 0 marks a login with a password, 1 further down one with a phone code.
        info->setLoginModel(0);
        return true;
    }
    const QString mobile = comboBoxAccount_2->currentText().trimmed();
    const QString code = lineEditVercode->text().trimmed();
    if (mobile.isEmpty())
        return fail(kNumberEmptyText, comboBoxAccount_2);
    if (!isMobileNumber(mobile) && mobile.size() != 11)
        return fail(kWrongNumberText, comboBoxAccount_2);
    if (code.isEmpty())
        return fail(QStringLiteral("验证码不能为空"), lineEditVercode);
    if (code.size() != 6)
        return fail(QStringLiteral("验证码长度必须为6位"), lineEditVercode);
    info->setID(mobile);
    // The code takes the password's place. It goes together with the id that onVerifyCodeReply
    // kept from the request, which is added as the extra parameter VID.
    info->setPassword(code);
    info->setExtendParam(QStringLiteral("VID"), m_verifyId, QStringLiteral("business"));
    // Both flags stay off: a phone code is no password that a later start could log in with.
    info->setAutoLogin(false);
    info->setRememberPwd(false);
    info->setLoginModel(1);
    return true;
}

// Common path of the login buttons, the delayed login and the restart. It just starts the login:
// the outcome arrives in OnNotify, and until then the controls remain locked.
void frmlogin::onLogin()
{
    HVLoginInfo info;
    if (!validateInput(&info)) {
        setControlsEnabled(true);
        currentLoginButton()->setText(kLoginText);
        return;
    }
    // An early look-up by the typed id that spares a request when the account is already in use on
    // this machine. It reserves nothing; the key is taken in OnNotify after the service has
    // accepted the login.
    if (AppHelper::isKeyRegisterInSharedMemory(accountKey(info.getID()))) {
        infoBox()(this, QStringLiteral("提示"), QStringLiteral("该用户已经登录"));
        setControlsEnabled(true);
        currentLoginButton()->setText(kLoginText);
        return;
    }
    setControlsEnabled(false);
    currentLoginButton()->setText(kLoggingInText);
    HVPlatform::instance()->DoLogin(info);
}

// A user name clears the field, because the code tab works with phone numbers.
void frmlogin::setCodeTabNumber(const QString& account)
{
    comboBoxAccount_2->setEditText(isMobileNumber(account) ? account : QString());
}

bool frmlogin::isNumberWarning(const QString& text)
{
    return text == kWrongNumberForCodeText || text == kWrongNumberText || text == kNumberEmptyText;
}

// The caller names the tab, since each page has its own error line; on_getVerifyCode, for example,
// belongs to the code tab whatever else is going on.
void frmlogin::showError(const QString& text, bool passwordTab)
{
    (passwordTab ? frameErrorTip : frameErrorTip_2)->show();
    (passwordTab ? labelErrorTip : labelErrorTip_2)->setText(text);
}

// Locks or unlocks what could start or disturb a login. Minimise and close are left out, so the
// window can still be closed while a login is running.
void frmlogin::setControlsEnabled(bool enabled)
{
    comboBoxAccount->setEnabled(enabled);
    lineEditPass->setEnabled(enabled);
    checkBoxAutoLogin->setEnabled(enabled);
    checkBoxRememberPass->setEnabled(enabled);
    pushButtonRegister->setEnabled(enabled);
    pushButtonForgetPass->setEnabled(enabled);
    pushButtonLogin->setEnabled(enabled);
    pushButtonLogin_2->setEnabled(enabled);
    // Only the tab bar: a disabled page would also disable the auto-login box
    // that must stay clickable to cancel the delayed login.
    tabWidget->tabBar()->setEnabled(enabled);
}

// Receives the platform's answer to DoLogin: type 1 is a success, type 2 a failure with its text
// in the message. Other types do nothing but unlock the controls.
void frmlogin::OnNotify(uint type, HVEventMessage msg)
{
    if (type == 2) {
        pushButtonLogin->setText(kLoginText);
        pushButtonLogin_2->setText(kLoginText);
        pushButtonLogin->setEnabled(true);
        pushButtonLogin_2->setEnabled(true);
        const QString info = msg.getInfoString();
        // The cases are told apart by the exact wording of the message, so a text changed where it
        // is produced falls through to the last branch and is shown as it is.
        if (info == QStringLiteral("接口未返回任何结果")) {
            showError(QStringLiteral("登录失败，请稍后再试"), passwordTabShown());
        } else if (info == QStringLiteral("该用户未注册")) {
            if (!passwordTabShown() && registerFactory()) {
                // An unregistered number on the code tab leads straight to registration, taking
                // along the number, the code and its id so that they need not be entered again.
                const RegisterWindow window = registerFactory()(this);
                // The pointer deletes the window at the end of this branch although the dialog is
                // its parent; a child deleted first removes itself from its parent.
                std::unique_ptr<QDialog> dialog(window.dialog);
                window.showCompleteInfo(comboBoxAccount_2->currentText().trimmed(),
                    lineEditVercode->text().trimmed(), m_verifyId);
                if (dialog->exec() == QDialog::Accepted) {
                    // Must run before the window is deleted, as the login data is read through its
                    // callbacks. The return skips the unlocking at the end, because a new login is
                    // now under way.
                    loginAsRegistered(window);
                    return;
                }
            } else {
                showError(info, passwordTabShown());
            }
        } else if (info.contains(QStringLiteral("接口请求出错")) || info.contains(QStringLiteral("网络异常"))
            || info.contains(QStringLiteral("连接服务器失败"))) {
            // Several kinds of connection failure share one text that tells the user what to
            // check.
            showError(QStringLiteral("登录超时，请检查您的网络或者本机防火墙设置"), passwordTabShown());
        } else {
            showError(info, passwordTabShown());
        }
        qDebug().noquote() << tr("api login fial(%1)").arg(2);
    } else if (type == 1) {
        IContextService* context = HVPlatform::instance()->getContextService();
        // Without a context or login info the id is empty, and the key then rests on the session's
        // user name.
        HVLoginInfo* info = context ? context->GetLoginInfo() : nullptr;
        const QString id = info ? info->getID() : QString();
        if (m_resendTimer && m_resendTimer->isActive())
            m_resendTimer->stop();
        // Taking the key is the check that counts: two copies may pass the
        // look-up before either logs in.
        if (!AppHelper::registerKeyInSharedMemory(loggedInAccountKey(id), QString())) {
            // Another copy holds the account, so the session the service has just opened is closed
            // again before the user is told. The return keeps the dialog open for a different
            // account.
            HVPlatform::instance()->LoginOut();
            pushButtonLogin->setText(kLoginText);
            pushButtonLogin_2->setText(kLoginText);
            setControlsEnabled(true);
            infoBox()(this, QStringLiteral("提示"), QStringLiteral("该用户已经登录"));
            return;
        }
        accept();
    }
    setControlsEnabled(true);
}

void frmlogin::OnNotifyPlatFormLog(const QString& infomation)
{
    if (!infomation.isEmpty())
        qDebug().noquote() << infomation;
}

void frmlogin::on_getVerifyCode()
{
    const QString mobile = comboBoxAccount_2->currentText();
    if (!isMobileNumber(mobile)) {
        showError(kWrongNumberForCodeText, false);
        comboBoxAccount_2->setFocus();
        return;
    }
    // One request at a time: m_codeRequestRunning stays set until the reply arrives, whatever
    // calls this slot meanwhile.
    if (m_codeRequestRunning)
        return;
    m_codeRequestRunning = true;
    lineEditVercode->button()->setEnabled(false);
    BackgroundWorker::instance()->start(
        [mobile]() -> void* {
            auto* reply = new ApiResponse<VerificationCodes>;
            ApiService::instance()->getVerificationCode(mobile, reply);
            return reply;
        },
        this, &frmlogin::onVerifyCodeReply);
}

void frmlogin::onVerifyCodeReply(void* data)
{
    std::unique_ptr<ApiResponse<VerificationCodes>> reply(static_cast<ApiResponse<VerificationCodes>*>(data));
    // Cleared before the failure box opens, so the next request is possible as soon as the box is
    // gone.
    m_codeRequestRunning = false;
    if (!reply || !reply->isSuccess()) {
        lineEditVercode->button()->setEnabled(true);
        infoBox()(this, QStringLiteral("提示"),
            QStringLiteral("获取验证码失败,%1！").arg(reply ? reply->getErrorMsg() : QString()));
        return;
    }
    // Belongs to the code just sent; validateInput passes it along with what the user types. A
    // later request replaces it.
    m_verifyId = reply->body.verId;
    m_resendTimeLeft = kResendSeconds;
    lineEditVercode->button()->setText(QStringLiteral("重新获取(%1)").arg(m_resendTimeLeft));
    lineEditVercode->button()->setEnabled(false);
    // Created on the first success and reused, so its timeout is connected once and each tick
    // takes off a single second.
    if (!m_resendTimer) {
        m_resendTimer = new QTimer(this);
        m_resendTimer->setInterval(1000);
        connect(m_resendTimer, &QTimer::timeout, this, &frmlogin::onSetResendTimeLeft);
    }
    m_resendTimer->start();
}

void frmlogin::onSetResendTimeLeft()
{
    // From 60, the first tick shows 59 and the sixtieth reaches 0. The 0 is replaced by the normal
    // caption within the same call, before the button is painted again.
    --m_resendTimeLeft;
    lineEditVercode->button()->setText(QStringLiteral("重新获取(%1)").arg(m_resendTimeLeft));
    if (m_resendTimeLeft <= 0) {
        lineEditVercode->button()->setText(QStringLiteral("获取验证码"));
        lineEditVercode->button()->setEnabled(true);
        m_resendTimer->stop();
    }
}

void frmlogin::on_passwordOnOff(bool bOn)
{
    // The argument is the button's checked state: checked shows the password in plain text,
    // unchecked masks it.
    lineEditPass->setEchoMode(bOn ? QLineEdit::Normal : QLineEdit::Password);
}

void frmlogin::onRegisterClicked()
{
    // The stored dialog pointer doubles as the mark that a registration window is open;
    // onRegisterFinished clears it.
    if (!registerFactory() || m_registerWindow.dialog)
        return;
    // The controls, not the window: a disabled window disables the
    // registration window it parents as well.
    setControlsEnabled(false);
    m_registerWindow = registerFactory()(this);
    connect(m_registerWindow.dialog, &QDialog::finished, this, &frmlogin::onRegisterFinished);
    // Shown without blocking, so the result comes through the finished signal, unlike the
    // registration opened from OnNotify, which waits in exec.
    m_registerWindow.dialog->show();
}

void frmlogin::onRegisterFinished(int type)
{
    setControlsEnabled(true);
    // Copied before the member is reset: the copy's callbacks are needed below, while the empty
    // member lets the next click open a new window.
    const RegisterWindow window = m_registerWindow;
    m_registerWindow = RegisterWindow();
    if (!window.dialog)
        return;
    // The window is done with once it has finished; a window left behind
    // would still receive its late replies.
    window.dialog->deleteLater();
    // deleteLater takes effect after control is back in the event loop, so the window still exists
    // while its login data is read here.
    if (type == QDialog::Accepted)
        loginAsRegistered(window);
}

// Logs in with the data of a finished registration as a password login. It goes directly to
// DoLogin, without validateInput or the early key look-up; the key is still taken in OnNotify when
// the login succeeds.
void frmlogin::loginAsRegistered(const RegisterWindow& window)
{
    HVLoginInfo info;
    window.fillLoginInfo(&info);
    info.setLoginModel(0);
    // The registration window has no such boxes to read here, so nothing is remembered for this
    // login.
    info.setAutoLogin(false);
    info.setRememberPwd(false);
    // The password tab is the one that logs the new account in.
    tabWidget->setCurrentIndex(0);
    comboBoxAccount->setEditText(info.getID());
    setControlsEnabled(false);
    // Follows the tab switch, so the caption changes on the password tab's button, and a later
    // failure shows its error line there too.
    currentLoginButton()->setText(kLoggingInText);
    HVPlatform::instance()->DoLogin(info);
}

void frmlogin::on_pushButtonForgetPass_clicked()
{
    if (!forgetFactory())
        return;
    const QString name = QGuiApplication::applicationDisplayName();
    // The title names the step while the password window is open; it is set back when exec
    // returns, however that window was closed.
    setWindowTitle(QStringLiteral("%1-忘记密码").arg(name));
    std::unique_ptr<QDialog> window(forgetFactory()(this));
    window->exec();
    setWindowTitle(QStringLiteral("%1-登录").arg(name));
}

void frmlogin::on_pushButtonMin_clicked()
{
    showMinimized();
}

void frmlogin::on_lineEditPass_textChanged(const QString&) {}

bool frmlogin::event(QEvent* event)
{
    // The shadow attaches to the native window, which a widget does not have from the start. This
    // event reports that its id has been set; the second condition keeps a later change of id from
    // making another shadow.
    if (event->type() == QEvent::WinIdChange && !m_shadow) {
        m_shadow = std::make_unique<HVShadow>();
        m_shadow->Create(this);
        m_shadow->SetDarkness(50);
        m_shadow->SetSharpness(20);
        m_shadow->SetSize(11);
        m_shadow->SetPosition(0, 2);
    }
    // When the window loses activation during a drag, the button's release may go elsewhere.
    // Ending the drag here keeps the window from following the pointer afterwards.
    if (event->type() == QEvent::WindowDeactivate)
        m_dragging = false;
    return QDialog::event(event);
}

bool frmlogin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == groupBoxMenu || watched == tabWidget) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                m_dragging = true;
                // The distance from the window's corner to the pointer is kept through the drag.
                // With the window at (100, 100) and a press at (150, 110) it is (50, 10); moving
                // the pointer to (170, 130) puts the window at (120, 120).
                m_dragOffset = mouse->globalPos() - pos();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            m_dragging = false;
            return true;
        case QEvent::MouseMove:
            // Both conditions are needed: the flag says the drag began on one of these two
            // widgets, the button state that it has not ended unnoticed.
            if (m_dragging && static_cast<QMouseEvent*>(event)->buttons()) {
                QPoint target = static_cast<QMouseEvent*>(event)->globalPos() - m_dragOffset;
                if (QScreen* screen = QGuiApplication::primaryScreen()) {
                    // The available area leaves out panels and docks. If it starts at y 24, a
                    // target of (300, 5) becomes (300, 24), so the strip used for dragging does
                    // not slip under a panel at the top.
                    const QRect area = screen->availableGeometry();
                    if (!area.contains(target))
                        target.setY(area.top());
                }
                move(target);
                return true;
            }
            break;
        default:
            break;
        }
    }
    // Events not used for dragging, such as other buttons and moves without a drag, take their
    // normal course.
    return QDialog::eventFilter(watched, event);
}
