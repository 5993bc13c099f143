/*
 * Forms the top of a two-level menu: groups under "toolsTypeList", which in turn hold their tools
 * under "toolsList".
 */
#pragma once

#include "MapFields.h"
#include "ToolsMenuType.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of tks2/tom006: the tool groups.
struct ToolsMenuBody : public MapRecord<ToolsMenuBody>
{
    QList<ToolsMenuType> toolsTypeList;

    template <class S, class V> static void fields(S& s, V& v) { v("toolsTypeList", s.toolsTypeList); }
};
