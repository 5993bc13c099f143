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

void CHVCellEditorFrame::setLayout(QVBoxLayout* layout)
{
    if (!layout || layout == m_layout)
        return;
    if (layout->parent() && layout->parent() != this) {
        qWarning("CHVCellEditorFrame::setLayout: the layout belongs to another widget");
        return;
    }
    QList<QWidget*> widgets;
    if (m_layout) {
        while (QLayoutItem* item = m_layout->takeAt(0)) {
            if (item->widget())
                widgets << item->widget();
            delete item;
        }
        delete m_layout;
    }
    QFrame::setLayout(layout);
    m_layout = layout;
    for (QWidget* widget : qAsConst(widgets))
        m_layout->addWidget(widget);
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
