#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QtGui/private/qzipwriter_p.h>

// Writes test packages: entries in order, a trailing "/" makes a folder and
// an entry given as "name -> target" a symbolic link.
inline bool writeZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries)
{
    QZipWriter writer(path);
    if (writer.status() != QZipWriter::NoError)
        return false;
    for (const auto& entry : entries) {
        const int arrow = entry.first.indexOf(QStringLiteral(" -> "));
        if (arrow >= 0)
            writer.addSymLink(entry.first.left(arrow), entry.first.mid(arrow + 4));
        else if (entry.first.endsWith(QLatin1Char('/')))
            writer.addDirectory(entry.first);
        else
            writer.addFile(entry.first, entry.second);
    }
    writer.close();
    return writer.status() == QZipWriter::NoError;
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
