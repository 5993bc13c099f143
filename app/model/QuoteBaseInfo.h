#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The head of a quote.
struct QuoteBaseInfo : public MapRecord<QuoteBaseInfo>
{
    QString inqType;
    QString inqUniqSN;
    QString appChan;
    int sendOID = 0;
    QString sendOrg;
    int recvOID = 0;
    QString recvOrg;
    int recvUID = 0;
    QString recvName;
    QString quoIP;
    QString linkCode;
    int isOptional = 0;
    int sendUID = 0;
    QString sendName;
    QString carInfo;
    double totalAmt = 0.0;
    int quoUnionID = 0;
    int inqUnionID = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("inqType", s.inqType);
        v("inqUniqSN", s.inqUniqSN);
        v("appChan", s.appChan);
        v("sendOID", s.sendOID);
        v("sendOrg", s.sendOrg);
        v("recvOID", s.recvOID);
        v("recvOrg", s.recvOrg);
        v("recvUID", s.recvUID);
        v("recvName", s.recvName);
        v("quoIP", s.quoIP);
        v("linkCode", s.linkCode);
        v("isOptional", s.isOptional);
        v("sendUID", s.sendUID);
        v("sendName", s.sendName);
        v("carInfo", s.carInfo);
        v("totalAmt", s.totalAmt);
        v("quoUnionID", s.quoUnionID);
        v("inqUnionID", s.inqUnionID);
    }
};
