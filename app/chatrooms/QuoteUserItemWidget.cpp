#include "QuoteUserItemWidget.h"

#include "HVAvatar.h"
#include "HVPlatform.h"
#include "HVUiHelper.h"
#include "HVUser.h"
#include "IContextService.h"
#include "PeerText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

QuoteUserItemWidget::QuoteUserItemWidget(const QString& id, QWidget* parent)
    : QWidget(parent)
    , m_id(id)
{
    setFixedHeight(36);

    m_check = new QCheckBox(this);
    m_check->setFixedSize(16, 16);
    m_check->setCursor(Qt::PointingHandCursor);
    m_check->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_check->setEnabled(false);
    m_check->setStyleSheet(
        QStringLiteral("QCheckBox::indicator{width:16px;height:16px;}"
                       "QCheckBox::indicator:unchecked{image:url(:/Resources/mine/radio_unchecked.png);}"
                       "QCheckBox::indicator:checked{image:url(:/Resources/mine/radio_checked.png);}"));

    m_avatar = new HVAvatar(this);
    m_avatar->setAvatar(HVAvatar::User, { id });
    m_avatar->setFixedSize(30, 30);
    m_avatar->setImageSize(30, 3);

    IContextService* context = HVPlatform::instance()->getContextService();
    HVUser* user = context ? context->GetUser(id) : nullptr;
    const QString nick = user ? PeerText::name(user->getNick()) : QString();
    m_name = new QLabel(this);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setText(nick);
    m_name->setToolTip(PlainToolTip(nick));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(m_check);
    layout->addWidget(m_avatar);
    layout->addWidget(m_name);
}

void QuoteUserItemWidget::setChecked(bool checked)
{
    m_check->setChecked(checked);
}

bool QuoteUserItemWidget::isChecked() const
{
    return m_check->isChecked();
}
