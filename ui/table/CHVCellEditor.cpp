#include "CHVCellEditor.h"

#include "CHVCellEditorFrame.h"
#include "CHVEditTable.h"
#include "CHVTriggerFrame.h"
#include "CPopListWidget.h"
#include "CPopTableWidget.h"

#include <QApplication>
#include <QKeyEvent>

CHVCellEditor::CHVCellEditor(QWidget* parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, &CHVCellEditor::onTextChanged);
}

CHVCellEditor::~CHVCellEditor()
{
    if (m_table)
        m_table->m_editorDestroyed = true;
    delete m_pop;
    delete m_frame;
}

QWidget* CHVCellEditor::getPop()
{
    return m_pop;
}

CHVEditTable* CHVCellEditor::ownTable() const
{
    return m_table;
}

void CHVCellEditor::setCell(int row, int column)
{
    m_row = row;
    m_column = column;
}

void CHVCellEditor::setTable(CHVEditTable* table)
{
    m_table = table;
}

void CHVCellEditor::setPopContent(QWidget* content, const QSize& size)
{
    m_pop = content;
    m_popSize = size;
}

void CHVCellEditor::setValue(const QString& value)
{
    setText(value);
}

QString CHVCellEditor::value() const
{
    return text();
}

void CHVCellEditor::setTriggerLength(int length)
{
    m_triggerLength = length;
}

void CHVCellEditor::setPopHeight(int height)
{
    m_popSize.setHeight(height);
    if (m_frame)
        m_frame->resize(m_frame->width(), height);
}

void CHVCellEditor::onBeginEdit()
{
    // A click anywhere on the window that holds the table ends the edit.
    if (auto* trigger = qobject_cast<CHVTriggerFrame*>(window()))
        m_closePopupConnection = connect(trigger, &CHVTriggerFrame::closePopup, this, &CHVCellEditor::onClosePopup);
    setFocus();
    if (m_triggerLength == 0)
        doPop();
}

void CHVCellEditor::onEndEdit()
{
    disconnect(m_closePopupConnection);
}

void CHVCellEditor::onTextChanged(const QString&)
{
    doPop();
}

int CHVCellEditor::popRowCount() const
{
    if (auto* list = qobject_cast<CPopListWidget*>(m_pop))
        return list->count();
    if (auto* table = qobject_cast<CPopTableWidget*>(m_pop))
        return table->rowCount();
    return 0;
}

void CHVCellEditor::doPop()
{
    if (text().length() < m_triggerLength) {
        if (m_frame)
            m_frame->hide();
        return;
    }
    if (!m_frame) {
        QWidget* content = getPop();
        if (!content)
            return;
        m_frame = new CHVCellEditorFrame(window());
        m_frame->addWidget2Layout(content);
        m_frame->resize(m_popSize);
    }
    QRect place(mapToGlobal(QPoint(0, height())), m_frame->size());
    if (place.width() < width())
        place.setWidth(width());
    m_frame->setGeometry(place);
    showPopup();
}

void CHVCellEditor::showPopup()
{
    if (m_table)
        m_table->doFilterPopup(m_column, text(), this);
    if (m_frame && popRowCount() > 0 && m_frame->isHidden()) {
        m_frame->show();
        window()->activateWindow();
    }
}

void CHVCellEditor::selectPopRow(int row)
{
    if (auto* table = qobject_cast<CPopTableWidget*>(m_pop)) {
        if (row >= 0 && row < table->rowCount()) {
            table->setCurrentCell(row, 0);
            table->selectRow(row);
        } else {
            table->clearSelection();
        }
    } else if (auto* list = qobject_cast<CPopListWidget*>(m_pop)) {
        if (list->count() > 0) {
            list->setCurrentRow(0);
            list->item(0)->setSelected(true);
        } else {
            list->clearSelection();
        }
    }
}

bool CHVCellEditor::event(QEvent* event)
{
    // Tab ends the edit instead of moving the focus.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CHVCellEditor::keyPressEvent(QKeyEvent* event)
{
    QPointer<CHVEditTable> table = m_table;
    const int row = m_row;
    const int column = m_column;
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Cancel:
        if (table)
            table->cancelEdit();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_popRow = -1;
        if (m_frame)
            m_frame->hide();
        if (table) {
            table->endEdit(text());
            if (event->key() == Qt::Key_Tab)
                table->onTab(row, column);
            else
                table->onReturn(row, column);
        }
        return;
    case Qt::Key_Down:
        if (m_frame && m_frame->isVisible() && m_pop) {
            m_frame->activateWindow();
            m_pop->setFocus();
            selectPopRow(0);
            return;
        }
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void CHVCellEditor::focusOutEvent(QFocusEvent*)
{
    // Moving into the pop-up keeps the edit going.
    if (m_frame && m_frame->isActiveWindow()) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == m_frame || m_frame->isAncestorOf(focus)))
            return;
    }
    m_popRow = -1;
    doEndEdit(false);
}

void CHVCellEditor::doEndEdit(bool cancel)
{
    if (m_frame) {
        if (m_frame->isVisible()) {
            m_popRow = -1;
            if (auto* view = qobject_cast<QAbstractItemView*>(m_pop)) {
                const QModelIndexList selected = view->selectionModel()->selectedIndexes();
                if (!selected.isEmpty())
                    m_popRow = selected.first().row();
            }
            m_frame->hide();
        } else {
            m_popRow = -1;
        }
    }
    if (!m_table)
        return;
    if (cancel)
        m_table->cancelEdit();
    else
        m_table->endEdit(text());
}

void CHVCellEditor::onListItemClicked(QListWidgetItem* item)
{
    if (item)
        setText(item->text());
    doEndEdit(false);
}

void CHVCellEditor::onListItemEntered(QListWidgetItem*)
{
}

void CHVCellEditor::onPopUpKey()
{
    window()->activateWindow();
    setFocus();
}

void CHVCellEditor::onPopReturnKey(int selection)
{
    m_popRow = selection;
    if (m_frame)
        m_frame->hide();
    if (m_table)
        m_table->endEdit(text());
}

void CHVCellEditor::onClosePopup()
{
    if (m_table)
        m_table->m_disposeAtOnce = true;
    doEndEdit(false);
}
