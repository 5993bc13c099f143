#pragma once

#include "CHVChatView.h"
#include "ChatViewActions.h"

#include <QHash>
#include <QSet>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

#include "HVFileInfo.h"
#include "HvMp3Player.h"

class CHVChatViewItem;
class HVMessage;
class HVSession;
class MsgReadUserWnd;

// The program's chat view: the messages of one session as bubbles, each
// message at most once, kept current through transfer events and message
// updates, with voice playback and the actions bubbles ask for.
class CTKSGraphicsView : public CHVChatView
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 50;
    // Rows a conversation places at once when it opens, and each time the
    // user scrolls up near its top: the newest lines, then older ones. As
    // many as the store keeps of a room before it trims it: those open whole.
    static constexpr int kShownPage = 500;
    // Type filter value that keeps every message type.
    static constexpr int kAllTypes = 17;

    explicit CTKSGraphicsView(QWidget* parent = nullptr);
    ~CTKSGraphicsView() override;

    // From now on messages come from this object (not owned) instead of the store.
    void setSession(HVSession* session);
    QString getSessionId() const { return sessionId; }

    // Pages (CTKSGraphicsView_pages.cpp).
    // The session's newest lines; older ones a page at a time as the user
    // scrolls up near the top. Again: the lines not shown yet in their place.
    void loadMessages(const QString& sessionId, int typeFilter);
    // Whether older lines of the session wait to be placed above.
    bool hasEarlierLines() const { return earlierLines; }
    int loadLastMessages(int count, int typeFilter);
    // Messages whose time in seconds lies in [from, to).
    void loadMessagesBetween(uint from, uint to, int typeFilter, int* added);
    void loadPage(int start, int typeFilter);
    int lastPageStart();
    int nextPageStart();
    int previousPageStart();
    void searchMessages(const QString& keyword, int* found);
    // The session's messages not shown yet, each in its place.
    void addUnshownMessages();

    // Marks where the session's history has gaps (start and end of each,
    // milliseconds): a notice row below every line not later than the
    // gap's start. Replaces the marks shown; lines placed later pass them.
    // A gap among the older lines not placed yet is marked when they are.
    void showGapMarks(const QList<QPair<qint64, qint64>>& gaps);
    int gapMarkCount() const { return int(gapMarks.size()); }
    // The end of each gap whose mark is on screen.
    QList<qint64> gapMarksOnScreen() const;
    // The row of a gap's mark; -1 when it has none.
    int gapMarkRow(qint64 end) const;

    void addMessage(HVMessage* message);
    void clearMessages();

    void updateMessageItem(HVMessage* message);
    void setItemsHasUnread(bool unread);
    HVMessage* findMessage(const QString& messageId) const;
    bool hasMessageItem(const QString& messageId) const { return items.contains(messageId); }
    // Builds the bubble of a message whose row has not come into view yet.
    CHVChatViewItem* messageItem(const QString& messageId) const;

    // A held message is shown while its sending waits (the service notice):
    // its send time-out fails nothing until released, and starts anew then.
    void holdSending(const QString& messageId);
    void releaseSending(const QString& messageId);

    void setAllCanSelected(bool canSelected, bool withCards) override;
    QStringList getSelectedMsgIds() const;

    void OnItemNotify(int code, CHVChatViewItem* item) override;
    void openMessageItem(HVSession* session, HVMessage* message);

    // What the item actions reach outside the view; the program's own by default.
    ChatViewActions& actions() { return m_actions; }
    HvMp3Player* mp3Player() const { return player; }
    MsgReadUserWnd* readStatePopup() const { return readStateWnd; }

public slots:
    void OnMediaStatusChanged(HvMp3Player::MediaStatus status);
    void onUploadProgress(const HVFileInfo& file, uint progress);
    void onUploadFinished(const HVFileInfo& file, uint ret);
    void onDownloadProgress(const HVFileInfo& file, uint progress);
    void onDownloadFinished(const HVFileInfo& file, uint ret);
    HVSession* getCurSession() const;

signals:
    void sgChatStick(bool stick);

protected:
    CHVChatViewItem* createItem(const QString& messageId) override;

private:
    CHVChatViewItem* buildItem(HVMessage* message);
    QList<HVMessage*> sortedMessages() const;
    // Pages (CTKSGraphicsView_pages.cpp).
    // The row a message goes into: below the last row whose message is not
    // later than it.
    int rowFor(HVMessage* message) const;
    bool isGapMark(const QString& key) const;
    // The newest lines older than `before` (all when not bounded) that
    // pass the filter and have a bubble, up to kShownPage and the rest of
    // the oldest one's millisecond, oldest first; `more` tells whether older
    // lines are left.
    QList<HVMessage*> newestPage(unsigned long long before, bool bounded, int typeFilter, bool* more) const;
    // The page of older lines goes above, when she is near the top.
    void scheduleEarlierPage();
    void placeEarlierPage();
    int addFiltered(const QList<HVMessage*>& messages, int typeFilter);

    HVMessage* transferMessage(const HVFileInfo& file) const;

    void playVoice(const QString& messageId);
    void showImageViewer(HVMessage* message);
    void openFileMessage(HVMessage* message);
    void resend(CHVChatViewItem* item, HVMessage* message);
    void moveToItsTime(const QString& messageId);
    void forward(const QString& messageId);
    void saveAs(HVMessage* message);
    void showReadState(CHVChatViewItem* item);
    void applyJoin(const QString& messageId);
    void agreeJoin(const QString& messageId);
    void joinDirectly(const QString& messageId);
    void acceptStick(const QString& messageId);
    void clearNoticeLink(HVMessage* notice);

    QString sessionId;
    HVMessage* currentVoice = nullptr;
    QString currentVoiceId;
    HvMp3Player* player = nullptr;
    int pageStart = 0;
    HVSession* session = nullptr;
    // Every message shown; null while its row waits to come into view.
    QHash<QString, CHVChatViewItem*> items;
    QSet<QString> heldSending;
    // Lines placed from this time (milliseconds) on, while older ones wait
    // (earlierLines) to come a page at a time as she scrolls up to them.
    bool paged = false;
    bool earlierLines = false;
    bool earlierPageDue = false;
    unsigned long long placedFrom = 0;
    int pagedFilter = kAllTypes;
    // The gaps as last given, marked as their places are placed.
    QList<QPair<qint64, qint64>> gapsGiven;
    // Gap marks by their message id, each with its gap's end; owned here.
    std::vector<std::pair<std::unique_ptr<HVMessage>, qint64>> gapMarks;
    MsgReadUserWnd* readStateWnd = nullptr;
    ChatViewActions m_actions;
};
