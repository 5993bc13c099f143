/*
 * Hands out random six-digit codes under day and minute limits, and checks them later by
 * verification id. Each public method reads the clock and then holds the mutex while it works on
 * the shared tables. All but check drop what is out of date first, so the sizes they compare or
 * return cover current entries; check tests a code's expiry itself. A vouch takes later requests
 * from that address for that number out of the shared allowance.
 */
#include "StandinSmsCodes.h"

#include <QRandomGenerator>
#include <QUuid>

namespace {

// Drops the times before limit from a list kept in time order.
void dropTimesBefore(QList<QDateTime>& times, const QDateTime& limit)
{
    while (!times.isEmpty() && times.constFirst() < limit)
        times.removeFirst();
}

void dropEmptyBefore(QHash<QString, QList<QDateTime>>& requests, const QDateTime& limit)
{
    // erase returns the next entry, so the iterator advances in the else branch alone.
    for (auto it = requests.begin(); it != requests.end();) {
        dropTimesBefore(it.value(), limit);
        if (it->isEmpty())
            it = requests.erase(it);
        else
            ++it;
    }
}

} // namespace

StandinSmsCodes::StandinSmsCodes(Clock now)
    : m_now(std::move(now))
{
}

void StandinSmsCodes::dropOld(const QDateTime& now)
{
    for (auto it = m_codes.begin(); it != m_codes.end();) {
        if (it->expires < now)
            it = m_codes.erase(it);
        else
            ++it;
    }
    // The day slides: a request made at 10:00 counts until 10:00 on the next day.
    const QDateTime dayAgo = now.addDays(-1);
    dropEmptyBefore(m_perNumber, dayAgo);
    dropEmptyBefore(m_perAddress, dayAgo);
    dropEmptyBefore(m_fromOthers, dayAgo);
    const QDateTime ownersSince = now.addDays(-kOwnerDays);
    for (auto it = m_owners.begin(); it != m_owners.end();) {
        if (it.value() < ownersSince)
            it = m_owners.erase(it);
        else
            ++it;
    }
}

bool StandinSmsCodes::issue(
    const QString& phone, const QString& address, QString* verId, QString* code, QString* refusal)
{
    const QDateTime now = m_now();
    QMutexLocker locker(&m_mutex);
    dropOld(now);
    const QString numberKey = address + QLatin1Char('\n') + phone;
    const QList<QDateTime> toNumber = m_perNumber.value(numberKey);
    // Asked 59 seconds after the last code, a new one is refused; after 60 it may go out.
    if (!toNumber.isEmpty() && toNumber.constLast().secsTo(now) < kIntervalSeconds) {
        *refusal = QStringLiteral("验证码发送过于频繁，请稍后再试");
        return false;
    }
    // The sizes leave out the present request: with nine earlier codes the tenth is granted, the
    // eleventh refused.
    const bool owner = m_owners.contains(numberKey);
    if (toNumber.size() >= kCodesPerNumberPerDay || m_perAddress.value(address).size() >= kCodesPerAddressPerDay
        || (!owner && m_fromOthers.value(phone).size() >= kCodesPerNumberFromOthersPerDay)) {
        *refusal = QStringLiteral("该手机号今日获取验证码次数已达上限");
        return false;
    }
    // Counted only here, past the limits, so a refused request uses up no allowance.
    m_perNumber[numberKey] << now;
    m_perAddress[address] << now;
    if (!owner)
        m_fromOthers[phone] << now;
    Code issued;
    issued.phone = phone;
    // The draw runs from 0 to 999999 and is padded: 42 becomes "000042".
    issued.code = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
    issued.expires = now.addSecs(kCodeMinutes * 60);
    *verId = QUuid::createUuid().toString(QUuid::Id128);
    *code = issued.code;
    m_codes.insert(*verId, issued);
    return true;
}

StandinSmsCodes::Check StandinSmsCodes::check(
    const QString& phone, const QString& verId, const QString& code, bool useUp)
{
    const QDateTime now = m_now();
    QMutexLocker locker(&m_mutex);
    const auto it = m_codes.find(verId);
    // A code asked for with another phone number counts as unknown and adds no wrong guess.
    if (it == m_codes.end() || it->phone != phone || it->expires < now)
        return Check::Unknown;
    if (it->code != code) {
        // Four wrong guesses return Wrong; the fifth removes the code, so even the right one is
        // Unknown afterwards.
        if (++it->wrongGuesses < kWrongGuessesPerCode)
            return Check::Wrong;
        m_codes.erase(it);
        return Check::Spent;
    }
    if (useUp)
        m_codes.erase(it); // one use only
    return Check::Right;
}

void StandinSmsCodes::vouch(const QString& phone, const QString& address)
{
    const QDateTime now = m_now();
    QMutexLocker locker(&m_mutex);
    dropOld(now);
    m_owners.insert(address + QLatin1Char('\n') + phone, now);
}

int StandinSmsCodes::heldCodes()
{
    const QDateTime now = m_now();
    QMutexLocker locker(&m_mutex);
    dropOld(now);
    return m_codes.size();
}

int StandinSmsCodes::heldRequests()
{
    const QDateTime now = m_now();
    QMutexLocker locker(&m_mutex);
    dropOld(now);
    return m_perNumber.size() + m_perAddress.size() + m_fromOthers.size();
}
