#pragma once

// A plain XMPP client for the tests: the receive loop on a thread of its own,
// TLS verified against the given CA, and a record of the messages it got.
#include "HVClient.h"
#include "HVRoommates.h"
#include "HVStamp.h"
#include "ProsodyServer.h"

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QVector>

#include <gloox/carbons.h>
#include <gloox/connectionlistener.h>
#include <gloox/forward.h>
#include <gloox/message.h>
#include <gloox/messagehandler.h>
#include <gloox/tag.h>
#include <gloox/tlsdefault.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// A bare stanza for a probe to send, with an id of its own.
inline gloox::Tag* stanza(const char* name, const QString& to, const char* type = nullptr)
{
    static int serial = 0;
    auto* tag = new gloox::Tag(name);
    tag->addAttribute("to", to.toStdString());
    tag->addAttribute("id", "t" + std::to_string(++serial));
    if (type)
        tag->addAttribute("type", type);
    return tag;
}

struct ProbeMessage
{
    QString body;
    QString stamp;
    QString roommates;
    QString xml;
    bool hasStamp = false;
    bool hasRoommates = false;
};

class XmppProbe : public gloox::ConnectionListener, public gloox::MessageHandler
{
public:
    XmppProbe(const ProsodyServer& server, const QString& user, const QString& password,
        const QString& resource = QStringLiteral("probe"), bool withRoster = false)
        : m_client(gloox::JID((server.jid(user) + QLatin1Char('/') + resource).toStdString()), password.toStdString())
    {
        m_client.setServer(server.host().toStdString());
        m_client.setPort(server.port());
        m_client.registerConnectionListener(this);
        m_client.registerMessageHandler(this);
        m_client.registerStanzaExtension(new HVStamp());
        m_client.registerStanzaExtension(new HVRoommates());
        if (!withRoster)
            m_client.disableRoster();
        auto* tls = new gloox::TLSDefault(&m_client, server.domain().toStdString(), gloox::TLSDefault::VerifyingClient);
        tls->init();
        tls->setCACerts({ server.caFile().toStdString() });
        m_client.setEncryptionImpl(tls);
    }

    ~XmppProbe() override
    {
        stop();
        m_client.removeConnectionListener(this);
        m_client.disconnect();
    }

    // Ends the receive loop and drops the calls still posted; the client
    // stays for inspection.
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    // Stops the probe's thread before emptying the pointer: calls posted to
    // that thread may reach the probe through the very pointer that reset()
    // empties before the destructor stops the thread.
    static void release(std::unique_ptr<XmppProbe>& probe)
    {
        if (probe)
            probe->stop();
        probe.reset();
    }

    // Runs a call on the receive thread, where the client's handlers live.
    void post(std::function<void()> call)
    {
        QMutexLocker lock(&m_mutex);
        m_posted.append(std::move(call));
    }

    HVClient& client() { return m_client; }

    // Enters a room as the occupant ("room@service/nick").
    void enterRoom(const QString& occupant)
    {
        post([this, occupant] {
            gloox::Tag* presence = stanza("presence", occupant);
            (new gloox::Tag(presence, "x"))->setXmlns("http://jabber.org/protocol/muc");
            m_client.send(presence);
        });
    }

    // Posts a line with that body to the room at roomJid.
    void postToRoom(const QString& roomJid, const QString& body)
    {
        const std::string text = body.toStdString();
        post([this, roomJid, text] {
            gloox::Tag* message = stanza("message", roomJid, "groupchat");
            new gloox::Tag(message, "body", text);
            m_client.send(message);
        });
    }

    void start()
    {
        m_thread = std::thread([this] {
            if (!m_client.connect(false)) {
                m_ended = true;
                return;
            }
            while (!m_stop) {
                QVector<std::function<void()>> calls;
                {
                    QMutexLocker lock(&m_mutex);
                    calls.swap(m_posted);
                }
                // Calls still queued when the probe stops are dropped.
                for (const auto& call : calls) {
                    if (m_stop)
                        break;
                    call();
                }
                if (m_client.recv(50000) != gloox::ConnNoError)
                    break;
            }
            m_ended = true;
        });
    }

    // Only while the receive loop runs; gloox serialises sends.
    void send(const gloox::Message& message) { m_client.send(message); }
    void sendChat(const QString& to, const QString& body)
    {
        send(gloox::Message(gloox::Message::Chat, gloox::JID(to.toStdString()), body.toStdString()));
    }

    // Whether a message whose body contains that text has arrived.
    bool hasBody(const QString& text) const
    {
        QMutexLocker lock(&m_mutex);
        for (const ProbeMessage& m : m_messages)
            if (m.body.contains(text))
                return true;
        return false;
    }

    QVector<ProbeMessage> messages() const
    {
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }

    void onConnect() override { m_connected = true; }
    void onDisconnect(gloox::ConnectionError) override
    {
        m_connected = false;
        m_ended = true;
    }
    bool onTLSConnect(const gloox::CertInfo& info) override { return info.status == gloox::CertOk; }

    void handleMessage(const gloox::Message& message, gloox::MessageSession*) override
    {
        if (onMessage)
            onMessage(message);
        ProbeMessage m;
        m.body = QString::fromStdString(message.body());
        if (const auto* s = message.findExtension<HVStamp>(HVStamp::kType)) {
            m.hasStamp = true;
            m.stamp = QString::fromStdString(s->text());
        }
        if (const auto* r = message.findExtension<HVRoommates>(HVRoommates::kType)) {
            m.hasRoommates = true;
            m.roommates = QString::fromStdString(r->text());
        }
        if (gloox::Tag* t = message.tag()) {
            m.xml = QString::fromStdString(t->xml());
            delete t;
        }
        QMutexLocker lock(&m_mutex);
        m_messages.append(m);
    }

    // Runs on the receive thread for every message; set before start().
    std::function<void(const gloox::Message&)> onMessage;
    std::atomic_bool m_connected { false };
    std::atomic_bool m_ended { false };

private:
    HVClient m_client;
    std::thread m_thread;
    std::atomic_bool m_stop { false };
    mutable QMutex m_mutex;
    QVector<ProbeMessage> m_messages;
    QVector<std::function<void()>> m_posted;
};
