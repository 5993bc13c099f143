#pragma once

#include <QObject>

class QWidget;

// The updater's own message box: one static call that builds the box, runs
// it modally and returns the flag of the button pressed (0 for the close
// button or any other way of closing).
class CMessageBox : public QObject
{
    Q_OBJECT

public:
    // Button flags.
    static constexpr int Ok = 1;
    static constexpr int Yes = 2;
    static constexpr int No = 4;
    static constexpr int Cancel = 8;

    static int information(
        QWidget* parent, const QString& title, const QString& text, int buttons, int defaultButton, bool showClose);
};
