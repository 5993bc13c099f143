/*
 * Reports a choice made by click or Return key: the text goes to the editor first, then
 * popReturnKey() carries the row, so listeners find the editor already filled.
 */
#include "CPopListWidget.h"

#include "CHVCellEditor.h"

#include <QKeyEvent>

CPopListWidget::CPopListWidget(CHVCellEditor* editor, QWidget* parent)
    : QListWidget(parent)
    , m_editor(editor)
{
    connect(this, &QListWidget::itemClicked, this, &CPopListWidget::onListItemClicked);
}

void CPopListWidget::onListItemClicked(QListWidgetItem* item)
{
    if (!item)
        return;
    if (m_editor)
        m_editor->setText(item->text());
    emit popReturnKey(row(item));
}

void CPopListWidget::keyPressEvent(QKeyEvent* event)
{
    // Up on the first row has nowhere to go in the list, so popUpKey() hands it on.
    if (event->key() == Qt::Key_Up && currentRow() == 0) {
        clearSelection();
        emit popUpKey();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_editor && currentItem())
            m_editor->setText(currentItem()->text());
        emit popReturnKey(currentRow());
    }
    QAbstractItemView::keyPressEvent(event);
}
