#include "CComboBoxCommon.h"

#include <QListWidget>

CComboBoxCommon::CComboBoxCommon(QWidget* parent)
    : QComboBox(parent)
{
    m_list = new QListWidget(this);
    setModel(m_list->model());
    setView(m_list);
}
