#pragma once

#include "CLineEdit.h"
#include "LineEditStyles.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

// The login window's fields: a lock icon inside the left edge and a button
// inside the right edge (the show-password toggle, or the button that requests
// the SMS code). Without paste allowed, neither Ctrl+V nor a context menu pastes.
// The flag argument changes nothing.
template <int Width, int Height, int ButtonWidth, int Checkable, const char* ButtonStyle, int Flag, int RightMargin,
    int PasteAllowed>
class CLineEditVerify : public CLineEdit
{
public:
    explicit CLineEditVerify(QWidget* parent = nullptr)
        : CLineEdit(parent)
    {
        m_icon = new QLabel(this);
        m_icon->setGeometry(10, 11, 24, 24);
        m_icon->setStyleSheet(QString::fromLatin1(qss_login_lock_icon));
        m_icon->installEventFilter(this);

        m_button = new QPushButton(this);
        m_button->setStyleSheet(QString::fromLatin1(ButtonStyle));
        m_button->setGeometry(Width - ButtonWidth - RightMargin, 0, ButtonWidth, Height);
        m_button->setCheckable(Checkable != 0);
        m_button->installEventFilter(this);
        m_button->setFocusProxy(this);

        installEventFilter(this);
        if (!PasteAllowed)
            setContextMenuPolicy(Qt::NoContextMenu);
    }

    QPushButton* button() const { return m_button; }
    QLabel* iconLabel() const { return m_icon; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!PasteAllowed && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_V) {
                event->ignore();
                return true;
            }
        }
        if (watched == m_button && event->type() == QEvent::HoverEnter)
            m_button->setCursor(Qt::PointingHandCursor);
        return QObject::eventFilter(watched, event);
    }

private:
    QPushButton* m_button = nullptr;
    QLabel* m_icon = nullptr;
};
