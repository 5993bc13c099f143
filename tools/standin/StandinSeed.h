#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The stand-in community's data set: two organisations, four users (one of
// them customer-service staff), one business group and a few rooms with
// history. Passwords and IM tokens are made at the first start and kept in
// the state folder, so a client that logged in once keeps working across
// restarts; so is the time the history is dated back from, so that a line
// keeps its time as a client stored it. A client built for a single business group adds "a<group>" to its
// member id wherever it names itself in chat; the seeded member ids carry it
// too, so that accounts, rooms and history use the names clients use.
struct StandinSeed
{
    struct Organ
    {
        int id = 0;
        QString name;
        QString abbr;
        QString telephone;
        QString address;
    };

    struct User
    {
        int id = 0; // the user's number ("id", the ext id)
        QString buId; // the member id as clients use it; also the XMPP user name
        QString userName; // login name
        QString phone; // bind phone, for the SMS-code login
        QString nickName;
        QString staffName;
        int organId = 0;
        bool isMain = false;
        bool isCs = false; // customer-service staff
        QString password;
        QString imToken;
    };

    struct HistoryEntry
    {
        int userId = 0;
        QString text;
        qint64 minutesAgo = 0;
    };

    struct Room
    {
        QString id;
        QString title;
        QString type; // "1" group chat, "0" organisation chat
        QList<int> members;
        QList<HistoryEntry> history;
    };

    struct BusinessGroup
    {
        int id = 0;
        QString name;
        QString abbr;
        QString code;
        int ownerOrganId = 0;
        QList<int> memberOrgans;
    };

    struct QuickReply
    {
        int id = 0;
        QString shortcut;
        QString content;
    };

    struct News
    {
        int id = 0;
        int organId = 0;
        QString title;
        QString content;
    };

    QList<Organ> organs;
    QList<User> users;
    BusinessGroup group;
    QList<Room> rooms;
    QList<QuickReply> quickReplies;
    QList<News> news;
    // The business group the clients are built for; empty: none.
    QString singleGroup;
    // When the data set was first seeded (ms since the epoch): its history
    // and news are dated back from here.
    qint64 seededAtMs = 0;

    // The fixed data set for clients of singleGroup, with the secrets read
    // from accountsFile or, on the first start, made and written there
    // (owner-only).
    static bool load(const QString& accountsFile, const QString& singleGroup, StandinSeed* out, QString* error);

    const User* userById(int id) const;
    const User* userByBuId(const QString& buId) const;
    // By login name or bind phone.
    const User* userByLogin(const QString& name) const;
    const Organ* organById(int id) const;
    const Room* roomById(const QString& id) const;
    // The organisation chat of two users: larger ids first, as the client
    // builds it.
    static QString organRoomId(const User& a, const User& b);
    // A customer's own customer-service room: the business group's when
    // clients are built for one, the platform's otherwise.
    QString serviceRoomId(const User& customer) const;
    // The customer whose service room id is, or null.
    const User* serviceRoomCustomer(const QString& id) const;
    QList<const User*> agents() const;
};
