#include "CHVTableContentWidget.h"

CHVTableContentWidget::CHVTableContentWidget(QWidget* parent)
    : QWidget(parent)
{
}
