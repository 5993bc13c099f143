/*
 * Reports the chosen row by click or Return key and keeps the columns filling the view's width.
 */
#include "CPopTableWidget.h"

#include <QKeyEvent>

namespace {
// Pixels for each column but the first.
constexpr int kOtherColumnWidth = 70;
}

CPopTableWidget::CPopTableWidget(CHVCellEditor* editor, QWidget* parent)
    : QTableWidget(parent)
    , m_editor(editor)
{
    connect(this, &QTableWidget::itemClicked, this, &CPopTableWidget::onListItemClicked);
}

void CPopTableWidget::onListItemClicked(QTableWidgetItem* item)
{
    if (item)
        emit popReturnKey(item->row());
}

void CPopTableWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up && currentRow() == 0) {
        clearSelection();
        emit popUpKey();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit popReturnKey(currentRow());
    }
    QAbstractItemView::keyPressEvent(event);
}

void CPopTableWidget::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    const int columns = columnCount();
    for (int c = 1; c < columns; ++c)
        setColumnWidth(c, kOtherColumnWidth);
    // With three columns and a viewport 300 wide, column 0 gets 300 - 70 * 2 = 160. With no
    // columns or no room left, no width is set for it.
    const int first = viewport()->width() - kOtherColumnWidth * (columns - 1);
    if (columns > 0 && first > 0)
        setColumnWidth(0, first);
}
