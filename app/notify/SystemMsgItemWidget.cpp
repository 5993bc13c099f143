#include "SystemMsgItemWidget.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "HVAvatar.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "IDataPersitenceService.h"
#include "NoticeKeys.h"
#include "HVUiHelper.h"
#include "PushMessageHandler.h"
#include "StoreManage.h"

#include <QFutureWatcher>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

constexpr int kAgreed = 1;
constexpr int kRefused = 2;
constexpr int kAgreeStatus = 100;
constexpr int kRefuseStatus = 90;

constexpr auto kDetailStyle =
    "QPushButton{background-color:#ffffff;border:1px solid #2087d3;color:#2087d3;border-radius:2px;}"
    "QPushButton:hover{border:0px;background-color:#4ab0fb;color:#ffffff;}"
    "QPushButton:pressed{border:0px;background-color:#29a1f7;color:#ffffff;}";
constexpr auto kAnswerTail = "QPushButton:hover{background-color:#4ab0fb;color:#ffffff;}"
                             "QPushButton:pressed{background-color:#29a1f7;color:#ffffff;}"
                             "QPushButton:disabled{background-color:#c9d0d5;color:#999999;}";

QString business()
{
    return QStringLiteral("business");
}

} // namespace

SystemMsgItemWidget::SystemMsgItemWidget(const PushMessage& msg, QWidget* parent)
    : NoticeTreeCard(msg, HVAvatar::Organisation, parent)
{
    setObjectName(QStringLiteral("SystemMsgItemWidget"));
    setMinimumSize(528, 60);
    gridLayout->setHorizontalSpacing(8);
    gridLayout->setVerticalSpacing(2);
    auto* column = new QVBoxLayout;
    column->setObjectName(QStringLiteral("verticalLayout_2"));
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->setSpacing(2);
    pushButtonMore = makeLinkButton("pushButtonMore", QStringLiteral("更多>"));
    pushButtonMore->setMaximumSize(45, 20);
    pushButtonMore->setCheckable(true);
    pushButtonDetail = new QPushButton(QStringLiteral("查看详情"), groupBox);
    pushButtonDetail->setObjectName(QStringLiteral("pushButtonDetail"));
    pushButtonDetail->setFixedSize(66, 20);
    pushButtonDetail->setCursor(Qt::PointingHandCursor);
    pushButtonDetail->setStyleSheet(QString::fromLatin1(kDetailStyle));
    pushButtonRefuse = new QPushButton(QStringLiteral("拒绝"), groupBox);
    pushButtonRefuse->setObjectName(QStringLiteral("pushButtonRefuse"));
    pushButtonRefuse->setFixedSize(55, 20);
    pushButtonRefuse->setStyleSheet(
        QStringLiteral("QPushButton{border:0px;border-radius:2px;background-color:#CCCCCC;color:#333333;}")
        + QString::fromLatin1(kAnswerTail));
    pushButtonAgree = new QPushButton(QStringLiteral("同意"), groupBox);
    pushButtonAgree->setObjectName(QStringLiteral("pushButtonAgree"));
    pushButtonAgree->setFixedSize(55, 20);
    pushButtonAgree->setStyleSheet(
        QStringLiteral("QPushButton{border:0px;border-radius:2px;background-color:#169BD5;color:#ffffff;}")
        + QString::fromLatin1(kAnswerTail));
    for (QPushButton* button : { pushButtonMore, pushButtonDetail, pushButtonRefuse, pushButtonAgree })
        row->addWidget(button);
    column->addLayout(row);
    column->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    contentRow()->addLayout(column);
    initConnections();
    setPushMessage(msg);
}

void SystemMsgItemWidget::initConnections()
{
    setMaximumHeight(60);
    pushButtonMore->hide();
    pushButtonDetail->hide();
    pushButtonClose->hide();
    connect(pushButtonMore, &QPushButton::toggled, this, &SystemMsgItemWidget::OnButtonMoreChecked);
    connect(pushButtonDetail, &QPushButton::clicked, this, &SystemMsgItemWidget::OnButtonDetailClicked);
    connect(pushButtonAgree, &QPushButton::clicked, this, &SystemMsgItemWidget::OnPushButtonAgreeClicked);
    connect(pushButtonRefuse, &QPushButton::clicked, this, &SystemMsgItemWidget::OnPushButtonRefuseClicked);
}

