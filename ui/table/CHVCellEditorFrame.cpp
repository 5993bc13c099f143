#include "CHVCellEditorFrame.h"

#include <QVBoxLayout>

CHVCellEditorFrame::CHVCellEditorFrame(QWidget* parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setStyleSheet(QStringLiteral(".QFrame{border:0px solid #cecece;background-color:#ffffff}"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void CHVCellEditorFrame::addWidget2Layout(QWidget* widget)
{
    m_layout->addWidget(widget);
}

void CHVCellEditorFrame::transferFocus2Editor()
{
    if (parentWidget())
        parentWidget()->window()->activateWindow();
}
