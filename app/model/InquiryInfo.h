/*
 * Binds a whole inquiry to map keys: sender, vehicle, and nested lists of receivers, bill lines
 * and files, whose own structs supply the inner keys. Two members are special: makeID is converted
 * on writing, and carLogo is not filled on reading, so the caller has to set it before sending.
 */
#pragma once

#include "BillInfo.h"
#include "FileInfo.h"
#include "MapFields.h"
#include "ReceiverInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One inquiry.
struct InquiryInfo : public MapRecord<InquiryInfo>
{
    int inqUnionID = 0;
    QString inqUniqSN;
    QString inqType;
    QString appChan;
    int sendOID = 0;
    QString sendOrg;
    QString inqIP;
    QString vinCode;
    qint64 makeID = 0; // written as decimal text
    // A 64-bit id like makeID, yet bound without the text conversion, as is modelID.
    qint64 seriesID = 0;
    int yearTime = 0;
    qint64 modelID = 0;
    QString carInfo;
    QString carMemo;
    QString roomID;
    int sendUID = 0;
    QString sendName;
    QList<ReceiverInfo> receiverList;
    QList<BillInfo> partBill;
    QList<FileInfo> fileList;
    QString description;
    QString authUID;
    QString carLogo; // only ever sent

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("inqUnionID", s.inqUnionID);
        v("inqUniqSN", s.inqUniqSN);
        v("inqType", s.inqType);
        v("appChan", s.appChan);
        v("sendOID", s.sendOID);
        v("sendOrg", s.sendOrg);
        v("inqIP", s.inqIP);
        v("vinCode", s.vinCode);
        // A makeID of 4200 is written as the text "4200"; binding it plainly would change the type
        // of the value sent.
        v("makeID", MapFields::int64Text(s.makeID));
        v("seriesID", s.seriesID);
        v("yearTime", s.yearTime);
        v("modelID", s.modelID);
        v("carInfo", s.carInfo);
        v("carMemo", s.carMemo);
        v("roomID", s.roomID);
        v("sendUID", s.sendUID);
        v("sendName", s.sendName);
        v("receiverList", s.receiverList);
        v("partBill", s.partBill);
        v("fileList", s.fileList);
        v("description", s.description);
        v("authUID", s.authUID);
        v("carLogo", MapFields::writeOnly(s.carLogo));
    }
};
