#include "MainWindowShadow.h"

void MainWindowShadow::create(QWidget* window)
{
    m_shadow.Create(window);
    m_shadow.SetDarkness(50);
    m_shadow.SetSharpness(20);
    m_shadow.SetSize(10);
    m_shadow.SetPosition(0, 2);
    m_created = true;
}

void MainWindowShadow::update()
{
    if (m_created)
        m_shadow.Update();
}
