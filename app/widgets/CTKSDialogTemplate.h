#pragma once

#include "CHVDialogBase.h"
#include "WidgetStyles.h"

#include <cstring>

// The base of every dialog of the program: the frameless dialog with the style
// sheet of its family (title bar, borders, button images) applied at once. The
// two integer arguments are reserved and change nothing.
template <const char* qss, int = 0, int = 0> class CTKSDialogTemplate : public CHVDialogBase
{
public:
    explicit CTKSDialogTemplate(QWidget* parent = nullptr)
        : CHVDialogBase(parent)
    {
        setStyleSheet(QString::fromLatin1(qss, int(std::strlen(qss))));
    }
};

// Centres a dialog or pop-up on the default screen at its minimum size and
// raises it.
void CenterOnDesktop(QWidget* widget);
