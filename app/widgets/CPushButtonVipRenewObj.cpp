/*
 * Stacks a title and a price label in the middle of a tile; both stay empty until setRenewInfo
 * fills them.
 */
#include "CPushButtonVipRenewObj.h"

#include "ButtonStyles.h"

#include <QLabel>
#include <QVBoxLayout>

CPushButtonVipRenewObj::CPushButtonVipRenewObj(QWidget* parent)
    : CPushButton(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    m_title = new QLabel(this);
    // Plain text keeps markup in a title from being interpreted.
    m_title->setTextFormat(Qt::PlainText);
    m_price = new QLabel(this);
    m_title->setStyleSheet(QString::fromUtf8(qss_vip_tile_title));
    m_price->setStyleSheet(QString::fromUtf8(qss_vip_tile_price));
    m_title->setAlignment(Qt::AlignCenter);
    m_price->setAlignment(Qt::AlignCenter);
    // Equal stretches above and below keep the two labels vertically centred.
    layout->addStretch();
    layout->addWidget(m_title);
    layout->addWidget(m_price);
    layout->addStretch();
}

void CPushButtonVipRenewObj::setRenewInfo(const QString& title, int amount)
{
    m_title->setText(title);
    // The number replaces %1 first and the currency name %2 after it, so 30 reads "30栈币".
    m_price->setText(QStringLiteral("%1%2").arg(amount).arg(QStringLiteral("栈币")));
}
