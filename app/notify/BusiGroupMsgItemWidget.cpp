/*
 * Shows one business-group notice as a card with up to three buttons: expand, detail and agree.
 * The constructor builds and connects the buttons, then setPushMessage fills in the texts and
 * decides by the notice's code which buttons appear. Clicks go to PushMessageHandler, which opens
 * the detail or answers the invitation and reports back through a callback. An unread dot is made
 * on first use and hidden when the detail is opened.
 */
#include "BusiGroupMsgItemWidget.h"

#include "HVAvatar.h"
#include "HVMessage.h"
#include "NoticeKeys.h"
#include "HVUiHelper.h"
#include "PushMessageHandler.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// The leading dot limits the rules to QPushButton itself, not its subclasses. The disabled colour
// shows while an answer is pending and after agreement.
constexpr auto kAgreeStyle = ".QPushButton{font:12px;color:white;background:#29A1F7;border:0px;border-radius:2px;}"
                             ".QPushButton:hover{background-color:#4ab0fb;}"
                             ".QPushButton:pressed{background-color:#2087d3;}"
                             ".QPushButton:disabled{background-color:#c9d0d5;}";
// The radius is filled in at %1; with 5 on a label of 10 by 10 the corners meet and form a circle.
constexpr auto kUnreadStyle = "QLabel{color:#ffffff;font:10px;border:0px;background-color:#ff6101;border-radius:%1px;}";

} // namespace

BusiGroupMsgItemWidget::BusiGroupMsgItemWidget(const PushMessage& msg, QWidget* parent)
    : NoticeTreeCard(msg, HVAvatar::Alliance, parent)
{
    setObjectName(QStringLiteral("BusiGroupMsgItemWidget"));
    setMinimumHeight(60);
    contentRow()->setObjectName(QStringLiteral("horizontalLayout_2"));
    contentRow()->setSpacing(2);
    pushButtonExpand = makeLinkButton("pushButtonExpand", QStringLiteral("展开>"));
    pushButtonExpand->setFixedSize(40, 20);
    pushButtonExpand->setCheckable(true);
    pushButtonDetail = makeLinkButton("pushButtonDetail", QStringLiteral("查看详情>>"));
    pushButtonDetail->setFixedSize(80, 20);
    pushButtonAgree = new QPushButton(QStringLiteral("同意"), groupBox);
    pushButtonAgree->setObjectName(QStringLiteral("pushButtonAgree"));
    pushButtonAgree->setMinimumSize(40, 20);
    pushButtonAgree->setMaximumSize(50, 20);
    pushButtonAgree->setCursor(Qt::PointingHandCursor);
    pushButtonAgree->setStyleSheet(QString::fromLatin1(kAgreeStyle));
    // Must come before setPushMessage below, which shows the button again for an invitation.
    pushButtonAgree->hide();
    for (QPushButton* button : { pushButtonExpand, pushButtonDetail, pushButtonAgree })
        contentRow()->addWidget(button);
    initConnections();
    // Comes last because it uses all three buttons. In a constructor the virtual call resolves to
    // this class's version.
    setPushMessage(msg);
}

void BusiGroupMsgItemWidget::initConnections()
{
    connect(pushButtonExpand, &QPushButton::toggled, this, &BusiGroupMsgItemWidget::OnButtonMoreChecked);
    connect(pushButtonDetail, &QPushButton::clicked, this, &BusiGroupMsgItemWidget::OnButtonDetailClicked);
    connect(pushButtonAgree, &QPushButton::clicked, this, &BusiGroupMsgItemWidget::OnButtonAgreeClicked);
}

void BusiGroupMsgItemWidget::setPushMessage(const PushMessage& msg)
{
    keepMessage(msg);
    requestNoticeIcon(msg);
    const bool withDetail = PushMessageHandler::hasDetail(msg);
    const QString content = collapsedContent(msg.content, withDetail, pushButtonExpand);
    if (withDetail) {
        // The default wording; 8015 and 9002 replace it, and other codes keep it.
        QString detail = QStringLiteral("查看详情>>");
        if (msg.busiTypeNum == 8015)
            detail = QStringLiteral("查看投诉>>");
        else if (msg.busiTypeNum == 9002)
            detail = QStringLiteral("马上升级>>");
        // Sits inside the detail branch, so an invitation gets its agree button only if hasDetail
        // holds for it too.
        if (msg.busiTypeNum == 8002) {
            pushButtonAgree->show();
            // An invitation already marked "Handled" on its message comes up as agreed, so a
            // rebuilt card does not ask again. Without a source message the button stays active.
            if (msg.sourceMessage
                && msg.sourceMessage->getExtendParam(QStringLiteral("Handled"), QStringLiteral("business")).toBool())
                markAgreed();
        }
        pushButtonDetail->setText(detail);
        pushButtonDetail->show();
    }
    // Drops the first four characters of the icon name: "abcdefg" gives "efg", and a name of four
    // characters or fewer gives an empty text.
    setDisplayTexts({ timeText(), msg.icon.mid(4), msg.title, content });
}

void BusiGroupMsgItemWidget::markAgreed()
{
    // Changes only the button; the "Handled" mark on the message is not touched here.
    pushButtonAgree->setText(QStringLiteral("已同意"));
    pushButtonAgree->setEnabled(false);
}

void BusiGroupMsgItemWidget::setUnreadMark(bool on)
{
    if (on) {
        // The dot is created once and then reused, so repeated calls do not stack labels, and
        // clearing a mark that was never set does nothing.
        if (!m_unreadMark) {
            // The icon's place is known once the frame is laid out.
            gridLayout_2->activate();
            gridLayout->activate();
            m_unreadMark = new QLabel(groupBox);
            m_unreadMark->setObjectName(QStringLiteral("labelUnread"));
            // With the icon at 12, 10 the dot lands at 7, 8 and covers the icon's top left corner.
            // The place is set only here and does not follow a later move of the icon.
            m_unreadMark->setGeometry(labelIcon->x() - 5, labelIcon->y() - 2, 10, 10);
            m_unreadMark->setStyleSheet(QString::fromLatin1(kUnreadStyle).arg(5));
        }
        m_unreadMark->show();
        // Puts the dot above its sibling widgets, which could otherwise cover it.
        m_unreadMark->raise();
    } else if (m_unreadMark) {
        m_unreadMark->hide();
    }
}

bool BusiGroupMsgItemWidget::hasUnreadMark() const
{
    // isHidden tells whether the dot itself was hidden; isVisible would also be false while a
    // parent is not on screen.
    return m_unreadMark && !m_unreadMark->isHidden();
}

void BusiGroupMsgItemWidget::OnButtonMoreChecked(bool bChecked)
{
    // A card with a detail passes 320 instead of 400; the difference of 80 equals the fixed width
    // of pushButtonDetail.
    expandContent(pushButtonExpand, bChecked, PushMessageHandler::hasDetail(pushMessage()) ? 320 : 400);
}

void BusiGroupMsgItemWidget::OnButtonDetailClicked()
{
    // Hidden whether or not the card is on screen now.
    setUnreadMark(false);
    PushMessageHandler::instance()->openPushMessageDetail(pushMessage(), this);
}

void BusiGroupMsgItemWidget::OnButtonAgreeClicked()
{
    // One answer at a time; the button comes back when it fails.
    pushButtonAgree->setEnabled(false);
    // On success the button stays disabled through markAgreed.
    PushMessageHandler::instance()->answerGroupInvitation(pushMessage(), 1, this, [this](bool accepted) {
        if (accepted)
            markAgreed();
        else
            pushButtonAgree->setEnabled(true);
    });
}
