/*
 * Creates and edits text boxes over the selection, with at most one, m_box, being edited at a
 * time. A box becomes m_box through a click on free space or by gaining the focus, which
 * eventFilter watches for. Whenever editing moves on, finishText must run while m_box still names
 * the old box, since it discards that box if blank. enter and leave switch mouse input to the
 * layers and the link to the palette on and off.
 */
#include "AddTextState.h"

#include "QtPaletteWidget.h"
#include "QtScreenshot.h"
#include "QtTextWidget.h"
#include "ScreenshotContext.h"
#include "ScreenshotCursors.h"

#include <QEvent>
#include <QMouseEvent>

void AddTextState::mousePress(QMouseEvent* event)
{
    const QRect selection = *m_context->selection();
    if (event->buttons() == Qt::NoButton || !selection.contains(event->pos()))
        return;
    if (m_box) {
        endEditing();
        return;
    }
    const QPoint p = event->pos();
    auto* box = new QtTextWidget(m_context->window());
    box->installEventFilter(this);
    const QSize maximum(selection.right() - p.x(), selection.bottom() - p.y());
    // Near the edge the minimum shrinks with the space left: with the selection's right at 399 and
    // a click at x = 380, the maximum width is 19, so the minimum is 19, not 25.
    const QSize minimum(qMin(maximum.width(), 25), qMin(maximum.height(), 40));
    box->setMaximumSize(maximum);
    box->setMinimumSize(minimum);
    box->setGeometry(QRect(p, minimum));
    // This must come before setFocus(): the focus event makes eventFilter copy the box's style
    // back into the palette, which would otherwise overwrite the user's choice.
    if (const QtPaletteWidget* palette = m_context->palette())
        box->setTextStyle(palette->fontSize(), palette->currentColor());
    box->raise();
    box->show();
    box->setFocus(Qt::OtherFocusReason);
    m_box = box;
    m_context->layers()->append(box);
}

// Blank means empty or only white space. A box with text is left in place.
void AddTextState::finishText()
{
    if (!m_box || !m_box->toPlainText().trimmed().isEmpty())
        return;
    QtTextWidget* blank = m_box;
    m_context->layers()->removeOne(blank);
    blank->setParent(nullptr);
    // Deletion waits for the event loop because this can run inside a focus event. Until then
    // m_box stays non-null, so callers must reassign it.
    blank->deleteLater();
}

void AddTextState::endEditing()
{
    finishText();
    if (m_box)
        m_box->clearFocus();
    m_box = nullptr;
}

void AddTextState::reset()
{
    m_box = nullptr;
}

void AddTextState::enter()
{
    for (QWidget* layer : *m_context->layers()) {
        // Compares the exact class, so subclasses are not matched. Boxes that take the mouse again
        // can be clicked to resume editing.
        if (layer && layer->metaObject() == &QtTextWidget::staticMetaObject)
            layer->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    // Dropping any earlier connection first keeps a repeated enter() from connecting twice.
    QObject::disconnect(m_paletteConnection);
    if (QtPaletteWidget* palette = m_context->palette()) {
        m_paletteConnection = connect(
            palette, &QtPaletteWidget::sizeOrColorChanged, this, &AddTextState::onFontSizeOrColorChanged);
    }
}

void AddTextState::leave()
{
    // Done before the loop, since it may remove a blank box from the layer list.
    if (m_box)
        endEditing();
    for (QWidget* layer : *m_context->layers()) {
        if (layer)
            layer->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    QObject::disconnect(m_paletteConnection);
}

QCursor AddTextState::cursor()
{
    return crosshairCursor();
}

void AddTextState::onFontSizeOrColorChanged()
{
    const QtPaletteWidget* palette = m_context->palette();
    if (m_box && palette)
        m_box->setTextStyle(palette->fontSize(), palette->currentColor());
}

bool AddTextState::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QtTextWidget*>(watched);
    if (event->type() == QEvent::FocusIn && box && box != m_box) {
        const auto layers = m_context->layers();
        const int index = layers->indexOf(box);
        // A box fresh from mousePress gets the focus before it joins the list, so the index can be
        // -1. Otherwise it trades places with the last layer: focusing A in A, B, C gives C, B, A.
        if (index >= 0 && !layers->isEmpty())
            layers->swapItemsAt(index, layers->size() - 1);
        box->raise();
        finishText();
        m_box = box;
        if (QtPaletteWidget* palette = m_context->palette()) {
            palette->setCurrentColor(box->textColor());
            palette->setFontSize(box->fontSize());
        }
        if (QtScreenshot* window = m_context->window())
            window->repaint();
    }
    // The event is only observed: the base returns false, so the box still handles its own focus
    // change.
    return QObject::eventFilter(watched, event);
}
