/*
 * Draws four 32-bit values, 16 bytes, from the system generator and hex-encodes them into the
 * key's 32-digit middle part.
 */
#include "OrganPictureKey.h"

#include <QByteArray>
#include <QRandomGenerator>

QString organPictureKey(const QString& organId, const QString& suffix)
{
    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    const QByteArray bytes(reinterpret_cast<const char*>(random), sizeof random);
    return QStringLiteral("organ/%1_%2.%3").arg(organId, QString::fromLatin1(bytes.toHex()), suffix);
}
