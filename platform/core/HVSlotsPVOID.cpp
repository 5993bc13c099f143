/*
 * Forwards one pointer to a plain function; on_action deletes the receiver, so it must be
 * heap-allocated.
 */
#include "HVSlotsPVOID.h"

#include <QDebug>

HVSlotsPVOID::~HVSlotsPVOID()
{
    qDebug() << "HVSlotsNoParameters released";
}

void HVSlotsPVOID::setFunc(Func func)
{
    m_func = func;
}

void HVSlotsPVOID::on_action(void* p)
{
    if (m_func)
        m_func(p);
    delete this;
}
