#pragma once

#include <QString>

class HVMessage;

// Notice lines built by the client itself.

// Sends a notice (type 12, my id "_" a new guid as id, sender me, time now,
// subtype by index into "all", "own", "other", "none") into a session the
// store knows; not stored locally. Nothing for an unknown session.
void sendNoticeMessage(const QString& text, const int& subtype, const QString& sessionId);

// The link a notice line shows (business "linkText"); empty text shows none.
void setMessageLinkText(HVMessage& message, const QString& text);
void setMessageLinkText(HVMessage* message, const QString& text);
