#pragma once

#include "CTKSDialogTemplate.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// Shows one trade party's mobile number, fetched in the background.
class PhoneDlg : public CTKSDialogTemplate<qss_dialog_universal>
{
    Q_OBJECT

public:
    explicit PhoneDlg(QWidget* parent = nullptr);

    void queryPhone(const QString& role, const QString& userId);
    // Takes an ApiResponse<QString> and deletes it.
    void onPhoneReply(void* reply);

    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* labelRole = nullptr;
    QLabel* labelPhone = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QPushButton* pushButtonClose = nullptr;
};
