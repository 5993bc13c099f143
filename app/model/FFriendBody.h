#pragma once

#include "FFriend.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of tks2/ofm013 and tks2/ofm014: friends by vehicle make and series.
struct FFriendBody : public MapRecord<FFriendBody>
{
    QList<FFriend> friends;

    template <class S, class V> static void fields(S& s, V& v) { v("friends", s.friends); }
};
