#pragma once

#include "StandinSeed.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QUuid>

#include <algorithm>
#include <initializer_list>

// Small pieces the stand-in's service areas share.
namespace StandinRestServerUtil {

// A service's refusal: retCode and the message the client shows.
struct Refusal
{
    QString code;
    QString message;
};

inline QString newToken()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

inline bool isMobile(const QString& phone)
{
    static const QRegularExpression pattern(QStringLiteral("\\A1[0-9]{10}\\z"));
    return pattern.match(phone).hasMatch();
}

// A search word matches when it is empty or any of the fields holds it.
inline bool matches(const QString& keyword, std::initializer_list<QString> fields)
{
    return keyword.isEmpty()
        || std::any_of(fields.begin(), fields.end(), [&](const QString& field) { return field.contains(keyword); });
}

inline int secondsNow()
{
    return static_cast<int>(QDateTime::currentSecsSinceEpoch());
}

// One JSON object a line, appended to a file only its owner reads: the
// stand-in's records of what changed while it ran. No path: nothing is kept.
QList<QJsonObject> readJsonLines(const QString& path);
bool appendJsonLine(const QString& path, const QJsonObject& entry);

// Group chats made through the service, one JSON object a line, so that a
// restart still knows their titles and members: the chat server keeps their
// lines, and without the room the service would hand out none of them.
QList<StandinSeed::Room> readCreatedRooms(const QString& path);
// Appends room to path's list; false when it could not be written.
bool keepCreatedRoom(const QString& path, const StandinSeed::Room& room);

// A password a member chose, as the stand-in keeps it: a salted, slow digest,
// never the password itself (members may use it elsewhere too).
QString passwordDigest(const QString& password);
bool digestMatches(const QString& digest, const QString& password);

// An organisation or a member registered here, as its changes-file entry
// holds it; the member's password as its digest.
QJsonObject organEntry(const StandinSeed::Organ& organ);
StandinSeed::Organ organFromEntry(const QJsonObject& entry);
QJsonObject userEntry(const StandinSeed::User& user, const QString& passwordDigest);
StandinSeed::User userFromEntry(const QJsonObject& entry);

} // namespace StandinRestServerUtil
