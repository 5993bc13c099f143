#pragma once

#include "CTKSDialogTemplate.h"
#include "OfflineOrganInfo.h"
#include "WidgetStyles.h"

class QLabel;
class QPushButton;

// Shows the organisation the service knows for a phone number and asks
// whether it is the user's: "是我" accepts, "这不是我" rejects.
class CVerifyAccountDlg : public CTKSDialogTemplate<qss_dialog_universal, 0, 0>
{
    Q_OBJECT

public:
    explicit CVerifyAccountDlg(const OfflineOrganInfo& info, QWidget* parent = nullptr);

    QLabel* labelOrganName = nullptr;
    QLabel* labelOrganAbbr = nullptr;
    QLabel* labelBossName = nullptr;
    QLabel* labelInvitecode = nullptr;
    QPushButton* pushButtonCancel = nullptr;
    QPushButton* pushButtonIsMe = nullptr;
};
