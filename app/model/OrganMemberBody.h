#pragma once

#include "EmployeeExt.h"
#include "MapFields.h"

#include <QList>

// Reply body of the employee queries. Some replies carry the list under
// "organEmployees"; it is written back under "employeeList" only.
struct OrganMemberBody : public IMapConvertible
{
    QList<EmployeeExt> employeeList;

    QVariantMap toMap() const override;
    void loadMap(const QVariantMap& map) override;
};
