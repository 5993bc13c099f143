#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class StrictButton;

// An organisation heading of the chat-room member panel, with the
// strict-selection badge and, inside a business group, the complaint button.
class ChatRoomOrganItemWidget : public QWidget
{
    Q_OBJECT

public:
    // An empty organisation id makes the personal-users heading.
    ChatRoomOrganItemWidget(const QString& roomId, const QString& organId, const QString& organName, bool strict,
        QWidget* parent = nullptr);

    QString organId() const { return m_organId; }
    QString organName() const { return m_organName; }
    bool isStrict() const { return m_strict; }
    QLabel* nameLabel() const { return m_name; }
    StrictButton* strictBadge() const { return m_badge; }
    QPushButton* complainButton() const { return m_complain; }

public slots:
    void onComplainClicked();

private:
    bool complaintAllowed() const;

    QString m_roomId;
    QString m_organId;
    QString m_organName;
    bool m_strict = false;
    QLabel* m_name = nullptr;
    StrictButton* m_badge = nullptr;
    QPushButton* m_complain = nullptr;
};
