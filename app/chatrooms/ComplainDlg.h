#pragma once

#include "CTKSDialogTemplate.h"

class QFrame;
class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// Files a complaint against another organisation of a business group,
// optionally about one order and its refund.
class ComplainDlg : public CTKSDialogTemplate<qss_dialog_universal>
{
    Q_OBJECT

public:
    explicit ComplainDlg(bool showOrderRows, QWidget* parent = nullptr);

    // Called once before exec(); the two display texts arrive in the background.
    void setComplainInfo(
        int grpId, int fromOrganId, int toOrganId, const QString& orderSN, const QString& returnGoodsSN);

    QString groupName() const { return m_groupName; }

    QGridLayout* gridLayout = nullptr;
    QLabel* label1 = nullptr;
    QLabel* labelUser = nullptr;
    QLabel* label2 = nullptr;
    QLabel* labelOrderNo = nullptr;
    QLabel* label3 = nullptr;
    QLabel* labelRefundNo = nullptr;
    QLabel* label4 = nullptr;
    QPlainTextEdit* textEditContent = nullptr;
    QFrame* line = nullptr;
    QPushButton* pushButtonSend = nullptr;
    QPushButton* pushButtonCancel = nullptr;

public slots:
    void OnPushButtonSendClicked();
    void OnPushButtonCancelClicked();

private:
    void onSubmitted(bool success);

    QString m_groupName;
    QString m_orderSN;
    QString m_returnGoodsSN;
    int m_grpId = 0;
    int m_fromOrganId = 0;
    int m_toOrganId = 0;
    int m_strictSelect = 0;
};
