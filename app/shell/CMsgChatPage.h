#pragma once

#include "AppMenu.h"
#include "CWidgetBase.h"
#include "HVEventMessage.h"
#include "HVFileInfo.h"

#include <QMap>
#include <QPointer>

#include <functional>

class CHVListItem;
class CMsgChatList;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QIconMenuButton;
class QStackedWidget;

// The messages page of the main window: shortcut strip and conversation
// list on the left; on the right the start page, the notification and web
// pages and one chat view per opened conversation, kept on its row.
class CMsgChatPage : public CWidgetBase
{
    Q_OBJECT

public:
    // Stack indexes of the fixed pages.
    enum PageIndex
    {
        PageNone = 0,
        PageSystem = 1,
        PageNews = 2,
        PageDeal = 3,
        PageDFT = 4,
        PageBusiGroup = 5,
        PageHCT = 6,
    };

    // What the page needs of a session's chat view. create builds the view
    // (parent: the page) and connects it to the page and its list; the other
    // operations may be left empty.
    struct ChatViewFactory
    {
        std::function<QWidget*(const QString& sessionId, CMsgChatPage* page)> create;
        std::function<void(QWidget* view, bool stuck)> setStickState;
        std::function<void(QWidget* view)> hideInputArea;
        std::function<void(QWidget* view)> focusInput;
    };

    // Makes the page's web pages: news, the hidden audio page and the
    // advertisement page. Hosts without a web engine (tests) replace it; an
    // empty function or a null page leaves a plain page in its place.
    struct WebPageFactory
    {
        std::function<QWidget*(QWidget* parent)> news;
        std::function<QWidget*(QWidget* parent)> audio;
        std::function<QWidget*(QWidget* parent)> ads;
        // The newest news time the news page knows: what opening it marks read.
        std::function<qint64()> newsTime;
    };

    explicit CMsgChatPage(QWidget* parent = nullptr);
    ~CMsgChatPage() override;

    void reloadData() override {}

    // The factory of pages made from now on; the default makes a plain page.
    static void setDefaultChatViewFactory(ChatViewFactory factory);
    // The web pages of pages made from now on; the default makes the real ones.
    static void setWebPageFactory(WebPageFactory factory);
    void setChatViewFactory(ChatViewFactory factory) { m_viewFactory = std::move(factory); }
    // Chat views are QWidgets of this kind unless a factory says otherwise.
    bool isChatView(QWidget* widget) const;

    CMsgChatList* chatList() const { return framemsgchatlist; }
    QStackedWidget* stack() const { return stackedWidgetChatView; }
    QFrame* menuFrame() const { return frameMenu; }
    QIconMenuButton* menuButton(const QString& code) const { return m_menuButtons.value(code); }
    QIconMenuButton* newsButton() const { return m_newsButton; }
    QWidget* adsPage() const { return m_adsPage; }
    CHVListItem* currentRow() const { return m_currentItem; }

    // Route and parameters of a shortcut menu entry.
    static QString shortcutRoute(const AppMenu& menu, QVariantMap* param);

public slots:
    void OnChatItemStick(CHVListItem* pItem, bool bStick);
    void OnChatItemClicked(CHVListItem* pItem);
    void OnCloseSession(CHVListItem* pItem);
    void onCloseSession(QString qsSessionID);
    void onNotifyMsgNum();
    void onEventMessage(uint type, HVEventMessage msg);
    void onShortcutMenuClicked(QIconMenuButton* pButton, AppMenu menu);
    void OnDownloadShortcutMenuIconFinished(const HVFileInfo& file, uint ret);
    // The advertisement page finished loading: it stays on the start page
    // when it has advertisements, else it goes.
    void onAdsLoaded(bool hasAds);

private:
    void buildShortcutMenu();
    void removeAdsPage();
    void openServiceOrgan();
    void openServiceRow(CHVListItem* row);
    void onServiceSessionFound(void* data);
    void attachServiceView(CHVListItem* row, const QString& id);
    void onServiceOrganEmployee(void* data);
    void showRowView(CHVListItem* row);
    QWidget* createChatView(const QString& sessionId);
    void dropView(CHVListItem* row, bool now);
    void closeRow(CHVListItem* row, bool now);

    QGridLayout* gridLayout = nullptr;
    QFrame* frameMenu = nullptr;
    QHBoxLayout* layoutMenu = nullptr;
    CMsgChatList* framemsgchatlist = nullptr;
    QStackedWidget* stackedWidgetChatView = nullptr;
    QWidget* pageNone = nullptr;
    QWidget* pageSystem = nullptr;
    QWidget* pageNews = nullptr;
    QWidget* pageDeal = nullptr;
    QWidget* pageDFT = nullptr;
    QWidget* pageBusiGroup = nullptr;
    QWidget* pageHCT = nullptr;

    CHVListItem* m_currentItem = nullptr;
    QMap<QString, QIconMenuButton*> m_menuButtons;
    QIconMenuButton* m_newsButton = nullptr;
    bool m_newsWatched = false; // the news page's check was started
    // The list's count changes come one per row event; the total, a pass over
    // every row, is worked out once for all that arrive together.
    bool m_unreadTotalPending = false;
    QPointer<QWidget> m_adsPage;
    QWidget* m_audioPage = nullptr;
    ChatViewFactory m_viewFactory;
};
