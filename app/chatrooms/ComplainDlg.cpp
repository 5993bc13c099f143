/*
 * Builds a complaint form, fills it from two background requests and submits the text the user
 * enters. setComplainInfo stores the identifiers that the submission later sends and starts the
 * lookups of the organisation's name and the group's name. Sending checks the text, locks the send
 * button and starts a third request, whose outcome reaches onSubmitted. A failure leaves the form
 * open for another try, while a success closes it and tells the user where to follow the
 * complaint.
 */
#include "ComplainDlg.h"

#include "ApiService.h"
#include "BusinessGroupBody.h"
#include "CHVMessageBox.h"
#include "HVConfiger.h"
#include "RoomDialogStyles.h"
#include "RoomTask.h"
#include "StrictSelectionInfo.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

namespace {

constexpr auto kContentStyle = "QPlainTextEdit{border:1px solid #d3dce6;font:14px;}"
                               "QPlainTextEdit:focus{border:1px solid #20a0ff;}";

// Top alignment keeps a caption level with the first line of a tall field such as the complaint
// text.
QLabel* makeCaption(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label->setStyleSheet(QString::fromLatin1(qss_room_dialog_caption));
    return label;
}

// The label starts empty, and setComplainInfo or one of its replies fills it in later. As plain
// text, a value like <b>1</b> is displayed literally and not rendered as markup.
QLabel* makeValue(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Order numbers and names from the server.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSize(11);
    label->setFont(font);
    return label;
}

} // namespace

ComplainDlg::ComplainDlg(bool showOrderRows, QWidget* parent)
    : CTKSDialogTemplate<qss_dialog_universal>(parent)
{
    setObjectName(QStringLiteral("ComplainDlg"));
    QWidget* content = getParent();
    gridLayout = new QGridLayout(content);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(11, 11, 11, 11);

    label1 = makeCaption(content, "label1", QStringLiteral("投诉对象："));
    labelUser = makeValue(content, "labelUser");
    label2 = makeCaption(content, "label2", QStringLiteral("订单编号："));
    labelOrderNo = makeValue(content, "labelOrderNo");
    label3 = makeCaption(content, "label3", QStringLiteral("退货单号："));
    labelRefundNo = makeValue(content, "labelRefundNo");
    label4 = makeCaption(content, "label4", QStringLiteral("投诉内容："));
    textEditContent = new QPlainTextEdit(content);
    textEditContent->setObjectName(QStringLiteral("textEditContent"));
    textEditContent->setStyleSheet(QString::fromLatin1(kContentStyle));
    // Captions use column 0 and values span columns 1 to 3, which lets the two buttons share the
    // same grid in columns 2 and 3.
    gridLayout->addWidget(label1, 0, 0);
    gridLayout->addWidget(labelUser, 0, 1, 1, 3);
    gridLayout->addWidget(label2, 2, 0);
    gridLayout->addWidget(labelOrderNo, 2, 1, 1, 3);
    gridLayout->addWidget(label3, 3, 0);
    gridLayout->addWidget(labelRefundNo, 3, 1, 1, 3);
    gridLayout->addWidget(label4, 4, 0);
    gridLayout->addWidget(textEditContent, 4, 1, 1, 3);

    line = new QFrame(content);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setMaximumHeight(2);
    gridLayout->addWidget(line, 5, 0, 1, 4);

    const QString style = QString::fromLatin1(qss_room_dialog_button);
    pushButtonSend = new QPushButton(QStringLiteral("发送"), content);
    pushButtonSend->setObjectName(QStringLiteral("pushButtonSend"));
    pushButtonSend->setMinimumSize(30, 30);
    pushButtonSend->setStyleSheet(style);
    pushButtonCancel = new QPushButton(QStringLiteral("取消"), content);
    pushButtonCancel->setObjectName(QStringLiteral("pushButtonCancel"));
    pushButtonCancel->setMinimumHeight(30);
    pushButtonCancel->setStyleSheet(style);
    gridLayout->addWidget(pushButtonSend, 6, 2);
    gridLayout->addWidget(pushButtonCancel, 6, 3);

    ShowMinAndMaxButton(false);
    setTitle(QStringLiteral("投诉"));
    setSize(350, 270);
    textEditContent->setFocus();

    // A grid layout gives hidden widgets no space, so without the order rows the complaint text
    // moves up under the organisation's name. The hidden labels still exist, so setComplainInfo
    // may write to them in either case.
    for (QWidget* widget : { static_cast<QWidget*>(label2), static_cast<QWidget*>(labelOrderNo),
             static_cast<QWidget*>(label3), static_cast<QWidget*>(labelRefundNo) })
        widget->setVisible(showOrderRows);

    connect(pushButtonSend, &QPushButton::clicked, this, &ComplainDlg::OnPushButtonSendClicked);
    connect(pushButtonCancel, &QPushButton::clicked, this, &ComplainDlg::OnPushButtonCancelClicked);
}

