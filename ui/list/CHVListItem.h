#pragma once

#include <QListWidgetItem>
#include <QString>

class CHVContentWidget;
class CHVList;
class QWidget;

// One row of a CHVList. The order of the rows lives in two ranks: the stick
// rank (0 not stuck, 1..9 fixed, 10 and up stuck by the user, 10 the most
// recent) and the recency rank (1 = newest message).
class CHVListItem : public QListWidgetItem
{
public:
    static constexpr int ItemTypeRole = Qt::UserRole + 1;
    // The item type these rows carry, so that telling them from plain rows
    // costs no cast through the type system on every pass over the list.
    static constexpr int RowType = QListWidgetItem::UserType + 1;

    static CHVListItem* from(QListWidgetItem* item)
    {
        return item && item->type() == RowType ? static_cast<CHVListItem*>(item) : nullptr;
    }
    static const CHVListItem* from(const QListWidgetItem* item)
    {
        return item && item->type() == RowType ? static_cast<const CHVListItem*>(item) : nullptr;
    }

    explicit CHVListItem(QListWidget* view = nullptr);
    CHVListItem(const CHVListItem& other);
    CHVListItem& operator=(const CHVListItem& other);
    ~CHVListItem() override;

    void setSessionID(const QString& id) { m_sessionId = id; }
    QString getSessionID() const { return m_sessionId; }
    void setItemType(int type);
    int getItemType() const;
    void setView(QWidget* view) { m_view = view; }
    QWidget* getView() const { return m_view; }
    void setUserData(void* data) { m_userData = data; }
    void* getUserData() const { return m_userData; }

    int getStickRank() const { return m_stick; }
    int getRecencyRank() const { return m_recency; }

    // When a row was last active: a time, then among rows of one time an
    // order (the later, the higher).
    struct Activity
    {
        Activity(qint64 time = 0, quint64 order = 0)
            : time(time)
            , order(order)
        {
        }
        bool operator>(const Activity& other) const
        {
            return time != other.time ? time > other.time : order > other.order;
        }
        qint64 time;
        quint64 order;
    };
    // The activity the row was last placed by.
    Activity getActivity() const { return m_activity; }
    void setActivity(const Activity& activity) { m_activity = activity; }

    // The row's widget; a row whose widget is made when needed gets it now.
    CHVContentWidget* getWidget() const;
    // The widget the row holds now, if any.
    CHVContentWidget* attachedWidget() const;
    // Refreshes the widget the row holds; a row without one reads its data
    // when it gets one.
    void update();

    bool operator<(const QListWidgetItem& other) const override;

private:
    friend class CHVList;

    int m_stick = 0;
    int m_recency = 1;
    Activity m_activity;
    bool m_widgetOnDemand = false;
    QWidget* m_view = nullptr;
    QString m_sessionId;
    void* m_userData = nullptr;
};
