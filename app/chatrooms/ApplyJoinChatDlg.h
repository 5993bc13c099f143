#pragma once

#include "CTKSDialogTemplate.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// Asks whether to apply for a room the user is not in; the caller sends the
// application when exec() returns 1.
class ApplyJoinChatDlg : public CTKSDialogTemplate<qss_dialog_universal>
{
    Q_OBJECT

public:
    explicit ApplyJoinChatDlg(QWidget* parent = nullptr);

    void setApplied(bool alreadyApplied);

    QVBoxLayout* verticalLayout = nullptr;
    QLabel* labelText = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* pushButtonApply = nullptr;
    QPushButton* pushButtonClose = nullptr;

public slots:
    void OnPushButtonApplyClicked();
};
