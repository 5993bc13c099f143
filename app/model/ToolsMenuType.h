/*
 * Describes one group of the menu and owns its tools by value, so copying a group carries its
 * tools along. ToolsMenuBody lists these groups.
 */
#pragma once

#include "MapFields.h"
#include "ToolsMenuItem.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One tool group with its tools.
struct ToolsMenuType : public MapRecord<ToolsMenuType>
{
    int id = 0;
    QString typeCode;
    QString typeName;
    QString icon;
    int sort = 0;
    QString explain;
    int createUID = 0;
    int createTime = 0;
    int updateUID = 0;
    int updateTime = 0;
    QList<ToolsMenuItem> toolsList;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("typeCode", s.typeCode);
        v("typeName", s.typeName);
        v("icon", s.icon);
        v("sort", s.sort);
        v("explain", s.explain);
        v("createUID", s.createUID);
        v("createTime", s.createTime);
        v("updateUID", s.updateUID);
        v("updateTime", s.updateTime);
        // The elements are MapRecords with a fields list of their own; a new key of a tool belongs
        // in ToolsMenuItem, not here.
        v("toolsList", s.toolsList);
    }
};
