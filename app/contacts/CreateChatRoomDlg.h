#pragma once

#include "CTKSDialogTemplate.h"
#include "SimpleOrgan.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>

class CLineEditSearch;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// Picks the members of a new chat room: the user's partner organisations a
// page at a time (the own organisation first), the employees of the one
// clicked, and the chosen employees; optionally a theme. It sends nothing:
// the caller reads the chosen ids and the theme after acceptance.
class CreateChatRoomDlg : public CTKSDialogTemplate<qss_dialog_universal, 0, 0>
{
    Q_OBJECT

public:
    explicit CreateChatRoomDlg(QWidget* parent = nullptr);

    void setExcludedIds(const QStringList& ids) { excludedIds = ids; }
    void setOkButtonText(const QString& text);
    void setThemeVisible(bool visible, const QString& theme);
    QStringList getSelectedIds();
    QString getTheme() const { return theme; }

    void requestFriendOrgans(int pageIndex);
    void requestOrganEmployees(int organId);

    int currentPageIndex() const { return currentPage; }
    int pageTotal() const { return pageCount; }

    QFrame* frameChatTheme = nullptr;
    QLineEdit* lineEditTheme = nullptr;
    CLineEditSearch* lineEditSearch = nullptr;
    QTreeWidget* organTreeWidget = nullptr;
    QTreeWidget* employeeTreeWidget = nullptr;
    QTreeWidget* selectTreeWidget = nullptr;
    QLabel* label_3 = nullptr;
    QPushButton* pushButtonFirPage = nullptr;
    QPushButton* pushButtonPreviousPage = nullptr;
    QPushButton* pushButtonNextPage = nullptr;
    QPushButton* pushButtonEndPage = nullptr;
    QPushButton* pushButtonChatRoom = nullptr;
    QPushButton* pushButtonCancel = nullptr;

public slots:
    void ShowOrganList(const QString& keyword);
    void ShowOrganList();
    void ShowUserList();
    void ShowSelectList(QString employeeID, QString employeeName, bool isAdd);
    void OnAccept();
    void on_apiGetFriends_finished(void* respon);
    void on_apiGetEmployeeList_finished(void* respon);
    void on_pushButtonFirPage_clicked();
    void on_pushButtonEndPage_clicked();
    void on_pushButtonNextPage_clicked();
    void on_pushButtonPreviousPage_clicked();

private:
    void buildForm();

    QMap<QString, bool> selection;
    // Organisation id to its listed users' ids, looked up in the context
    // store when shown (the store owns the users).
    QMap<int, QStringList> employeeCache;
    // Organisations whose employees are being asked for.
    QSet<int> employeeRequests;
    QStringList excludedIds;
    QStringList selectedIds;
    QList<SimpleOrgan> organs;
    QString theme;
    int currentPage = 1;
    int pageCount = 1;
};
