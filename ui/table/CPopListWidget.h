#pragma once

#include <QListWidget>

class CHVCellEditor;

// A list of choices in a cell editor's pop-up.
class CPopListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit CPopListWidget(CHVCellEditor* editor, QWidget* parent = nullptr);

signals:
    void popUpKey();
    void popReturnKey(int selection);

public slots:
    void onListItemClicked(QListWidgetItem* item);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CHVCellEditor* m_editor;
};
