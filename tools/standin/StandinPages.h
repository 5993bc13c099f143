#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The community's web applications as the stand-in shows them: one small page
// per business route, with a button for each command that page sends the
// client, a field for any other command, and a log of what the client asked
// of the page (every window.jsBundle call).
namespace StandinPages {

// The page of a route ("/" is the tools application); null when none. The
// member picker offers people (member id, name); the news page lists the news
// titles.
QByteArray page(
    const QString& path, const QList<QPair<QString, QString>>& people = {}, const QStringList& news = {});

// A page saying the route is unknown here.
QByteArray missingPage(const QString& path);

} // namespace StandinPages
