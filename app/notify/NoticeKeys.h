#pragma once

#include <QString>

class PushMessage;

// Local cache file of a logo: the user's avatar folder and
// "avatar_<user|organize|union>_<id>@100h_100w.png" (kind 0 user, 1 and 4
// organisation, 2 and 3 alliance); empty while there is no avatar folder.
QString avatarFilePath(int kind, int id);

// Object-storage key of a logo or upload (kinds 0 to 6); empty for others.
QString ossObjectKey(int kind, int id);

// count decimal digits from the system's random generator.
QString randomDigits(int count);

// Queues the download of a notice's icon ("ORG", "UNI" or "URL" in its first
// four characters, then the id or object key) into the avatar folder and
// returns the local file; empty when the icon names nothing usable.
QString requestNoticeIcon(const PushMessage& push);
