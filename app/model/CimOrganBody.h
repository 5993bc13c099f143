#pragma once

#include "CimOrganInfo.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of the directory calls (tks2/cim001, cim004, cim006).
struct CimOrganBody : public MapRecord<CimOrganBody>
{
    QList<CimOrganInfo> cims;

    template <class S, class V> static void fields(S& s, V& v) { v("cims", s.cims); }
};
