#include "CMsgChatPage.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "BackgroundWorker.h"
#include "BusiGroupMsgView.h"
#include "DFTMsgView.h"
#include "DealMsgView.h"
#include "HCTMsgView.h"
#include "SystemMsgView.h"
#include "CChatListBase.h"
#include "CMsgChatView.h"
#include "CHVList.h"
#include "CHVListItem.h"
#include "CMsgChatList.h"
#include "CTKSMainWindow.h"
#include "ChatSession.h"
#include "EventMessageReceiver.h"
#include "HVAdsBrowser.h"
#include "HVNewsBrowser.h"
#include "HVOssEvent.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUiHelper.h"
#include "IDataPersitenceService.h"
#include "JsOperations.h"
#include "OrganMemberBody.h"
#include "PlayerBrowser.h"
#include "QIconMenuButton.h"
#include "RosterProvider.h"
#include "ServiceOrganInfo.h"
#include "SessionData.h"
#include "UserFiles.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

constexpr uint kEventSessionDeleted = 25;
constexpr uint kAppEventUnreadTotal = 1004;
constexpr uint kAppEventNoticeRead = 1005;
constexpr uint kAppEventOpenWebRoute = 1006;
constexpr uint kAppEventReportOperation = 1019;
constexpr uint kReportShortcutUsed = 2;
constexpr auto kNewsCode = "1008";
constexpr auto kChatViewProperty = "msgChatView";
constexpr int kBusinessGroupCategory = 200;

constexpr auto kButtonStyle = "QPushButton{border:0px;background-color:#F4FAFF;}"
                              "QPushButton:hover{background-color:#E1EDF7;}"
                              "QPushButton:pressed,QPushButton:checked{background-color:#C8E5FB;}";
constexpr auto kButtonTextStyle = "QLabel{color:#20A0FF;font:%1px;border:0px;background-color:transparent;}";
constexpr int kButtonWidth = 65;
constexpr int kButtonTextPixels = 12;
constexpr int kButtonTextMinPixels = 9;

// How far the user has read the news, kept beside the exit preference: one
// key per user; empty before a user is known.
QString newsReadKey()
{
    const QString user = SessionData::getUserInfo().buID;
    return user.isEmpty() ? QString() : QStringLiteral("readTime_") + user;
}

qint64 storedNewsReadTime()
{
    const QString key = newsReadKey();
    return key.isEmpty() ? 0 : CTKSMainWindow::readConfigValue(QStringLiteral("NEWS"), key).toLongLong();
}

// What the page shows on opening is read: the news known by now, so the
// next login marks only newer ones.
void rememberNewsRead(qint64 known)
{
    const QString key = newsReadKey();
    if (key.isEmpty() || known <= storedNewsReadTime())
        return;
    CTKSMainWindow::writeConfigValue(QStringLiteral("NEWS"), key, QString::number(known));
}

CMsgChatView* asChatView(QWidget* view)
{
    return qobject_cast<CMsgChatView*>(view);
}

// Conversations open in session chat views unless a factory says otherwise.
CMsgChatPage::ChatViewFactory& defaultFactory()
{
    static CMsgChatPage::ChatViewFactory factory {
        [](const QString& sessionId, CMsgChatPage* page) -> QWidget* {
            auto* view = new CMsgChatView(page, sessionId);
            QObject::connect(view, &CMsgChatView::closeSession, page, &CMsgChatPage::onCloseSession);
            QObject::connect(view, &CMsgChatView::sgChatStick, page->chatList(), &CMsgChatList::onStickItem);
            QObject::connect(view, &CChatViewBase::sgFocusIn, page->chatList(), &CChatListBase::OnFocusCurItem);
            return view;
        },
        [](QWidget* view, bool stuck) {
            if (CMsgChatView* chat = asChatView(view))
                chat->setStickState(stuck);
        },
        [](QWidget* view) {
            if (CMsgChatView* chat = asChatView(view))
                chat->hideInputArea();
        },
        [](QWidget* view) {
            if (CMsgChatView* chat = asChatView(view))
                chat->focusInput();
        },
    };
    return factory;
}

