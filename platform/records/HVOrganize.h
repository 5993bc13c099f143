#pragma once

#include "ValueObject.h"

#include <QList>
#include <QString>

// An organisation and the ids of its users (the ids are not in the map form).
class HVOrganize : public ValueObject
{
public:
    HVOrganize();

    void addUser(const QString& id);
    void removeUser(const QString& id);
    // Appends the ids to out and returns out's new size.
    int getUsers(QList<QString>& out) const;

private:
    QList<QString> m_users;
};
