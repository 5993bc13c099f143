#include "SessionListBody.h"

#include <stdexcept>

QVariantMap SessionListBody::toMap() const
{
    throw std::logic_error("The method or operation is not implemented.");
}