CMsgChatPage::WebPageFactory& webPageFactory()
{
    static CMsgChatPage::WebPageFactory factory {
        [](QWidget* parent) -> QWidget* { return new HVNewsBrowser(parent); },
        [](QWidget* parent) -> QWidget* { return PlayerBrowser::createInstance(parent); },
        [](QWidget* parent) -> QWidget* { return new HVAdsBrowser(parent); },
        &HVNewsBrowser::lastNewsTime,
    };
    return factory;
}

QWidget* makeWebPage(const std::function<QWidget*(QWidget*)>& make, QWidget* parent)
{
    return make ? make(parent) : nullptr;
}

// Stands in for a chat view where none is wired.
QWidget* placeholderView(const QString& sessionId, CMsgChatPage* page)
{
    auto* view = new QWidget(page);
    view->setObjectName(QStringLiteral("chatViewPlaceholder"));
    view->setProperty("sessionId", sessionId);
    return view;
}

void postEvent(uint type, uint option, const QString& info)
{
    HVEventMessage message;
    message.setOptionEnum(option);
    message.setInfoString(info);
    EventMessageReceiver::instance()->sendEvent(type, message);
}

void saveSession(HVSession* session)
{
    if (IDataPersitenceService* store = HVPlatform::instance()->getDataPersistence())
        store->SaveSession(session);
}

QString shortcutIconDir()
{
    return getUserFileDir(QStringLiteral("shortcutIcon"));
}

} // namespace

CMsgChatPage::CMsgChatPage(QWidget* parent)
    : CWidgetBase(parent)
    , m_viewFactory(defaultFactory())
{
    setObjectName(QStringLiteral("msgchatpage"));
    setWindowTitle(QStringLiteral("Form"));
    resize(768, 550);

    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);

    frameMenu = new QFrame(this);
    frameMenu->setObjectName(QStringLiteral("frameMenu"));
    frameMenu->setFixedSize(261, 55);
    frameMenu->setFrameShape(QFrame::NoFrame);
    frameMenu->setStyleSheet(QStringLiteral(".QFrame{border-left:0px; border-right:1px solid #D3DCE6; border-top:0px; "
                                            "border-bottom:1px solid #D3DCE6; background-color: rgb(244, 250, 255);}"));
    layoutMenu = new QHBoxLayout(frameMenu);
    layoutMenu->setObjectName(QStringLiteral("layoutMenu"));
    layoutMenu->setSpacing(0);
    layoutMenu->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(frameMenu, 0, 0);

    framemsgchatlist = new CMsgChatList(this);
    framemsgchatlist->setObjectName(QStringLiteral("framemsgchatlist"));
    framemsgchatlist->setMinimumSize(261, 0);
    framemsgchatlist->setMaximumSize(261, 16777215);
    gridLayout->addWidget(framemsgchatlist, 1, 0);

    stackedWidgetChatView = new QStackedWidget(this);
    stackedWidgetChatView->setObjectName(QStringLiteral("stackedWidgetChatView"));
    gridLayout->addWidget(stackedWidgetChatView, 0, 1, 2, 1);

    pageNone = new QWidget(stackedWidgetChatView);
    pageNone->setObjectName(QStringLiteral("pageNone"));
    pageNone->setAttribute(Qt::WA_StyledBackground);
    pageNone->setStyleSheet(QStringLiteral("#pageNone{background-color:#f9fafc;border:0px;"
                                           "background-image:url(:/Resources/msgpage/back_jzt.png);"
                                           "background-position:center;background-repeat:no-repeat;}"));
    // The notification lists, loaded once each, in this order.
    auto* systemView = new SystemMsgView(stackedWidgetChatView);
    pageSystem = systemView;
    pageSystem->setObjectName(QStringLiteral("pageSystem"));
    pageNews = makeWebPage(webPageFactory().news, stackedWidgetChatView);
    if (!pageNews)
        pageNews = new QWidget(stackedWidgetChatView);
    pageNews->setObjectName(QStringLiteral("pageNews"));
    auto* dealView = new DealMsgView(stackedWidgetChatView);
    pageDeal = dealView;
    pageDeal->setObjectName(QStringLiteral("pageDeal"));
    auto* dftView = new DFTMsgView(stackedWidgetChatView);
    pageDFT = dftView;
    pageDFT->setObjectName(QStringLiteral("pageDFT"));
    auto* groupView = new BusiGroupMsgView(stackedWidgetChatView);
    pageBusiGroup = groupView;
    pageBusiGroup->setObjectName(QStringLiteral("pageBusiGroup"));
    auto* hctView = new HCTMsgView(stackedWidgetChatView);
    pageHCT = hctView;
    pageHCT->setObjectName(QStringLiteral("pageHCT"));
    for (QWidget* page : { pageNone, pageSystem, pageNews, pageDeal, pageDFT, pageBusiGroup, pageHCT })
        stackedWidgetChatView->addWidget(page);
    systemView->loadMessages();
    dealView->loadMessages();
    dftView->loadMessages();
    hctView->loadMessages();
    groupView->loadMessages();

    connect(framemsgchatlist, &CChatListBase::sg_chatItemStick, this, &CMsgChatPage::OnChatItemStick);
    connect(framemsgchatlist, &CChatListBase::sg_chatItemClicked, this, &CMsgChatPage::OnChatItemClicked);
    connect(framemsgchatlist, &CChatListBase::sg_closeSession, this, &CMsgChatPage::OnCloseSession);
    connect(framemsgchatlist, &CChatListBase::sg_notifyMsgNumber, this, [this] {
        if (std::exchange(m_unreadTotalPending, true))
            return;
        QTimer::singleShot(0, this, [this] {
            m_unreadTotalPending = false;
            onNotifyMsgNum();
        });
    });
    connect(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived, this,
            &CMsgChatPage::onEventMessage);
    connect(HVOssInterface::GetInstance()->eventObject(), &HVOssEvent::DownloadFinished, this,
            &CMsgChatPage::OnDownloadShortcutMenuIconFinished, Qt::QueuedConnection);

    // The audio page keeps its place in the stack; it is never shown.
    m_audioPage = makeWebPage(webPageFactory().audio, this);
    if (!m_audioPage)
        m_audioPage = new QWidget(this);
    stackedWidgetChatView->addWidget(m_audioPage);

    buildShortcutMenu();

    m_adsPage = makeWebPage(webPageFactory().ads, this);
    if (m_adsPage) {
        stackedWidgetChatView->addWidget(m_adsPage);
        if (auto* ads = qobject_cast<HVAdsBrowser*>(m_adsPage.data())) {
            connect(ads, &HVAdsBrowser::loadFinished, this, [this, ads] { onAdsLoaded(ads->waitForAds()); });
        }
    }
}

