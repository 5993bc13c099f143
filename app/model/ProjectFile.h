/*
 * Describes a file by name, address, size and type, along with its project and creator; the file's
 * content is not loaded here.
 */
#pragma once

#include "MapFields.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One collected file of a project.
struct ProjectFile : public MapRecord<ProjectFile>
{
    QString linkOrganName;
    int id = 0;
    QString remarks;
    int projectID = 0;
    QString fileName;
    QString fileUrl;
    // A double holds whole numbers exactly up to 2^53, so a size of 3000000000 fits, which is
    // beyond the range of int.
    double fileSize = 0.0;
    QString fileType;
    int createUID = 0;
    int createTime = 0;
    int fileSource = 0;
    // Goes with linkOrganName; the two are set separately.
    int linkOrganID = 0;
    int createOID = 0;
    QString text;
    int updateTime = 0;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("linkOrganName", s.linkOrganName);
        v("id", s.id);
        v("remarks", s.remarks);
        v("projectID", s.projectID);
        v("fileName", s.fileName);
        v("fileUrl", s.fileUrl);
        v("fileSize", s.fileSize);
        v("fileType", s.fileType);
        v("createUID", s.createUID);
        v("createTime", s.createTime);
        v("fileSource", s.fileSource);
        v("linkOrganID", s.linkOrganID);
        v("createOID", s.createOID);
        v("text", s.text);
        v("updateTime", s.updateTime);
    }
};
