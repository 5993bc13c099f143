/*
 * Shows title and text pairs as rich text in a frameless tool-tip window. Each call of
 * setExplainItems rebuilds the HTML, measures the body label and fits the arrow and the window to
 * that size.
 */
#include "CExplainWhatthisWnd.h"

#include <QLabel>

CExplainWhatthisWnd::CExplainWhatthisWnd(QWidget* parent)
    : QFrame(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
}

void CExplainWhatthisWnd::setExplainItems(const QList<QStringList>& items)
{
    // The labels are made on the first call and reused afterwards, so bodyLabel() and arrowLabel()
    // return null until then.
    if (!m_body) {
        m_body = new QLabel(this);
        m_body->setStyleSheet(QStringLiteral(".QLabel{border:0px;border-radius:2px;background:#323335;color:#ffffff;"
                                             "padding:12px 10px 0px 13px;}"));
        m_arrow = new QLabel(this);
        m_arrow->setStyleSheet(QStringLiteral(".QLabel{border-image:url(:/Resources/mine/triangle_top.png)}"));
        m_arrow->setFixedSize(12, 9);
    }
    QString html;
    for (const QStringList& item : items) {
        // value() gives an empty string for a missing entry, so an item with only a title is
        // accepted.
        const QString title = item.value(0);
        const QString text = item.value(1);
        html += QStringLiteral("<p>")
            + QStringLiteral("<div style=\" font-size:14px;margin-bottom:2px;margin-top:2px;\">%1<div>").arg(title)
            + QStringLiteral("<div style=\" font-size:12px;\">%1<div>").arg(text) + QStringLiteral("</p>");
    }
    m_body->setText(QStringLiteral("<html><head/><body>%1</body></html>").arg(html));
    const QSize hint = m_body->sizeHint();
    m_body->setGeometry(0, 9, hint.width(), hint.height());
    // Centres the arrow over the body, which starts at y 9, just below it. A body 200 wide puts
    // the arrow at x 94.
    m_arrow->setGeometry((hint.width() - 12) / 2, 0, 12, 9);
    setFixedSize(hint.width(), hint.height() + 10);
}

void CExplainWhatthisWnd::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
}
