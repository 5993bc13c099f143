#pragma once

#include "CTKSDialogTemplate.h"
#include "SelectTarget.h"

#include <QList>
#include <QString>
#include <QStringList>

class QFrame;
class QGridLayout;
class SelectUsersPage;

// The modal chooser of chat members and forwarding targets around the
// community's selection page. With a topic given, an empty topic is refused.
class SelectUsersDlg : public CTKSDialogTemplate<qss_dialog_universal>
{
    Q_OBJECT

public:
    explicit SelectUsersDlg(QWidget* parent = nullptr);
    // Hosts the given page instead of the community's; takes ownership.
    SelectUsersDlg(SelectUsersPage* page, QWidget* parent);
    ~SelectUsersDlg() override;

    void setSelectParams(int type, int groupId, const QString& topic);
    void setMemberIds(const QStringList& ids) { m_memberIds = ids; }

    QString topic() const { return m_topic; }
    const QStringList& selectedIds() const { return m_selectedIds; }
    const QList<SelectTarget>& selectedUsers() const { return m_selectedUsers; }
    bool isTopicRequired() const { return m_topicRequired; }
    SelectUsersPage* page() const { return m_page; }

public slots:
    void on_pushButtonOk_clicked();
    void on_pushButtonCancel_clicked();

private:
    void setupUi();

    bool m_topicRequired = false;
    QString m_topic;
    QStringList m_memberIds;
    QStringList m_selectedIds;
    QList<SelectTarget> m_selectedUsers;
    SelectUsersPage* m_page = nullptr;

    QWidget* m_form = nullptr;
    QGridLayout* gridLayout = nullptr;
    QFrame* frame = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
};