CMsgChatPage::~CMsgChatPage() = default;

void CMsgChatPage::setDefaultChatViewFactory(ChatViewFactory factory)
{
    defaultFactory() = std::move(factory);
}

void CMsgChatPage::setWebPageFactory(WebPageFactory factory)
{
    webPageFactory() = std::move(factory);
}

bool CMsgChatPage::isChatView(QWidget* widget) const
{
    return widget && widget->property(kChatViewProperty).toBool();
}

QString CMsgChatPage::shortcutRoute(const AppMenu& menu, QVariantMap* param)
{
    QString route = menu.mode == 2 ? menu.toolsPcLink : menu.pcLink;
    if (menu.grpId != 0) {
        switch (menu.grpSkip) {
        case 1:
            route = QStringLiteral("b_findSaler");
            break;
        case 2:
            route = QStringLiteral("zsp_index");
            break;
        case 3:
            route = QStringLiteral("t_groupmindex");
            break;
        default:
            break;
        }
        if (param)
            param->insert(QStringLiteral("grpId"), menu.grpId);
    }
    return route;
}

void CMsgChatPage::buildShortcutMenu()
{
    const QString iconDir = shortcutIconDir();
    m_menuButtons.clear();
    const QList<AppMenu> tops = SessionData::getAppMenuRoot().tops;
    // 65 px each while they fit; more share the strip (less its right
    // border), and a name too long for its share gets a smaller font.
    const int buttonWidth
        = tops.isEmpty() ? kButtonWidth : std::min(kButtonWidth, (frameMenu->width() - 1) / int(tops.size()));
    for (const AppMenu& menu : tops) {
        auto* button = new QIconMenuButton(frameMenu);
        button->setFixedSize(buttonWidth, 54);
        button->setContentsMargins(0, 8, 0, 5);
        button->setStyleSheet(QString::fromLatin1(kButtonStyle));
        QFont font = button->textLabel()->font();
        int pixels = kButtonTextPixels;
        font.setPixelSize(pixels);
        while (pixels > kButtonTextMinPixels && QFontMetrics(font).horizontalAdvance(menu.name) > buttonWidth - 2)
            font.setPixelSize(--pixels);
        // Still too long at the smallest size: cut, and whole in the tip.
        const QString shown = QFontMetrics(font).elidedText(menu.name, Qt::ElideRight, buttonWidth - 2);
        if (shown != menu.name)
            button->setToolTip(PlainToolTip(menu.name));
        const QString textStyle = QString::fromLatin1(kButtonTextStyle).arg(pixels);
        button->SetText(shown, textStyle, textStyle, textStyle);
        button->setObjectName(menu.code);
        m_menuButtons.insert(menu.code, button);

        // The code names the cached icon file: only plain names reach the disk.
        if (!menu.pcIcon.isEmpty() && !iconDir.isEmpty() && isSafePathComponent(menu.code)) {
            HVFileInfo file;
            file.url = menu.pcIcon;
            file.key_id = menu.pcIcon;
            file.local_path = iconDir + menu.code + QStringLiteral(".png");
            file.override = true;
            HVOssInterface::GetInstance()->AddTask(file, TaskDownload, TaskPriorNormal);
        } else if (menu.pcIcon.isEmpty()) {
            QString icon = QStringLiteral(":/Resources/msgpage/shortcutmenu/%1.png").arg(menu.code);
            if (QImage(icon).isNull())
                icon = QStringLiteral(":/Resources/organization_smalldefaultavater.png");
            button->SetIcon(icon, icon, icon, 24);
        }
        layoutMenu->addWidget(button);
        if (menu.code == QLatin1String(kNewsCode)) {
            m_newsButton = button;
            button->setCheckable(true);
            if (auto* news = qobject_cast<HVNewsBrowser*>(pageNews)) {
                connect(news, &HVNewsBrowser::sgLatestNews, button, &QIconMenuButton::AppendMsgNum);
                // The tab's total counts the news mark too: it changes with it,
                // not at the next opened chat.
                connect(news, &HVNewsBrowser::sgLatestNews, this, &CMsgChatPage::onNotifyMsgNum);
                // The news entry shows what is new: the list once, then the
                // page's check for newer news.
                if (!m_newsWatched) {
                    m_newsWatched = true;
                    news->setReadTime(storedNewsReadTime());
                    news->loadNewsList();
                }
            }
        }
        connect(button, &QPushButton::clicked, this, [this, button, menu] {
            postEvent(kAppEventReportOperation, kReportShortcutUsed, menu.code);
            onShortcutMenuClicked(button, menu);
        });
    }
    layoutMenu->addStretch();
}

