#include "CRiskTip.h"

#include "HVUiHelper.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

CRiskTip::CRiskTip(QWidget* parent)
    : QFrame(parent)
{
    setStyleSheet(QStringLiteral("CRiskTip{border:0px;background-color:#FFE680;}"));
    setMinimumHeight(30);
    m_title = new QLabel(this);
    m_title->setStyleSheet(QStringLiteral(".QLabel{font:bold;}"));
    m_title->setTextFormat(Qt::PlainText);
    m_text = new QLabel(this);
    // Names of files and server texts: never guessed as rich text.
    m_text->setTextFormat(Qt::PlainText);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::close);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addWidget(m_text);
    layout->addStretch();
}

void CRiskTip::setTipText(const QString& title, const QString& text)
{
    m_title->setText(title);
    m_text->setText(text);
    m_text->setToolTip(PlainToolTip(GetBreakText(text, 30)));
    show();
}

void CRiskTip::startTimer(int msecs)
{
    m_timer->start(msecs);
}

void CRiskTip::closeEvent(QCloseEvent* event)
{
    m_timer->stop();
    QFrame::closeEvent(event);
}