// The order and refund numbers appear at once; the two requests are independent, and their replies
// may arrive in either order.
void ComplainDlg::setComplainInfo(
    int grpId, int fromOrganId, int toOrganId, const QString& orderSN, const QString& returnGoodsSN)
{
    m_grpId = grpId;
    m_fromOrganId = fromOrganId;
    m_toOrganId = toOrganId;
    m_orderSN = orderSN;
    m_returnGoodsSN = returnGoodsSN;
    m_strictSelect = 0;
    labelOrderNo->setText(orderSN);
    labelRefundNo->setText(returnGoodsSN);

    using OrganReply = ApiResponse<StrictSelectionInfo>;
    // The request captures toOrganId by value, so the background call reads nothing from the
    // dialog. Only the reply handler touches its widgets.
    startRoomTask<OrganReply>(
        this, [toOrganId](OrganReply* reply) { ApiService::instance()->getStrictSelectionInfo(toOrganId, reply); },
        [this](void* data) {
            // The reply arrives as an untyped pointer that this handler owns and frees on every
            // path. The cast must name the same type as the startRoomTask call.
            std::unique_ptr<OrganReply> reply(static_cast<OrganReply*>(data));
            if (reply->isSuccess())
                labelUser->setText(reply->body.strictSelectionInfoExt.organName);
        });

    using GroupsReply = ApiResponse<BusinessGroupBody>;
    startRoomTask<GroupsReply>(
        this, [](GroupsReply* reply) { ApiService::instance()->getMyBusinessGroups(reply); },
        [this, grpId](void* data) {
            std::unique_ptr<GroupsReply> reply(static_cast<GroupsReply*>(data));
            // After a failed request, or when no group has the wanted id, m_groupName keeps its
            // previous value.
            if (!reply->isSuccess())
                return;
            for (const BusinessGroupInfo& group : reply->body.grpInfos) {
                if (group.id == grpId) {
                    m_groupName = group.grpName;
                    return;
                }
            }
        });
}

void ComplainDlg::OnPushButtonSendClicked()
{
    // Trimming makes a text of nothing but spaces and line breaks count as empty, and it also
    // shapes what is sent: "  late  " goes out as "late".
    const QString content = textEditContent->toPlainText().trimmed();
    if (content.isEmpty()) {
        CHVMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("投诉内容不能为空"), 1);
        return;
    }
    // One submission at a time; the button comes back when it has failed.
    pushButtonSend->setEnabled(false);
    using SubmitReply = ApiResponse<void*>;
    // These copies let the request lambda capture plain values. Naming the members there would
    // capture this instead and have the background call read the dialog's fields.
    const int grpId = m_grpId;
    const int from = m_fromOrganId;
    const int to = m_toOrganId;
    const QString orderSN = m_orderSN;
    const int strict = m_strictSelect;
    const QString refundSN = m_returnGoodsSN;
    startRoomTask<SubmitReply>(
        this,
        [=](SubmitReply* reply) {
            ApiService::instance()->submitComplaint(grpId, from, to, content, orderSN, 0, 1, strict, refundSN, reply);
        },
        [this](void* data) {
            std::unique_ptr<SubmitReply> reply(static_cast<SubmitReply*>(data));
            onSubmitted(reply->isSuccess());
        });
}

// Runs as the last step of a submission. The send button is enabled again only on failure, since
// success closes the form.
void ComplainDlg::onSubmitted(bool success)
{
    if (!success) {
        // The REST client has reported the error; the text stays for a retry.
        pushButtonSend->setEnabled(true);
        return;
    }
    accept();
    // Without a configured single group the path leads through the contacts and includes the
    // group's name, as far as the lookup in setComplainInfo has delivered it by now. Otherwise a
    // shorter path without the name is shown.
    const QString text = HVConfiger::instance()->getSingleGroup().isEmpty()
        ? QStringLiteral("投诉成功！您可以在：通讯录->我加入的群->") + m_groupName
            + QStringLiteral("->我发起的投诉，查看投诉进度。")
        : QStringLiteral("投诉成功！您可以在：业务->我发起的投诉，查看投诉进度。");
    // The parent window owns this message because accept() has already closed the dialog.
    CHVMessageBox::information(parentWidget(), QStringLiteral("提示"), text, 1);
}

void ComplainDlg::OnPushButtonCancelClicked()
{
    // Closes the form without withdrawing a submission that has already been started.
    close();
}
