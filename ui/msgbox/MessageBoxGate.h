#pragma once

// Once the program is ending no message box may hold it: while the gate is
// closed, every CHVMessageBox call returns 0 at once, as a box closed without
// a button does.
void setMessageBoxesClosed(bool closed);
bool messageBoxesClosed();
