/*
 * Shows one of three pages about a business group: an invitation to join, its member agreement or
 * an announcement. The push message supplies the title and the ids used in requests. On the join
 * page the steps form a chain: the yellow page loads, its group type decides whether a role must
 * be chosen, and the group's agreements are then fetched. m_agreementId links that list, the role
 * choice and the later request for one agreement's text. Request handlers take the reply as an
 * untyped pointer, own it and treat null as failure.
 */
#include "BusiGroupDlg.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "BackgroundWorker.h"
#include "BusiGroupAdBody.h"
#include "CHVMessageBox.h"
#include "ContactTask.h"
#include "GroupAgreementBody.h"
#include "GroupAgreementsBody.h"
#include "GroupYellowPage.h"
#include "SafeHtmlView.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

using AgreementReply = ApiResponse<GroupAgreementBody>;
using AgreementsReply = ApiResponse<GroupAgreementsBody>;
using GroupAdReply = ApiResponse<BusiGroupAdBody>;

constexpr auto kDocumentStyle = "layout-grid:21.15pt";

constexpr auto kOkStyle = "QPushButton{font:14px;color:white;background:#29a1f7;border:0px;border-radius:2px;}"
                          "QPushButton:hover{background:#4ab0fb;}"
                          "QPushButton:pressed{background:#2087d3;}"
                          "QPushButton:disabled{background:#c9d0d5;}";
constexpr auto kLinkStyle = "QPushButton{border:0px;background:transparent;font:14px \"微软雅黑\";color:#20a0ff;}"
                            "QPushButton:hover{text-decoration:underline;}";
constexpr auto kRoleStyle
    = "QRadioButton{padding:5px 10px;font:14px;color:#999999;border:1px solid #999999;border-radius:3px;}"
      "QRadioButton::indicator{width:0px;height:0px;}"
      "QRadioButton:hover,QRadioButton:checked{color:#20a0ff;border:1px solid #20a0ff;}";

QPushButton* makeLink(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    // The style names a font in Chinese characters, which fromLatin1 would garble; the other
    // styles here are plain ASCII.
    button->setStyleSheet(QString::fromUtf8(kLinkStyle));
    return button;
}

} // namespace

