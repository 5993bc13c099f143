#include "HVUtils.h"

#include "HVConfiger.h"
#include "HVFileInfo.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QUuid>

namespace {

constexpr auto kRandAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";

} // namespace

QString HVUtils::getJidString(const QString& id)
{
    return id + HVConfiger::instance()->getDomain();
}

QString HVUtils::getIdFromJid(const QString& jid)
{
    const int at = jid.indexOf(HVConfiger::instance()->getDomain());
    return at >= 1 ? jid.left(at) : jid;
}

QString HVUtils::createObjGuid()
{
    QString text = QUuid::createUuid().toString();
    text.remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('-'));
    return text;
}

bool HVUtils::isImgFile(const HVFileInfo& info)
{
    static const QStringList kImageSuffixes { QStringLiteral("png"), QStringLiteral("bmp"), QStringLiteral("jpg"),
        QStringLiteral("jpeg"), QStringLiteral("gif") };
    const QString suffix = QFileInfo(info.local_path).suffix();
    return !suffix.isEmpty() && kImageSuffixes.contains(suffix, Qt::CaseInsensitive);
}

QChar HVUtils::getRandChar()
{
    // The process-wide generator is seeded by the system and safe on every
    // thread, unlike the per-thread qrand state.
    return QLatin1Char(kRandAlphabet[QRandomGenerator::global()->bounded(36)]);
}

int HVUtils::getRandomInterger(int min, int max)
{
    if (max <= min)
        return min;
    return QRandomGenerator::global()->bounded(min, max);
}

quint64 HVUtils::getCurrentTimestamp()
{
    // Every message made stamps itself: no text round trip for the clock.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    return now >= 0 ? quint64(now) : getTimestamp(QDateTime::currentDateTimeUtc());
}

quint64 HVUtils::getTimestamp(QDateTime dateTime)
{
    // The digits of the seconds followed by three of the milliseconds, read
    // as one number: from the epoch on that is the count of milliseconds.
    const qint64 secs = dateTime.toSecsSinceEpoch();
    if (dateTime.isValid() && secs >= 0)
        return quint64(secs) * 1000 + quint64(dateTime.time().msec());
    const QString text
        = QStringLiteral("%1%2").arg(dateTime.toSecsSinceEpoch()).arg(dateTime.time().msec(), 3, 10, QLatin1Char('0'));
    return text.toULongLong();
}
