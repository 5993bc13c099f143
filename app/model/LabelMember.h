/*
 * Binds one organisation entry of a label to map keys.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A member entry of a label.
struct LabelMember : public MapRecord<LabelMember>
{
    int id = 0;
    QString organAbbr;
    QString organName;
    // Text, as is labelId, while LabelInfo holds its labelID as an int; convert before comparing
    // the two.
    QString labelOrganID;
    QString labelId;
    int strictSelection = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("organAbbr", s.organAbbr);
        v("organName", s.organName);
        v("labelOrganID", s.labelOrganID);
        v("labelId", s.labelId);
        v("strictSelection", s.strictSelection);
    }
};
