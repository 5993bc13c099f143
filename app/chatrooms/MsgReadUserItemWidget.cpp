/*
 * Shows one user's avatar and nick in a fixed-height row and refreshes both when an update event
 * names that user. The constructor builds the widgets, subscribes to the shared event source and
 * then calls the same slot itself, so the first fill and later refreshes take one path.
 */
#include "MsgReadUserItemWidget.h"

#include <QHBoxLayout>
#include <QLabel>

#include "EventUpdateUI.h"
#include "HVAvatar.h"
#include "HVPlatform.h"
#include "HVUiHelper.h"
#include "HVUser.h"
#include "IContextService.h"
#include "PeerText.h"

MsgReadUserItemWidget::MsgReadUserItemWidget(const QString& buId, QWidget* parent)
    : QWidget(parent)
    , m_buId(buId)
{
    setFixedHeight(36);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(5, 3, 5, 3);
    row->setSpacing(0);
    m_avatar = new HVAvatar(this);
    m_avatar->setFixedSize(30, 30);
    m_avatar->setImageSize(30, 3);
    m_avatar->setAvatar(HVAvatar::User, { buId });
    row->addWidget(m_avatar);
    m_nickLabel = new QLabel(this);
    m_nickLabel->setTextFormat(Qt::PlainText);
    m_nickLabel->setContentsMargins(5, 0, 5, 0);
    row->addWidget(m_nickLabel);
    row->addStretch();
    connect(EventUpdateUI::instance(), &EventUpdateUI::UpdateUI, this, &MsgReadUserItemWidget::UpdateUI);
    UpdateUI(buId);
}

void MsgReadUserItemWidget::UpdateUI(QString buId)
{
    // The signal is not addressed to one row, so rows of other users drop out here.
    if (buId != m_buId)
        return;
    m_avatar->setAvatar(HVAvatar::User, { m_buId });
    IContextService* context = HVPlatform::instance()->getContextService();
    HVUser* user = context ? context->GetUser(m_buId) : nullptr;
    // A user the store does not hold leaves nick and tooltip empty until an update for this id
    // arrives.
    const QString nick = user ? PeerText::name(user->getNick()) : QString();
    m_nickLabel->setText(nick);
    setToolTip(PlainToolTip(nick));
}
