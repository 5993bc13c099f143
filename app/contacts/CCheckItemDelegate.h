#pragma once

#include "CSelectItemDelegate.h"

// Check boxes in a table column.
class CCheckItemDelegate : public CSelectItemDelegate
{
    Q_OBJECT

public:
    explicit CCheckItemDelegate(QObject* parent = nullptr);
};
