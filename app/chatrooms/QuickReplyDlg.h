#pragma once

#include "CTKSDialogTemplate.h"
#include "QuickReply.h"

#include <QList>
#include <QString>

class CPageWidget;
class QCheckBox;
class QGridLayout;
class QLineEdit;
class QListWidget;
class QPushButton;

// Lists, searches and pages the logged-in staff member's quick replies and
// sends one on request; "同步数据" uploads the use counts and reloads the list.
class QuickReplyDlg : public CTKSDialogTemplate<qss_dialog_universal>
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 10;

    QuickReplyDlg(const QString& sessionId, QWidget* parent);

    const QString& sessionId() const { return m_sessionId; }
    const QList<QuickReply>& filteredReplies() const { return m_replies; }
    QListWidget* listWidget() const { return m_listWidget; }
    CPageWidget* pageWidget() const { return m_pageWidget; }
    QLineEdit* searchEdit() const { return lineEditSearch; }
    QCheckBox* updateButton() const { return pushButtonUpdate; }

    // The replies whose code or content contains keyword (case-sensitive),
    // most used last month first, then by code as a number, then as text.
    static QList<QuickReply> filter(const QList<QuickReply>& replies, const QString& keyword);
    // The chat panel's inline suggestion: in a customer-service chat that
    // exists, for staff, an input of a backslash and a reply's exact code
    // gives the first such reply of the list.
    static bool suggestionFor(const QString& sessionId, const QString& inputText, QuickReply* reply);

signals:
    void sgSendQuickReply(int id);
    // A synchronisation has finished, whether or not it succeeded.
    void sgSynchronised(bool ok);

public slots:
    void OnPushButtonSearchClicked();
    void OnPushButtonUpdateClicked();
    void OnPageChanged(int page);

private:
    void setupUi();
    void filterBy(const QString& keyword);
    void addRow(const QuickReply& reply);
    void onSynchronised(void* data);

    QString m_sessionId;
    QList<QuickReply> m_replies;
    QWidget* m_form = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLineEdit* lineEditSearch = nullptr;
    QPushButton* pushButtonSearch = nullptr;
    QListWidget* m_listWidget = nullptr;
    QCheckBox* pushButtonUpdate = nullptr;
    CPageWidget* m_pageWidget = nullptr;
    bool m_synchronising = false;
};
