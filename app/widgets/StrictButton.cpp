/*
 * Shows an information window above the button while the pointer is over it. The window exists
 * only after setOrganId; until then hovering shows nothing extra.
 */
#include "StrictButton.h"

#include "StrictSelectInfoWnd.h"

StrictButton::StrictButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    initUi();
}

StrictButton::StrictButton(QWidget* parent)
    : QPushButton(parent)
{
    initUi();
}

StrictButton::~StrictButton()
{
    // Made without a parent, so it is deleted here.
    delete m_infoWnd;
}

void StrictButton::initUi()
{
    setFixedSize(32, 20);
    setStyleSheet(QStringLiteral("QPushButton{color:#FF8E45;border:1px solid #FF8E45;border-radius:3px;"
                                 "background-color:#FFF5EB;font:12px;}"));
}

void StrictButton::setOrganId(int organId)
{
    // A later id reuses the window, which then requests the new details.
    if (m_infoWnd)
        m_infoWnd->setOrganId(organId);
    else
        m_infoWnd = new StrictSelectInfoWnd(organId, nullptr);
}

void StrictButton::enterEvent(QEvent* event)
{
    if (m_infoWnd) {
        // A window 150 high starts 150 pixels above the button, so its bottom meets the button's
        // top.
        m_infoWnd->move(mapToGlobal(QPoint(0, -m_infoWnd->height())));
        m_infoWnd->show();
    }
    QPushButton::enterEvent(event);
}

void StrictButton::leaveEvent(QEvent* event)
{
    if (m_infoWnd)
        m_infoWnd->hide();
    QPushButton::leaveEvent(event);
}
