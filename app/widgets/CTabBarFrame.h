#pragma once

#include <QFrame>

// A plain frame for tab bars.
class CTabBarFrame : public QFrame
{
public:
    explicit CTabBarFrame(QWidget* parent = nullptr);
};
