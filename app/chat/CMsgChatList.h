#pragma once

#include "CChatListBase.h"
#include "PushMessage.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class Announcement;
class CListItemWidgetData;
class ServicePhoneWnd;

// The conversation list of the message page: the sessions shown at start
// in recency order, the two pinned service rows, rows brought back or moved
// up by new messages and notices, the search filter, details loaded lazily
// for the rows in sight, and the page's unread total.
class CMsgChatList : public CChatListBase
{
    Q_OBJECT

public:
    // Row data keys of the pinned rows.
    static constexpr int ServiceRowKey = 1255;
    static constexpr int ServiceOrganRowKey = 1258;
    // Details load for this many rows at start and after scrolling.
    static constexpr int DetailRows = 15;

    using DetailLoader = std::function<void(const QString& sessionId, bool force)>;

    explicit CMsgChatList(QWidget* parent = nullptr);
    ~CMsgChatList() override;

    void initSessions();
    int getUnreadTotal();
    CHVListItem* addServiceRow();
    CHVListItem* addServiceOrganRow();
    CHVListItem* serviceRow() const;
    CHVListItem* serviceOrganRow() const;
    void requestStickOrgan();

    // The sessions of the visible, unpinned conversation rows, in row order;
    // empty while no list is alive. For the web pages' session query.
    static QList<HVSession*> currentSessions();

    // Loads one session's details off the GUI thread, for every list made
    // from now on; the default runs a pool task (detail load, then a store
    // update). An empty loader restores the default.
    static void setDetailLoader(DetailLoader loader);
    QTimer& detailTimer() { return m_detailTimer; }
    Announcement* announcement() const { return m_announcement; }
    QWidget* announcementHost() const { return m_announcementHost; }
    ServicePhoneWnd* servicePhoneWnd() const { return m_phoneWnd.get(); }
    QStringList searchKeywords() const { return m_keywords; }

signals:
    void sg_Show();

public slots:
    void onStickItem(bool bStick);
    void onSearchItem(QString text);
    void loadSessions(void* list);
    void on_scrollbarValueChanged(int value);
    void on_updateTimeOut();
    void on_pushMessage(PushMessage msg);
    void on_apiGetStickOrgan_finished(void* respon);
    void on_pushButtonServiceTel_clicked(int type, QPoint pos) override;
    CHVListItem* closeCurrentSession() override;
    void onItemSelected(CHVListItem* item) override;
    bool filterItem(CHVListItem* item) override;
    void onEventMessage(uint type, HVEventMessage msg) override;
    void OnItemWidgetClicked(int type) override;
    CHVListItem* createItem(const QString& sessionId, int itemType) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadServiceSessions();
    void onServiceSessionsFetched(void* data);
    void onServiceSessionFound(void* session);
    void showOnTop(CHVListItem* row);
    // Ranks the row by its newest line among the others.
    void placeByActivity(CHVListItem* row);
    void scrollToTopUnlessScrolled();
    void unhide(CHVListItem* row, HVSession* session);
    // A room the server listed and this client had no conversation for: its
    // newest lines are fetched first, then it takes its place among the
    // listed rows by its last activity.
    void seedRoom(const QString& sessionId);
    // A room's catch-up ended: its one row takes its place.
    void onRoomCaughtUp(const QString& id, unsigned int outcome);
    bool matches(const QString& text) const;
    // The rows in sight, up to DetailRows of them, whose details are not
    // loaded yet.
    QList<CHVListItem*> rowsLackingDetails() const;
    static bool isServiceKind(int kind);
    // The stored sessions that get a row at start (new list, caller owns it).
    static QList<HVSession*>* storedSessions();

    CListItemWidgetData* m_itemData = nullptr; // owned by the list widget
    std::unique_ptr<ServicePhoneWnd> m_phoneWnd;
    QStringList m_keywords;
    QTimer m_detailTimer;
    QWidget* m_announcementHost = nullptr;
    Announcement* m_announcement = nullptr;
    DetailLoader m_detailLoader;
    // The user moved the list away from its top herself.
    bool m_userScrolled = false;
};
