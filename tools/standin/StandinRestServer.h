#pragma once

#include "BusinessGroupInfo.h"
#include "FakeHttpServer.h"
#include "MsgCollectProject.h"
#include "MsgRecord.h"
#include "ProjectFile.h"
#include "StandinJournal.h"
#include "StandinSeed.h"
#include "StandinSmsCodes.h"
#include "VipInfoExt.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <QVariantMap>
#include <QWaitCondition>

#include <deque>
#include <functional>

// The community's business REST service over the seeded data: the envelope
// the client posts ({accessToken, reqSeq, channel, organId, userId, param})
// in, {retCode, retMsg, errMsg, reqSeq, result} out. Services are told apart
// by their code (the path's last segment), whatever root they are asked under.
class StandinRestServer final : public FakeHttpServer
{
public:
    struct Peers
    {
        QString imDomain;
        QString imHost;
        quint16 imPort = 0;
        QString ossEndpoint;
        QString ossKeyId;
        QString ossKeySecret;
        // Keys for registration forms, before a login: each may only add its
        // own registration's new pictures (kRegistrationPictures).
        std::function<void(const QString& id, const QString& secret)> addUploadKey;
        std::function<void(const QString& id)> dropUploadKey;
        QString ossBucket;
        QString ossImageHost;
        // Room messages as prosody archives them, one JSON object a line.
        QString archiveFile;
        // Rooms clients created on the chat server, with their owners.
        QString heldFile;
        // Group chats clients made through this service: read at start,
        // appended to as they are made.
        QString createdFile;
        // What the services changed (nicknames, organisations registered,
        // completed or joining the business group, registered members' new
        // passwords): read at start, appended to as it changes.
        QString changesFile;
        // The version check's reply body; none when no update is offered.
        std::function<QVariant(const QVariantMap& param)> appVersion;
        QString pushFolder; // spool of prosody's standinpush module
        QString holdFolder; // flags prosody's standinoffline module reads
        // Whether the test hooks (standinpush, standinhold) are answered.
        bool testHooks = false;
        // Gives a newly registered member its chat account; false on failure.
        std::function<bool(const QString& user, const QString& password)> registerImUser;
    };

    // log receives the lines a person at the console needs (SMS codes).
    StandinRestServer(StandinSeed seed, Peers peers, std::function<void(const QString&)> log);
    ~StandinRestServer() override;

    // The ApiUrl a client is configured with.
    QString apiUrl() const;
    // The ToolsHost a client is configured with: its pages are served here.
    QString webUrl() const;

    // Where the registration form puts its pictures: an organisation not
    // known yet, id 0.
    static constexpr auto kRegistrationPictures = "organ/0_";
    // What one registration's key may add: a few licence photos.
    static constexpr qint64 kRegistrationPictureBytes = 5 * 1024 * 1024;
    static constexpr int kRegistrationPictureCount = 10;
    // Longer request bodies are refused unread: no service takes more than
    // a small JSON text, and the object store's largest is one 8 MB part of
    // the client's uploads.
    static constexpr qint64 kMaxRequestBytes = 1024 * 1024;
    static constexpr qint64 kMaxObjectRequestBytes = 16 * 1024 * 1024;

    // History requests held at once, whoever holds them: each waits on one
    // of the server's threads, and the rest of the service needs the others.
    static constexpr int kMaxHeldRequests = 8;

protected:
    Response handle(const Request& request) override;
    void stopping() override;

private:
    struct Call
    {
        QString address; // the asking side's
        QString service;
        QVariantMap envelope;
        QVariantMap param;
        const StandinSeed::User* user = nullptr; // from the access token
        mutable QVariant total; // a paged list's size, the reply's "total"
    };
    struct RegistrationKey
    {
        QString id;
        QString secret;
        QDateTime issued;
    };
    // A business-group invitation pushed to a member of organId.
    struct Invitation
    {
        int organId = 0;
        int grpId = 0;
        int createOrganId = 0;
        int createUserId = 0;
        int inviteEmpId = 0;
        bool operator==(const Invitation& other) const
        {
            return organId == other.organId && grpId == other.grpId && createOrganId == other.createOrganId
                && createUserId == other.createUserId && inviteEmpId == other.inviteEmpId;
        }
    };
    using Handler = QVariant (StandinRestServer::*)(const Call&);

    QVariantMap dispatch(Call& call);

