/*
 * Carries the storage location and the credentials for it in one record. Temporary credentials of
 * this kind work as a set, so replace the id, secret and token together.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The temporary object-storage access that the server hands out.
struct OssInfo : public MapRecord<OssInfo>
{
    int serverDateTime = 0;
    // 64 bits wide, so a value such as 3000000000, above the int limit of 2147483647, still fits.
    qint64 suggestCacheTime = 0;
    QString accessKeyId;
    QString accessKeySecret;
    QString bucketName;
    QString endpoint;
    QString expiration;
    QString imgServer;
    QString securityToken;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("serverDateTime", s.serverDateTime);
        v("suggestCacheTime", s.suggestCacheTime);
        v("accessKeyId", s.accessKeyId);
        v("accessKeySecret", s.accessKeySecret);
        v("bucketName", s.bucketName);
        v("endpoint", s.endpoint);
        v("expiration", s.expiration);
        v("imgServer", s.imgServer);
        v("securityToken", s.securityToken);
    }
};
