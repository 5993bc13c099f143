#pragma once

#include <QObject>
#include <QString>

class QWidget;

// The modal message box of the program: each call builds a box, runs it and
// returns the code of the button that closed it (0 when closed otherwise).
class CHVMessageBox : public QObject
{
    Q_OBJECT

public:
    enum MessageType
    {
        NoIcon = 0,
        Information = 1,
        Question = 2,
        Warning = 3,
        Error = 4,
        Success = 5
    };
    Q_ENUM(MessageType)

    enum StandardButton
    {
        NoButton = 0x00,
        Ok = 0x01,
        Yes = 0x02,
        No = 0x04,
        Cancel = 0x08,
        HangupQuit = 0x10,
        OfflineQuit = 0x20,
        Close = 0x40,
    };
    Q_ENUM(StandardButton)

    // Size and style of every box; set once by the program at start-up.
    static int m_gWidth;
    static int m_gHeight;
    static QString g_strMsgBoxStyleSheet;

    static StandardButton information(QWidget* parent, const QString& title, const QString& text, int buttons = Ok,
        StandardButton defaultButton = NoButton, bool showClose = true);
    static StandardButton warning(QWidget* parent, const QString& title, const QString& text, int buttons = Ok,
        StandardButton defaultButton = NoButton, bool showClose = true);
    static StandardButton question(QWidget* parent, const QString& title, const QString& text,
        int buttons = Yes | Cancel, StandardButton defaultButton = NoButton, bool showClose = true,
        bool showCheck = false, bool* remindAgain = nullptr);
    static StandardButton common(QWidget* parent, const QString& title, const QString& text, int buttons = Yes | Cancel,
        StandardButton defaultButton = NoButton, bool showClose = true, bool showCheck = false,
        bool* remindAgain = nullptr);
    static StandardButton error(QWidget* parent, const QString& title, const QString& text);
    static StandardButton success(QWidget* parent, const QString& title, const QString& text);

protected:
    CHVMessageBox() = default;

private:
    static StandardButton showMsgBox(QWidget* parent, MessageType type, const QString& title, const QString& text,
        int buttons, StandardButton defaultButton, bool showClose, bool showCheck, bool* remindAgain);
};
