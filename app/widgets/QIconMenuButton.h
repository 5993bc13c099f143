#pragma once

#include <QPushButton>

#include "MenuIconFaces.h"

class HVToolTip;
class QFrame;
class QLabel;

// An entry of the left menu and of the shortcut menus: an icon above a
// caption, optional separator lines, an unread-count badge in the top-right
// corner, a checked look and a double-click signal. Shows HVToolTip instead
// of the standard tool tip.
class QIconMenuButton : public QPushButton
{
    Q_OBJECT

public:
    explicit QIconMenuButton(QWidget* parent = nullptr);
    ~QIconMenuButton() override;

    int GetMsgNum() const { return m_msgNum; }
    void SetChecked(bool checked);
    // Direction as HVToolTip's: 0 right of the button, 1 below, 2 left, 3 above.
    void SetToolTip(int direction, const QString& text, int maxWidth);
    void SetStyleSheet(const QString& styleSheet);
    void ShowLeftLine(bool show);
    void ShowRightLine(bool show);
    void ShowBadge(bool show);

    QLabel* iconLabel() const { return m_icon; }
    QLabel* textLabel() const { return m_text; }
    QLabel* badgeLabel() const { return m_badge; }
    QFrame* leftLine() const { return m_leftLine; }
    QFrame* rightLine() const { return m_rightLine; }
    HVToolTip* toolTipWindow() const { return m_toolTip; }

signals:
    void sgMouseEnter(QPoint pos, QString tooltip);
    void sgMouseLeave();
    void sgDoubleClick();

public slots:
    void SetIcon(const QString& iconNormal, const QString& iconHover, const QString& iconPressed, int iconsize);
    void SetText(
        const QString& text, const QString& styleNormal, const QString& styleHover, const QString& stylePressed);
    void AppendMsgNum(int nMsgNum);
    void SetMsgNum(int nMsgNum);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refreshBadge();
    void showLook(bool hover);

    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QLabel* m_badge = nullptr;
    QFrame* m_leftLine = nullptr;
    QFrame* m_rightLine = nullptr;
    QString m_iconNormal;
    QString m_iconHover;
    QString m_iconPressed;
    int m_iconSize = 20;
    // Decoded once when set: the pointer moving over the button swaps them.
    MenuIconFaces m_faces;
    bool m_hovered = false;
    QString m_styleNormal;
    QString m_styleHover;
    QString m_stylePressed;
    int m_badgeSize = 20;
    int m_msgNum = 0;
    HVToolTip* m_toolTip = nullptr;
    int m_toolTipDirection = 0;
};

// The point of a button's edge that a tool tip in direction points at, in
// global coordinates.
QPoint IconButtonToolTipPoint(const QWidget* button, int direction);
// Sets the tip's text and width, making the (hidden) tip on first use; an
// empty text leaves the tip as it is. Returns the tip.
HVToolTip* UpdateIconButtonToolTip(HVToolTip* tip, int direction, const QString& text, int maxWidth);
