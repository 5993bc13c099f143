// The operations the platform adds to the XMPP client, against prosody: rooms
// (join, configuration, member list, items, unique names) and friend requests.
#include "HVMUCRoom.h"
#include "HVMUCRoomConfigHandler.h"
#include "HVMUCRoomHandler.h"
#include "HVRosterListener.h"
#include "HVRosterRequests.h"
#include "ProsodyServer.h"
#include "XmppProbe.h"

#include <QMutex>
#include <QScopeGuard>
#include <QtTest>

#include <gloox/dataform.h>
#include <gloox/rostermanager.h>

namespace {

// Records what the room reports; runs on the probe's receive thread.
class RoomRecorder final : public HVMUCRoomHandler, public HVMUCRoomConfigHandler
{
public:
    void handleMUCParticipantPresence(gloox::MUCRoom*, const gloox::MUCRoomParticipant, const gloox::Presence&) override
    {
    }
    void handleMUCMessage(gloox::MUCRoom*, const gloox::Message&, bool) override { }
    // A new room is configured through its form, not created as instant room.
    bool handleMUCRoomCreation(gloox::MUCRoom*) override { return false; }
    void handleMUCSubject(gloox::MUCRoom*, const std::string&, const std::string&) override { }
    void handleMUCInviteDecline(gloox::MUCRoom*, const gloox::JID&, const std::string&) override { }
    // The error kind is dropped: one "error" entry is enough for roomLifecycle, which checks at
    // its end that none was recorded.
    void handleMUCError(gloox::MUCRoom*, gloox::StanzaError) override { add(QStringLiteral("error")); }
    void handleMUCInfo(gloox::MUCRoom*, int, const std::string&, const gloox::DataForm*) override { }
    void handleMUCItems(gloox::MUCRoom*, const gloox::Disco::ItemList& items) override
    {
        // Keeps the count alone, so an empty answer still leaves a trace as "items:0".
        add(QStringLiteral("items:%1").arg(items.size()));
    }
    // Takes the part of each item's address before the @, so r1@ followed by the room domain is
    // recorded as "rooms:r1". Several rooms would be joined by commas into one entry.
    void HandleRoomList(gloox::MUCRoom*, const gloox::Disco::ItemList& items) override
    {
        QStringList rooms;
        for (const gloox::Disco::Item* item : items)
            rooms << QString::fromStdString(item->jid().username());
        add(QStringLiteral("rooms:") + rooms.join(QLatin1Char(',')));
    }
    // With no items the join is empty and the entry is the bare "occupants:", which tells an empty
    // answer from no answer at all.
    void HandleRoomMemberList(gloox::MUCRoom*, const gloox::Disco::ItemList& items) override
    {
        QStringList names;
        for (const gloox::Disco::Item* item : items)
            names << QString::fromStdString(item->name());
        add(QStringLiteral("occupants:") + names.join(QLatin1Char(',')));
    }
    void HandleRoomNameReturn(gloox::MUCRoom*, const std::string& name) override
    {
        add(QStringLiteral("unique:") + QString::fromStdString(name));
    }

    void handleMUCConfigList(gloox::MUCRoom*, const gloox::MUCListItemList& items, gloox::MUCOperation) override
    {
        QStringList jids;
        for (const gloox::MUCListItem& item : items)
            jids << QString::fromStdString(item.jid().bare());
        // Sorted so that an expected entry does not depend on the order in which the server lists
        // the members.
        jids.sort();
        add(QStringLiteral("members:") + jids.join(QLatin1Char(',')));
    }
    void handleMUCConfigForm(gloox::MUCRoom* room, const gloox::DataForm& form) override
    {
        // The form received is const and belongs to the caller, so a copy is filled in. The copy
        // keeps the fields that are not touched here, so they go back with the values the service
        // proposed.
        auto* submit = new gloox::DataForm(form);
        // The copy still has the type of the form the service sent; an answer must be marked as a
        // submission.
        submit->setType(gloox::TypeSubmit);
        // Listed by the service, occupants visible to everyone.
        if (gloox::DataFormField* field = submit->field("muc#roomconfig_publicroom"))
            field->setValue("1");
        if (gloox::DataFormField* field = submit->field("muc#roomconfig_whois"))
            field->setValue("anyone");
        // gloox takes ownership of the form and deletes it, so it must not be used or freed after
        // this call.
        room->setRoomConfig(submit);
    }
    void handleMUCConfigResult(gloox::MUCRoom*, bool success, gloox::MUCOperation operation) override
    {
        // The bool is written as a number: a stored member list gives "config:", the value of
        // StoreMemberList, then ":1", or ":0" if it was refused.
        add(QStringLiteral("config:%1:%2").arg(int(operation)).arg(success));
    }
    void handleMUCRequest(gloox::MUCRoom*, const gloox::DataForm&) override { }

