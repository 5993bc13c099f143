#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>

class HVFileInfo;

// Small shared helpers: XMPP addresses, object ids, image files, random
// values and millisecond timestamps.
class HVUtils
{
public:
    static QString getJidString(const QString& id);
    static QString getIdFromJid(const QString& jid);
    static QString createObjGuid();
    static bool isImgFile(const HVFileInfo& info);
    static QChar getRandChar();
    // From min up to, not including, max.
    static int getRandomInterger(int min, int max);
    static quint64 getCurrentTimestamp();
    static quint64 getTimestamp(QDateTime dateTime);
};
