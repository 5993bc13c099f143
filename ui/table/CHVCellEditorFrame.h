#pragma once

#include <QFrame>

class QVBoxLayout;

// The pop-up window below a cell editor that holds its choices.
class CHVCellEditorFrame : public QFrame
{
    Q_OBJECT

public:
    explicit CHVCellEditorFrame(QWidget* parent = nullptr);

    // Makes layout the frame's layout in place of the current one; the
    // widgets already placed move over to it in their order.
    void setLayout(QVBoxLayout* layout);
    void addWidget2Layout(QWidget* widget);
    void transferFocus2Editor();

private:
    QVBoxLayout* m_layout = nullptr;
};