    // Second step of making a room: success asks for the configuration form, and its arrival in
    // handleMUCConfigForm sends the settings back. For room r1 the entry is "request:1:r1".
    void OnRequestRoomResult(gloox::MUCRoom* room, bool success, const std::string& name) override
    {
        add(QStringLiteral("request:%1:%2").arg(success).arg(QString::fromStdString(name)));
        if (success && askForm)
            room->requestRoomConfig();
    }
    void OnCreateRoomResult(gloox::MUCRoom*, bool success) override { add(QStringLiteral("created:%1").arg(success)); }

    // Returns a copy taken under the lock, so the test thread can search it while the receive
    // thread goes on adding entries.
    QStringList events() const
    {
        QMutexLocker lock(&m_mutex);
        return m_events;
    }
    // Compares whole entries, not parts of them: "members:" matches an empty member list but not
    // "members:" followed by an address.
    bool has(const QString& event) const { return events().contains(event); }
    bool askForm = true;

private:
    void add(const QString& event)
    {
        QMutexLocker lock(&m_mutex);
        m_events << event;
    }
    // Mutable because the const events() has to lock it too.
    mutable QMutex m_mutex;
    QStringList m_events;
};

// Counterpart of RoomRecorder for friend requests: the receive thread adds entries and the test
// thread reads copies. Addresses are recorded bare, so the resource a peer signed in with does not
// matter to the comparisons.
class FriendRecorder final : public HVRosterListener
{
public:
    using HVRosterListener::handleItemSubscribed;
    using HVRosterListener::handleSubscriptionRequest;

    void handleItemAdded(const gloox::JID&) override { }
    void handleItemSubscribed(const gloox::JID& jid, const std::string&) override
    {
        add(QStringLiteral("subscribed:") + QString::fromStdString(jid.bare()));
    }
    bool handleSubscriptionRequest(
        const gloox::JID& jid, const std::string& msg, const std::string&, const std::string&) override
    {
        // Both values go into one arg() call, so a place marker inside the first value is not
        // taken for the second. The text is read as UTF-8, which keeps Chinese characters intact.
        add(QStringLiteral("request:%1:%2").arg(QString::fromStdString(jid.bare()), QString::fromStdString(msg)));
        return false;
    }
    void handleItemRemoved(const gloox::JID&) override { }
    void handleItemUpdated(const gloox::JID&) override { }
    void handleItemUnsubscribed(const gloox::JID&) override { }
    void handleRoster(const gloox::Roster&) override { }
    void handleRosterPresence(
        const gloox::RosterItem&, const std::string&, gloox::Presence::PresenceType, const std::string&) override
    {
    }
    void handleSelfPresence(
        const gloox::RosterItem&, const std::string&, gloox::Presence::PresenceType, const std::string&) override
    {
    }
    bool handleUnsubscriptionRequest(const gloox::JID&, const std::string&) override { return false; }
    void handleNonrosterPresence(const gloox::Presence&) override { }
    void handleRosterError(const gloox::IQ&) override { }

