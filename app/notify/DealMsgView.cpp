#include "DealMsgView.h"

#include "ChatSession.h"
#include "DealMsgItemWidget.h"
#include "PushMessageReceiver.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTrade = 100;
constexpr auto kFrameStyle = ".QFrame{background-color:#f9fafc;border:0px;}";
constexpr auto kListStyle = "QListView{ background-color:transparent; border:0px; font:12px; }\n"
                            "QListView::item{ background-color:transparent; color:#666666; border:0px; height:160px; }\n"
                            "QListView::item:selected{ background-color:transparent; color:#666666; border:0px; }\n"
                            "QListView QScrollBar:vertical{ max-width:7px; border:0px; background-color:transparent; }\n"
                            "QListView QScrollBar::handle:vertical{ background-color:#dddddd; border-radius:3px; }\n"
                            "QListView QScrollBar::add-line:vertical{ border:0px; height:0px; }\n"
                            "QListView QScrollBar::sub-line:vertical{ border:0px; height:0px; }";

} // namespace

DealMsgView::DealMsgView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DealMsgView"));
    resize(604, 494);
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    frameMain = new QFrame(this);
    frameMain->setObjectName(QStringLiteral("frameMain"));
    frameMain->setFrameShape(QFrame::StyledPanel);
    frameMain->setFrameShadow(QFrame::Raised);
    frameMain->setStyleSheet(QString::fromLatin1(kFrameStyle));
    gridLayout->addWidget(frameMain, 0, 0);
    verticalLayout = new QVBoxLayout(frameMain);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    frameTitle = new QFrame(frameMain);
    frameTitle->setObjectName(QStringLiteral("frameTitle"));
    frameTitle->setFrameShape(QFrame::StyledPanel);
    frameTitle->setFrameShadow(QFrame::Raised);
    frameTitle->setFixedHeight(36);
    frameTitle->setStyleSheet(QString::fromLatin1(kFrameStyle));
    horizontalLayout_2 = new QHBoxLayout(frameTitle);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(10, 8, 10, 6);
    labelTitle = new QLabel(QStringLiteral("交易提醒"), frameTitle);
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    labelTitle->setStyleSheet(
        QStringLiteral(".QLabel{border:0px;background:transparent;color:#454545;font:bold 16px; }"));
    horizontalLayout_2->addWidget(labelTitle);
    verticalLayout->addWidget(frameTitle);
    listWidget = new QListWidget(frameMain);
    listWidget->setObjectName(QStringLiteral("listWidget"));
    listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listWidget->setDropIndicatorShown(false);
    listWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    listWidget->setStyleSheet(QString::fromLatin1(kListStyle));
    verticalLayout->addWidget(listWidget);

    connect(PushMessageReceiver::instance(), &PushMessageReceiver::messageReceived, this,
        &DealMsgView::on_PushMessage);
}

void DealMsgView::loadMessages()
{
    for (const PushMessage& push : ChatSession::getPushMessages(kTrade)) {
        if (push.noticeType == kTrade)
            addMessage(push);
    }
}

void DealMsgView::addMessage(const PushMessage& msg)
{
    auto* card = new DealMsgItemWidget(msg);
    auto* row = new QListWidgetItem;
    row->setSizeHint(card->size());
    listWidget->insertItem(0, row);
    listWidget->setItemWidget(row, card);
    cardItems.insert(card, row);
    connect(card, &DealMsgItemWidget::sgClose, this, &DealMsgView::on_ItemClose);
}

void DealMsgView::on_PushMessage(PushMessage pushMsg)
{
    if (pushMsg.noticeType == kTrade)
        addMessage(pushMsg);
}

void DealMsgView::on_ItemClose(QWidget* pItemWidget)
{
    QListWidgetItem* row = cardItems.take(pItemWidget);
    if (!row)
        return;
    listWidget->removeItemWidget(row);
    delete row;
}
