#pragma once

#include <QTableWidget>

class CHVCellEditor;

// A table that is typed into: an editor (a line edit, optionally with a
// pop-up list or table of choices) opens in the current cell and writes its
// text back when the edit ends.
class CHVEditTable : public QTableWidget
{
    Q_OBJECT

public:
    CHVEditTable(int rows, int columns, QWidget* parent = nullptr);
    explicit CHVEditTable(QWidget* parent = nullptr);
    ~CHVEditTable() override;

    CHVCellEditor* newPopListEditor(const QStringList& items, int triggerLength);
    CHVCellEditor* newPopTableEditor(const QStringList& headers, int* const widths, int triggerLength);

    CHVCellEditor* currentEditor() const { return m_editor; }

public slots:
    virtual void beginEdit();
    virtual void cancelEdit();
    virtual void endEdit(const QString& text);
    virtual void onTab(int row, int column);
    virtual void onReturn(int row, int column);
    virtual CHVCellEditor* newEditor(int column);
    virtual void onEndEditSetData(int row, int column, const QString& text, int popRow);
    virtual void doFilterPopup(int column, const QString& text, CHVCellEditor* editor);

    void onCellClicked(int row, int column);
    void onCellPressed(int row, int column);
    void onCellDoubleClicked(int row, int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Columns 1, 2, 5 and the last one are never edited.
    bool isEditableColumn(int column) const;

private:
    friend class CHVCellEditor;

    CHVCellEditor* m_editor = nullptr;
    bool m_editorDestroyed = false;
    bool m_disposeAtOnce = false;
};
