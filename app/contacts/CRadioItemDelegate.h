#pragma once

#include "CSelectItemDelegate.h"

// Single-choice marks in a table column.
class CRadioItemDelegate : public CSelectItemDelegate
{
    Q_OBJECT

public:
    explicit CRadioItemDelegate(QObject* parent = nullptr);
};
