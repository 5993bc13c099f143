#pragma once

#include "CPushButton.h"
#include "WidgetStyles.h"

class QLabel;

// A membership-renewal tile: a title over a price in the branded currency.
class CPushButtonVipRenewObj : public CPushButton<qss_btn_viplevel, 140, 80, 0>
{
public:
    explicit CPushButtonVipRenewObj(QWidget* parent = nullptr);

    void setRenewInfo(const QString& title, int amount);

    QLabel* titleLabel() const { return m_title; }
    QLabel* priceLabel() const { return m_price; }

private:
    QLabel* m_title = nullptr;
    QLabel* m_price = nullptr;
};
