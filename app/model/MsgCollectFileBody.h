/*
 * Wraps the file list of a project for map conversion; loading a second reply into the same object
 * appends to projectFiles.
 */
#pragma once

#include "MapFields.h"
#include "ProjectFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The files of a collect project.
struct MsgCollectFileBody : public MapRecord<MsgCollectFileBody>
{
    QList<ProjectFile> projectFiles;

    template <class S, class V> static void fields(S& s, V& v) { v("projectFiles", s.projectFiles); }
};
