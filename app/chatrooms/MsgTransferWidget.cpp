/*
 * Builds a bar of three captioned round buttons plus a close button and turns each click into a
 * signal. The constructor runs setupUi, which creates the widgets and layouts, and then
 * InitWindow, which sets icons, connects the clicks and may hide the collect pair. The order
 * matters because InitWindow dereferences pointers that setupUi fills. A click goes from the
 * button to its slot, which only emits the matching signal, so the receiver decides what happens.
 */
#include "MsgTransferWidget.h"

#include "HVConfiger.h"
#include "QIconPushButton.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

namespace {

// The radius is half of the 44 pixel side set in roundButton, which turns the square into a
// circle; change the two together.
constexpr auto kRoundButtonStyle = "QPushButton{border-radius:22px; background-color:#F5F5F5;}";
constexpr auto kCaptionStyle = "QLabel{color:#666666; font:12px;}";

QIconPushButton* roundButton(QWidget* parent, const char* name)
{
    auto* button = new QIconPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(44, 44);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QLatin1String(kRoundButtonStyle));
    return button;
}

// The text arrives as bytes and is decoded as UTF-8, because the callers pass Chinese literals:
// the six bytes of a two-character caption become two characters, where a Latin-1 conversion would
// give six wrong ones.
QLabel* caption(QWidget* parent, const char* name, const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QLatin1String(kCaptionStyle));
    return label;
}

} // namespace

MsgTransferWidget::MsgTransferWidget(QWidget* parent)
    : QWidget(parent)
{
    setupUi();
    InitWindow();
}

void MsgTransferWidget::setupUi()
{
    setObjectName(QStringLiteral("MsgTransferWidget"));
    resize(540, 150);

    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);

    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    // The id selector keeps the background and the top line on this frame; a bare declaration
    // would spread to the child widgets as well.
    frame->setStyleSheet(QStringLiteral("#frame{background:#f9fafc;border:0px;border-top:1px solid #d3dce6;}"));
    gridLayout->addWidget(frame, 0, 0);

    gridLayout_2 = new QGridLayout(frame);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(6);
    gridLayout_2->setContentsMargins(11, 11, 11, 11);

    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    // The expanding spacer takes the spare width and so pushes the close button to the right edge.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButtonClose = new QPushButton(frame);
    pushButtonClose->setObjectName(QStringLiteral("pushButtonClose"));
    pushButtonClose->setFixedSize(20, 20);
    pushButtonClose->setCursor(Qt::PointingHandCursor);
    pushButtonClose->setToolTip(QStringLiteral("取消"));
    pushButtonClose->setStyleSheet(
        QStringLiteral("QPushButton{border-image:url(:/Resources/msgpage/msgtransfer/close.png);margin:0px;}"));
    horizontalLayout->addWidget(pushButtonClose);
    gridLayout_2->addLayout(horizontalLayout, 0, 0);

    widget = new QWidget(frame);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setStyleSheet(QStringLiteral("#widget{border:0px;}"));
    gridLayout_3 = new QGridLayout(widget);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    gridLayout_3->setSpacing(6);
    gridLayout_3->setContentsMargins(11, 11, 11, 11);
    pushButtonTransfer = roundButton(widget, "pushButtonTransfer");
    pushButtonCollect = roundButton(widget, "pushButtonCollect");
    pushButtonSave = roundButton(widget, "pushButtonSave");
    // Buttons sit in row 0 and captions in row 1, and a shared column number is all that pairs
    // them, so a new button needs its caption in the same column.
    gridLayout_3->addWidget(pushButtonTransfer, 0, 0, Qt::AlignHCenter);
    gridLayout_3->addWidget(pushButtonCollect, 0, 1, Qt::AlignHCenter);
    gridLayout_3->addWidget(pushButtonSave, 0, 2, Qt::AlignHCenter);
    label = caption(widget, "label", "转发");
    label_2 = caption(widget, "label_2", "收藏");
    label_3 = caption(widget, "label_3", "保存");
    gridLayout_3->addWidget(label, 1, 0);
    gridLayout_3->addWidget(label_2, 1, 1);
    gridLayout_3->addWidget(label_3, 1, 2);
    // With this alignment the block keeps its preferred width and is centred, so the remaining
    // buttons stay in the middle when the collect column is hidden.
    gridLayout_2->addWidget(widget, 1, 0, Qt::AlignHCenter);

    // Takes up the spare height below the buttons, which keeps the rows above it at the top when
    // the bar grows.
    gridLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
}

// Meant to run once, from the constructor, although it is a public slot: connect adds a further
// connection on each call, so after a second run one click would emit its signal twice.
void MsgTransferWidget::InitWindow()
{
    pushButtonTransfer->SetIcon(QStringLiteral(":Resources/msgpage/msgtransfer/transfer_normal.png"),
        QStringLiteral(":Resources/msgpage/msgtransfer/transfer_hover.png"),
        QStringLiteral(":Resources/msgpage/msgtransfer/transfer_hover.png"), 20);
    pushButtonCollect->SetIcon(QStringLiteral(":Resources/msgpage/msgtransfer/collect_normal.png"),
        QStringLiteral(":Resources/msgpage/msgtransfer/collect_hover.png"),
        QStringLiteral(":Resources/msgpage/msgtransfer/collect_hover.png"), 20);
    pushButtonSave->SetIcon(QStringLiteral(":Resources/msgpage/msgtransfer/save_normal.png"),
        QStringLiteral(":Resources/msgpage/msgtransfer/save_hover.png"),
        QStringLiteral(":Resources/msgpage/msgtransfer/save_hover.png"), 20);

    connect(pushButtonTransfer, &QPushButton::clicked, this, &MsgTransferWidget::OnPushButtonTransferClicked);
    connect(pushButtonCollect, &QPushButton::clicked, this, &MsgTransferWidget::OnPushButtonCollectClicked);
    connect(pushButtonSave, &QPushButton::clicked, this, &MsgTransferWidget::OnPushButtonSaveClicked);
    connect(pushButtonClose, &QPushButton::clicked, this, &MsgTransferWidget::OnPushButtonCloseClicked);

    // Collecting files into the organisation's documents is not offered to a
    // single business group's members.
    if (!HVConfiger::instance()->getSingleGroup().isEmpty()) {
        // The caption is a separate label in the row below, so it has to be hidden along with its
        // button or it would stand there alone.
        pushButtonCollect->hide();
        label_2->hide();
    }
}

void MsgTransferWidget::OnPushButtonTransferClicked()
{
    emit sgTransfer();
}

void MsgTransferWidget::OnPushButtonCollectClicked()
{
    emit sgCollect();
}

void MsgTransferWidget::OnPushButtonSaveClicked()
{
    emit sgSave();
}

void MsgTransferWidget::OnPushButtonCloseClicked()
{
    emit sgClose();
}
