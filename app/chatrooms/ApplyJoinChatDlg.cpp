#include "ApplyJoinChatDlg.h"

#include "RoomDialogStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

ApplyJoinChatDlg::ApplyJoinChatDlg(QWidget* parent)
    : CTKSDialogTemplate<qss_dialog_universal>(parent)
{
    setObjectName(QStringLiteral("ApplyJoinChatDlg"));
    QWidget* content = getParent();
    verticalLayout = new QVBoxLayout(content);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);
    verticalLayout->addItem(new QSpacerItem(20, 9, QSizePolicy::Minimum, QSizePolicy::Expanding));

    labelText = new QLabel(content);
    labelText->setObjectName(QStringLiteral("labelText"));
    QFont font = labelText->font();
    font.setPointSize(11);
    labelText->setFont(font);
    labelText->setWordWrap(true);
    verticalLayout->addWidget(labelText);
    verticalLayout->addItem(new QSpacerItem(20, 7, QSizePolicy::Minimum, QSizePolicy::Expanding));

    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    const QString style = QString::fromLatin1(qss_room_dialog_button);
    pushButtonApply = new QPushButton(QStringLiteral("申请加入"), content);
    pushButtonApply->setObjectName(QStringLiteral("pushButtonApply"));
    pushButtonApply->setMinimumSize(80, 26);
    pushButtonApply->setMaximumSize(100, 26);
    pushButtonApply->setStyleSheet(style);
    pushButtonClose = new QPushButton(QStringLiteral("关闭"), content);
    pushButtonClose->setObjectName(QStringLiteral("pushButtonClose"));
    pushButtonClose->setFixedSize(60, 26);
    pushButtonClose->setStyleSheet(style);
    horizontalLayout->addWidget(pushButtonApply);
    horizontalLayout->addWidget(pushButtonClose);
    verticalLayout->addLayout(horizontalLayout);

    ShowMinAndMaxButton(false);
    setTitle(QStringLiteral("申请加入聊天"));
    setSize(270, 150);

    connect(pushButtonApply, &QPushButton::clicked, this, &ApplyJoinChatDlg::OnPushButtonApplyClicked);
    connect(pushButtonClose, &QPushButton::clicked, this, &QDialog::close);
}

void ApplyJoinChatDlg::setApplied(bool alreadyApplied)
{
    if (alreadyApplied) {
        labelText->setText(QStringLiteral("您已申请过加入会话，正在等待会话中成员同意，是否再次申请？"));
        pushButtonApply->setText(QStringLiteral("再次申请"));
    } else {
        labelText->setText(QStringLiteral("您当前未参与该会话，是否申请加入？"));
        pushButtonApply->setText(QStringLiteral("申请加入"));
    }
}

void ApplyJoinChatDlg::OnPushButtonApplyClicked()
{
    accept();
}
