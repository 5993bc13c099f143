/*
 * Binds one agreement to map keys. GroupAgreementBody carries a single one and GroupAgreementsBody
 * a list, so a key changed here changes both replies.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One member agreement of a business group.
struct GroupAgreement : public MapRecord<GroupAgreement>
{
    int id = 0;
    int grpId = 0;
    QString title;
    int createTime = 0;
    QString content; // HTML fragment
    // A number of its own beside id; nothing here compares versions.
    int versionNo = 0;
    int type = 0;
    int status = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("grpId", s.grpId);
        v("title", s.title);
        v("createTime", s.createTime);
        v("content", s.content);
        v("versionNo", s.versionNo);
        v("type", s.type);
        v("status", s.status);
    }
};
