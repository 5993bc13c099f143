/*
 * Gives the search field's button the qss_lineedit_no_icon style for its empty state.
 */
#include "CLineEditClear.h"

#include "LineEditStyles.h"

CLineEditClear::CLineEditClear(QWidget* parent)
    : CLineEditSearch(parent)
{
    setEmptyTextStyle(QString::fromLatin1(qss_lineedit_no_icon));
}