    QStringList events() const
    {
        QMutexLocker lock(&m_mutex);
        return m_events;
    }

private:
    void add(const QString& event)
    {
        QMutexLocker lock(&m_mutex);
        m_events << event;
    }
    mutable QMutex m_mutex;
    QStringList m_events;
};

} // namespace

// The tests share one prosody, so what one leaves on the server is there for the next.
// roomLifecycle expects r1 to be the sole room listed; a public room left by a test that runs
// before it would break that comparison.
class TestExtendedClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void roomLifecycle();
    void uniqueRoomNamesComeFromTheService();
    void friendRequestCarriesItsText();

private:
    ProsodyServer m_prosody;
    bool m_ready = false;
};

void TestExtendedClient::initTestCase()
{
    // Stops at the first step that fails, and lastError() then gives the reason. A failure here
    // makes Qt Test skip the test functions.
    m_ready = m_prosody.registerUser("alice", "pw|a#1") && m_prosody.registerUser("bob", "pw|b#2") && m_prosody.start();
    QVERIFY2(m_ready, qPrintable(m_prosody.lastError()));
}

void TestExtendedClient::roomLifecycle()
{
    // Declared before the probe and the rooms, so it is destroyed after them and their pointers to
    // it stay valid.
    RoomRecorder recorder;
    XmppProbe alice(m_prosody, "alice", "pw|a#1");
    const std::string roomJid = ("r1@" + m_prosody.mucDomain()).toStdString();
    // Rooms are used on the probe's receive thread only.
    HVMUCRoom room(&alice.client(), gloox::JID(roomJid + "/alice"), &recorder, &recorder);
    // The address has no part before the @ sign, so asking this object for its items queries the
    // service, which answers with its rooms.
    HVMUCRoom service(&alice.client(), gloox::JID(m_prosody.mucDomain().toStdString() + "/alice"), &recorder);
    // Declared last, so it runs first on every way out, including the early return of a failed
    // check. The receive thread has then ended before the rooms it uses are destroyed.
    auto stopFirst = qScopeGuard([&] { alice.stop(); });
    alice.start();
    QTRY_VERIFY_WITH_TIMEOUT(alice.m_connected, 15000);

    alice.post([&] { room.Join(gloox::Presence::Available); });
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(QStringLiteral("created:1")), 10000);
    // The first entry must be the answer to the request: the form is asked for only after it, and
    // the creation result follows.
    QCOMPARE(recorder.events().first(), QStringLiteral("request:1:r1"));

    const std::string bob = m_prosody.jid("bob").toStdString();
    alice.post([&] { room.AddGroupMember({ bob }); });
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(QStringLiteral("config:%1:1").arg(int(gloox::StoreMemberList))), 10000);
    // Reads the list back from the server, since a successful store does not show what was stored.
    // The entry must hold bob alone.
    alice.post([&] { room.requestList(gloox::RequestMemberList); });
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(QStringLiteral("members:") + QString::fromStdString(bob)), 10000);

    alice.post([&] { room.getRoomItems(); });
    // prosody lists no occupants; the answer still reaches both handlers.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(QStringLiteral("occupants:")), 10000);
    // Checked without waiting, so it relies on the item count being recorded no later than the
    // occupants entry awaited above.
    QVERIFY(recorder.has(QStringLiteral("items:0")));
    alice.post([&] { service.getRoomItems(); });
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(QStringLiteral("rooms:r1")), 10000);

    alice.post([&] { room.ExitFromGroup({ bob }); });
    // Adding bob already left an identical entry, so has() would succeed at once; a count of two
    // shows that the removal was answered.
    QTRY_COMPARE_WITH_TIMEOUT(
        recorder.events().count(QStringLiteral("config:%1:1").arg(int(gloox::StoreMemberList))), 2, 10000);
    alice.post([&] { room.requestList(gloox::RequestMemberList); });
    // The earlier list entry ends in bob's address, so this exact match can come only from a list
    // that is now empty.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has(QStringLiteral("members:")), 10000);
    QVERIFY(!recorder.has(QStringLiteral("error")));
}

