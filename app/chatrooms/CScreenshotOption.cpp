/*
 * Shows a single check box in a small frameless popup and forwards its state through sgChecked().
 * The popup neither stores the choice nor acts on it; the listener does. The drop shadow is
 * attached in event(), once the popup has a native window.
 */
#include "CScreenshotOption.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>

CScreenshotOption::CScreenshotOption(QWidget* parent)
    : QFrame(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("background-color:#f9fafc;border:1px solid #d3dce6;"));
    m_check = new QCheckBox(QStringLiteral("截图时隐藏当前窗口"), this);
    m_check->setCursor(Qt::PointingHandCursor);
    m_check->setStyleSheet(
        QStringLiteral("\t\tQCheckBox{color:#999999;font:14px;spacing:8px;border:0px;margin:4px 4px 4px 4px;}"
                       "\t\tQCheckBox::indicator{width:16px; height:16px;}"
                       "\t\tQCheckBox::indicator::unchecked{border-image:url(:/Resources/mine/radio_unchecked.png);}"
                       "\t\tQCheckBox::indicator::checked{border-image:url(:/Resources/mine/radio_checked.png);}"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_check);
    // toggled also fires on setChecked(), so setting the box from code through checkBox() sends
    // sgChecked() if the state changes.
    connect(m_check, &QCheckBox::toggled, this, &CScreenshotOption::slotOnChecked);
    // The width comes from the size hint, so this has to follow the text and the style sheet,
    // which sets font, spacing and margin.
    setFixedSize(m_check->sizeHint().width(), 26);
}

void CScreenshotOption::slotOnChecked(bool checked)
{
    emit sgChecked(checked);
}

bool CScreenshotOption::event(QEvent* event)
{
    if (event->type() == QEvent::WinIdChange && !m_shadow.GetHWND()) {
        m_shadow.Create(this);
        m_shadow.SetDarkness(30);
        m_shadow.SetSharpness(10);
        m_shadow.SetSize(5);
        m_shadow.SetPosition(0, 2);
    }
    return QFrame::event(event);
}
