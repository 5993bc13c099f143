/*
 * Shows the tools web application in a frameless window whose title bar, buttons and popup act on
 * the window itself. The constructor builds the widgets and starts loading the page. Dragging and
 * the double-click toggle run through eventFilter, which sees no events until attachTitleBar has
 * been called. m_normalGeometry links the window states: minimising and maximising store the place
 * to return to, and restoreWindow applies it. A pick in the popup comes back as a number, which
 * m_navigationRoutes turns into the route for a script run in the page.
 */
#include "CTKSWebMainWindow.h"

#include "CTKSMainMenu.h"
#include "CTKSWebNavigationMenu.h"
#include "QIconPushButton.h"
#include "HVConfiger.h"
#include "HVPlatform.h"
#include "HVUnifiedToolsFrame.h"
#include "HVUser.h"
#include "JsOperations.h"
#include "IContextService.h"
#include "LocalServer.h"
#include "SessionData.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

CTKSWebMainWindow* g_webMainWindow = nullptr;

namespace {

// The primary screen without the room the system reserves, or a null rectangle when there is no
// screen. Maximising and the double-click toggle must both use it, because the toggle recognises a
// maximised window by comparing geometries.
QRect availableArea()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

CTKSWebMainWindow::CTKSWebMainWindow(QWidget* parent)
    : CHVWindowBase(parent)
{
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setWindowOpacity(0.99);
    // Tool tips also appear while another window is the active one.
    setAttribute(Qt::WA_AlwaysShowToolTips);

    if (objectName().isEmpty())
        setObjectName(QStringLiteral("webtoolsmainwnd"));
    resize(754, 557);
    setWindowTitle(QStringLiteral("工具集"));
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_frameMain = new QFrame(this);
    m_frameMain->setObjectName(QStringLiteral("frameMain"));
    m_frameMain->setFrameShape(QFrame::NoFrame);
    m_frameMain->setFrameShadow(QFrame::Raised);
    verticalLayout->addWidget(m_frameMain);
    m_verticalLayoutMain = new QVBoxLayout(m_frameMain);
    m_verticalLayoutMain->setSpacing(0);
    m_verticalLayoutMain->setContentsMargins(0, 0, 0, 0);
    m_webToolsPage = new HVUnifiedToolsFrame(m_frameMain);
    m_webToolsPage->setObjectName(QStringLiteral("webToolsPage"));
    m_verticalLayoutMain->addWidget(m_webToolsPage);
    m_webToolsPage->setStyleSheet(QStringLiteral("background-color:#ffffff;border:0px;"));

    m_titleBar = new CTKSMainMenu(m_frameMain);
    m_titleBar->setFixedHeight(26);
    m_titleBar->setStyleSheet(QStringLiteral("QFrame{background-color:#4FB4FF;border:0px;}"));
    m_titleBar->setCloseVisible(false);
    m_titleBar->setTitle(QGuiApplication::applicationDisplayName(), QString());
    QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    m_titleBar->setIcon(folder + QStringLiteral("Resources") + QDir::separator() + QStringLiteral("phplogo.png"));

    auto* hide = new QIconPushButton(m_titleBar);
    hide->setObjectName(QStringLiteral("pushButtonWebToolsHide"));
    hide->setFixedSize(34, 26);
    hide->setStyleSheet(QStringLiteral(
        "QPushButton{border:0px;background-color:transparent;}QPushButton:hover{background-color:#459FE2;}"));
    const QString icon = QStringLiteral(":/Resources/mainmenu/sysMenu/webMenu/收起.png");
    hide->SetIcon(icon, icon, icon, 14);
    hide->setToolTip(QStringLiteral("收起"));
    hide->setCursor(Qt::PointingHandCursor);
    connect(hide, &QPushButton::clicked, this, &CTKSWebMainWindow::on_pushButtonWebToolsHide_clicked);
    auto* navigation = new QPushButton(QStringLiteral("应用"), m_titleBar);
    // on_pushButtonWebNavigation_clicked finds the button by this name to place the popup under
    // it.
    navigation->setObjectName(QStringLiteral("pushButtonWebNavigation"));
    navigation->setFixedSize(44, 26);
    navigation->setStyleSheet(QStringLiteral("QPushButton{border:0px;background-color:transparent;color:#ffffff;"
                                             "font:12px;}QPushButton:hover{background-color:#459FE2;}"));
    navigation->setToolTip(QStringLiteral("应用"));
    navigation->setCursor(Qt::PointingHandCursor);
    connect(navigation, &QPushButton::clicked, this, &CTKSWebMainWindow::on_pushButtonWebNavigation_clicked);
    m_titleBar->addWidget(navigation);
    m_titleBar->addWidget(hide);

    // The page was added first, so inserting at 0 moves it to index 1, and the stretch below goes
    // to the page while the bar keeps its 26 pixels.
    m_verticalLayoutMain->insertWidget(0, m_titleBar);
    m_verticalLayoutMain->setStretch(1, 1);
    // A page that asks to close collapses the window.
    connect(m_webToolsPage, &HVBrowserFrame::closeBrowser, this, &CTKSWebMainWindow::on_pushButtonWebToolsHide_clicked);

    const QString base = HVConfiger::instance()->getBusinessBaseUrl();
    const QString query = buildToolsQuery(0);
    // The two-argument arg() fills both markers in one pass, so a percent escape such as %20 in
    // the query is not taken for a marker.
    const QString url = localServiceStarted() ? QStringLiteral("%1/static/jzt/dist/unl.html%2").arg(base, query)
                                              : base + query;
    m_webToolsPage->loadUrl(url, false);
}

// Creates the popup once but rebuilds its entries on each call, so an opened menu matches the
// login of that moment.
CTKSWebNavigationMenu* CTKSWebMainWindow::navigationMenu()
{
    if (!m_navigationMenu) {
        m_navigationMenu = new CTKSWebNavigationMenu(this);
        // Here it closes like a menu when the user clicks elsewhere.
        m_navigationMenu->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
        // Connected inside the creation branch, since connecting on each call would open a route
        // several times per click.
        connect(m_navigationMenu, &CTKSWebNavigationMenu::sg_menuchange, this, [this](int id) {
            const QString route = m_navigationRoutes.value(id);
            m_navigationMenu->hide();
            if (route.isEmpty())
                return;
            // As the main window's business entries do.
            m_webToolsPage->executeJavaScript(makeOpenTabScriptForType(route));
        });
    }
    // Entries follow the menu of the current login.
    const AppMenuRoot menu = SessionData::getAppMenuRoot();
    // An entry's id is its index in this list; the empty string at 0 keeps that id free for
    // headings.
    m_navigationRoutes = QStringList { QString() };
    QList<NavigationMenuEntry> records;
    QList<QList<int>> groups;
    // Entries are recorded before their heading, so a group left without entries gets no heading
    // either. Two business entries and one top entry give routes 1, 2 and 3: the first group holds
    // records 2, 0, 1 (heading first), the second 4, 3.
    const auto addGroup = [&](const QString& heading, const QList<AppMenu>& entries, bool businessOnly) {
        QList<int> group;
        for (const AppMenu& entry : entries) {
            const QString route = entry.mode != 0 ? entry.toolsPcLink : entry.pcLink;
            if (route.isEmpty() || (businessOnly && entry.mode == 0))
                continue;
            group << records.size();
            records << NavigationMenuEntry { m_navigationRoutes.size(), entry.name, QString() };
            m_navigationRoutes << route;
        }
        if (group.isEmpty())
            return;
        // Headings report 0, which opens nothing.
        group.prepend(records.size());
        records << NavigationMenuEntry { 0, heading, QString() };
        groups << group;
    };
    addGroup(QStringLiteral("业务"), menu.pcLeft, true);
    addGroup(QStringLiteral("常用"), menu.tops, false);
    // Addresses are taken after the last append, because a growing list may move its elements.
    // They stay valid until this function returns, which is enough as setMenus does not keep them.
    QList<QList<NavigationMenuEntry*>> pointers;
    for (const QList<int>& group : qAsConst(groups)) {
        QList<NavigationMenuEntry*> list;
        for (int index : group)
            list << &records[index];
        pointers << list;
    }
    m_navigationMenu->setMenus(pointers);
    return m_navigationMenu;
}

void CTKSWebMainWindow::on_pushButtonWebNavigation_clicked()
{
    CTKSWebNavigationMenu* menu = navigationMenu();
    auto* button = m_titleBar->findChild<QPushButton*>(QStringLiteral("pushButtonWebNavigation"));
    // The popup is a top-level window, so it needs global coordinates. The fallback of 26 is the
    // title bar's height.
    const QPoint at = button ? button->mapToGlobal(QPoint(0, button->height())) : mapToGlobal(QPoint(0, 26));
    menu->move(at);
    menu->show();
    menu->raise();
}

QString CTKSWebMainWindow::buildToolsQuery(int pzeUserType)
{
    QString query = buildUserQuery();
    // Other values, such as -1 or 3, leave the key out.
    if (pzeUserType >= 0 && pzeUserType <= 2)
        query += QStringLiteral("&pzeUserType=%1").arg(pzeUserType);
    IContextService* context = HVPlatform::instance()->getContextService();
    HVUser* me = context ? context->GetMySelf() : nullptr;
    const QString business = QStringLiteral("business");
    // Without a context service or a user the value is empty, but the key is still sent. Encoding
    // turns an & inside a value into %26, so it cannot start another parameter.
    const auto param = [&](const char* key) {
        const QString value
            = me ? me->getExtendParam(QString::fromLatin1(key), business).toString() : QString();
        return QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    query += QStringLiteral("&showPze=") + param("userRightPath");
    query += QStringLiteral("&isZpay=") + param("userShowZpay");
    query += QStringLiteral("&isInd=") + param("isIndustryManager");
    if (HVConfiger::instance()->debugMode())
        query += QStringLiteral("&debug=1");
    return query;
}

CTKSWebMainWindow::~CTKSWebMainWindow()
{
    // Page commands still queued have nowhere to go.
    JsOperations::instance()->stop();
    // Cleared only if it still points here, so that destroying one window does not drop the
    // pointer to another.
    if (g_webMainWindow == this)
        g_webMainWindow = nullptr;
}

// Both filters are installed for either value of attached. Calling this again does not make events
// arrive twice, as Qt keeps one installation per filter object.
void CTKSWebMainWindow::attachTitleBar(bool attached)
{
    m_titleBar->setAttached(attached);
    m_titleBar->installEventFilter(this);
    m_frameMain->installEventFilter(this);
}

void CTKSWebMainWindow::updateShadow()
{
    m_shadow.update();
}

void CTKSWebMainWindow::setFrameBorder(bool full)
{
    // The leading dot limits the rule to plain QFrame objects and leaves subclasses alone.
    m_frameMain->setStyleSheet(full ? QStringLiteral(".QFrame{background:#ffffff;border:1px solid #d3dce6;}")
                                    : QStringLiteral(".QFrame{background:#ffffff;border:1px solid #d3dce6;"
                                                     "border-left:0px;}"));
}

void CTKSWebMainWindow::minimizeWindow()
{
    // Read before the base class acts, while the geometry is still the one to come back to.
    m_normalGeometry = geometry();
    CHVWindowBase::minimizeWindow();
}

void CTKSWebMainWindow::maximizeWindow()
{
    const QRect before = geometry();
    CHVWindowBase::maximizeWindow();
    m_titleBar->setMaximizedState(true);
    const QRect area = availableArea();
    // Maximising a window that already fills the area must not overwrite the remembered place with
    // the full area.
    if (before != area)
        m_normalGeometry = before;
    // The fixed size has to change first: setGeometry is bound by the size limits left from an
    // earlier restoreWindow.
    setFixedSize(area.size());
    setGeometry(area);
}

void CTKSWebMainWindow::restoreWindow()
{
    CHVWindowBase::restoreWindow();
    m_titleBar->setMaximizedState(false);
    // No place has been remembered yet. With 1040 pixels available the height becomes 980, and
    // starting at 30 leaves 30 free below; a main window at x 200 puts this one at 280.
    if (m_normalGeometry.width() < 1) {
        const QRect area = availableArea();
        setFixedSize(1000, area.height() - 60);
        CHVWindowBase* main = CTKSMainMenu::mainWindow();
        move((main ? main->x() : 0) + 80, 30);
    } else {
        setFixedSize(m_normalGeometry.size());
        setGeometry(m_normalGeometry);
    }
    m_normalGeometry = geometry();
}

void CTKSWebMainWindow::closeWindow()
{
    close();
}

// Hides rather than closes, so the window object and its page remain for the next show.
void CTKSWebMainWindow::on_pushButtonWebToolsHide_clicked()
{
    hide();
    if (CHVWindowBase* main = CTKSMainMenu::mainWindow())
        main->restoreWindow();
}

bool CTKSWebMainWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        updateShadow();
        break;
    // The native window can be recreated, for instance after a change of window flags, so the
    // shadow is set up again for the new handle.
    case QEvent::WinIdChange:
        m_shadow.create(this);
        break;
    default:
        break;
    }
    return CHVWindowBase::event(event);
}

bool CTKSWebMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A drag starts on the title bar alone, though moves and releases are also taken from
        // m_frameMain.
        if (watched == m_titleBar && windowState() != Qt::WindowMaximized && mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            // The distance from the window's corner to the cursor. Pressing at (260, 110) on a
            // window at (200, 100) gives (60, 10), and a cursor at (300, 150) then moves the
            // window to (240, 140).
            m_dragOffset = mouse->globalPos() - pos();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        break;
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_dragging && mouse->buttons() != Qt::NoButton) {
            QPoint target = mouse->globalPos() - m_dragOffset;
            const QRect area = availableArea();
            // Only the top edge is held, which keeps the title bar within reach; the window may
            // still leave the area at the other sides.
            if (!area.contains(target) && target.y() < area.top())
                target.setY(area.top());
            move(target);
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        // An unhandled double click travels on to m_frameMain and reaches this filter again;
        // without this check it would toggle straight back.
        if (watched == m_titleBar) {
            if (geometry() == availableArea())
                restoreWindow();
            else
                maximizeWindow();
        }
        break;
    default:
        break;
    }
    // Acting on an event here does not consume it; the base class decides that.
    return CHVWindowBase::eventFilter(watched, event);
}
