/*
 * Provides a text box that grows with its content and draws its own outline. Text and style
 * changes both lead to onTextChanged(), which fits the widget to the document; hover and focus
 * decide whether paintEvent() adds the outline, and grabText() suppresses it for the picture.
 */
#include "QtTextWidget.h"

#include <QPainter>

QtTextWidget::QtTextWidget(QWidget* parent)
    : QTextEdit(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::NoWrap);
    // Typed text is the user's own, never markup.
    setAcceptRichText(false);
    connect(this, &QTextEdit::textChanged, this, &QtTextWidget::onTextChanged);
}

void QtTextWidget::setTextStyle(int fontSize, const QColor& color)
{
    setStyleSheet(QStringLiteral("QTextEdit{ border:none;background-color:transparent;font: %1pt \"微软雅黑\";"
                                 "color: rgb(%2,%3,%4); }")
                      .arg(fontSize)
                      .arg(color.red())
                      .arg(color.green())
                      .arg(color.blue()));
    // A new font changes the size of the text without emitting textChanged, so the box is fitted
    // by hand.
    onTextChanged();
    m_fontSize = fontSize;
    m_color = color;
}

void QtTextWidget::onTextChanged()
{
    document()->adjustSize();
    const QSizeF s = document()->size();
    int width = int(s.width() + 5);
    int height = int(s.height() + 5);
    // The minimum is applied first and the maximum last. A document 40.6 wide gives 45.6, cut to
    // 45, before the limits.
    width = qMin(qMax(width, minimumWidth()), maximumWidth());
    height = qMin(qMax(height, minimumHeight()), maximumHeight());
    resize(width, height);
}

void QtTextWidget::enterEvent(QEvent* event)
{
    m_hovered = true;
    update();
    QTextEdit::enterEvent(event);
}

void QtTextWidget::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QTextEdit::leaveEvent(event);
}

void QtTextWidget::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    // The outline is painted over the finished text, and left out during a grab even if the box
    // has focus.
    if (m_grabbing || (!hasFocus() && !m_hovered))
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QBrush(Qt::transparent, Qt::SolidPattern));
    // Solid white under dashed black keeps the outline visible on both dark and light pictures.
    painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRect(rect());
    painter.setPen(QPen(Qt::black, 1.5, Qt::DashDotDotLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRect(rect());
}

QPixmap QtTextWidget::grabText()
{
    m_grabbing = true;
    // grab() paints through paintEvent() before it returns, so the flag is needed only around this
    // call.
    const QPixmap picture = grab();
    m_grabbing = false;
    return picture;
}
