#include "CComboBoxPopFrame.h"

CComboBoxPopFrame::CComboBoxPopFrame(QWidget* parent)
    : CPopUpFrame(parent)
{
}