void TestExtendedClient::uniqueRoomNamesComeFromTheService()
{
    RoomRecorder recorder;
    XmppProbe alice(m_prosody, "alice", "pw|a#1");
    HVMUCRoom first(&alice.client(), gloox::JID(m_prosody.mucDomain().toStdString() + "/alice"), &recorder);
    // Same address as the first room, so the test also shows that two requests made together each
    // get a name of their own.
    HVMUCRoom second(&alice.client(), gloox::JID(m_prosody.mucDomain().toStdString() + "/alice"), &recorder);
    auto stopFirst = qScopeGuard([&] { alice.stop(); });
    alice.start();
    QTRY_VERIFY_WITH_TIMEOUT(alice.m_connected, 15000);

    QVERIFY(first.name().empty());
    alice.post([&] {
        first.RequestUniqueRoomName();
        second.RequestUniqueRoomName();
    });
    // The names cannot be known beforehand, so the answers are picked out by prefix and counted.
    const auto answers = [&] { return recorder.events().filter(QStringLiteral("unique:")); };
    QTRY_COMPARE_WITH_TIMEOUT(answers().size(), 2, 10000);
    // Ends the receive thread before the names are read here, as the rooms belong to that thread
    // while it runs. The scope guard calls stop() again on the way out.
    alice.stop();
    // The answer became the room's name.
    QVERIFY(!first.name().empty());
    QVERIFY(first.name() != second.name());
    // Looks for each name among both answers, so the order in which they arrived does not matter.
    QVERIFY(answers().contains(QStringLiteral("unique:") + QString::fromStdString(first.name())));
    QVERIFY(answers().contains(QStringLiteral("unique:") + QString::fromStdString(second.name())));
}

void TestExtendedClient::friendRequestCarriesItsText()
{
    FriendRecorder aliceFriends;
    FriendRecorder bobFriends;
    XmppProbe alice(m_prosody, "alice", "pw|a#1", QStringLiteral("probe"), true);
    XmppProbe bob(m_prosody, "bob", "pw|b#2", QStringLiteral("probe"), true);
    // Registered before the start so that no early event is missed. With false, gloox ignores the
    // handler's return value and leaves a request open until ackSubscriptionRequest is called, as
    // bob does below.
    alice.client().rosterManager()->registerRosterListener(&aliceFriends, false);
    bob.client().rosterManager()->registerRosterListener(&bobFriends, false);
    alice.start();
    bob.start();
    QTRY_VERIFY_WITH_TIMEOUT(alice.m_connected && bob.m_connected, 15000);

    const gloox::JID aliceJid(m_prosody.jid("alice").toStdString());
    const gloox::JID bobJid(m_prosody.jid("bob").toStdString());
    alice.post([&] {
        HVRosterRequests::SendAddRosterRequest(
            &alice.client(), alice.client().rosterManager(), bobJid, "Alice", "我是爱丽丝");
    });
    QTRY_VERIFY_WITH_TIMEOUT(
        bobFriends.events().contains(QStringLiteral("request:%1:我是爱丽丝").arg(m_prosody.jid("alice"))), 10000);

    bob.post([&] {
        bob.client().rosterManager()->ackSubscriptionRequest(aliceJid, true);
        HVRosterRequests::SendAckSubscriptionRequest(&bob.client(), aliceJid, true, "Bob");
    });
    // Bob's approval reaches alice as a subscription event from his bare address.
    QTRY_VERIFY_WITH_TIMEOUT(
        aliceFriends.events().contains(QStringLiteral("subscribed:") + m_prosody.jid("bob")), 10000);
    // Alice also gets a request from bob. It carries no text, so the expected entry ends at the
    // second colon.
    QTRY_VERIFY_WITH_TIMEOUT(
        aliceFriends.events().contains(QStringLiteral("request:%1:").arg(m_prosody.jid("bob"))), 10000);
}

QTEST_GUILESS_MAIN(TestExtendedClient)
#include "tst_extendedclient.moc"
