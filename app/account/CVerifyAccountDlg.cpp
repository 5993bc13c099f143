/*
 * Builds, entirely in the constructor, a fixed-size prompt that stacks a heading, four
 * caption-and-value rows and a row of two buttons. The widgets go into the content widget obtained
 * from the base template, and the value labels and buttons are kept in members so they stay
 * reachable afterwards. The organisation info is read only during construction, once the rows
 * exist. From then on the dialog only waits for one of the buttons, whose connections end it
 * through QDialog's own accept and close.
 */
#include "CVerifyAccountDlg.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const kLabelStyle = "QLabel{border:0px;background:transparent;font:14px;color:#282828;}";
const char* const kButtonStyle
    = "QPushButton{color:#ffffff;font:14px;background-color:#29a1f7;border:0px;border-radius:2px;}"
      "QPushButton:hover{background-color:#4ab0fb;}QPushButton:pressed{background-color:#2087d3;}";

// The parent owns the returned label, so callers need not delete it. The fixed height of 30 gives
// the heading and the rows the same height.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(QString::fromLatin1(kLabelStyle));
    label->setFixedHeight(30);
    return label;
}

} // namespace

CVerifyAccountDlg::CVerifyAccountDlg(const OfflineOrganInfo& info, QWidget* parent)
    : CTKSDialogTemplate(parent)
{
    // The layout is installed on the widget that getParent() returns, not on the dialog itself.
    QWidget* content = getParent();
    auto* verticalLayout = new QVBoxLayout(content);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(content);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    verticalLayout->addWidget(frame);
    auto* verticalLayout_2 = new QVBoxLayout(frame);
    verticalLayout_2->setSpacing(6);
    verticalLayout_2->setContentsMargins(12, 9, 12, 9);
    verticalLayout_2->addWidget(makeLabel(frame, "label", QStringLiteral("您的手机号已登记在系统中，请核对信息")));

    // Builds one row and returns its value label for the caller to keep. The row layout starts
    // without a parent; addLayout() hands it to verticalLayout_2, so rows appear in the order of
    // the calls.
    auto addRow = [&](const char* captionName, const QString& caption, const char* valueName) {
        auto* layout = new QHBoxLayout;
        layout->setSpacing(6);
        QLabel* captionLabel = makeLabel(frame, captionName, caption);
        // Equal caption widths make the values of all rows start at the same x position.
        captionLabel->setFixedSize(80, 30);
        QLabel* value = makeLabel(frame, valueName, QString());
        // The values are the service's text, never markup.
        value->setTextFormat(Qt::PlainText);
        layout->addWidget(captionLabel);
        // Stretch 1 gives the value all the width the caption leaves: at most 420 - 24 (margins) -
        // 6 (spacing) - 80 = 310 pixels.
        layout->addWidget(value, 1);
        verticalLayout_2->addLayout(layout);
        return value;
    };
    labelOrganName = addRow("label_2", QStringLiteral("企业名称："), "labelOrganName");
    labelOrganAbbr = addRow("label_4", QStringLiteral("企业简称："), "labelOrganAbbr");
    labelBossName = addRow("label_6", QStringLiteral("老板姓名："), "labelBossName");
    labelInvitecode = addRow("label_8", QStringLiteral("邀请码："), "labelInvitecode");

    auto* frame_2 = new QFrame(frame);
    frame_2->setObjectName(QStringLiteral("frame_2"));
    frame_2->setFrameShape(QFrame::StyledPanel);
    frame_2->setFrameShadow(QFrame::Raised);
    auto* buttons = new QHBoxLayout(frame_2);
    buttons->setSpacing(6);
    buttons->setContentsMargins(11, 11, 11, 11);
    pushButtonCancel = new QPushButton(QStringLiteral("这不是我"), frame_2);
    pushButtonCancel->setObjectName(QStringLiteral("pushButtonCancel"));
    pushButtonCancel->setMinimumSize(80, 30);
    pushButtonIsMe = new QPushButton(QStringLiteral("是我"), frame_2);
    pushButtonIsMe->setObjectName(QStringLiteral("pushButtonIsMe"));
    pushButtonIsMe->setMinimumSize(60, 30);
    // Together with the matching spacer after the loop, this keeps the buttons centred.
    buttons->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    for (QPushButton* button : { pushButtonCancel, pushButtonIsMe }) {
        // With the minimum height of 30 set above, this pins the height at exactly 30, while the
        // widths may still grow from 80 and 60.
        button->setMaximumHeight(30);
        button->setStyleSheet(QString::fromLatin1(kButtonStyle));
        buttons->addWidget(button);
    }
    buttons->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_2->addWidget(frame_2);

    setTitle(QStringLiteral("提示"));
    setFixedSize(420, 300);
    labelOrganName->setText(info.organName);
    labelOrganAbbr->setText(info.organAbbr);
    labelBossName->setText(info.bossName);
    // accept() makes the result Accepted, whereas QDialog handles close() on a visible dialog as a
    // rejection, so callers can tell the two answers apart by the result.
    connect(pushButtonIsMe, &QPushButton::clicked, this, &QDialog::accept);
    connect(pushButtonCancel, &QPushButton::clicked, this, &QDialog::close);
}
