#pragma once

#include "ImBuddy.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of bnso/msg004: the conversation partners of an account.
struct ImBuddyBody : public MapRecord<ImBuddyBody>
{
    QList<ImBuddy> imBuddys;

    template <class S, class V> static void fields(S& s, V& v) { v("imBuddys", s.imBuddys); }

    // Never sent back to the server; the map form is not implemented.
    QVariantMap toMap() const override { MapFields::notImplemented(); }
};
