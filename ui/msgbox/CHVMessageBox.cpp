/*
 * Runs the program's modal message boxes. The public calls fix the type and some of the options,
 * then hand over to showMsgBox(), which builds a box on the stack, waits in its event loop and
 * returns the code the box recorded. Size and style sheet are shared statics read anew for each
 * box, so they have to be set before the first one. A process-wide flag, once set, makes further
 * calls return at once without a box.
 */
#include "CHVMessageBox.h"

#include "CHVMessageBoxPri.h"
#include "MessageBoxGate.h"

#include <QCheckBox>

#include <atomic>

// Left at zero, these would fix the box at 0 by 0 pixels.
int CHVMessageBox::m_gWidth = 0;
int CHVMessageBox::m_gHeight = 0;
QString CHVMessageBox::g_strMsgBoxStyleSheet;

namespace {
// Atomic, so that one thread may set it while another reads it. It is read only before a box is
// built: setting it does not close a box already on screen.
std::atomic_bool g_boxesClosed { false };
} // namespace

void setMessageBoxesClosed(bool closed)
{
    g_boxesClosed = closed;
}

bool messageBoxesClosed()
{
    return g_boxesClosed;
}

CHVMessageBox::StandardButton CHVMessageBox::showMsgBox(QWidget* parent, MessageType type, const QString& title,
    const QString& text, int buttons, StandardButton defaultButton, bool showClose, bool showCheck, bool* remindAgain)
{
    // The caller gets the same 0 as for a box closed without an answer and cannot tell the two
    // apart; remindAgain is left untouched.
    if (g_boxesClosed)
        return NoButton;
    CHVMessageBoxPri box(parent, type, title, text, buttons, defaultButton, showClose, showCheck);
    box.setFixedSize(m_gWidth, m_gHeight);
    box.setStyleSheet(g_strMsgBoxStyleSheet);
    // Blocks the caller, yet other events go on being handled meanwhile, so state read before the
    // call may have changed after it.
    box.exec();
    // The sense is turned round: a ticked box stores false. It is stored whichever way the box was
    // closed, so a cancelled question can still switch the reminder off.
    if (showCheck && remindAgain && box.checkBox())
        *remindAgain = !box.checkBox()->isChecked();
    return static_cast<StandardButton>(box.buttonResult());
}

CHVMessageBox::StandardButton CHVMessageBox::information(QWidget* parent, const QString& title, const QString& text,
    int buttons, StandardButton defaultButton, bool showClose)
{
    return showMsgBox(parent, Information, title, text, buttons, defaultButton, showClose, false, nullptr);
}

CHVMessageBox::StandardButton CHVMessageBox::warning(QWidget* parent, const QString& title, const QString& text,
    int buttons, StandardButton defaultButton, bool showClose)
{
    return showMsgBox(parent, Warning, title, text, buttons, defaultButton, showClose, false, nullptr);
}

CHVMessageBox::StandardButton CHVMessageBox::question(QWidget* parent, const QString& title, const QString& text,
    int buttons, StandardButton defaultButton, bool showClose, bool showCheck, bool* remindAgain)
{
    return showMsgBox(parent, Question, title, text, buttons, defaultButton, showClose, showCheck, remindAgain);
}

CHVMessageBox::StandardButton CHVMessageBox::common(QWidget* parent, const QString& title, const QString& text,
    int buttons, StandardButton defaultButton, bool showClose, bool showCheck, bool* remindAgain)
{
    return showMsgBox(parent, NoIcon, title, text, buttons, defaultButton, showClose, showCheck, remindAgain);
}

CHVMessageBox::StandardButton CHVMessageBox::error(QWidget* parent, const QString& title, const QString& text)
{
    return showMsgBox(parent, Error, title, text, Ok, Ok, true, false, nullptr);
}

CHVMessageBox::StandardButton CHVMessageBox::success(QWidget* parent, const QString& title, const QString& text)
{
    // The Close button reports Cancel, so a click on it returns Cancel (0x08), not Close (0x40).
    return showMsgBox(parent, Success, title, text, Close, Close, true, false, nullptr);
}
