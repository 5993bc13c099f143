#pragma once

#include "ApiResponseHeader.h"
#include "AppEventType.h"
#include "CHVWindowBase.h"
#include "HVEventMessage.h"
#include "HVFileInfo.h"
#include "MainWindowShadow.h"
#include "NotifySound.h"
#include "PushMessage.h"

#include <QMap>
#include <QRect>
#include <QVariantMap>

#include <functional>

class CPushButtonOnlineState;
class CTKSMainMenu;
class CTKSWebMainWindow;
class CCardsIntroducePage;
class CMsgChatPage;
class ClassLogInfo;
class HVAvatar;
class HVMineBrowser;
class LoggerView;
class QButtonGroup;
class QFrame;
class QIconMenuButton;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

// The main window after login: the side bar with the left menu, the title
// bar and the stack of the message page and the mine page, plus the web
// tools window it owns. One per process.
class CTKSMainWindow : public CHVWindowBase
{
    Q_OBJECT

public:
    static CTKSMainWindow* instance();
    // The window when it exists; never creates it.
    static CTKSMainWindow* existingInstance();
    static void releaseInstance();

    // Starts a fresh copy of the program (program, arguments); by default a
    // detached process.
    static void setProgramLauncher(std::function<bool(const QString&, const QStringList&)> launcher);
    // Ends the event loop with a code; by default QCoreApplication::exit.
    static void setLoopExit(std::function<void(int)> exit);

    void selectMenu(const QString& link);
    void showWebMainWindow();
    void onHotKey(uint nativeModifiers, uint nativeKey);
    void restartApp(bool reportOffline, bool relogin);

    void refreshOnlineState();
    void reloadVipInfo();
    void reportOperation(int operatorType, const QString& code);
    void openPersonalMode();
    void openWordManage(int tab);
    void openMyIntegral();
    void refreshOwnAvatar();
    void refreshMenuButtons();

    // "config.ini" in the program folder.
    static QString readConfigValue(const QString& group, const QString& key);
    static bool writeConfigValue(const QString& group, const QString& key, const QString& value);

    void minimizeWindow() override;
    void maximizeWindow() override;
    void restoreWindow() override;
    void closeWindow() override;
    void smartLayout() override;
    QWidget* getAttachedWindow() override;

    const QMap<QString, QWidget*>& buttonsByLink() const { return m_buttonsByLink; }
    const QMap<QString, QIconMenuButton*>& buttonsByCode() const { return m_buttonsByCode; }
    QStackedWidget* stackedWidgetMainOption() const { return m_stackedWidgetMainOption; }
    CMsgChatPage* pageMsgPage() const { return m_pageMsgPage; }
    HVMineBrowser* pageMinePage() const { return m_pageMinePage; }
    CTKSWebMainWindow* webMainWindow() const { return m_webMainWindow; }
    CTKSMainMenu* controlMenu() const { return m_controlMenu; }
    QFrame* frameMainOption() const { return m_frameMainOption; }
    QFrame* frameMenus() const { return m_frameMenus; }
    QFrame* frameMain() const { return m_frameMain; }
    HVAvatar* labelAvter() const { return m_labelAvter; }
    CPushButtonOnlineState* pushButtonOnlineState() const { return m_pushButtonOnlineState; }
    QPushButton* pushButtonLogout() const { return m_pushButtonLogout; }
    LoggerView* loggerView() const { return m_loggerView; }
    ClassLogInfo* logAppender() const { return m_logAppender; }
    bool isSmartLayoutOn() const { return m_smartLayoutOn; }
    bool isDragging() const { return m_dragging; }
    bool askAgain() const { return m_askAgain; }
    CCardsIntroducePage* cardPopup() const { return m_cardPopup; }

public slots:
    void onMenuChange(QString link, QVariantMap param);
    void onOnlineEmptyClicked();
    void onOnlineLeaveClicked();
    void onOnlineBusyClicked();
    void on_pushButtonOnlineState_clicked();
    void on_logout();
    void on_about();
    void on_log();
    void on_pushButtonLogout_clicked();
    void setFriendMsgCount(bool bShow, int nCount);
    void on_startflushWindow();
    void on_reflushWinow();
    void onNotifyUIEvent(uint type, HVEventMessage msg);
    void onAppRemoteLogin(ApiResponseHeader respon);
    void onUpdateAvatar(int type, QString avatar);
    void on_apiGetVipInfo_finished(void* respon);
    void on_pushMessage(PushMessage pushMsg);
    void updateMenuItem();
    void onPhpUpdateFinished(bool restartNeeded);
    void OnDownloadMenuIconFinished(const HVFileInfo& file, uint ret);
    void OnMsgDoubleClick();
    void jumpToMyVip();
    void initLoggerData(QString message, int messageType);

protected:
    explicit CTKSMainWindow(QWidget* parent = nullptr);
    ~CTKSMainWindow() override;

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    void initWindow();
    void buildForm();
    void initAccountData();
    void buildLeftMenu();
    void setWorkStatus(int status);
    void onWorkStatusReply(void* data);
    // Sign-off in the background, then a fresh start with the same arguments.
    void signOffAndRelaunch();
    void relaunchWithSameArguments();
    // The service no longer knows this login: said once, then the login
    // window instead of this one.
    void onLoginExpired(const QString& message);
    // Own lines still waiting for the server's receipt become failed.
    void failUnconfirmedLines();
    // What each open conversation's input holds, kept for the next login.
    void keepUnsentInput();
    void runInMinePage(const QString& script);
    void runInToolsPage(const QString& script);
    void showMinePageRoute(const QString& script);
    bool menuLocked() const;
    void refreshShadow();
    void fixNormalSize();

    // Form.
    QFrame* m_frameMain = nullptr;
    QFrame* m_frameTKSMain = nullptr;
    QFrame* m_frameMainOption = nullptr;
    QFrame* m_frameAccount = nullptr;
    HVAvatar* m_labelAvter = nullptr;
    CPushButtonOnlineState* m_pushButtonOnlineState = nullptr;
    QFrame* m_frameMenus = nullptr;
    QVBoxLayout* m_layoutMenus = nullptr;
    QPushButton* m_pushButtonLogout = nullptr;
    QLabel* m_label = nullptr;
    QFrame* m_frameContent = nullptr;
    CTKSMainMenu* m_controlMenu = nullptr;
    QStackedWidget* m_stackedWidgetMainOption = nullptr;
    CMsgChatPage* m_pageMsgPage = nullptr;
    HVMineBrowser* m_pageMinePage = nullptr;

    bool m_dragging = false;
    QPoint m_dragOffset;
    QButtonGroup* m_menuGroup = nullptr;
    QMap<QString, QWidget*> m_buttonsByLink;
    QTimer* m_flashTimer = nullptr;
    qint64 m_lastFlash = 0;
    CCardsIntroducePage* m_cardPopup = nullptr;
    ClassLogInfo* m_logAppender = nullptr;
    LoggerView* m_loggerView = nullptr;
    bool m_askAgain = true;
    bool m_smartLayoutOn = false;
    QRect m_savedGeometry;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    CTKSWebMainWindow* m_webMainWindow = nullptr;
    bool m_webWindowShownOnce = false;
    QMap<QString, QIconMenuButton*> m_buttonsByCode;
    QString m_iconFolder;
    MainWindowShadow m_shadow;
    NotifySound m_sounds;
    bool m_workStatusRequestRunning = false;
};
