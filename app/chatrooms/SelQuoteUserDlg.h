#pragma once

#include "CTKSDialogTemplate.h"
#include "HVEventMessage.h"
#include "SPInfo.h"

#include <QSet>
#include <QStringList>

class CLineEditSearch;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

// Picks, in a group chat, the member a quote is addressed to: the room's
// members grouped by organisation, without the user's own organisation and
// the room's service provider, with a search box. The chosen ids are read
// after exec() returned Accepted.
class SelQuoteUserDlg : public CTKSDialogTemplate<qss_dialog_universal>
{
    Q_OBJECT

public:
    SelQuoteUserDlg(const QString& roomId, QWidget* parent = nullptr);
    ~SelQuoteUserDlg() override;

    QStringList selectedIds() const { return m_selectedIds; }
    QTreeWidget* treeWidget() const { return m_tree; }
    SPInfo spInfo() const { return m_spInfo; }

public slots:
    void on_pushButtonOk_clicked();
    void on_pushButtonCancel_clicked();
    void on_treeWidgetQuoteUserList_currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void on_lineEditSearch_textChanged(QString text);
    void OnSelMember(QString id, bool isAdd);

public:
    // The reply of the service-provider request (handed over by the request).
    void onApiGetSPFinished(void* respon);

private:
    void buildForm();
    void fillTree();
    void onEvent(uint type, HVEventMessage msg);

    QString m_roomId;
    QStringList m_selectedIds;
    SPInfo m_spInfo;
    // Members whose users are being fetched; a refill follows their arrival.
    QSet<QString> m_pending;
    QTimer* m_refill = nullptr;

    CLineEditSearch* m_search = nullptr;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
