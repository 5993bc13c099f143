#pragma once

#include "CTKSDialogTemplate.h"

class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// Asks for the theme (title) of a themed group chat; the caller stores it.
class ChatThemeDlg : public CTKSDialogTemplate<qss_dialog_universal>
{
    Q_OBJECT

public:
    explicit ChatThemeDlg(QWidget* parent = nullptr);

    QString theme() const { return m_theme; }
    // Bypasses the validator: an existing title is shown as it stands.
    void setTheme(const QString& text);
    void setOkButtonText(const QString& text);

    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* labelTheme = nullptr;
    QLineEdit* lineEditTheme = nullptr;
    QFrame* line = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* pushButtonOk = nullptr;
    QPushButton* pushButtonCancel = nullptr;

public slots:
    void OnPushButtonOkClicked();
    void OnPushButtonCancelClicked();

private:
    QString m_theme;
};
