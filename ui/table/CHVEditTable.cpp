#include "CHVEditTable.h"

#include "CHVCellEditor.h"
#include "CPopListWidget.h"
#include "CPopTableWidget.h"
#include "HVUiHelper.h"

#include <QDoubleValidator>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>

namespace {
constexpr int kPriceColumn = 3;
constexpr int kQuantityColumn = 4;
} // namespace

CHVEditTable::CHVEditTable(int rows, int columns, QWidget* parent)
    : QTableWidget(rows, columns, parent)
{
    connect(this, &QTableWidget::cellClicked, this, &CHVEditTable::onCellClicked);
}

CHVEditTable::CHVEditTable(QWidget* parent)
    : QTableWidget(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QTableWidget::cellClicked, this, &CHVEditTable::onCellClicked);
    connect(this, &QTableWidget::cellDoubleClicked, this, &CHVEditTable::onCellDoubleClicked);
}

CHVEditTable::~CHVEditTable()
{
    // Editors still waiting for their deletion must not report back.
    const QList<CHVCellEditor*> editors = findChildren<CHVCellEditor*>();
    for (CHVCellEditor* editor : editors)
        editor->setTable(nullptr);
}

bool CHVEditTable::isEditableColumn(int column) const
{
    return column >= 0 && column != columnCount() - 1 && column != 1 && column != 2 && column != 5;
}

void CHVEditTable::onCellClicked(int, int)
{
}

void CHVEditTable::onCellPressed(int, int)
{
}

void CHVEditTable::onCellDoubleClicked(int, int column)
{
    if (isEditableColumn(column))
        beginEdit();
}

void CHVEditTable::keyPressEvent(QKeyEvent* event)
{
    if (!event->text().isEmpty()) {
        if (!isEditableColumn(currentColumn()))
            return;
        beginEdit();
    }
    QAbstractItemView::keyPressEvent(event);
}

void CHVEditTable::beginEdit()
{
    if (m_editor)
        endEdit(m_editor->text());
    const int row = currentRow();
    const int column = currentColumn();
    if (row < 0 || column < 0 || cellWidget(row, column))
        return;

    CHVCellEditor* editor = newEditor(column);
    if (!editor)
        return;
    if (column == kPriceColumn) {
        auto* validator = new QDoubleValidator(editor);
        validator->setBottom(0);
        validator->setDecimals(2);
        editor->setValidator(validator);
    } else if (column == kQuantityColumn) {
        auto* validator = new QIntValidator(editor);
        validator->setBottom(0);
        editor->setValidator(validator);
    }
    editor->setCell(row, column);
    editor->setTable(this);
    setCellWidget(row, column, editor);
    QTableWidgetItem* cell = item(row, column);
    editor->setText(cell ? cell->text() : QString());
    m_editor = editor;
    editor->onBeginEdit();
}

void CHVEditTable::endEdit(const QString& text)
{
    if (!m_editor)
        return;
    onEndEditSetData(m_editor->row(), m_editor->column(), text, m_editor->popRow());
    cancelEdit();
}

void CHVEditTable::cancelEdit()
{
    CHVCellEditor* editor = m_editor;
    if (!editor)
        return;
    // Forget the editor first: removing it moves the focus away, and its
    // focus-out handler would end the same edit again.
    m_editor = nullptr;
    editor->onEndEdit();
    m_editorDestroyed = false;
    removeCellWidget(editor->row(), editor->column());
    if (!m_editorDestroyed && m_disposeAtOnce) {
        delete editor;
        m_disposeAtOnce = false;
    }
    setFocus();
}

void CHVEditTable::onEndEditSetData(int row, int column, const QString& text, int)
{
    QTableWidgetItem* cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        setItem(row, column, cell);
    }
    cell->setText(text);
    cell->setToolTip(PlainToolTip(text));
}

void CHVEditTable::onTab(int row, int column)
{
    if (column + 1 < columnCount())
        setCurrentCell(row, column + 1);
    else
        setCurrentCell(row + 1, 0);
}

void CHVEditTable::onReturn(int row, int column)
{
    if (column + 1 < columnCount()) {
        setCurrentCell(row, column + 1);
        return;
    }
    if (row + 1 >= rowCount())
        insertRow(rowCount());
    setCurrentCell(row + 1, 0);
}

CHVCellEditor* CHVEditTable::newEditor(int)
{
    return new CHVCellEditor(this);
}

void CHVEditTable::doFilterPopup(int, const QString&, CHVCellEditor*)
{
}

CHVCellEditor* CHVEditTable::newPopListEditor(const QStringList& items, int triggerLength)
{
    auto* editor = new CHVCellEditor(this);
    auto* list = new CPopListWidget(editor);
    list->setObjectName(QStringLiteral("list"));
    list->addItems(items);
    editor->setPopContent(list, QSize(list->minimumWidth(), list->minimumHeight()));
    editor->setTriggerLength(triggerLength);
    connect(list, &CPopListWidget::popUpKey, editor, &CHVCellEditor::onPopUpKey);
    connect(list, &CPopListWidget::popReturnKey, editor, &CHVCellEditor::onPopReturnKey);
    return editor;
}

CHVCellEditor* CHVEditTable::newPopTableEditor(const QStringList& headers, int* const, int triggerLength)
{
    auto* editor = new CHVCellEditor(this);
    auto* table = new CPopTableWidget(editor);
    table->setObjectName(QStringLiteral("table"));
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (table->columnCount() < headers.size())
        table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    editor->setPopContent(table, QSize(440, 31));
    editor->setTriggerLength(triggerLength);
    connect(table, &CPopTableWidget::popUpKey, editor, &CHVCellEditor::onPopUpKey);
    connect(table, &CPopTableWidget::popReturnKey, editor, &CHVCellEditor::onPopReturnKey);
    return editor;
}