void CMsgChatPage::OnDownloadShortcutMenuIconFinished(const HVFileInfo& file, uint ret)
{
    const QString iconDir = shortcutIconDir();
    if (ret != 200 || iconDir.isEmpty() || !file.local_path.startsWith(iconDir))
        return;
    for (auto it = m_menuButtons.cbegin(); it != m_menuButtons.cend(); ++it) {
        if (iconDir + it.key() + QStringLiteral(".png") == file.local_path)
            it.value()->SetIcon(file.local_path, file.local_path, file.local_path, 24);
    }
}

void CMsgChatPage::onShortcutMenuClicked(QIconMenuButton* pButton, AppMenu menu)
{
    if (pButton && pButton == m_newsButton) {
        if (auto* news = qobject_cast<HVNewsBrowser*>(pageNews))
            news->reloadNews();
        stackedWidgetChatView->setCurrentWidget(pageNews);
        if (webPageFactory().newsTime)
            rememberNewsRead(webPageFactory().newsTime());
        m_newsButton->SetMsgNum(0);
        onNotifyMsgNum();
        m_newsButton->setChecked(true);
        framemsgchatlist->list()->setCurrentItem(nullptr);
        framemsgchatlist->list()->clearSelection();
        return;
    }
    QVariantMap param;
    const QString route = shortcutRoute(menu, &param);
    postEvent(kAppEventOpenWebRoute, 0, makeOpenTabScript(route, param));
}

void CMsgChatPage::removeAdsPage()
{
    if (!m_adsPage)
        return;
    stackedWidgetChatView->removeWidget(m_adsPage);
    m_adsPage->deleteLater();
    m_adsPage = nullptr;
}

