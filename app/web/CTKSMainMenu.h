#pragma once

#include <QVector>
#include <QWidget>

class CHVWindowBase;
class QFrame;
class QHBoxLayout;
class QIconPushButton;
class QLabel;

// The 26-pixel title bar of the main window and of the web tools window: icon,
// title, hotline, help, smart layout, minimise, maximise/restore and close.
// A plain bar acts on the main window; an attached one on the window the main
// window reports as attached. The owning window does the dragging.
class CTKSMainMenu : public QWidget
{
    Q_OBJECT

public:
    explicit CTKSMainMenu(QWidget* parent = nullptr);
    ~CTKSMainMenu() override;

    // Every title bar alive, in creation order; the main window applies its
    // maximised state to those left in the list.
    static QVector<CTKSMainMenu*>& titleBars();
    // The window the plain bars act on; set by the main window.
    static void setMainWindow(CHVWindowBase* window);
    static CHVWindowBase* mainWindow();

    void setMainStyle(bool main);
    void setMaximizedState(bool maximized);
    void setButtonsVisible(bool restoreMax, bool smartLayout);
    void setTitle(const QString& text, const QString& styleSheet);
    // An empty path hides the icon.
    void setIcon(const QString& path);
    void addWidget(QWidget* widget);
    void insertWidget(int index, QWidget* widget);
    void setCloseVisible(bool visible);
    void setRestoreMaxVisible(bool visible);
    void setSmartLayoutVisible(bool visible);
    void setMainFrameVisible(bool visible);

    void setAttached(bool attached) { m_attached = attached; }
    bool isAttached() const { return m_attached; }

    QLabel* labelIcon() const { return m_labelIcon; }
    QLabel* labelTitle() const { return m_labelTitle; }
    QIconPushButton* pushButtonCall() const { return m_pushButtonCall; }
    QIconPushButton* pushButtonHelp() const { return m_pushButtonHelp; }
    QIconPushButton* pushButtonSmartLayout() const { return m_pushButtonSmartLayout; }
    QIconPushButton* pushButtonMin() const { return m_pushButtonMin; }
    QIconPushButton* pushButtonRestoreMax() const { return m_pushButtonRestoreMax; }
    QIconPushButton* pushButtonClose() const { return m_pushButtonClose; }

    // The hotline shown outside single-group mode.
    static constexpr auto kDefaultHotline = "400-880-6600";

public slots:
    void on_pushButtonMin_clicked();
    void on_pushButtonRestoreMax_clicked(bool checked);
    void on_pushButtonClose_clicked();
    void on_pushButtonSmartLayout_clicked(bool checked);
    void on_pushButtonHelp_clicked();

private:
    // The window the minimise, maximise and close buttons act on.
    CHVWindowBase* target() const;

    QFrame* m_frame = nullptr;
    QFrame* m_frameMain = nullptr;
    QHBoxLayout* m_horizontalLayoutMain = nullptr;
    QLabel* m_labelIcon = nullptr;
    QLabel* m_labelTitle = nullptr;
    QIconPushButton* m_pushButtonCall = nullptr;
    QIconPushButton* m_pushButtonHelp = nullptr;
    QIconPushButton* m_pushButtonSmartLayout = nullptr;
    QIconPushButton* m_pushButtonMin = nullptr;
    QIconPushButton* m_pushButtonRestoreMax = nullptr;
    QIconPushButton* m_pushButtonClose = nullptr;
    bool m_attached = false;
};
