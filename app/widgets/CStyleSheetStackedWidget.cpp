/*
 * Gives a page stack a borderless, transparent style rule naming its class.
 */
#include "CStyleSheetStackedWidget.h"

CStyleSheetStackedWidget::CStyleSheetStackedWidget(QWidget* parent)
    : QStackedWidget(parent)
{
    setStyleSheet(QStringLiteral("CStyleSheetStackedWidget{border:0px; background:transparent;}"));
}
