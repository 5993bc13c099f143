/*
 * Lays out a fixed-size reminder with a wrapped message above a bar holding a single button. The
 * creator sets the text through setMessage; pressing the button emits sgGotoCertificed and then
 * accepts the dialog. What happens next is up to whoever connected the signal.
 */
#include "CMessageDlg.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CMessageDlg::CMessageDlg(QWidget* parent)
    : CTKSDialogTemplate<qss_dialog_universal>(parent)
{
    QWidget* content = getParent();
    // A name that is already set is kept, so style rules or lookups that rely on it go on working.
    if (content->objectName().isEmpty())
        content->setObjectName(QStringLiteral("CMessageDlg"));
    content->resize(394, 190);
    auto* verticalLayout = new QVBoxLayout(content);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    frameContent = new QFrame(content);
    frameContent->setObjectName(QStringLiteral("frameContent"));
    frameContent->setFrameShape(QFrame::StyledPanel);
    frameContent->setFrameShadow(QFrame::Raised);
    // The leading dot limits the rule to plain QFrame objects. QLabel derives from QFrame, so
    // without the dot the message label would match this rule too.
    frameContent->setStyleSheet(QStringLiteral(".QFrame{border-bottom:1px solid #D1DAE4; background-color:transparent;}"));
    auto* contentLayout = new QVBoxLayout(frameContent);
    contentLayout->setSpacing(6);
    contentLayout->setContentsMargins(11, 11, 11, 11);
    labelContent = new QLabel(frameContent);
    labelContent->setObjectName(QStringLiteral("labelContent"));
    labelContent->setStyleSheet(QStringLiteral(
        ".QLabel{border:0px; background:transparent;font:14px;color:black;margin:12px 12px 12px 12px;}"));
    labelContent->setWordWrap(true);
    // Plain text keeps markup in a message visible as typed instead of being rendered.
    labelContent->setTextFormat(Qt::PlainText);
    contentLayout->addWidget(labelContent);
    verticalLayout->addWidget(frameContent);

    frameMenu = new QFrame(content);
    frameMenu->setObjectName(QStringLiteral("frameMenu"));
    frameMenu->setMinimumSize(0, 50);
    // 16777215 is Qt's largest widget size, so the width stays free while the equal minimum and
    // maximum hold the height at 50.
    frameMenu->setMaximumSize(16777215, 50);
    frameMenu->setFrameShape(QFrame::StyledPanel);
    frameMenu->setFrameShadow(QFrame::Raised);
    auto* menuLayout = new QHBoxLayout(frameMenu);
    menuLayout->setSpacing(6);
    menuLayout->setContentsMargins(11, 11, 11, 11);
    pushButtonYes = new QPushButton(QStringLiteral("去认证"), frameMenu);
    pushButtonYes->setObjectName(QStringLiteral("pushButtonYes"));
    pushButtonYes->setFixedSize(100, 30);
    pushButtonYes->setStyleSheet(QStringLiteral(
        "QPushButton{border:0px;border-radius:2px;font:14px;color:#ffffff;background:#20a0ff;}"
        "QPushButton:hover{border:0px;border-radius:2px;font:14px;color:#ffffff;background:#4AB0FB;}"
        "QPushButton:pressed{border:0px;border-radius:2px;font:14px;color:#ffffff;background:#2087D3;}"
        "QPushButton:disabled{border:0px;border-radius:2px;font:14px;color:#ffffff;background:#c9d0d5;}"));
    menuLayout->addWidget(pushButtonYes);
    verticalLayout->addWidget(frameMenu);

    setTitle(QStringLiteral("温馨提示"));
    setFixedSize(400, 200);
    // The slot's name also fits Qt's on_object_signal pattern, so calling connectSlotsByName on
    // this dialog as well would run it twice for each click.
    connect(pushButtonYes, &QPushButton::clicked, this, &CMessageDlg::on_pushButtonYes_clicked);
}

void CMessageDlg::setMessage(const QString& text)
{
    labelContent->setText(text);
}

void CMessageDlg::on_pushButtonYes_clicked()
{
    // Emitted ahead of accept(), so directly connected receivers run before the dialog is
    // accepted.
    emit sgGotoCertificed();
    accept();
}
