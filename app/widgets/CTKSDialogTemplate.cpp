#include "CTKSDialogTemplate.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QRect>

void CenterOnDesktop(QWidget* widget)
{
    if (!widget)
        return;
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QRect available = QApplication::desktop()->availableGeometry(-1);
    QT_WARNING_POP
    const int w = widget->minimumWidth();
    const int h = widget->minimumHeight();
    // Relative to the screen's origin, not to the available area's corner.
    widget->setGeometry((available.width() - w) / 2, (available.height() - h) / 2, w, h);
    widget->raise();
}
