#pragma once

#include "ValueObject.h"

#include <QList>
#include <QString>

class HVContext;

// A grouping record; its member ids are kept up to date by the context store.
class HVUnion : public ValueObject
{
public:
    HVUnion();

private:
    friend class HVContext;

    QList<QString> m_members;
};
