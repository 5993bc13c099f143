#pragma once

#include "CHVListItem.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QElapsedTimer>
#include <QListWidget>
#include <QVector>

#include <functional>

class CHVContentWidget;
class IListItemWidgetData;
class QResizeEvent;

// The conversation list: rows stuck to the top first (fixed ranks, then rows
// stuck by the user, the most recent first), then the others by recency.
//
// Rows added without a widget get one from the row widget factory while they
// are in sight (or when asked for it) and lose it when they leave, so that a
// list of hundreds of rows holds the widgets of one screen. A widget given
// back is kept for the next row: the factory's widgets must serve any row,
// their content set by updateContent() and setStick().
class CHVList : public QListWidget
{
    Q_OBJECT

public:
    using RowWidgetFactory = std::function<CHVContentWidget*(CHVListItem* item)>;

    explicit CHVList(QWidget* parent = nullptr);
    ~CHVList() override;

    // A null widget adds a row whose widget the factory makes when needed.
    CHVListItem* addListItem(CHVContentWidget* widget);
    QListWidgetItem* addListItem(QWidget* widget);
    // A row made outside the list with its data set (its widget made when
    // needed) joins at the end: the view hears of it once, not once a field.
    CHVListItem* addPreparedRow(CHVListItem* item);
    void delListItem(CHVListItem* item);
    void delListRow(int row);

    void setListItemStick(int row, bool stick);
    void setListItemFixedStick(QListWidgetItem* item, int n);
    void setListItemFixedStick(int row, int n);
    void setListItemMsgTop(int row);
    using Activity = CHVListItem::Activity;
    // Places each target in turn: it gets the rank just below the rows of
    // later activity, which keep their order, and the other rows follow in
    // theirs. Each row's activity is read once: a burst of hundreds of rooms
    // costs a pass per room, not a sort. Several calls in a row can leave the
    // rows to one sortByRank at the end. Every row then holds the activity
    // read for it; with no target, nothing is read or moved.
    void placeListItems(const QVector<CHVListItem*>& targets,
        const std::function<Activity(const CHVListItem*)>& activityOf, bool sortNow = true);
    // Gives the target its new activity and moves it alone to its place:
    // just below the last row, in rank order, of later activity as the rows
    // hold it (the top when none), the others keeping their order. A line
    // in one room costs a pass over the held activities and one row's move,
    // not a look-up of every row's activity and a sort.
    void placeListItem(CHVListItem* target, const Activity& activity);
    void sortByRank();
    void setListItem2Top(int row);

    QWidget* getItemWidget(QListWidgetItem* item) const;

    void setRowWidgetFactory(RowWidgetFactory factory) { m_rowWidgetFactory = std::move(factory); }
    // The row's widget, made now for a row that makes its widget when needed.
    CHVContentWidget* rowWidget(CHVListItem* item);
    // The widget a row that makes its widget when needed holds now, if any.
    CHVContentWidget* attachedRowWidget(const QListWidgetItem* item) const { return m_rowWidgets.value(item); }
    // Gives the rows in sight their widgets and takes them from the rows out
    // of sight; nothing while the list is not shown.
    void attachRowsInSight();
    // Rows of the factory that hold a widget now.
    int attachedRowCount() const;

    void setDrawExtraMark(bool draw) { m_drawExtraMark = draw; }
    bool getDrawExtraMark() const { return m_drawExtraMark; }
    void setItemData(IListItemWidgetData* data);
    IListItemWidgetData* getItemData() const { return m_itemData; }

