/*
 * Wraps the news entries of a reply; a missing "organActivitys" key adds nothing to the list and
 * raises no error.
 */
#pragma once

#include "MapFields.h"
#include "NewsDetail.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of ApiService::getNewsList (service path "tks2/oas008").
struct NewsListBody : public MapRecord<NewsListBody>
{
    QList<NewsDetail> organActivitys;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("organActivitys", s.organActivitys);
    }
};
