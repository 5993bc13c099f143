#include "SeriesListBody.h"

#include <stdexcept>

QVariantMap SeriesListBody::toMap() const
{
    throw std::logic_error("The method or operation is not implemented.");
}