int SystemMsgItemWidget::handledState() const
{
    const PushMessage push = pushMessage();
    return push.sourceMessage ? push.sourceMessage->getExtendParam(QStringLiteral("Handled"), business()).toInt() : 0;
}

void SystemMsgItemWidget::showAnswerState(int state)
{
    pushButtonAgree->setVisible(state != kRefused);
    pushButtonRefuse->setVisible(state != kAgreed);
    pushButtonAgree->setText(state == kAgreed ? QStringLiteral("已同意") : QStringLiteral("同意"));
    pushButtonRefuse->setText(state == kRefused ? QStringLiteral("已拒绝") : QStringLiteral("拒绝"));
    pushButtonAgree->setEnabled(state == 0);
    pushButtonRefuse->setEnabled(state == 0);
}

void SystemMsgItemWidget::setPushMessage(const PushMessage& msg)
{
    keepMessage(msg);
    requestNoticeIcon(msg);
    pushButtonAgree->hide();
    pushButtonRefuse->hide();
    m_storeRequest = false;
    QString content;
    if (PushMessageHandler::hasDetail(msg)) {
        content = elide(msg.content, 380);
        if (isElided(content)) {
            content = elide(msg.content, 340);
            pushButtonMore->show();
        }
        pushButtonDetail->show();
        if (msg.busiType == QLatin1String("1202"))
            pushButtonDetail->setText(QStringLiteral("重新认证"));
        labelContent->setToolTip(contentToolTip(msg.content));
    } else if (msg.busiType == QLatin1String("11001")) {
        m_storeRequest = true;
        if (msg.sourceMessage)
            showAnswerState(handledState());
        content = elide(msg.content, 340);
        if (isElided(content)) {
            content = elide(msg.content, 290);
            pushButtonMore->show();
        }
        pushButtonDetail->hide();
        labelContent->setToolTip(contentToolTip(msg.content));
    } else {
        content = elide(msg.content, 400);
        if (isElided(content))
            pushButtonMore->show();
        pushButtonDetail->hide();
    }
    setDisplayTexts({ timeText(), msg.icon.mid(4), msg.title, content });
}

void SystemMsgItemWidget::OnButtonMoreChecked(bool bChecked)
{
    int width = pushButtonDetail->isVisibleTo(this) ? 340 : 400;
    if (m_storeRequest)
        width = handledState() != 0 ? 340 : 290;
    expandContent(pushButtonMore, bChecked, width);
}

void SystemMsgItemWidget::OnButtonDetailClicked()
{
    PushMessageHandler::instance()->openPushMessageDetail(pushMessage(), nullptr);
}

void SystemMsgItemWidget::OnPushButtonAgreeClicked()
{
    answer(kAgreed);
}

void SystemMsgItemWidget::OnPushButtonRefuseClicked()
{
    answer(kRefused);
}

void SystemMsgItemWidget::answer(int state)
{
    const PushMessage push = pushMessage();
    const int id = push.busiType == QLatin1String("11001") ? push.intParam(QStringLiteral("id")) : 0;
    const int status = state == kAgreed ? kAgreeStatus : kRefuseStatus;
    // No second answer while this one is on its way.
    pushButtonAgree->setEnabled(false);
    pushButtonRefuse->setEnabled(false);
    QPointer<SystemMsgItemWidget> self(this);
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [self, watcher, state, push] {
        watcher->deleteLater();
        if (!self)
            return;
        if (!watcher->result()) {
            // The REST layer reports the failure; the request stays open.
            self->showAnswerState(0);
            return;
        }
        if (push.sourceMessage) {
            push.sourceMessage->setExtendParam(QStringLiteral("Handled"), state, business());
            if (IDataPersitenceService* store = HVPlatform::instance()->getDataPersistence())
                store->SaveMessage(push.sourceMessage);
        }
        self->showAnswerState(state);
        self->labelContent->setText(elide(push.content, 340));
    });
    watcher->setFuture(QtConcurrent::run([id, status] {
        ApiResponse<StoreManage> reply;
        ApiService::instance()->handleStoreManage(id, status, &reply);
        return reply.isSuccess();
    }));
}
