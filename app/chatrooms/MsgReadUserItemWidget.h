#pragma once

#include <QString>
#include <QWidget>

class HVAvatar;
class QLabel;

// One member row of the read-receipt lists: avatar and nick, kept current
// when the user's data change.
class MsgReadUserItemWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MsgReadUserItemWidget(const QString& buId, QWidget* parent = nullptr);

    QString buId() const { return m_buId; }
    QLabel* nickLabel() const { return m_nickLabel; }

public slots:
    void UpdateUI(QString buId);

private:
    HVAvatar* m_avatar = nullptr;
    QLabel* m_nickLabel = nullptr;
    QString m_buId;
};
