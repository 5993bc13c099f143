/*
 * Binds the address details of the XMPP server to map keys.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The XMPP server of the community.
struct ImInfo : public MapRecord<ImInfo>
{
    QString imDomain;
    QString imIp;
    // The ports are held as text, so a caller that needs a number must convert them and handle an
    // empty value.
    QString imMobilePort;
    QString imPcPort;
    QString imWebPort;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("imDomain", s.imDomain);
        v("imIp", s.imIp);
        v("imMobilePort", s.imMobilePort);
        v("imPcPort", s.imPcPort);
        v("imWebPort", s.imWebPort);
    }
};
