#pragma once

#include "CTKSDialogTemplate.h"

#include <QString>

#include <memory>

class CTKSGraphicsView;
class HVSession;
class QGridLayout;

// Shows the messages bundled in a pack card. The records are fetched from
// the server and live only in this dialog's own session: opening a pack
// adds nothing to the context store and nothing is persisted. Stored in the
// bundle's room they counted as its unread lines, and made a conversation of
// a room the user is not in.
class PackMessageDlg : public CTKSDialogTemplate<qss_dialog_universal>
{
    Q_OBJECT

public:
    explicit PackMessageDlg(QWidget* parent = nullptr);
    ~PackMessageDlg() override;

    // Fetches the records of the bundle text of room roomId; a second call
    // replaces what the first one showed.
    void loadRecords(const QString& roomId, const QString& text);

    const QString& roomId() const { return m_roomId; }
    CTKSGraphicsView* chatView() const { return m_view; }
    // The dialog's own session holding the shown records.
    HVSession* session() const { return m_session.get(); }

signals:
    // The records have been shown (none when the request failed).
    void sgRecordsLoaded(int count);

public slots:
    void onRecordsLoaded(void* reply);

private:
    CTKSGraphicsView* m_view = nullptr;
    QString m_roomId;
    QGridLayout* m_layout = nullptr;
    std::unique_ptr<HVSession> m_session;
};
