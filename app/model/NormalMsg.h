/*
 * Converts one archived message between its map form and members that are all text.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One archived one-to-one message.
struct NormalMsg : public MapRecord<NormalMsg>
{
    // A number in the map is turned into its text, so 15 loads as "15" and toMap writes it back as
    // text.
    QString rownum;
    QString owner_id;
    QString buddy_id;
    QString msg;
    QString direction;
    QString ts;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("rownum", s.rownum);
        v("owner_id", s.owner_id);
        v("buddy_id", s.buddy_id);
        v("msg", s.msg);
        v("direction", s.direction);
        v("ts", s.ts);
    }
};
