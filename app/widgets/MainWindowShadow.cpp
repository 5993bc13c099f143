#include "MainWindowShadow.h"

void MainWindowShadow::create(QWidget* window)
{
    m_shadow.Create(window);
    m_shadow.SetDarkness(50);
    m_shadow.SetSharpness(20);
    m_shadow.SetSize(10);
    m_shadow.SetPosition(0, 2);
}

void MainWindowShadow::update()
{
    // Nothing until create has made the shadow's window.
    m_shadow.Update();
}
