#pragma once

#include <QStackedWidget>

// A page stack that draws nothing itself, for use inside the program's forms.
class CStyleSheetStackedWidget : public QStackedWidget
{
    // Its own class name, which its style rule names.
    Q_OBJECT

public:
    explicit CStyleSheetStackedWidget(QWidget* parent = nullptr);
};
