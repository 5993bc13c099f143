#pragma once

#include <QPushButton>

// A tab button with a small delete button at its right edge.
class CTabBarButton : public QPushButton
{
public:
    explicit CTabBarButton(QWidget* parent = nullptr);

    QPushButton* deleteButton() const { return m_delete; }

private:
    QPushButton* m_delete = nullptr;
};
