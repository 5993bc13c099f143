#include "AppUpdateInfo.h"

#include <stdexcept>

QVariantMap AppUpdateInfo::toMap() const
{
    throw std::logic_error("The method or operation is not implemented.");
}
