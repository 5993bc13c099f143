/*
 * Describes one organisation inside an alliance, with contact data and a list of alliances of its
 * own. UnionDetailBody uses it for members and friends, UnionMemberBody for a plain list.
 */
#pragma once

#include "MapFields.h"
#include "UnionInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One member organisation of an alliance.
struct UnionMember : public MapRecord<UnionMember>
{
    int recordID = 0;
    int organID = 0;
    QString organName;
    QString logoPath;
    QString telephone;
    QString buID;
    QString majorBusine;
    int unionOrganID = 0;
    QString makeName;
    // The nesting ends here: UnionInfo holds no UnionMember, so the two types do not contain each
    // other.
    QList<UnionInfo> buyerUnions;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("recordID", s.recordID);
        v("organID", s.organID);
        v("organName", s.organName);
        v("logoPath", s.logoPath);
        v("telephone", s.telephone);
        v("buID", s.buID);
        v("majorBusine", s.majorBusine);
        v("unionOrganID", s.unionOrganID);
        v("makeName", s.makeName);
        v("buyerUnions", s.buyerUnions);
    }
};
