/*
 * Takes the result of the query and the card details into one flat record in which each member is
 * text. Reading it does not judge success: the caller has to look at retcode itself.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The answer to the public bank-card query by bank code.
struct PubService : public MapRecord<PubService>
{
    QString reqseq;
    QString reservedmsg;
    QString retcode;
    QString retmsg;
    QString stackTraceMsg;
    QString bankcode;
    QString bankname;
    QString cardname;
    QString cardtype;
    QString desc;
    // Text, so convert it before any arithmetic; comparing as strings would put "1000" before
    // "200".
    QString singleamount;
    QString yamount;
    QString isbind;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("reqseq", s.reqseq);
        v("reservedmsg", s.reservedmsg);
        v("retcode", s.retcode);
        v("retmsg", s.retmsg);
        v("stackTraceMsg", s.stackTraceMsg);
        v("bankcode", s.bankcode);
        v("bankname", s.bankname);
        v("cardname", s.cardname);
        v("cardtype", s.cardtype);
        v("desc", s.desc);
        v("singleamount", s.singleamount);
        v("yamount", s.yamount);
        v("isbind", s.isbind);
    }
};
