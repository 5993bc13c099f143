#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>

// The SMS codes the stand-in hands out, limited as an SMS service limits
// them, and limited per asking address as well as per number: a stranger who
// asks for codes to someone else's number spends his own allowance, never the
// owner's. Addresses not known as the owner's share one allowance a number,
// so that many of them cannot flood it; an address the number's account
// proved itself from (a login, a registration, a password reset) keeps its
// own. Expired codes and old requests are dropped, so what is held stays
// bounded by the limits. Safe to use from several threads.
class StandinSmsCodes
{
public:
    static constexpr int kCodeMinutes = 5;
    // One code a minute and ten a day for a number, from one address.
    static constexpr int kIntervalSeconds = 60;
    static constexpr int kCodesPerNumberPerDay = 10;
    // All the codes one address may ask for in a day, whatever the numbers.
    static constexpr int kCodesPerAddressPerDay = 30;
    // All the codes addresses not known as the owner's may ask for a number
    // in a day, together.
    static constexpr int kCodesPerNumberFromOthersPerDay = 20;
    // How long an address stays known as a number's owner's.
    static constexpr int kOwnerDays = 30;
    // Wrong guesses count against the code they were made on: five and that
    // code is spent.
    static constexpr int kWrongGuessesPerCode = 5;

    enum class Check
    {
        Right,
        Unknown, // none such for the number, or expired
        Wrong,
        Spent, // the wrong guess that used the code up
    };

    using Clock = std::function<QDateTime()>;
    explicit StandinSmsCodes(Clock now = [] { return QDateTime::currentDateTimeUtc(); });

    // A new code for the number asked from the address: its id and the code
    // itself; on refusal the text the client shows, and nothing is kept.
    bool issue(const QString& phone, const QString& address, QString* verId, QString* code, QString* refusal);
    // useUp: a right code is used up; a wrong one always counts.
    Check check(const QString& phone, const QString& verId, const QString& code, bool useUp = true);
    // The number's account proved itself from the address.
    void vouch(const QString& phone, const QString& address);

    // What is held now: codes, and the numbers and addresses with requests
    // in the last day.
    int heldCodes();
    int heldRequests();

private:
    struct Code
    {
        QString phone;
        QString code;
        QDateTime expires;
        int wrongGuesses = 0;
    };

    void dropOld(const QDateTime& now);

    const Clock m_now;
    QMutex m_mutex;
    QHash<QString, Code> m_codes; // verification id -> code
    // Times of the codes sent in the last day, oldest first: per address and
    // number ("address\nnumber"), and per address.
    QHash<QString, QList<QDateTime>> m_perNumber;
    QHash<QString, QList<QDateTime>> m_perAddress;
    // Per number, those asked from addresses not known as its owner's.
    QHash<QString, QList<QDateTime>> m_fromOthers;
    // When the number's account last proved itself from an address
    // ("address\nnumber").
    QHash<QString, QDateTime> m_owners;
};
