#pragma once

#include <QWidget>

// The common base of the placeholders a page shows while it has nothing to list.
class CWithoutDataWnd : public QWidget
{
public:
    explicit CWithoutDataWnd(QWidget* parent = nullptr);
    ~CWithoutDataWnd() override;
};
