#pragma once

#include "BusinessGroupInfo.h"
#include "CTKSDialogTemplate.h"
#include "GroupAgreement.h"
#include "PushMessage.h"

#include <QList>

class GroupYellowPage;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class SafeHtmlView;

// The dialog through which the user acts on a business-group notification:
// mode 0 the join page (inviter, yellow page, role, agreement link), mode 1
// the member agreement, mode 2 a group announcement. It only shows and
// collects; the caller joins or answers from its result.
class BusiGroupDlg : public CTKSDialogTemplate<qss_dialog_universal>
{
    Q_OBJECT

public:
    enum Mode
    {
        ModeJoin = 0,
        ModeAgreement = 1,
        ModeAnnouncement = 2
    };

    BusiGroupDlg(const PushMessage& message, int mode, bool readOnly, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(600, 550); }

    void setAgreementId(int id) { m_agreementId = id; }
    int agreementId() const { return m_agreementId; }
    // Loads and shows the agreement of the current agreement id.
    void requestAgreement();
    // Loads the announcement in the background; sgGroupAdLoaded tells
    // whether it can be shown.
    void requestGroupAd();
    int getSelectedRole() const { return m_role; }
    BusinessGroupInfo getGroupInfo() const { return m_groupInfo; }

    QStackedWidget* stackedWidget = nullptr;
    QFrame* line = nullptr;
    QPushButton* pushButtonOk = nullptr;
    QLabel* labelTitle = nullptr;
    GroupYellowPage* widgetGroupYP = nullptr;
    QWidget* widgetRole = nullptr;
    QRadioButton* radioButtonBuyer = nullptr;
    QRadioButton* radioButtonSeller = nullptr;
    QWidget* widgetAgreement = nullptr;
    QPushButton* pushButtonAgreement = nullptr;
    QPushButton* pushButtonBack = nullptr;
    QLabel* labelAgreementTitle = nullptr;
    SafeHtmlView* frameAgreementContent = nullptr;
    QLabel* labelAnnouncementTitle = nullptr;
    SafeHtmlView* frameAnnouncementContent = nullptr;

signals:
    // The announcement arrived and is shown (true), or cannot be (false).
    void sgGroupAdLoaded(bool shown);

public slots:
    void OnSelRoleClicked(bool bChecked);
    void OnPushButtonAgreementClicked();
    void OnPushButtonBackClicked();
    void OnPushButtonOkClicked();
    void OnYellowPageInited();
    void on_apiGetGroupAgreement_finished(void* response);
    void on_apiGetGroupAgreements_finished(void* response);
    void on_apiGetBusiGroupAdDetail_finished(void* response);

private:
    void buildForm();
    int groupId() const;
    void enableOk();

    PushMessage m_message;
    int m_mode = ModeJoin;
    bool m_readOnly = false;
    QList<GroupAgreement> m_agreements;
    BusinessGroupInfo m_groupInfo;
    int m_agreementId = 0;
    int m_role = 0;
};
