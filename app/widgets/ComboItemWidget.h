#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// One remembered account in the login combo's list, with a delete button shown
// while the pointer is over the row.
class ComboItemWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ComboItemWidget(const QString& account, QWidget* parent = nullptr);

    QString text() const { return m_account; }
    QLabel* textLabel() const { return m_label; }
    QPushButton* deleteButton() const { return m_delete; }

signals:
    void sgDeleteItem(const QString& data);
    void sgSelectItem(const QString& data);

public slots:
    void onDeleteItem();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QLabel* m_label = nullptr;
    QPushButton* m_delete = nullptr;
    QString m_account;
};
