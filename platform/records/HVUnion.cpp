/*
 * Builds a grouping record by handing ValueObject the number 4.
 */
#include "HVUnion.h"

HVUnion::HVUnion()
    : ValueObject(4)
{
}
