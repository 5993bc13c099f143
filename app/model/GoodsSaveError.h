/*
 * Binds the two texts of a save error and a nested list of ErrCode records; nothing here ties the
 * list to the texts.
 */
#pragma once

#include "ErrCode.h"
#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One save error.
struct GoodsSaveError : public MapRecord<GoodsSaveError>
{
    QString errInfo;
    QString errStr;
    QList<ErrCode> errList;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("errInfo", s.errInfo);
        v("errStr", s.errStr);
        v("errList", s.errList);
    }
};
