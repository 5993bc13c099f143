/*
 * Constructs the signal carrier; transfers emit through it from their threads.
 */
#include "HVOssEvent.h"

HVOssEvent::HVOssEvent(QObject* parent)
    : QObject(parent)
{
}
