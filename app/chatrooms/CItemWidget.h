#pragma once

#include <QString>
#include <QWidget>

class HVAvatar;
class QLabel;
class QPushButton;

// One row of the member picker: check button, avatar and rich-text name.
// Kind 1 is a person; any other kind is a grey, disabled header row.
class CItemWidget : public QWidget
{
    Q_OBJECT

public:
    CItemWidget(int kind, const QString& id, const QString& text, QWidget* parent = nullptr);

    int kind() const { return m_kind; }
    QString id() const { return m_id; }
    QString text() const { return m_text; }
    QPushButton* checkButton() const { return m_check; }
    QLabel* nameLabel() const { return m_label; }
    HVAvatar* avatar() const { return m_avatar; }

signals:
    void sgSelectItem(QString id, bool isAdd);

public slots:
    void onSelClicked();

protected:
    // Hovering a row changes nothing.
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_kind = 1;
    QString m_id;
    QString m_text;
    HVAvatar* m_avatar = nullptr;
    QLabel* m_label = nullptr;
    QPushButton* m_check = nullptr;
};
