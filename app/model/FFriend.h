/*
 * Describes a friend organisation and nests its users as a list of FUser records. Its keys are a
 * subset of those of FriendInfo.
 */
#pragma once

#include "FUser.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One friend organisation with its users.
struct FFriend : public MapRecord<FFriend>
{
    QString name;
    QString organAbbr; // read only
    int id = 0;
    int unionID = 0;
    int type = 0;
    QString logoPath;
    QString py;
    QString unionName;
    QString unionType;
    QString mark;
    QList<FUser> users;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("name", s.name);
        // The wrapper marks the direction for this one key; passing the member plainly would treat
        // it like the others.
        v("organAbbr", MapFields::readOnly(s.organAbbr));
        v("id", s.id);
        v("unionID", s.unionID);
        v("type", s.type);
        v("logoPath", s.logoPath);
        v("py", s.py);
        v("unionName", s.unionName);
        v("unionType", s.unionType);
        v("mark", s.mark);
        v("users", s.users);
    }
};
