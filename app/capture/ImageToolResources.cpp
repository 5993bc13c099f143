/*
 * Looks up one picture of each tool as a sample for the rest.
 */
#include "ImageToolResources.h"

#include <QFile>

int initImageToolResources()
{
    const bool present = QFile::exists(QStringLiteral(":/ImageView/Resources/loading.gif"))
        && QFile::exists(QStringLiteral(":/Screenshot/Resources/screenshot/Rectangle.png"));
    return present ? 1 : 0;
}
