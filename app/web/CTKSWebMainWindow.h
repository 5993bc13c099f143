#pragma once

#include "CHVWindowBase.h"
#include "MainWindowShadow.h"

#include <QRect>
#include <QStringList>

class CTKSMainMenu;
class CTKSWebNavigationMenu;
class HVUnifiedToolsFrame;
class QFrame;
class QVBoxLayout;

// The business web tools window: the tools web application under a blue
// title bar whose buttons act on this window. Created hidden by the main
// window, which shows it, docks it beside itself and deletes it.
class CTKSWebMainWindow : public CHVWindowBase
{
    Q_OBJECT

public:
    explicit CTKSWebMainWindow(QWidget* parent = nullptr);
    ~CTKSWebMainWindow() override;

    CTKSMainMenu* mainMenu() const { return m_titleBar; }
    HVUnifiedToolsFrame* webToolsPage() const { return m_webToolsPage; }
    QFrame* frameMain() const { return m_frameMain; }

    // The title bar acts for this window, which drags it and toggles the
    // maximised state on a double click.
    void attachTitleBar(bool attached);
    void updateShadow();
    void setFrameBorder(bool full);

    QRect normalGeometry() const { return m_normalGeometry; }

    // The query of the tools address: the user query, then the tools keys.
    static QString buildToolsQuery(int pzeUserType);

    void minimizeWindow() override;
    void maximizeWindow() override;
    void restoreWindow() override;
    void closeWindow() override;

    // The popup of the business routes ("应用" in the title bar): the left
    // menu's business entries and the top entries; a pick opens its route.
    CTKSWebNavigationMenu* navigationMenu();

public slots:
    void on_pushButtonWebToolsHide_clicked();
    void on_pushButtonWebNavigation_clicked();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFrame* m_frameMain = nullptr;
    QVBoxLayout* m_verticalLayoutMain = nullptr;
    HVUnifiedToolsFrame* m_webToolsPage = nullptr;
    CTKSMainMenu* m_titleBar = nullptr;
    MainWindowShadow m_shadow;
    bool m_dragging = false;
    QPoint m_dragOffset;
    QRect m_normalGeometry;
    CTKSWebNavigationMenu* m_navigationMenu = nullptr;
    QStringList m_navigationRoutes; // by entry id
};

// The tools window of the running main window; null when there is none.
extern CTKSWebMainWindow* g_webMainWindow;
