/*
 * Shows a role caption and a phone number in a small dialog with a close button. queryPhone puts
 * up the caption and a waiting text and starts a background request; the reply comes back as an
 * untyped pointer to onPhoneReply, which replaces the waiting text and deletes the reply. The two
 * methods must agree on the reply type, since the compiler cannot check it across the void
 * pointer.
 */
#include "PhoneDlg.h"

#include "ApiService.h"
#include "RoomDialogStyles.h"
#include "RoomTask.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Roles and phone numbers from the server.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setMinimumHeight(20);
    // font() gives a const reference, so the size is changed on a copy that has to be set back on
    // the label.
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
    return label;
}

} // namespace

PhoneDlg::PhoneDlg(QWidget* parent)
    : CTKSDialogTemplate<qss_dialog_universal>(parent)
{
    setObjectName(QStringLiteral("PhoneDlg"));
    // The layout and the child widgets belong to the widget that getParent returns, not to the
    // dialog itself.
    QWidget* content = getParent();
    verticalLayout = new QVBoxLayout(content);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 10);
    // This spacer and the equal one below the row share the spare height, which centres the row
    // vertically; the pair around the close button does the same horizontally.
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    labelRole = makeLabel(content, "labelRole", QStringLiteral("手机号："));
    labelRole->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labelPhone = makeLabel(content, "labelPhone", QString());
    horizontalLayout->addWidget(labelRole);
    horizontalLayout->addWidget(labelPhone);
    verticalLayout->addLayout(horizontalLayout);
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButtonClose = new QPushButton(QStringLiteral("关闭"), content);
    pushButtonClose->setObjectName(QStringLiteral("pushButtonClose"));
    pushButtonClose->setFixedSize(60, 26);
    pushButtonClose->setStyleSheet(QString::fromLatin1(qss_room_dialog_button));
    horizontalLayout_2->addWidget(pushButtonClose);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout_2);

    ShowMinAndMaxButton(false);
    setSize(280, 120);
    setTitle(QStringLiteral("查看手机号"));

    connect(pushButtonClose, &QPushButton::clicked, this, &QDialog::close);
}

void PhoneDlg::queryPhone(const QString& role, const QString& userId)
{
    labelRole->setText(role);
    labelPhone->setText(QStringLiteral("正在获取手机号..."));
    // The user id is captured by value because the request can run after this call has returned
    // and the caller's string is gone.
    startRoomTask<ApiResponse<QString>>(
        this, [userId](ApiResponse<QString>* reply) { ApiService::instance()->getUserTelephone(userId, reply); },
        [this](void* reply) { onPhoneReply(reply); });
}

void PhoneDlg::onPhoneReply(void* reply)
{
    auto* phone = static_cast<ApiResponse<QString>*>(reply);
    // A failed request clears the label, so the waiting text does not stay up as if the fetch were
    // still running.
    labelPhone->setText(phone->isSuccess() ? phone->body : QString());
    delete phone;
}
