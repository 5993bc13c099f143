#pragma once

#include <QString>
#include <QWidget>

class HVAvatar;
class QLabel;
class QPushButton;

// One row of the create-chat-room dialog's lists: an organisation (type 0),
// an employee with a check button (type 1) or a chosen member with a delete
// button shown under the mouse (type 2).
class CListItemWidget : public QWidget
{
    Q_OBJECT

public:
    enum Type
    {
        Organisation = 0,
        Employee = 1,
        Chosen = 2
    };

    CListItemWidget(int type, const QString& id, const QString& name, bool compact);

    QString getId() const { return id; }
    QString getName() const { return name; }
    int getType() const { return type; }
    bool isCompact() const { return compact; }
    void setChecked(bool checked);

    HVAvatar* avatar = nullptr;
    QLabel* labelName = nullptr;
    QPushButton* pushButtonSel = nullptr;
    QPushButton* pushButtonDel = nullptr;

signals:
    void sgUpdateSelectList(QString id, QString name, bool isAdd);

public slots:
    void onDelClicked();
    void onSelClicked();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int type = 0;
    QString id;
    QString name;
    bool compact = true;
};
