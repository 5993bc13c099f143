#pragma once

#include "CTKSDialogTemplate.h"
#include "PickerCandidates.h"
#include "GroupServiceStaffInfo.h"
#include "ServiceStaffInfo.h"

#include <QList>
#include <QMap>
#include <QStringList>

class CLineEditSearch;
class HVUser;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QVBoxLayout;

// Lets the user tick people of one list: colleagues (mode 0), friends (1),
// the platform's customer-service staff (2) or one business group's (3). The
// list is loaded in the background; the ticked ids are read after exec()
// returned Accepted.
class addRoomMembers : public CTKSDialogTemplate<qss_dialog_universal>
{
    Q_OBJECT

public:
    addRoomMembers(int mode, bool singleChoice, bool showExcluded, QWidget* parent = nullptr);
    ~addRoomMembers() override;

    void setGroupId(int groupId);
    void setExcludedIds(const QStringList& ids);
    void loadMembers();
    QStringList selectedIds() const { return m_selectedIds; }

    int mode() const { return m_mode; }
    QStackedWidget* stackedWidget() const { return m_stackedWidget; }
    QTreeWidget* colleagueTreeWidget() const { return m_colleagueTreeWidget; }

public slots:
    void ShowMembers(QString filter);
    void ShowMembers();
    void onSelMember(QString id, bool isAdd);
    void on_pushButtonCancel_clicked();
    void on_pushButtonConfirm_clicked();

public:
    // Replies of the list requests (not slots: the request hands them over).

private:
    void buildForm();
    void addRow(const QString& id, const QString& text);

    int m_mode = 0;
    bool m_singleChoice = false;
    bool m_showExcluded = false;
    int m_groupId = 0;
    QStringList m_selectedIds;
    QStringList m_excludedIds;
    CandidateLists m_candidates;

    QWidget* m_form = nullptr;
    QStackedWidget* m_stackedWidget = nullptr;
    QTreeWidget* m_colleagueTreeWidget = nullptr;
    QTreeWidget* m_friendsTreeWidget = nullptr;
    CLineEditSearch* m_lineEdit = nullptr;
    QLabel* m_labelNoFindTip = nullptr;
    QPushButton* m_pushButtonConfirm = nullptr;
    QPushButton* m_pushButtonCancel = nullptr;
};
