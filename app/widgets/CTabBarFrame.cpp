/*
 * Passes the parent on to QFrame and adds no behaviour.
 */
#include "CTabBarFrame.h"

CTabBarFrame::CTabBarFrame(QWidget* parent)
    : QFrame(parent)
{
}