    // Login and session.
    QVariant login(const Call& call);
    QVariant sendSmsCode(const Call& call);
    QVariant loginBySms(const Call& call);
    QVariant refreshLogin(const Call& call);
    QVariant logout(const Call& call);
    QVariant appConfig(const Call& call);
    QVariant nothing(const Call& call);
    // Document groups of the organisation and the chat files collected into
    // them or left ungrouped.
    QVariant collectProjects(const Call& call);
    QVariant addCollectProject(const Call& call);
    QVariant addCollectFile(const Call& call);
    QVariant collectedFiles(const Call& call);
    // Services whose effect lives elsewhere here (on the chat server, or
    // nowhere in this community): checked and acknowledged.
    QVariant announcementDetail(const Call& call);
    QVariant strictSelection(const Call& call);
    QVariant storeManage(const Call& call);
    QVariant transferServiceSession(const Call& call);
    QVariant projectRoomTitle(const Call& call);
    QVariant appVersion(const Call& call);
    // Users and organisations.
    QVariant updateUserInfo(const Call& call);
    QVariant sessionUser(const Call& call);
    QVariant userTelephone(const Call& call);
    QVariant organInfo(const Call& call);
    QVariant organEmployees(const Call& call);
    QVariant sessionInfos(const Call& call);
    // Contacts: the own organisation's staff, partner organisations.
    QVariant employees(const Call& call);
    QVariant friends(const Call& call);
    QVariant friendOrgans(const Call& call);
    QVariant friendCount(const Call& call);
    // Rooms.
    QVariant createRoom(const Call& call);
    QVariant roomDetail(const Call& call);
    QVariant roomHistory(const Call& call);
    QVariant applyJoinRoom(const Call& call);
    QVariant agreeJoinRoom(const Call& call);
    QVariant handedOverRecords(const Call& call);
    // Customer service.
    QVariant serviceRoomId(const Call& call);
    QVariant groupServiceRoomId(const Call& call);
    QVariant registerServiceRoom(const Call& call);
    QVariant serviceAgent(const Call& call);
    QVariant serviceStaff(const Call& call);
    QVariant groupServiceStaff(const Call& call);
    QVariant groupAds(const Call& call);
    QVariant serviceSessions(const Call& call);
    QVariant quickReplies(const Call& call);
    // News and business groups.
    QVariant newsList(const Call& call);
    QVariant latestNews(const Call& call);
    // When the seeded news item at index was published (seconds).
    int newsTime(int index) const;
    QVariant announcements(const Call& call);
    QVariant myBusinessGroups(const Call& call);
    QVariant businessGroupDetail(const Call& call);
    QVariant businessGroupMembers(const Call& call);
    // The business group's agreements and announcements, membership, categories.
    void checkGroup(const Call& call) const;
    QVariant groupAgreements(const Call& call);
    QVariant groupAgreement(const Call& call);
    QVariant groupAgreementStatus(const Call& call);
    QVariant groupAdDetail(const Call& call);
    QVariant groupInvitationAnswer(const Call& call);
    QVariant vipInfo(const Call& call);
    QVariant categories(const Call& call);
    QVariant goodsCategories(const Call& call);
    // Test hooks (StandinPushHook.cpp, StandinHoldHook.cpp).
    QVariant pushNotice(const Call& call);
    QVariant holdForUser(const Call& call);
    // Returns once the user's history requests are let go.
    void waitWhileHistoryHeld(const StandinSeed::User& user);
    // Registration, password recovery, organisation completion and the
    // reference lists of their forms.
    QVariant sendRegisterSmsCode(const Call& call);
    QVariant registerAccount(const Call& call);
    QVariant resetPassword(const Call& call);
    QVariant completeOrgan(const Call& call);
    QVariant industries(const Call& call);
    QVariant companyTypes(const Call& call);
    QVariant inviteInfo(const Call& call);
    QVariant offlineOrgan(const Call& call);
    QVariant areas(const Call& call);
    QVariant locationCities(const Call& call);
    QVariant makers(const Call& call);
    QVariant carSeries(const Call& call);
    // Takes in a changes-file entry about a registration, an organisation's
    // completion or a registered member's new password; at start.
    void replayRegistration(const QJsonObject& change);