BusiGroupDlg::BusiGroupDlg(const PushMessage& message, int mode, bool readOnly, QWidget* parent)
    : CTKSDialogTemplate<qss_dialog_universal>(parent)
    , m_message(message)
    , m_mode(mode)
    , m_readOnly(readOnly)
{
    buildForm();
    // Role choice and agreement link stay hidden until the replies show that this group needs
    // them.
    widgetRole->hide();
    widgetAgreement->hide();
    connect(radioButtonBuyer, &QRadioButton::toggled, this, &BusiGroupDlg::OnSelRoleClicked);
    connect(radioButtonSeller, &QRadioButton::toggled, this, &BusiGroupDlg::OnSelRoleClicked);
    connect(pushButtonAgreement, &QPushButton::clicked, this, &BusiGroupDlg::OnPushButtonAgreementClicked);
    connect(pushButtonBack, &QPushButton::clicked, this, &BusiGroupDlg::OnPushButtonBackClicked);
    connect(pushButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(widgetGroupYP, &GroupYellowPage::sgInitFinish, this, &BusiGroupDlg::OnYellowPageInited);

    setTitle(m_message.title);
    pushButtonAgreement->setText(QStringLiteral("《%1成员协议》").arg(m_message.title));

    // Only the join mode starts a load here. The agreement and announcement texts arrive through
    // requestAgreement and requestGroupAd, which this constructor does not call.
    switch (m_mode) {
    case ModeJoin:
        stackedWidget->setCurrentIndex(0);
        // Stays disabled until the group details are in and, for groups of type 0, a role is
        // chosen; enableOk then unlocks it unless the dialog is read-only.
        pushButtonOk->setEnabled(false);
        if (m_readOnly)
            pushButtonOk->setText(QStringLiteral("已同意"));
        // The two-argument arg() fills both places in one pass, so a group title that itself
        // contains %2 is not substituted again.
        labelTitle->setText(QStringLiteral("%1-%2 邀请你加入该群")
                                .arg(m_message.title, m_message.params.value(QStringLiteral("organName")).toString()));
        widgetGroupYP->requestGroupDetail(groupId());
        break;
    case ModeAgreement:
        stackedWidget->setCurrentIndex(1);
        // In this mode the agreement is the whole dialog, so there is no join page to go back to.
        pushButtonBack->hide();
        pushButtonOk->setEnabled(!m_readOnly);
        if (m_readOnly)
            pushButtonOk->setText(QStringLiteral("已同意"));
        break;
    case ModeAnnouncement:
        ShowMaxButton(true);
        stackedWidget->setCurrentIndex(2);
        pushButtonOk->setText(QStringLiteral("关闭"));
        break;
    default:
        break;
    }
}

// Creates every widget the constructor then configures, so it has to run first. The pages are
// added as 0 join, 1 agreement and 2 announcement, and the rest of the class uses these numbers
// directly.
void BusiGroupDlg::buildForm()
{
    QWidget* content = getParent();
    content->resize(600, 550);
    auto* grid = new QGridLayout(content);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);

    stackedWidget = new QStackedWidget(content);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    grid->addWidget(stackedWidget, 0, 0);

    // Join page.
    auto* page1 = new QWidget;
    page1->setObjectName(QStringLiteral("page1"));
    auto* joinLayout = new QGridLayout(page1);
    labelTitle = new QLabel(page1);
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    // The title and organisation name come from the message, so they are shown literally and
    // markup in them is not interpreted. The agreement and announcement titles are treated the
    // same way.
    labelTitle->setTextFormat(Qt::PlainText);
    labelTitle->setMaximumHeight(20);
    labelTitle->setStyleSheet(QStringLiteral("QLabel{font:14px \"微软雅黑\";color:#282828;}"));
    joinLayout->addWidget(labelTitle, 0, 0);
    widgetGroupYP = new GroupYellowPage(page1);
    widgetGroupYP->setObjectName(QStringLiteral("widgetGroupYP"));
    joinLayout->addWidget(widgetGroupYP, 1, 0);
    widgetRole = new QWidget(page1);
    widgetRole->setObjectName(QStringLiteral("widgetRole"));
    widgetRole->setFixedHeight(30);
    auto* roleLayout = new QHBoxLayout(widgetRole);
    roleLayout->setContentsMargins(0, 0, 0, 0);
    auto* label2 = new QLabel(QStringLiteral("请选择您在该生意群的角色："), widgetRole);
    label2->setObjectName(QStringLiteral("label2"));
    // Both radio buttons share widgetRole as parent, which is what makes Qt treat them as mutually
    // exclusive.
    radioButtonBuyer = new QRadioButton(QStringLiteral("买家成员"), widgetRole);
    radioButtonBuyer->setObjectName(QStringLiteral("radioButtonBuyer"));
    radioButtonSeller = new QRadioButton(QStringLiteral("卖家成员"), widgetRole);
    radioButtonSeller->setObjectName(QStringLiteral("radioButtonSeller"));
    for (QRadioButton* role : { radioButtonBuyer, radioButtonSeller }) {
        role->setCursor(Qt::PointingHandCursor);
        role->setStyleSheet(QString::fromLatin1(kRoleStyle));
    }
    roleLayout->addWidget(label2);
    roleLayout->addWidget(radioButtonBuyer);
    roleLayout->addWidget(radioButtonSeller);
    roleLayout->addStretch();
    joinLayout->addWidget(widgetRole, 2, 0);
    widgetAgreement = new QWidget(page1);
    widgetAgreement->setObjectName(QStringLiteral("widgetAgreement"));
    widgetAgreement->setFixedHeight(30);
    auto* agreementLayout = new QHBoxLayout(widgetAgreement);
    agreementLayout->setContentsMargins(0, 0, 0, 0);
    auto* label3 = new QLabel(QStringLiteral("点击下面的按钮即视为您同意"), widgetAgreement);
    label3->setObjectName(QStringLiteral("label3"));
    label3->setStyleSheet(QStringLiteral("QLabel{color:#999999;}"));
    pushButtonAgreement = makeLink(widgetAgreement, "pushButtonAgreement", QString());
    agreementLayout->addWidget(label3);
    agreementLayout->addWidget(pushButtonAgreement);
    agreementLayout->addStretch();
    joinLayout->addWidget(widgetAgreement, 3, 0);
    stackedWidget->addWidget(page1);

    // Agreement page.
    auto* page2 = new QWidget;
    page2->setObjectName(QStringLiteral("page2"));
    auto* agreementPage = new QVBoxLayout(page2);
    pushButtonBack = makeLink(page2, "pushButtonBack", QStringLiteral("<返回上一级"));
    pushButtonBack->setMaximumWidth(80);
    agreementPage->addWidget(pushButtonBack);
    auto* frameAgreement = new QFrame(page2);
    frameAgreement->setObjectName(QStringLiteral("frameAgreement"));
    // The dot restricts the white background to plain QFrame objects; without it the title label
    // would match too, since QLabel derives from QFrame.
    frameAgreement->setStyleSheet(QStringLiteral(".QFrame{background-color:#ffffff;}"));
    auto* frameAgreementLayout = new QVBoxLayout(frameAgreement);
    labelAgreementTitle = new QLabel(frameAgreement);
    labelAgreementTitle->setObjectName(QStringLiteral("labelAgreementTitle"));
    labelAgreementTitle->setTextFormat(Qt::PlainText);
    QFont titleFont = labelAgreementTitle->font();
    titleFont.setPointSize(16);
    labelAgreementTitle->setFont(titleFont);
    labelAgreementTitle->setAlignment(Qt::AlignCenter);
    labelAgreementTitle->setMaximumHeight(30);
    frameAgreementContent = new SafeHtmlView(frameAgreement);
    frameAgreementContent->setObjectName(QStringLiteral("frameAgreementContent"));
    frameAgreementLayout->addWidget(labelAgreementTitle);
    frameAgreementLayout->addWidget(frameAgreementContent);
    agreementPage->addWidget(frameAgreement);
    stackedWidget->addWidget(page2);

    // Announcement page.
    auto* page3 = new QWidget;
    page3->setObjectName(QStringLiteral("page3"));
    auto* announcementPage = new QVBoxLayout(page3);
    auto* frameAnnouncement = new QFrame(page3);
    frameAnnouncement->setObjectName(QStringLiteral("frameAnnouncement"));
    auto* frameAnnouncementLayout = new QVBoxLayout(frameAnnouncement);
    labelAnnouncementTitle = new QLabel(frameAnnouncement);
    labelAnnouncementTitle->setObjectName(QStringLiteral("labelAnnouncementTitle"));
    labelAnnouncementTitle->setTextFormat(Qt::PlainText);
    labelAnnouncementTitle->setAlignment(Qt::AlignCenter);
    labelAnnouncementTitle->setWordWrap(true);
    labelAnnouncementTitle->setMinimumHeight(30);
    labelAnnouncementTitle->setMaximumHeight(60);
    frameAnnouncementContent = new SafeHtmlView(frameAnnouncement);
    frameAnnouncementContent->setObjectName(QStringLiteral("frameAnnouncementContent"));
    frameAnnouncementContent->setMinimumHeight(400);
    frameAnnouncementLayout->addWidget(labelAnnouncementTitle);
    frameAnnouncementLayout->addWidget(frameAnnouncementContent);
    announcementPage->addWidget(frameAnnouncement);
    stackedWidget->addWidget(page3);

    line = new QFrame(content);
    line->setObjectName(QStringLiteral("line"));
    line->setFixedHeight(2);
    line->setStyleSheet(QStringLiteral("border-top: 1px solid rgb(215, 215, 215);"));
    grid->addWidget(line, 1, 0);

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_3"));
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButtonOk = new QPushButton(QStringLiteral("同意"), content);
    pushButtonOk->setObjectName(QStringLiteral("pushButtonOk"));
    pushButtonOk->setMinimumSize(70, 30);
    pushButtonOk->setFixedHeight(30);
    pushButtonOk->setCursor(Qt::PointingHandCursor);
    pushButtonOk->setStyleSheet(QString::fromLatin1(kOkStyle));
    buttons->addWidget(pushButtonOk);
    grid->addLayout(buttons, 2, 0);
}

