/*
 * Lays out one picker row in the constructor, where the kind decides height, margin, enabled state
 * and which children show. A click on the check button reaches onSelClicked(), which passes the
 * row's id and the button's state on through sgSelectItem(). The row holds no selection apart from
 * that checked state, so whoever listens has to keep the list of chosen ids.
 */
#include "CItemWidget.h"

#include "CFriendsImpl.h"
#include "HVAvatar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr auto kCheckStyle = "QPushButton{border:0px;background:transparent;image:url(:/Resources/login/opt_nor.png);}"
                             "QPushButton:hover{image:url(:/Resources/login/opt_nor_hover.png);}"
                             "QPushButton:checked{image:url(:/Resources/login/opt_set.png);}"
                             "QPushButton:checked:hover{image:url(:/Resources/login/opt_set_hover.png);}";

} // namespace

CItemWidget::CItemWidget(int kind, const QString& id, const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_id(id)
    , m_text(text)
{
    if (kind == 1) {
        setFixedHeight(50);
        setContentsMargins(20, 0, 0, 0);
    } else {
        setFixedHeight(30);
        // Disabling the row disables its children as well, so a header's check button does not
        // react even to click() from code.
        setEnabled(false);
    }

    m_avatar = new HVAvatar(this);
    m_avatar->setAvatar(HVAvatar::User, { id });
    m_avatar->setFixedSize(30, 30);
    m_avatar->setImageSize(30, 3);
    // Queues a fresh copy of the picture; the avatar repaints from the store.
    CFriendsImpl::instance()->getImagePath(0, id, QString());

    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::RichText);
    m_label->setText(text);
    m_label->setToolTip(text);
    if (kind == 0) {
        m_label->setStyleSheet(QStringLiteral("QLabel{background-color:#E8E8E8;}"));
        m_label->setIndent(10);
    }

    m_check = new QPushButton(this);
    m_check->setFixedSize(16, 16);
    m_check->setCheckable(true);
    m_check->setCursor(Qt::PointingHandCursor);
    m_check->setStyleSheet(QString::fromLatin1(kCheckStyle));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_check);
    layout->addWidget(m_avatar);
    layout->addWidget(m_label);
    m_avatar->setVisible(kind == 1);
    m_check->setVisible(kind == 1);

    // Bound to clicked rather than toggled: a setChecked() made through checkButton() sends no
    // sgSelectItem(), so a list can restore a tick without hearing its own change.
    connect(m_check, &QPushButton::clicked, this, &CItemWidget::onSelClicked);
}

void CItemWidget::onSelClicked()
{
    // A checkable button flips before it emits clicked, so isChecked() is already the new state:
    // the first click on an unticked row sends true.
    emit sgSelectItem(m_id, m_check->isChecked());
}

void CItemWidget::enterEvent(QEvent* event)
{
    Q_UNUSED(event)
}

void CItemWidget::leaveEvent(QEvent* event)
{
    Q_UNUSED(event)
}
