/*
 * Describes one menu entry as typed members and names the map key of each. A visitor handed to
 * fields gets a key and a reference to its member, one pair at a time, so the key list is written
 * once whatever the visitor does.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One tool of the tools menu.
struct ToolsMenuItem : public MapRecord<ToolsMenuItem>
{
    // A plain int has no initial value of its own, so the numbers are set to 0; the QString
    // members start empty by themselves.
    int id = 0;
    QString toolsName;
    QString toolsCode;
    QString icon;
    QString link;
    QString typeCode;
    int isFixed = 0;
    int isHandleLimit = 0;
    int isOrganLimit = 0;
    int isEmployeeLimit = 0;
    int isFollowType = 0;
    int isSimple = 0;
    QString exclude;
    int sort = 0;
    QString explain;
    QString describe;
    int createUID = 0;
    int createTime = 0;
    int updateUID = 0;
    int updateTime = 0;
    QString appCode;

    template <class S, class V> static void fields(S& s, V& v)
    {
        // The quoted text is the map key: renaming only the member leaves the map form unchanged.
        v("id", s.id);
        v("toolsName", s.toolsName);
        v("toolsCode", s.toolsCode);
        v("icon", s.icon);
        v("link", s.link);
        v("typeCode", s.typeCode);
        v("isFixed", s.isFixed);
        v("isHandleLimit", s.isHandleLimit);
        v("isOrganLimit", s.isOrganLimit);
        v("isEmployeeLimit", s.isEmployeeLimit);
        v("isFollowType", s.isFollowType);
        v("isSimple", s.isSimple);
        v("exclude", s.exclude);
        v("sort", s.sort);
        v("explain", s.explain);
        v("describe", s.describe);
        v("createUID", s.createUID);
        v("createTime", s.createTime);
        v("updateUID", s.updateUID);
        v("updateTime", s.updateTime);
        v("appCode", s.appCode);
    }
};
