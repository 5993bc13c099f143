#pragma once

#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

// One row of the product-category editor: a name and one action button whose
// click reports the row; the editor decides what the click does.
class CategoryWidgetItem : public QWidget
{
    Q_OBJECT

public:
    enum Kind
    {
        Add = 0,
        Expand = 1,
        Delete = 2
    };

    // The row has no parent of its own: the list it is placed in takes it.
    CategoryWidgetItem(const QString& name, int id, int childNum, int kind, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    int id() const { return m_id; }
    int childNum() const { return m_childNum; }
    int kind() const { return m_kind; }

    QFrame* contentFrame = nullptr;
    QLabel* produceNameLabel = nullptr;
    QPushButton* productPushButton = nullptr;

signals:
    void dealWithBtnOperation(QString name, int id, int childNum, CategoryWidgetItem* delItem);

public slots:
    void on_productPushButton_clicked();

private:
    QString m_name;
    int m_id = 0;
    int m_childNum = 0;
    int m_kind = 0;
};
