#include "OrganMemberBody.h"

QVariantMap OrganMemberBody::toMap() const
{
    MapFields::Writer writer;
    writer("employeeList", employeeList);
    return writer.map;
}

void OrganMemberBody::loadMap(const QVariantMap& map)
{
    // The second key is a fallback, never merged with the first.
    const bool hasList = !map.value(QStringLiteral("employeeList")).toList().isEmpty();
    const MapFields::Reader reader{map};
    reader(hasList ? "employeeList" : "organEmployees", employeeList);
}
