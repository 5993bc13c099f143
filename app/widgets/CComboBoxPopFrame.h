#pragma once

#include "CPopUpFrame.h"

// The drop-down window of the searchable combo box; like every pop-up it hides
// itself when it loses the keyboard focus.
class CComboBoxPopFrame : public CPopUpFrame
{
public:
    explicit CComboBoxPopFrame(QWidget* parent = nullptr);
};