void CMsgChatPage::onAdsLoaded(bool hasAds)
{
    if (!m_adsPage)
        return;
    if (hasAds && stackedWidgetChatView->currentIndex() == PageNone)
        stackedWidgetChatView->setCurrentWidget(m_adsPage);
    else
        removeAdsPage();
}

QWidget* CMsgChatPage::createChatView(const QString& sessionId)
{
    QWidget* view = m_viewFactory.create ? m_viewFactory.create(sessionId, this) : placeholderView(sessionId, this);
    if (view)
        view->setProperty(kChatViewProperty, true);
    return view;
}

void CMsgChatPage::OnChatItemClicked(CHVListItem* pItem)
{
    removeAdsPage();
    if (m_newsButton)
        m_newsButton->setChecked(false);
    m_currentItem = pItem;
    if (!pItem)
        return;

    if (pItem->getItemType() == CChatListBase::ItemServiceOrgan) {
        openServiceOrgan();
        return;
    }
    if (pItem->getItemType() == CChatListBase::ItemService) {
        openServiceRow(pItem);
        return;
    }

    HVSession* session = ChatSession::findSession(pItem->getSessionID());
    if (!session)
        return;
    ChatSession chat(session);
    const bool push = chat.getSessionKind() == ChatSessionPush;
    if (!pItem->getView()) {
        QWidget* widget = nullptr;
        if (push) {
            switch (chat.getSubType()) {
            case 100:
                widget = pageDeal;
                break;
            case kBusinessGroupCategory:
                widget = pageBusiGroup;
                break;
            case 300:
                widget = pageSystem;
                break;
            case 500:
                widget = pageDFT;
                break;
            case 600:
                widget = pageHCT;
                break;
            default:
                break;
            }
        } else {
            widget = createChatView(pItem->getSessionID());
            if (widget) {
                if (session->getExtendParam(QStringLiteral("isReadOnly"), QStringLiteral("business")).toBool()
                    && m_viewFactory.hideInputArea)
                    m_viewFactory.hideInputArea(widget);
                if (m_viewFactory.setStickState)
                    m_viewFactory.setStickState(widget, pItem->getStickRank() > 0);
            }
        }
        if (widget) {
            pItem->setView(widget);
            if (stackedWidgetChatView->indexOf(widget) < 0)
                stackedWidgetChatView->addWidget(widget);
        }
    }
    const bool businessGroup = push && chat.getSubType() == kBusinessGroupCategory;
    session->setInc(businessGroup ? static_cast<unsigned int>(CChatListBase::unreadBusinessGroupNotices()) : 0);
    saveSession(session);
    showRowView(pItem);
}

void CMsgChatPage::showRowView(CHVListItem* row)
{
    QWidget* view = row ? row->getView() : nullptr;
    if (!view)
        return;
    stackedWidgetChatView->setCurrentWidget(view);
    if (!isChatView(view))
        return;
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    if (m_viewFactory.focusInput)
        m_viewFactory.focusInput(view);
    activateWindow();
}

void CMsgChatPage::openServiceRow(CHVListItem* row)
{
    if (row->getView()) {
        if (HVSession* session = ChatSession::findSession(row->getSessionID())) {
            session->setInc(0);
            saveSession(session);
        }
        showRowView(row);
        return;
    }
    if (ChatSession::findSession(row->getSessionID())) {
        attachServiceView(row, row->getSessionID());
        return;
    }
    // The look-up may ask the server: the pool fetches, this thread opens.
    BackgroundWorker::instance()->start(
        [] {
            HVSession* session = ChatSession::getServiceSession();
            return session ? static_cast<void*>(new QString(session->getID())) : nullptr;
        },
        this, &CMsgChatPage::onServiceSessionFound);
}

void CMsgChatPage::onServiceSessionFound(void* data)
{
    std::unique_ptr<QString> id(static_cast<QString*>(data));
    CHVListItem* row = framemsgchatlist->serviceRow();
    // Only while the user still waits on the customer-service row.
    if (!id || !row || row != m_currentItem || row->getView())
        return;
    attachServiceView(row, *id);
}

