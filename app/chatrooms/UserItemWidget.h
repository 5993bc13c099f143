#pragma once

#include <QString>
#include <QWidget>

class HVAvatar;
class QCheckBox;
class QLabel;

// One candidate row of the order hand-over dialog: a radio-looking mark that
// the row's selection drives, the avatar and the rich-text name.
class UserItemWidget : public QWidget
{
    Q_OBJECT

public:
    UserItemWidget(const QString& id, const QString& text, QWidget* parent = nullptr);

    QString id() const { return m_id; }
    QString text() const { return m_text; }
    QCheckBox* indicator() const { return m_check; }

private:
    QString m_id;
    QString m_text;
    HVAvatar* m_avatar = nullptr;
    QLabel* m_name = nullptr;
    QCheckBox* m_check = nullptr;
};
