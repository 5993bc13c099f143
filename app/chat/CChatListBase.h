#pragma once

#include "HVEventMessage.h"
#include "HVFileInfo.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QPoint>

class CHVList;
class CHVListItem;
class CLineEditSearch;
class HVSession;
class QGroupBox;
class QListWidgetItem;
class QMenu;
class QVBoxLayout;

// The conversation list panel: search box above the rows, row clicks and
// the row menu (pin, unpin, close), the row being read and its unread count.
// The derived list supplies the rows and decides what is shown.
class CChatListBase : public QFrame
{
    Q_OBJECT

public:
    // Item types of the rows.
    enum ItemType
    {
        ItemSession = 0,
        ItemRoom = 1,
        ItemCoRoom = 3,
        ItemService = 4,
        ItemServiceOrgan = 5,
    };

    explicit CChatListBase(QWidget* parent = nullptr);
    ~CChatListBase() override;

    CHVListItem* findItemBySessionId(const QString& id) const;
    CHVListItem* findItemByType(int type) const;
    void hideItem(CHVListItem* item);
    void removeItem(CHVListItem* item);
    CHVListItem* currentItem() const { return m_currentItem; }
    CHVListItem* createStickRow(int type, int fixedStickRank);
    void notifyMsgNumber();
    // Reports the row as clicked, runs the selection handling and makes it
    // the list's current row; null clears the selection.
    void selectItem(CHVListItem* item);

    // The row menu as the right click shows it; empty when it offers nothing.
    QMenu* createContextMenu(CHVListItem* row);

    CHVList* list() const { return listWidgetInq; }
    CLineEditSearch* searchEdit() const { return lineEditInqSearchKey; }
    QFrame* mainFrame() const { return frameMain; }
    QVBoxLayout* mainLayout() const { return verticalLayoutMain; }
    const QList<CHVListItem*>& sessionItems() const { return m_sessionItems; }
    bool isClosable() const { return m_closable; }

    // Business-group notices not read yet; a notice without the flag counts.
    static int unreadBusinessGroupNotices();

signals:
    void sg_chatItemStick(CHVListItem* item, bool stick);
    void sg_chatItemClicked(CHVListItem* pitem);
    void sg_closeSession(CHVListItem* pitem);
    void sg_notifyMsgNumber();

public slots:
    void OnCustomContextMenuRequested(QPoint pos);
    void OnSetStick();
    void OnCancelStick();
    void OnCloseSession();
    void OnFocusCurItem();
    void OnItemClicked(QListWidgetItem* item);
    void onDownloadImageFinished(const HVFileInfo& file, uint ret);
    virtual CHVListItem* closeCurrentSession();
    virtual void onItemSelected(CHVListItem* item);
    virtual void updateUnread();
    virtual bool canClose(CHVListItem* item);
    virtual void fillStickMenu(QMenu* menu, CHVListItem* item);
    virtual bool filterItem(CHVListItem* item);
    virtual void onEventMessage(uint type, HVEventMessage msg);
    virtual void OnItemWidgetClicked(int type);
    virtual void on_pushButtonServiceTel_clicked(int type, QPoint pos);
    virtual CHVListItem* createItem(const QString& sessionId, int itemType) = 0;
    virtual CHVListItem* addSession(HVSession* session);

protected:
    void showEvent(QShowEvent* event) override;
    void setCurrentRow(CHVListItem* item) { m_currentItem = item; }

private:
    void setStick(bool stick);

    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frameMain = nullptr;
    QVBoxLayout* verticalLayoutMain = nullptr;
    QGroupBox* groupBoxInqSearch = nullptr;
    QVBoxLayout* verticalLayoutSearch = nullptr;
    CLineEditSearch* lineEditInqSearchKey = nullptr;
    CHVList* listWidgetInq = nullptr;

    CHVListItem* m_currentItem = nullptr;
    bool m_closable = true;
    QList<CHVListItem*> m_sessionItems;
    // Rows by session, looked up for every message and session event; the
    // fixed rows (service) take their session later and are few.
    QHash<QString, CHVListItem*> m_rowsById;
    QList<CHVListItem*> m_stickRows;
};
