/*
 * Converts one customer entry between a QVariantMap and flat members; a loaded entry keeps nothing
 * of its former content.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One developed customer.
struct OrganCustom : public MapRecord<OrganCustom>
{
    QString organName;
    QString logoPath;
    int id = 0;
    int organID = 0;
    int developedOrganID = 0;
    int status = 0;
    int createUID = 0;
    // The flag is negative, so a map without this key loads as 0, meaning not marked invalid.
    int isInvalid = 0;
    int createTime = 0;
    int updateUID = 0;
    int updateTime = 0;
    int isVisibleShare = 0;
    // The key is "telephone", whereas OrganCard and OrganCardInfo use "phone"; a map made from one
    // does not fill the other.
    QString telephone;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organName", s.organName);
        v("logoPath", s.logoPath);
        v("id", s.id);
        v("organID", s.organID);
        v("developedOrganID", s.developedOrganID);
        v("status", s.status);
        v("createUID", s.createUID);
        v("isInvalid", s.isInvalid);
        v("createTime", s.createTime);
        v("updateUID", s.updateUID);
        v("updateTime", s.updateTime);
        v("isVisibleShare", s.isVisibleShare);
        v("telephone", s.telephone);
    }
};
