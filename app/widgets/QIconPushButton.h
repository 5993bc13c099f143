#pragma once

#include <QPushButton>

#include "MenuIconFaces.h"

class HVToolTip;
class QLabel;

// A small icon-and-text button of the chat panels and dialogs: an icon beside
// an optional caption in a row, with HVToolTip instead of the standard tip.
class QIconPushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit QIconPushButton(QWidget* parent = nullptr);
    // iconFirst false puts the caption before the icon.
    QIconPushButton(bool iconFirst, QWidget* parent);
    ~QIconPushButton() override;

    void SetIcon(const QString& iconNormal, const QString& iconHover, const QString& iconPressed, int iconsize);
    void SetText(
        const QString& text, const QString& styleNormal, const QString& styleHover, const QString& stylePressed);
    // Shows the caption with text, or hides it when text is empty.
    void setText(const QString& text);
    void SetToolTip(int direction, const QString& text, int maxWidth);

    QLabel* iconLabel() const { return m_icon; }
    QLabel* textLabel() const { return m_text; }
    HVToolTip* toolTipWindow() const { return m_toolTip; }

signals:
    void sgMouseEnter(QPoint pos, QString tooltip);
    void sgMouseLeave();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void build(bool iconFirst);
    void showLook(bool hover);

    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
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
    HVToolTip* m_toolTip = nullptr;
    int m_toolTipDirection = 0;
};
