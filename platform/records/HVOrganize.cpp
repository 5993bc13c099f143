/*
 * Keeps user ids in a plain list: adding does not check for duplicates, and removing takes out
 * only the first match.
 */
#include "HVOrganize.h"

HVOrganize::HVOrganize()
    : ValueObject(1)
{
}

void HVOrganize::addUser(const QString& id)
{
    m_users.append(id);
}

void HVOrganize::removeUser(const QString& id)
{
    m_users.removeOne(id);
}

int HVOrganize::getUsers(QList<QString>& out) const
{
    out.append(m_users);
    return out.size();
}
