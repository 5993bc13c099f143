#pragma once

#include "NoticePanel.h"

#include "PushMessage.h"

#include <QMap>
#include <QWidget>

class NoticeTreeCard;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

// A notification list grouped by day ("今天" first, then dated groups newest
// first), each card above the ones added before it. What persists lives on
// the stored notice: closing a card marks it deleted there.
class NoticeTreeView : public QWidget
{
    Q_OBJECT

public:
    int noticeType() const { return m_noticeType; }
    QTreeWidget* tree() const { return m_tree; }
    // Card widget -> its tree row.
    const QMap<QWidget*, QTreeWidgetItem*>& items() const { return cardItems; }

    // Lists the category's stored notifications.
    virtual void loadMessages();
    void addMessage(const PushMessage& msg);
    // Closes every card whose notification has msg's non-empty distinct key.
    void closeSameDistinct(const PushMessage& msg);

    // The calendar day the server's clock shows now.
    static QDate serverToday();

public slots:
    void on_PushMessage(PushMessage pushMsg);
    void on_ItemClose(QWidget* pItemWidget, QString seq);
    void on_ItemResize(QWidget* pItemWidget);

protected:
    NoticeTreeView(int noticeType, const char* treeName, const QString& title, QWidget* parent);

    virtual NoticeTreeCard* createCard(const PushMessage& msg) = 0;
    // Called for each arriving notification of the category before its card
    // is added; the default does nothing.
    virtual void onArrival(const PushMessage& msg);
    // True where an arriving notification replaces cards of its key.
    virtual bool replacesSameDistinct() const { return false; }
    // Called with each new card before it is shown.
    virtual void cardAdded(NoticeTreeCard* card, const PushMessage& msg);

    QMap<QWidget*, QTreeWidgetItem*> cardItems;

private:
    NoticePanel m_panel;
    QTreeWidget* m_tree = nullptr;
    const int m_noticeType;
};
