#pragma once

#include <QPoint>
#include <QPushButton>

class QCheckBox;
class QLabel;

// A row pinned above the conversations: the customer service (type 4, with
// the hotline button) or the service organisation (type 5, with its role).
class CStickMsgItem : public QPushButton
{
    Q_OBJECT

public:
    static constexpr int ServiceType = 4;
    static constexpr int ServiceOrganType = 5;

    explicit CStickMsgItem(int type, QWidget* parent = nullptr);
    // The pinned rows' look: the list that holds them carries it.
    static QString listStyleSheet();

    int type() const { return m_type; }
    // The dot shows for one unread message or more.
    void setUnread(int count);
    // Avatar, name and badge again, from the current service data.
    void refresh();

    QLabel* unreadDot() const { return m_unread; }
    QLabel* avatarLabel() const { return m_avatar; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* roleBadge() const { return m_role; }
    QCheckBox* phoneButton() const { return m_phone; }

signals:
    void sgItemClicked(int type);
    void sgItemPhoneClicked(int type, QPoint pos);

public slots:
    void OnItemClick();
    void OnPhoneClick(bool checked);

private:
    int m_type = 0;
    QLabel* m_unread = nullptr;
    QLabel* m_avatar = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_role = nullptr;
    QCheckBox* m_phone = nullptr;
};
