#pragma once

#include <QHash>
#include <QString>

// What a user typed into her conversations and did not send, kept in a
// private file of hers while the program restarts itself (a login the service
// has dropped ends the program for the login window): each text goes back
// into its conversation's input when that conversation opens after the next
// login.
class ChatDrafts final
{
public:
    // Adds the texts (session id -> text) to those kept for the user,
    // replacing what was kept for the same conversations. False when they
    // could not be written.
    static bool keep(const QString& userId, const QHash<QString, QString>& texts);
    // The text kept for that conversation, no longer kept; empty when none.
    static QString take(const QString& userId, const QString& sessionId);
    // The user's file; empty for an id that cannot name one.
    static QString filePath(const QString& userId);
};
