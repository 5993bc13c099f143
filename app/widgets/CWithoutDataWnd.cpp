/*
 * Passes the parent on to QWidget and adds no behaviour.
 */
#include "CWithoutDataWnd.h"

CWithoutDataWnd::CWithoutDataWnd(QWidget* parent)
    : QWidget(parent)
{
}

CWithoutDataWnd::~CWithoutDataWnd() = default;
