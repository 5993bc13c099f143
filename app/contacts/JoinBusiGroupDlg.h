#pragma once

#include "CTKSDialogTemplate.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

// A compact prompt after a business-group answer that was not a plain
// success: a text and, when certification would help, "现在去认证", which
// opens the personal page.
class JoinBusiGroupDlg : public CTKSDialogTemplate<qss_dialog_universal>
{
    Q_OBJECT

public:
    explicit JoinBusiGroupDlg(QWidget* parent = nullptr);

    void setTip(const QString& text, bool showButton);

    QVBoxLayout* verticalLayout = nullptr;
    QLabel* labelContent = nullptr;
    QPushButton* pushButtonCertificate = nullptr;

public slots:
    void OnPushButtonCertificateClicked();
};
