/*
 * Turns clicks and key presses into signals that carry a row number.
 */
#pragma once

#include <QTableWidget>

class CHVCellEditor;

// A table of choices in a cell editor's pop-up.
class CPopTableWidget : public QTableWidget
{
    Q_OBJECT

public:
    explicit CPopTableWidget(CHVCellEditor* editor, QWidget* parent = nullptr);

signals:
    void popUpKey();
    // selection is -1 when Return is pressed with no current row.
    void popReturnKey(int selection);

public slots:
    void onListItemClicked(QTableWidgetItem* item);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CHVCellEditor* m_editor;
};
