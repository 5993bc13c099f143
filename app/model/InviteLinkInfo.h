/*
 * Binds the three texts of an invitation to map keys; url is kept as plain text and is not checked
 * or encoded here.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// An invitation as title, description and URL.
struct InviteLinkInfo : public MapRecord<InviteLinkInfo>
{
    QString url;
    QString description;
    QString title;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("url", s.url);
        v("description", s.description);
        v("title", s.title);
    }
};
