#pragma once

#include <QListWidget>

// The list inside a pop-up: Up and Down move the selection, Return and clicks
// report the chosen row, and Up on the first row hands the focus back.
class CPopUpListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit CPopUpListWidget(QWidget* parent = nullptr);

    // Selects and makes current the row, or clears the selection when the row
    // does not exist.
    void selectRow(int row);
    // Removes every row with its item widget.
    void clearItems();
    int firstSelectedRow() const;

signals:
    void sg_popUpKey();
    void sg_popReturnKey(int selection);

public slots:
    void onListItemClicked(QListWidgetItem* item);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
