/*
 * Builds a fixed-height row of mark, avatar and name for one user. The mark shows state but takes
 * no input; code outside sets it through indicator().
 */
#include "UserItemWidget.h"

#include "CFriendsImpl.h"
#include "HVAvatar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

UserItemWidget::UserItemWidget(const QString& id, const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_id(id)
    , m_text(text)
{
    setFixedHeight(40);
    setContentsMargins(10, 0, 0, 0);

    m_avatar = new HVAvatar(this);
    m_avatar->setAvatar(HVAvatar::User, { id });
    m_avatar->setFixedSize(30, 30);
    m_avatar->setImageSize(30, 3);
    // Queues a fresh copy of the picture; the avatar repaints from the store.
    CFriendsImpl::instance()->getImagePath(0, id, QString());

    m_name = new QLabel(this);
    // The name is rendered as markup, so a caller with plain text has to escape it first.
    m_name->setTextFormat(Qt::RichText);
    m_name->setText(text);
    m_name->setToolTip(text);

    m_check = new QCheckBox(this);
    m_check->setFixedSize(16, 16);
    m_check->setCursor(Qt::PointingHandCursor);
    // Mouse events pass through the mark to the row beneath, so a click on it counts as a click on
    // the row. Being disabled, it cannot be toggled from the keyboard either.
    m_check->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_check->setEnabled(false);
    m_check->setStyleSheet(
        QStringLiteral("QCheckBox::indicator{width:16px;height:16px;}"
                       "QCheckBox::indicator:unchecked{image:url(:/Resources/mine/radio_unchecked.png);}"
                       "QCheckBox::indicator:checked{image:url(:/Resources/mine/radio_checked.png);}"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(m_check);
    layout->addWidget(m_avatar);
    layout->addWidget(m_name);
}
