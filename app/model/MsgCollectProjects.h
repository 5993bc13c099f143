#pragma once

#include "MapFields.h"
#include "MsgCollectProject.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reply body of the project queries on "tks2/ops001".
struct MsgCollectProjects : public MapRecord<MsgCollectProjects>
{
    QList<MsgCollectProject> projects;

    template <class S, class V> static void fields(S& s, V& v) { v("projects", s.projects); }
};
