/*
 * Lays a delete button over the right edge of a tab button; clicks on it are left for the owner to
 * connect.
 */
#include "CTabBarButton.h"

#include <QGridLayout>

CTabBarButton::CTabBarButton(QWidget* parent)
    : QPushButton(parent)
{
    m_delete = new QPushButton(this);
    m_delete->setFixedSize(8, 8);
    m_delete->setStyleSheet(QStringLiteral("\t\t.QPushButton{border-image:url(:/Resources/msgpage/del_nor.png)}"
                                           "\t\t.QPushButton:hover{border-image:url(:/Resources/msgpage/del_hover.png)}"
                                           "\t\t.QPushButton:pressed{border-image:url(:/Resources/msgpage/"
                                           "del_press.png)}"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 4, 0);
    // On a 100 by 30 tab the 8 pixel button sits at x = 100 - 4 - 8 = 88, y = 11.
    layout->addWidget(m_delete, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
}
