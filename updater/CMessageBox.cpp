/*
 * Runs the box as type 0 until it closes, then reads its result while it still exists.
 */
#include "CMessageBox.h"

#include "CMessageBoxPri.h"

int CMessageBox::information(
    QWidget* parent, const QString& title, const QString& text, int buttons, int defaultButton, bool showClose)
{
    CMessageBoxPri box(parent, 0, title, text, buttons, defaultButton, showClose);
    box.exec();
    return box.buttonResult();
}
