#include "ExeFileVersion.h"

QString getExeFileVersion()
{
    return QStringLiteral(QUORVEL_FILE_VERSION);
}
