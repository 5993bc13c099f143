#pragma once

#include "CLineEditSearch.h"

// The search field without an icon while it is empty.
class CLineEditClear : public CLineEditSearch
{
public:
    explicit CLineEditClear(QWidget* parent = nullptr);
};
