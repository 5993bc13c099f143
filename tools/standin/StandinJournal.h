#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

// A file the chat server appends JSON lines to, each about one room. Read
// once and then only what was appended since, so a request costs a look at
// the file's size rather than a parse of everything ever written to it.
class StandinJournal final
{
public:
    explicit StandinJournal(QString path);

    // The room's entries in the order they were appended, including any
    // complete line added since the last call.
    QList<QJsonObject> entries(const QString& room) const;
    // Every room with an entry so far.
    QStringList rooms() const;

private:
    void catchUp() const; // with m_mutex held

    const QString m_path;
    mutable QMutex m_mutex;
    mutable qint64 m_readTo = 0; // bytes of whole lines taken in
    mutable QHash<QString, QList<QJsonObject>> m_byRoom;
};