void CMsgChatPage::attachServiceView(CHVListItem* row, const QString& id)
{
    if (!ChatSession::findSession(id))
        return;
    row->setSessionID(id);
    QWidget* view = createChatView(id);
    if (!view)
        return;
    row->setView(view);
    stackedWidgetChatView->addWidget(view);
    showRowView(row);
}

void CMsgChatPage::openServiceOrgan()
{
    const ServiceOrganInfo organ = SessionData::getServiceOrganInfo();
    BackgroundWorker::instance()->start(
        [organ]() -> void* {
            ApiResponse<OrganMemberBody> reply;
            ApiService::instance()->getOrganEmployees(organ.organ.id, 2, organ.organ.isVek, &reply);
            if (!reply.isSuccess() || reply.body.employeeList.isEmpty())
                return nullptr;
            const QString buId = reply.body.employeeList.first().buId;
            if (buId.isEmpty())
                return nullptr;
            // Fetch both users here, so opening the session finds them cached.
            RosterProvider::instance()->getUserByBuId(buId, QString(), false);
            RosterProvider::instance()->getUserByBuId(SessionData::getUserInfo().buID, QString(), false);
            return new QString(buId);
        },
        this, &CMsgChatPage::onServiceOrganEmployee);
}

void CMsgChatPage::onServiceOrganEmployee(void* data)
{
    std::unique_ptr<QString> buId(static_cast<QString*>(data));
    if (!buId)
        return;
    // Posts the open event that makes the list select the session's row.
    ChatSession::openPrivateSession(*buId, SessionData::getUserInfo().buID, QString(), true);
}

void CMsgChatPage::OnChatItemStick(CHVListItem* pItem, bool bStick)
{
    if (!pItem || !pItem->getView() || !isChatView(pItem->getView()))
        return;
    HVSession* session = ChatSession::findSession(pItem->getSessionID());
    if (!session || ChatSession(session).getSessionKind() == ChatSessionPush)
        return;
    if (m_viewFactory.setStickState)
        m_viewFactory.setStickState(pItem->getView(), bStick);
}

void CMsgChatPage::dropView(CHVListItem* row, bool now)
{
    QWidget* view = row->getView();
    row->setView(nullptr);
    if (!view)
        return;
    // The notification pages belong to the page and stay for the next row.
    if (!isChatView(view))
        return;
    stackedWidgetChatView->removeWidget(view);
    stackedWidgetChatView->setCurrentIndex(PageNone);
    view->hide();
    if (now)
        delete view;
    else
        view->deleteLater();
}

void CMsgChatPage::closeRow(CHVListItem* row, bool now)
{
    if (!row)
        return;
    if (row->getView() && stackedWidgetChatView->currentWidget() == row->getView())
        stackedWidgetChatView->setCurrentIndex(PageNone);
    dropView(row, now);
    if (m_currentItem == row)
        m_currentItem = nullptr;
    framemsgchatlist->removeItem(row);
}

void CMsgChatPage::OnCloseSession(CHVListItem* pItem)
{
    closeRow(pItem, true);
}

void CMsgChatPage::onCloseSession(QString qsSessionID)
{
    // The view asking to close is still running its own code: it goes once
    // control is back in the event loop, hidden and out of the stack till then.
    if (CHVListItem* row = framemsgchatlist->findItemBySessionId(qsSessionID))
        closeRow(row, false);
}

void CMsgChatPage::onEventMessage(uint type, HVEventMessage msg)
{
    if (type == kAppEventNoticeRead) {
        onNotifyMsgNum();
        return;
    }
    if (type != kEventSessionDeleted || msg.getID().isEmpty())
        return;
    CHVListItem* row = framemsgchatlist->findItemBySessionId(msg.getID());
    if (!row)
        return;
    if (row->getView() && stackedWidgetChatView->currentWidget() == row->getView())
        stackedWidgetChatView->setCurrentIndex(PageNone);
    // Deleted at once: the view must not paint the session's freed messages.
    dropView(row, true);
    if (framemsgchatlist->list()->currentItem() == row)
        stackedWidgetChatView->setCurrentIndex(PageNone);
    framemsgchatlist->hideItem(row);
}

void CMsgChatPage::onNotifyMsgNum()
{
    int total = framemsgchatlist->getUnreadTotal();
    if (m_newsButton)
        total += m_newsButton->GetMsgNum();
    postEvent(kAppEventUnreadTotal, 0, QString::number(total));
}
