/*
 * Covers its parent with a tinted snapshot of it. Showing the overlay or resizing the parent while
 * it is visible leads to refresh, which takes a new picture; paintEvent draws that and lays the
 * colour over it.
 */
#include "QLightBoxWidget.h"

#include <QChildEvent>
#include <QPainter>

QLightBoxWidget::QLightBoxWidget(QWidget* parent, bool followTopWidget)
    : QWidget(parent)
    , m_color(QStringLiteral("silver"))
{
    m_color.setAlpha(220);
    if (parent && followTopWidget) {
        QWidget* top = parent;
        while (top->parentWidget())
            top = top->parentWidget();
        setParent(top);
    }
    // The filter goes on the final parent, after any move to the top widget.
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    setVisible(false);
}

void QLightBoxWidget::setOverlayColor(const QColor& color)
{
    m_color = color;
}

bool QLightBoxWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::ChildAdded) {
            auto* child = static_cast<QChildEvent*>(event)->child();
            if (child != this && child->isWidgetType()) {
                // Taken off and put back, so that it stays above the new child.
                QWidget* covered = parentWidget();
                // setParent hides a widget, so the visibility is saved and restored. Putting the
                // overlay back raises ChildAdded again, which the child != this test ignores.
                const bool visible = isVisible();
                setParent(nullptr);
                setParent(covered);
                setVisible(visible);
            }
        } else if (event->type() == QEvent::Resize && isVisible()) {
            refresh();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QLightBoxWidget::refresh()
{
    if (m_refreshing || !parentWidget())
        return;
    // show() below leads to showEvent and back here; the flag ends that recursion.
    m_refreshing = true;
    // Hidden first, or the grab would contain the overlay itself.
    hide();
    resize(parentWidget()->size());
    m_snapshot = parentWidget()->grab(QRect(QPoint(0, 0), QSize(-1, -1)));
    show();
    m_refreshing = false;
}

void QLightBoxWidget::showEvent(QShowEvent* event)
{
    refresh();
    QWidget::showEvent(event);
}

void QLightBoxWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), m_snapshot);
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect(), m_color);
    painter.end();
    QWidget::paintEvent(event);
}
