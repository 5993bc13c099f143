#pragma once

#include "CHVCellEditorFrame.h"

#include <QLineEdit>
#include <QPointer>
#include <QSize>

class CHVEditTable;
class QListWidgetItem;

// The line edit that a CHVEditTable opens in a cell; it can drop a pop-up of
// choices below itself.
class CHVCellEditor : public QLineEdit
{
    Q_OBJECT

public:
    explicit CHVCellEditor(QWidget* parent = nullptr);
    ~CHVCellEditor() override;

    virtual QWidget* getPop();

    void onBeginEdit();
    void onEndEdit();
    void doPop();
    void doEndEdit(bool cancel);
    void selectPopRow(int row);
    void setPopHeight(int height);
    void setValue(const QString& value);
    QString value() const;
    void setTriggerLength(int length);
    int triggerLength() const { return m_triggerLength; }
    QWidget* getPopWidget() const { return m_pop; }
    CHVEditTable* ownTable() const;
    CHVCellEditorFrame* popFrame() const { return m_frame; }
    int popRow() const { return m_popRow; }
    int row() const { return m_row; }
    int column() const { return m_column; }
    QSize popSize() const { return m_popSize; }

    void setCell(int row, int column);
    void setTable(CHVEditTable* table);
    void setPopContent(QWidget* content, const QSize& size);

public slots:
    void onTextChanged(const QString& text);
    void onListItemClicked(QListWidgetItem* item);
    void onListItemEntered(QListWidgetItem* item);
    void onPopUpKey();
    void onPopReturnKey(int selection);
    void onClosePopup();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showPopup();
    int popRowCount() const;

    int m_row = -1;
    int m_column = -1;
    int m_popRow = -1;
    int m_triggerLength = 0;
    QPointer<QWidget> m_pop;
    QPointer<CHVEditTable> m_table;
    QPointer<CHVCellEditorFrame> m_frame;
    QSize m_popSize;
    QMetaObject::Connection m_closePopupConnection;
};
