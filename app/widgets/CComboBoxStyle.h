#pragma once

#include "CComboBoxCommon.h"

#include <QListWidget>

// A combo box whose drop-down list takes the given style sheet.
template <const char* qss> class CComboBoxStyle : public CComboBoxCommon
{
public:
    explicit CComboBoxStyle(QWidget* parent = nullptr)
        : CComboBoxCommon(parent)
    {
        listWidget()->setStyleSheet(QString::fromLatin1(qss));
    }
};