    // Seeded or registered here.
    const StandinSeed::User* userByLogin(const QString& name) const;
    const StandinSeed::User* userByBuId(const QString& buId) const;
    // By a member id or by the main id of a sub-account's member id.
    const StandinSeed::User* userByMainBuId(const QString& buId) const;
    const StandinSeed::User* userById(int id) const;
    const StandinSeed::Organ* organById(int id) const;
    // The first member registered here that match accepts.
    const StandinSeed::User* registeredUser(const std::function<bool(const StandinSeed::User&)>& match) const;
    // Seeded in the business group or joined it by answering an invitation.
    bool isGroupMember(int organId) const;
    // The membership of an organisation, as the login and its own service give it.
    VipInfoExt membership(int organId) const;
    // The business group's own card, as its lists and its detail show it.
    BusinessGroupInfo groupInfo() const;
    // Against the password set here (registration, reset) or else the seeded one.
    bool passwordMatches(const StandinSeed::User& user, const QString& password) const;
    // Checks an SMS code of phone and, with useUp, uses it up; throws the
    // refusal. Wrong codes count against the number either way.
    void checkSmsCode(const QString& phone, const QString& verId, const QString& code, bool useUp = true);
    QVariantMap newSmsCode(const QString& phone, const QString& address);
    // A new key for one registration's pictures, or the address's newest
    // when it holds as many as it may.
    RegistrationKey registrationKey(const QString& address);

    // Seeded, made by a client through the service, a customer's service
    // room or the organisation chat of two seeded users; with the members the
    // chat server added or removed since.
    bool findRoom(const QString& roomId, StandinSeed::Room* out) const;
    bool findKnownRoom(const QString& roomId, StandinSeed::Room* out) const;
    // The owner's address of a room a client created on the chat server;
    // empty when none did.
    QString heldBy(const QString& roomId) const;
    QList<MsgRecord> archivedRecords(const QString& roomId) const;
    // Seeded and archived lines of the room, oldest first.
    QList<MsgRecord> roomRecords(const StandinSeed::Room& room) const;
    // Whether a member of source posted a hand-over card naming text in a
    // room of caller's.
    bool bundlePostedFor(const StandinSeed::User& caller, const StandinSeed::Room& source, const QString& text) const;
    // Whether the two users share an organisation or a room.
    bool acquainted(const StandinSeed::User& a, const StandinSeed::User& b) const;
    // Whether other is among the people caller's contact list offers.
    bool isContact(const StandinSeed::User& caller, const StandinSeed::User& other) const;

    QVariantMap loginBody(const StandinSeed::User& user);
    QVariantMap memberOf(const StandinSeed::User& user) const;
    QString jid(const StandinSeed::User& user) const;
    // The nickname, as its user last set it.
    QString nickOf(const StandinSeed::User& user) const;
    QVariantMap employee(const StandinSeed::User& user) const;
    // Every other organisation: all trade with each other here.
    QList<const StandinSeed::Organ*> partners(int organId, const QString& keyword) const;

    const StandinSeed m_seed;
    const Peers m_peers;
    const StandinJournal m_archive; // of m_peers.archiveFile
    const StandinJournal m_held; // of m_peers.heldFile
    const std::function<void(const QString&)> m_log;
    const QHash<QString, QPair<Handler, bool>> m_handlers; // service -> (handler, needs a login)
    StandinSmsCodes m_smsCodes;

    mutable QMutex m_mutex;
    QHash<QString, QString> m_tokens; // access token -> member id
    QHash<QString, QList<RegistrationKey>> m_registrationKeys; // by asking address, oldest first
    QList<StandinSeed::Room> m_createdRooms;
    QSet<int> m_joinedOrgans; // joined the business group (kept across restarts)
    QList<Invitation> m_invitations; // pushed, so they can be answered
    QSet<QPair<QString, int>> m_joinApplications; // (room, user number)

    // Members and organisations registered here, kept in the changes file;
    // a deque keeps the records where they are as it grows.
    mutable QMutex m_accountsMutex;
    std::deque<StandinSeed::User> m_newUsers;
    std::deque<StandinSeed::Organ> m_newOrgans;
    int m_lastSerial = 0; // of the last member id handed out
    // Member id -> digest of the password set here: a registered member's
    // (kept), or a seeded user's reset (until a restart brings back the
    // printed one).
    QHash<QString, QString> m_passwordDigests;

    mutable QMutex m_collectMutex;
    QList<MsgCollectProject> m_collectProjects;
    QList<ProjectFile> m_collectFiles;

    QMutex m_holdMutex;
    QWaitCondition m_holdReleased;
    QSet<QString> m_historyHeld; // member ids
    int m_heldRequests = 0; // waiting in waitWhileHistoryHeld

    mutable QMutex m_nickMutex;
    // User number -> nickname set through the user-info service (kept
    // across restarts).
    QHash<int, QString> m_nickNames;
};