    QFont& getMsgNumFont() { return m_msgNumFont; }
    QFont& getNickFont() { return m_nickFont; }
    QFont& getTimeFont() { return m_timeFont; }
    QFont& getCarModelFont() { return m_carModelFont; }
    QFont& getOrgnameDetialFont() { return m_orgnameDetailFont; }
    QFont& getDealStatusFont() { return m_dealStatusFont; }
    QColor& getMsgNumTxtColor() { return m_msgNumTxtColor; }
    QColor& getNickColor() { return m_nickColor; }
    QColor& getTimeColor() { return m_timeColor; }
    QColor& getCarModelColor() { return m_carModelColor; }
    QColor& getOrgnameDetialColor() { return m_orgnameDetailColor; }
    QColor& getDealStatusColor() { return m_dealStatusColor; }
    QColor& getDealStatusRequireBkColor() { return m_dealStatusRequireBkColor; }
    QColor& getDealStatusQuoteBkColor() { return m_dealStatusQuoteBkColor; }
    QColor& getDealStatusConsultBkColor() { return m_dealStatusConsultBkColor; }
    QColor& getDealStatusTimeoutBkColor() { return m_dealStatusTimeoutBkColor; }
    QImage& getMsgNumBkImage() { return m_msgNumBkImage; }
    QImage& getMotUserLevelImage() { return m_motUserLevelImage; }
    QImage& getMotUserMarkImage() { return m_motUserMarkImage; }
    QImage& getAllianceImage() { return m_allianceImage; }
    QImage& getGroupImage() { return m_groupImage; }
    QImage& getSynergyImage() { return m_synergyImage; }
    QImage& getCarModelAvatarBk() { return m_carModelAvatarBk; }

signals:
    void sg_countchange(int nCount);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void reset() override;
    void updateEditorGeometries() override;
    void doItemsLayout() override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Adds the row at the end, with this widget or one made when needed.
    CHVListItem* appendRow(CHVListItem* item, CHVContentWidget* widget);
    // Moves the target to its place by rank: after `before` rows, counted
    // here when not given.
    void moveIntoPlace(CHVListItem* target, int before = -1);
    bool isSorted() const;
    CHVContentWidget* attachRowWidget(CHVListItem* item, CHVContentWidget* handedOver = nullptr);
    void placeRowWidget(QWidget* widget, const QListWidgetItem* row);
    // Takes the row's widget back and keeps it for the next row that needs one.
    void releaseRowWidget(const QListWidgetItem* row);
    void keepSpare(CHVContentWidget* widget);

    bool m_drawExtraMark = false;
    IListItemWidgetData* m_itemData = nullptr;
    QList<CHVListItem*> m_stuckItems;
    bool m_insertingRows = false;
    // The rows stand in rank order: known after a sort, forgotten when
    // rows come in or move, or ranks change without a sort.
    bool m_inRankOrder = false;
    bool m_attaching = false;
    // Rows in sight wait for their widgets till the next pass.
    bool m_attachQueued = false;
    // What this pass of the event loop has spent showing row widgets.
    bool m_showSliceOpen = false;
    QElapsedTimer m_showSlice;
    RowWidgetFactory m_rowWidgetFactory;
    // The widgets of rows made on demand are the list's own children, placed
    // by it: an index widget taken back from the view is deleted by it.
    QHash<const QListWidgetItem*, CHVContentWidget*> m_rowWidgets;
    QList<CHVContentWidget*> m_spareWidgets;

    QFont m_msgNumFont;
    QFont m_nickFont;
    QFont m_timeFont;
    QFont m_carModelFont;
    QFont m_orgnameDetailFont;
    QFont m_dealStatusFont;
    QColor m_msgNumTxtColor { "#ffffff" };
    QColor m_nickColor { "#222222" };
    QColor m_timeColor { "#999999" };
    QColor m_carModelColor { "#222222" };
    QColor m_orgnameDetailColor { "#999999" };
    QColor m_dealStatusColor { "#ffffff" };
    QColor m_dealStatusRequireBkColor { "#37ba56" };
    QColor m_dealStatusQuoteBkColor { "#f89d08" };
    QColor m_dealStatusConsultBkColor { "#20a0ff" };
    QColor m_dealStatusTimeoutBkColor { "#e64048" };
    QImage m_msgNumBkImage;
    QImage m_motUserLevelImage;
    QImage m_motUserMarkImage;
    QImage m_allianceImage;
    QImage m_groupImage;
    QImage m_synergyImage;
    QImage m_carModelAvatarBk;
};
