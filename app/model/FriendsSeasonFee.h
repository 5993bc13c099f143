#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// An actual and a seasonal fee with "ascore" and a dialog mark.
struct FriendsSeasonFee : public MapRecord<FriendsSeasonFee>
{
    int ascore = 0;
    int actualFee = 0;
    int seasonalFee = 0;
    int isDialog = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("ascore", s.ascore);
        v("actualFee", s.actualFee);
        v("seasonalFee", s.seasonalFee);
        v("isDialog", s.isDialog);
    }
};