// A message without grpId, or with one that is not a number, yields 0.
int BusiGroupDlg::groupId() const
{
    return m_message.params.value(QStringLiteral("grpId")).toInt();
}

// Central guard for the read-only case: later steps call this instead of enabling the button
// themselves, so an invitation already agreed to stays locked.
void BusiGroupDlg::enableOk()
{
    if (!m_readOnly)
        pushButtonOk->setEnabled(true);
}

// Runs once the yellow page has the group details. Type 0 needs a role before OK is enabled; other
// types enable it at once. The agreements are requested only now because their handler depends on
// m_groupInfo.type.
void BusiGroupDlg::OnYellowPageInited()
{
    m_groupInfo = widgetGroupYP->getGroupInfo();
    if (m_groupInfo.type == 0)
        widgetRole->show();
    else
        enableOk();
    const int grpId = groupId();
    // The lambda captures a copy of the id and does not touch the dialog. The template argument
    // must match the type the handler casts the pointer back to.
    startContactTask<AgreementsReply>(
        this, [grpId](AgreementsReply* reply) { ApiService::instance()->getGroupAgreements(grpId, reply); },
        &BusiGroupDlg::on_apiGetGroupAgreements_finished);
}

// A failed request is silent: the link stays hidden and the button state is unchanged.
void BusiGroupDlg::on_apiGetGroupAgreements_finished(void* response)
{
    std::unique_ptr<AgreementsReply> reply(static_cast<AgreementsReply*>(response));
    if (!reply || !reply->isSuccess())
        return;
    m_agreements = reply->body.grpAgreements;
    // Groups of type 1 have no role choice, so the first agreement applies. For type 0 the list is
    // only stored, and OnSelRoleClicked picks from it.
    if (m_groupInfo.type == 1 && !m_agreements.isEmpty()) {
        widgetAgreement->show();
        m_agreementId = m_agreements.first().id;
    }
}

