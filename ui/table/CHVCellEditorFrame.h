#pragma once

#include <QFrame>

class QVBoxLayout;

// The pop-up window below a cell editor that holds its choices.
class CHVCellEditorFrame : public QFrame
{
    Q_OBJECT

public:
    explicit CHVCellEditorFrame(QWidget* parent = nullptr);

    void addWidget2Layout(QWidget* widget);
    void transferFocus2Editor();

private:
    QVBoxLayout* m_layout = nullptr;
};
