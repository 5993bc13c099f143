/*
 * Builds a fixed-size result dialog that stacks an icon, a headline, an explanatory text and two
 * buttons. The constructor sets it up for the case where certification is still open; setMode(1),
 * called afterwards, strips it down to a plain confirmation. The changeable widgets are members,
 * because setMode rewrites or hides them. The caller learns the user's choice from the dialog
 * result, which the button connections set through accept and close.
 */
#include "RegisterSuccess.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const kButtonStyle
    = "QPushButton{color:#ffffff;font:14px;background-color:#29a1f7;border:0px;border-radius:2px;}"
      "QPushButton:hover{background-color:#4ab0fb;}QPushButton:pressed{background-color:#2087d3;}";

// Puts widget between two equally expanding spacers. The returned layout has no parent yet, so the
// caller must install it with setLayout() or addLayout(), which then takes ownership.
QHBoxLayout* centred(QWidget* widget)
{
    auto* layout = new QHBoxLayout;
    layout->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(widget);
    layout->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    return layout;
}

} // namespace

RegisterSuccess::RegisterSuccess(QWidget* parent)
    : CTKSDialogTemplate(parent)
{
    QWidget* content = getParent();
    auto* verticalLayout = new QVBoxLayout(content);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(11, 11, 11, 11);
    auto* mainFrame = new QFrame(content);
    mainFrame->setObjectName(QStringLiteral("mainFrame"));
    mainFrame->setFrameShape(QFrame::StyledPanel);
    mainFrame->setFrameShadow(QFrame::Raised);
    verticalLayout->addWidget(mainFrame);
    auto* verticalLayout_2 = new QVBoxLayout(mainFrame);
    verticalLayout_2->setSpacing(6);
    verticalLayout_2->setContentsMargins(12, 10, 12, 10);

    auto* frame_3 = new QFrame(mainFrame);
    frame_3->setObjectName(QStringLiteral("frame_3"));
    label = new QLabel(frame_3);
    label->setObjectName(QStringLiteral("label"));
    label->setFixedSize(35, 35);
    // The leading dot limits the rule to QLabel itself, excluding subclasses. A border-image is
    // scaled to the widget, so the picture fills the 35 by 35 label whatever its own size.
    label->setStyleSheet(QStringLiteral(".QLabel{border-image: url(:/Resources/login/reg_success.png);}"));
    auto* horizontalLayout = centred(label);
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    // frame_3 takes over the layout here; the label was already created as its child.
    frame_3->setLayout(horizontalLayout);
    verticalLayout_2->addWidget(frame_3);

    label_3 = new QLabel(QStringLiteral("企业信息保存成功！"), mainFrame);
    label_3->setObjectName(QStringLiteral("label_3"));
    label_3->setStyleSheet(
        QStringLiteral("QLabel{border:0px; background:transparent;font:bold 16px; color:#282828;}"));
    auto* horizontalLayout_2 = centred(label_3);
    horizontalLayout_2->setSpacing(6);
    verticalLayout_2->addLayout(horizontalLayout_2);

    label_4 = new QLabel(QStringLiteral("您的企业尚未完成认证，可以试用15天。马上完成认证，享受更多功能。"), mainFrame);
    label_4->setObjectName(QStringLiteral("label_4"));
    label_4->setStyleSheet(QStringLiteral("QLabel{border:0px; background:transparent;font:14px; color:#666666;}"));
    // The text needs wrapping: about 30 full-width characters at 14 pixels take over 400 pixels,
    // while the margins leave at most 350 - 22 - 24 = 304.
    label_4->setWordWrap(true);
    verticalLayout_2->addWidget(label_4);

    auto* frame = new QFrame(mainFrame);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setMaximumHeight(60);
    // The top border draws the dividing line above the buttons. The selector names QFrame, so the
    // buttons, which are not frames, do not get it.
    frame->setStyleSheet(QStringLiteral("QFrame{border-top:1px solid #D3DCE6;background:transparent;}"));
    auto* horizontalLayout_3 = new QHBoxLayout(frame);
    horizontalLayout_3->setSpacing(10);
    horizontalLayout_3->setContentsMargins(12, 10, 12, 0);
    pushButtonComplete = new QPushButton(QStringLiteral("去认证"), frame);
    pushButtonComplete->setObjectName(QStringLiteral("pushButtonComplete"));
    pushButtonSkip = new QPushButton(QStringLiteral("立即体验"), frame);
    pushButtonSkip->setObjectName(QStringLiteral("pushButtonSkip"));
    horizontalLayout_3->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    for (QPushButton* button : { pushButtonComplete, pushButtonSkip }) {
        button->setFixedSize(100, 30);
        button->setCursor(Qt::PointingHandCursor);
        // With autoDefault, a button that has the focus answers the Enter key.
        button->setAutoDefault(true);
        button->setStyleSheet(QString::fromLatin1(kButtonStyle));
        // A dialog has one default button and each call takes the role from the one before, so
        // pushButtonSkip, last in the loop, ends up with it. Reordering the list would change both
        // the layout and what Enter does.
        button->setDefault(true);
        horizontalLayout_3->addWidget(button);
    }
    horizontalLayout_3->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_2->addWidget(frame);

    setFixedSize(350, 240);
    // QDialog turns closing a visible dialog into a rejection, so this button and closing the
    // window give the same result.
    connect(pushButtonSkip, &QPushButton::clicked, this, &QDialog::close);
    connect(pushButtonComplete, &QPushButton::clicked, this, &QDialog::accept);
}

// Values other than 1 leave the dialog as it is, so a later call with another value does not undo
// mode 1.
void RegisterSuccess::setMode(int mode)
{
    if (mode != 1)
        return;
    label_3->setText(QStringLiteral("信息保存成功!"));
    // Hidden widgets give up their place in the layout, so the remaining button moves to the
    // centre. It closes the dialog, so in this mode neither button can yield Accepted.
    pushButtonComplete->hide();
    label_4->hide();
}

void RegisterSuccess::on_pushButtonComplete_clicked()
{
    accept();
}