// Switching roles fires toggled on both buttons, so this runs twice. It ignores the argument and
// reads the buyer button, so both runs reach the same role.
void BusiGroupDlg::OnSelRoleClicked(bool)
{
    m_role = radioButtonBuyer->isChecked() ? 1 : 2;
    bool found = false;
    for (const GroupAgreement& agreement : qAsConst(m_agreements)) {
        // An agreement's type is compared with the role, 1 for buyer and 2 for seller, and the
        // first match wins. With agreements of id 7, type 1 and id 9, type 2, choosing seller sets
        // m_agreementId to 9 and shows the link.
        if (agreement.type == m_role) {
            m_agreementId = agreement.id;
            found = true;
            break;
        }
    }
    // Without a match m_agreementId keeps its former value, but hiding the link prevents it from
    // being opened. OK is enabled either way.
    widgetAgreement->setVisible(found);
    enableOk();
}

// OK is hidden while the text is open from the join page, so the user has to go back to agree.
// OnPushButtonBackClicked undoes exactly these steps, and any widget hidden here must be restored
// there. Each click fetches the text again.
void BusiGroupDlg::OnPushButtonAgreementClicked()
{
    stackedWidget->setCurrentIndex(1);
    line->hide();
    pushButtonOk->hide();
    requestAgreement();
}

void BusiGroupDlg::OnPushButtonBackClicked()
{
    stackedWidget->setCurrentIndex(0);
    line->show();
    pushButtonOk->show();
}

// Both ids are copied when the request starts, so a later role change does not alter a request
// under way. m_agreementId must be set beforehand.
void BusiGroupDlg::requestAgreement()
{
    const int grpId = groupId();
    const int id = m_agreementId;
    startContactTask<AgreementReply>(
        this, [grpId, id](AgreementReply* reply) { ApiService::instance()->getGroupAgreement(grpId, id, reply); },
        &BusiGroupDlg::on_apiGetGroupAgreement_finished);
}

void BusiGroupDlg::on_apiGetGroupAgreement_finished(void* response)
{
    // Taking ownership first frees the reply on every return path, including the failure below.
    std::unique_ptr<AgreementReply> reply(static_cast<AgreementReply*>(response));
    if (!reply || !reply->isSuccess()) {
        pushButtonOk->setEnabled(false);
        CHVMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("协议已被删除！"), CHVMessageBox::Ok);
        return;
    }
    labelAgreementTitle->setText(reply->body.grpAgreement.title);
    if (!frameAgreementContent->showFragment(QString::fromLatin1(kDocumentStyle), reply->body.grpAgreement.content)) {
        // Nobody agrees to a text that could not be shown.
        pushButtonOk->setEnabled(false);
        CHVMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("协议内容无法显示！"), CHVMessageBox::Ok);
    }
}

void BusiGroupDlg::requestGroupAd()
{
    const int grpId = groupId();
    // Announcements are identified by noticeId from the message; a missing value becomes 0.
    const int id = m_message.params.value(QStringLiteral("noticeId")).toInt();
    startContactTask<GroupAdReply>(
        this, [id, grpId](GroupAdReply* reply) { ApiService::instance()->getBusiGroupAdDetail(id, grpId, reply); },
        &BusiGroupDlg::on_apiGetBusiGroupAdDetail_finished);
}

// Emits sgGroupAdLoaded once on each path, so a listener learns of failure too. A failed request
// shows no message here, whereas content that cannot be displayed does.
void BusiGroupDlg::on_apiGetBusiGroupAdDetail_finished(void* response)
{
    std::unique_ptr<GroupAdReply> reply(static_cast<GroupAdReply*>(response));
    if (!reply || !reply->isSuccess()) {
        emit sgGroupAdLoaded(false);
        return;
    }
    labelAnnouncementTitle->setText(reply->body.grpAd.title);
    if (!frameAnnouncementContent->showFragment(QString::fromLatin1(kDocumentStyle), reply->body.grpAd.content)) {
        pushButtonOk->setEnabled(false);
        CHVMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("公告内容无法显示！"), CHVMessageBox::Ok);
        emit sgGroupAdLoaded(false);
        return;
    }
    emit sgGroupAdLoaded(true);
}

void BusiGroupDlg::OnPushButtonOkClicked()
{
    // Read before accept(), while the page the user acted on is known; only index 0, the join
    // page, leads to the request below.
    const bool joining = stackedWidget->currentIndex() == 0;
    const int grpId = groupId();
    accept();
    if (!joining)
        return;
    // The answer is not waited for: joining is reported by its own notice.
    BackgroundWorker::instance()->start([grpId]() -> void* {
        ApiResponse<void*> reply;
        ApiService::instance()->agreeJoinBusinessGroup(grpId, &reply);
        return nullptr;
    });
}
