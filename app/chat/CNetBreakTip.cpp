#include "CNetBreakTip.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace {

constexpr auto kErrorIcon
    = ".QLabel{border-image:url(:/Resources/login/loginerror.png);border:0px;margin:5px 0px 5px 0px;}";
constexpr auto kSuccessIcon
    = ".QLabel{border-image:url(:/Resources/login/loginsuccess.png);border:0px;margin:5px 0px 5px 0px;}";

} // namespace

CNetBreakTip::CNetBreakTip(QWidget* parent)
    : QFrame(parent)
{
    setStyleSheet(QStringLiteral("CNetBreakTip{border:0px;background-color:#9aa1ab;}"));
    setFixedHeight(30);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(20, 30);
    m_icon->setStyleSheet(QLatin1String(kErrorIcon));
    m_text = new QLabel(this);
    m_text->setFixedHeight(30);
    m_text->setStyleSheet(
        QStringLiteral(".QLabel{margin:0px 0px 0px 2px;border:0px; background:transparent;color:#ffffff;font:14px;}"));
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::close);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(0);
    layout->addWidget(m_icon);
    layout->addWidget(m_text);
    layout->addStretch();
}

void CNetBreakTip::setState(int state)
{
    if (state == 0)
        m_icon->setStyleSheet(QLatin1String(kErrorIcon));
    else if (state == 1)
        m_icon->setStyleSheet(QLatin1String(kSuccessIcon));
}

void CNetBreakTip::setText(const QString& text)
{
    m_text->setText(text);
    show();
}

QString CNetBreakTip::text() const
{
    return m_text->text();
}

void CNetBreakTip::startTimer(int msecs)
{
    m_timer->start(msecs);
}

void CNetBreakTip::stopTimer()
{
    m_timer->stop();
}

bool CNetBreakTip::isTimerActive() const
{
    return m_timer->isActive();
}

QString CNetBreakTip::iconStyle() const
{
    return m_icon->styleSheet();
}

void CNetBreakTip::closeEvent(QCloseEvent* event)
{
    m_timer->stop();
    QFrame::closeEvent(event);
}
