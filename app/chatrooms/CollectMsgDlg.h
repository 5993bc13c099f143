#pragma once

#include "CTKSDialogTemplate.h"
#include "MsgCollectProject.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;

// Collects chat messages into the organisation's document management, either
// ungrouped or into a file group chosen from a paged table or created here.
class CollectMsgDlg : public CTKSDialogTemplate<qss_dialog_universal>
{
    Q_OBJECT

public:
    static constexpr int kNoGroup = -2;
    static constexpr int kNewGroup = -1;

    explicit CollectMsgDlg(QWidget* parent = nullptr);

    void setSessionId(const QString& sessionId) { m_sessionId = sessionId; }
    void setMessageIds(const QStringList& ids) { m_messageIds = ids; }

    int chosenGroup() const { return m_chosenGroup; }
    int currentPage() const { return m_currentPage; }
    int lastPage() const { return m_lastPage; }
    const QList<MsgCollectProject>& groups() const { return m_groups; }
    QTableWidget* table() const { return tableWidgetProjects; }
    // The name box of the new-group row; null before the first page arrived.
    QLineEdit* newGroupEdit() const;
    QCheckBox* rowCheckBox(int row) const;

signals:
    // A page reply has been applied to the table.
    void sgPageLoaded();
    // The collect requests have been answered; ok only when all succeeded.
    void sgCollected(bool ok);

public slots:
    void on_apiGetMsgCollectProjects_finished(void* respon);
    void OnTableItemChanged(QTableWidgetItem* pCurrent, QTableWidgetItem* pPrevious);
    void OnPushButtonOkClicked();
    void OnPushButtonCancelClicked();
    void on_radioButtonProject_toggled(bool bToggled);
    void on_pushButtonFirstPage_clicked();
    void on_pushButtonPageup_clicked();
    void on_pushButtonPagedown_clicked();
    void on_pushButtonLastPage_clicked();

private:
    void setupUi();
    void loadPage(int page, int pageSize);
    void setPageButtonsEnabled(bool enabled);
    void rebuildTable();
    void addCheckBox(int row);
    void onCollected(void* data);

    QString m_sessionId;
    QStringList m_messageIds;
    int m_chosenGroup = kNoGroup;
    int m_currentPage = -1;
    int m_lastPage = -1;
    int m_pageSize = 5;
    QMap<QString, int> m_groupNumbers;
    QList<MsgCollectProject> m_groups;
    quint64 m_pageRequest = 0;
    bool m_collecting = false;

    QWidget* m_form = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* label = nullptr;
    QLineEdit* lineEdit = nullptr;
    QRadioButton* radioButtonBackup = nullptr;
    QRadioButton* radioButtonProject = nullptr;
    QTableWidget* tableWidgetProjects = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* pushButtonFirstPage = nullptr;
    QPushButton* pushButtonPageup = nullptr;
    QPushButton* pushButtonPagedown = nullptr;
    QPushButton* pushButtonLastPage = nullptr;
    QPushButton* pushButtonCancel = nullptr;
    QPushButton* pushButtonOk = nullptr;
};
