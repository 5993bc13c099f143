#pragma once

#include "EmployeeExt.h"

#include <QList>
#include <QString>

class HVUser;

// Candidates shared by the member picker and the order hand-over dialog.

// The employees of organisation organId put into the context store (when
// the store knows the organisation), then the users found for them in list
// order; the users belong to the store.
QList<HVUser*> storeColleagues(const QList<EmployeeExt>& employees, int organId);

// A customer-service staff member as a context-store user under the decimal
// userId, with its avatar queued; returns that id.
QString storeStaffUser(int userId, int organId, const QString& name);
