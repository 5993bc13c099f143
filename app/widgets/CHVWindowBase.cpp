/*
 * Carries out the window operations on the widget itself through its window state or close(); by
 * default smartLayout does nothing and getAttachedWindow returns null.
 */
#include "CHVWindowBase.h"

CHVWindowBase::CHVWindowBase(QWidget* parent)
    : CHVTriggerFrame(parent)
{
}

CHVWindowBase::~CHVWindowBase() = default;

void CHVWindowBase::minimizeWindow()
{
    setWindowState(Qt::WindowMinimized);
}

void CHVWindowBase::maximizeWindow()
{
    setWindowState(Qt::WindowMaximized);
}

void CHVWindowBase::restoreWindow()
{
    setWindowState(Qt::WindowNoState);
}

void CHVWindowBase::closeWindow()
{
    QWidget::close();
}

void CHVWindowBase::smartLayout()
{
}

QWidget* CHVWindowBase::getAttachedWindow()
{
    return nullptr;
}
