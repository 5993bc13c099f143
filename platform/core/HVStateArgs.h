#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

// One state report of a state-form task; finished is set on the last one.
struct HVStateArgs
{
    bool finished = false;
    bool flag = false;
    int code = 0;
    QString text;
    QString detail;
    int value = 0;
    QString extra;
    QVariant payload;
};

Q_DECLARE_METATYPE(HVStateArgs)
