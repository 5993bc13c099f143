#pragma once

#include <QString>
#include <QWidget>

class HVAvatar;
class QHBoxLayout;
class QLabel;
class QPushButton;

// One member row of the chat-room member panel: avatar, name, and on hover
// the chat button and (for the room's admins) the remove button.
class ChatRoomItemWidget : public QWidget
{
    Q_OBJECT

public:
    ChatRoomItemWidget(const QString& roomId, const QString& buId, bool admin, QWidget* parent = nullptr);

    QString buId() const { return m_buId; }
    bool isAdmin() const { return m_admin; }
    HVAvatar* avatar() const { return m_avatar; }
    QLabel* nameLabel() const { return m_name; }
    QPushButton* chatButton() const { return m_chat; }
    QPushButton* deleteButton() const { return m_delete; }

signals:
    void sgDelete(QString buId);

public slots:
    void UpdateUI(QString buID);
    void onChatClicked();
    void onDelClicked();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_roomId;
    QString m_buId;
    bool m_admin = false;
    QHBoxLayout* m_layout = nullptr;
    HVAvatar* m_avatar = nullptr;
    QLabel* m_name = nullptr;
    QPushButton* m_chat = nullptr;
    QPushButton* m_delete = nullptr;
};
