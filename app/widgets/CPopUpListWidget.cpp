#include "CPopUpListWidget.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QKeyEvent>

CPopUpListWidget::CPopUpListWidget(QWidget* parent)
    : QListWidget(parent)
{
    setObjectName(QStringLiteral("listwidget"));
    connect(this, &QListWidget::itemClicked, this, &CPopUpListWidget::onListItemClicked);
}

void CPopUpListWidget::onListItemClicked(QListWidgetItem* item)
{
    emit sg_popReturnKey(row(item));
}

void CPopUpListWidget::keyPressEvent(QKeyEvent* event)
{
    const int current = currentRow();
    switch (event->key()) {
    case Qt::Key_Up:
        if (current == 0) {
            clearSelection();
            emit sg_popUpKey();
        }
        break;
    case Qt::Key_Down:
        if (current != count() - 1)
            selectRow(current + 1);
        return;
    case Qt::Key_Return:
        emit sg_popReturnKey(current);
        break;
    default:
        break;
    }
    QAbstractItemView::keyPressEvent(event);
}

void CPopUpListWidget::selectRow(int row)
{
    if (row < 0 || row >= count()) {
        clearSelection();
        return;
    }
    QListWidgetItem* it = item(row);
    it->setSelected(true);
    setCurrentItem(it);
}

void CPopUpListWidget::clearItems()
{
    while (count() > 0) {
        QListWidgetItem* it = item(0);
        QWidget* widget = itemWidget(it);
        removeItemWidget(it);
        delete widget;
        delete takeItem(0);
    }
}

int CPopUpListWidget::firstSelectedRow() const
{
    const QItemSelectionModel* selection = selectionModel();
    if (!selection)
        return -1;
    const QModelIndexList rows = selection->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}
