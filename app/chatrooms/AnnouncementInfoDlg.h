#pragma once

#include "AnnouncementInfo.h"
#include "CTKSDialogTemplate.h"

class QTextEdit;

// One platform announcement's full text, fetched by its id.
class AnnouncementInfoDlg : public CTKSDialogTemplate<qss_dialog_universal>
{
    Q_OBJECT

public:
    explicit AnnouncementInfoDlg(QWidget* parent = nullptr);

    // Keeps the record and loads its text in the background.
    void setAnnouncement(const AnnouncementInfo& info);
    const AnnouncementInfo& announcement() const { return m_info; }
    QTextEdit* textEdit() const { return m_textEdit; }

private:
    AnnouncementInfo m_info;
    QTextEdit* m_textEdit = nullptr;
};
