#pragma once

#include <QStackedWidget>

// A page stack that draws nothing itself, for use inside the program's forms.
class CStyleSheetStackedWidget : public QStackedWidget
{
public:
    explicit CStyleSheetStackedWidget(QWidget* parent = nullptr);
};
