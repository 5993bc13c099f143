#pragma once

#include <QString>
#include <QWidget>

class HVAvatar;
class QCheckBox;
class QLabel;

// One member row of the quote recipient picker: a radio-looking mark that
// the row's selection drives, the avatar and the nick.
class QuoteUserItemWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QuoteUserItemWidget(const QString& id, QWidget* parent = nullptr);

    QString id() const { return m_id; }
    void setChecked(bool checked);
    bool isChecked() const;
    QLabel* nameLabel() const { return m_name; }

private:
    QString m_id;
    QCheckBox* m_check = nullptr;
    HVAvatar* m_avatar = nullptr;
    QLabel* m_name = nullptr;
};
