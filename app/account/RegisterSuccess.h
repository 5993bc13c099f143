#pragma once

#include "CTKSDialogTemplate.h"
#include "WidgetStyles.h"

class QLabel;
class QPushButton;

// Shown once a new account and its organisation are saved: certify now
// ("去认证", Accepted) or try the client first ("立即体验", Rejected). In mode 1
// it only confirms the save.
class RegisterSuccess : public CTKSDialogTemplate<qss_dialog_universal, 0, 0>
{
    Q_OBJECT

public:
    explicit RegisterSuccess(QWidget* parent = nullptr);

    void setMode(int mode);

    QLabel* label = nullptr;
    QLabel* label_3 = nullptr;
    QLabel* label_4 = nullptr;
    QPushButton* pushButtonComplete = nullptr;
    QPushButton* pushButtonSkip = nullptr;

public slots:
    void on_pushButtonComplete_clicked();
};
