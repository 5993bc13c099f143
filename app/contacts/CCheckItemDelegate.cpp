/*
 * Gives the base delegate the two images for a checked and an unchecked item.
 */
#include "CCheckItemDelegate.h"

CCheckItemDelegate::CCheckItemDelegate(QObject* parent)
    : CSelectItemDelegate(parent)
{
    m_checkedImage = QStringLiteral(":/Resources/login/opt_set.png");
    m_uncheckedImage = QStringLiteral(":/Resources/login/opt_nor1.png");
}
