#pragma once

#include "PushMessage.h"

#include <QMap>
#include <QWidget>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QVBoxLayout;

// The trade reminders (category 100), newest first in one flat list.
class DealMsgView : public QWidget
{
    Q_OBJECT

public:
    explicit DealMsgView(QWidget* parent = nullptr);

    void loadMessages();
    void addMessage(const PushMessage& msg);
    QListWidget* list() const { return listWidget; }
    const QMap<QWidget*, QListWidgetItem*>& items() const { return cardItems; }

public slots:
    void on_PushMessage(PushMessage pushMsg);
    void on_ItemClose(QWidget* pItemWidget);

private:
    QGridLayout* gridLayout = nullptr;
    QFrame* frameMain = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frameTitle = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* labelTitle = nullptr;
    QListWidget* listWidget = nullptr;
    QMap<QWidget*, QListWidgetItem*> cardItems;
};
