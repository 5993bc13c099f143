/*
 * Binds one market to map keys, with its place given at three levels, province, city and area, as
 * an id and a text.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One auto-parts market.
struct LocationCity : public MapRecord<LocationCity>
{
    int id = 0;
    QString autoName;
    QString phone;
    int provinceID = 0;
    QString province;
    int cityID = 0;
    QString city;
    int areaID = 0;
    QString area;
    // The key is spelled the same way; the string in fields decides what is read and written, so
    // keep it when renaming the member.
    QString adress;
    QString introduce;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("autoName", s.autoName);
        v("phone", s.phone);
        v("provinceID", s.provinceID);
        v("province", s.province);
        v("cityID", s.cityID);
        v("city", s.city);
        v("areaID", s.areaID);
        v("area", s.area);
        v("adress", s.adress);
        v("introduce", s.introduce);
    }
};
