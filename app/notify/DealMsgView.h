/*
 * Declares a list view that is filled from storage and from live messages, and that can find the
 * row of a given card.
 */
#pragma once

#include "NoticePanel.h"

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
    NoticePanel m_panel;
    QListWidget* listWidget = nullptr;
    // Maps each card to its row; an entry lives as long as the row does.
    QMap<QWidget*, QListWidgetItem*> cardItems;
};
