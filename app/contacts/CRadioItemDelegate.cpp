/*
 * Supplies the two pictures between which CSelectItemDelegate::paint chooses by UserRole+8.
 */
#include "CRadioItemDelegate.h"

CRadioItemDelegate::CRadioItemDelegate(QObject* parent)
    : CSelectItemDelegate(parent)
{
    m_checkedImage = QStringLiteral(":/Resources/mine/table_check.png");
    m_uncheckedImage = QStringLiteral(":/Resources/mine/table_uncheck.png");
}
