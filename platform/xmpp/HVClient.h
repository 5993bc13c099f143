#pragma once

#include <gloox/client.h>

#include <atomic>
#include <chrono>
#include <list>
#include <string>

// The gloox client with the operations the platform adds to it.
class HVClient : public gloox::Client
{
public:
    // Why the client itself refused to log in on the last stream.
    enum class Refusal
    {
        None,
        // The server offered no STARTTLS: the password would travel in clear.
        NoTls,
        // Over TLS, the server offered no SASL mechanism the client knows
        // (only the old jabber:iq:auth login, or nothing at all).
        NoSasl,
    };

    HVClient(const gloox::JID& jid, const std::string& password, int port = -1);
    ~HVClient() override;

    // gloox keeps every stanza it sends until the server acknowledges it,
    // and the server only does when asked: after this many stanzas the
    // client asks (askForAckWhenDue).
    static constexpr int kAckRequestEvery = 16;

    // Asks the server how many stanzas it has handled (XEP-0198 <r/>), so that
    // it acknowledges what a resumed or new stream carried. Nothing is sent
    // when stream management is not on for the stream.
    void sendStreamManagement();
    // Asks as sendStreamManagement does once a message or kAckRequestEvery
    // other stanzas went out since the last request: the copies gloox keeps
    // stay few, and whether a line reached the server is known within a
    // round trip, not only at the next heartbeat. Call after receiving, when
    // the server's answer does not hold up a send.
    void askForAckWhenDue();

    // How long the server may take to answer a request to resume before the
    // attempt is given up and the next one binds a fresh session.
    static constexpr std::chrono::milliseconds kResumeAnswerWait { 5000 };

    // Call before every connection attempt: a fresh parser, no refusal yet,
    // and stream management with resumption: the session of the last stream
    // is resumed when the server still holds it, else a fresh one is bound.
    void prepareStream();
    Refusal refusal() const { return m_refusal; }
    // The last stream ended with a session the server may still hold: the
    // next attempt asks to resume it.
    bool canResume() const;
    // The stream now up continues the last session (the server resent what
    // the client had not acknowledged); false for a fresh session.
    bool resumed() const;
    // A request to resume had no answer in time: call forgetSession and end
    // the stream.
    bool resumeOverdue() const;
    // Drops the session of the last stream: what the server acknowledged
    // and the copies of what it did not.
    void forgetSession();
    // Closes the stream (reason ConnUserDisconnected) and keeps its session
    // for the next attempt to resume, should the server still hold it.
    void closeStream();
    // The messages of a session the server refused to resume that it had not
    // acknowledged, in the order sent; the caller owns them.
    std::list<gloox::Tag*> takeUnacknowledged();

    // The socket of the stream, for waiting on it beside other descriptors;
    // -1 when there is none.
    int socketDescriptor() const;
    // Installs the TCP connection the stream uses; call before connect().
    void prepareConnection();

    // gloox::TagHandler: the stream's features are checked before gloox acts
    // on them. The old non-SASL login (XEP-0078, the password in an IQ) is
    // never used; a stream over TLS without a usable SASL mechanism is closed
    // with ConnNoSupportedAuth.
    void handleTag(gloox::Tag* tag) override;

private:
    // Stanzas sent that gloox keeps for acknowledgement (it counts them all).
    long keptStanzasSent();

    // The server refused to resume: what it had not acknowledged is kept for
    // the caller, and a fresh session is bound on the same stream.
    void resumeRefused(const gloox::Tag* failed);
    // Counts the stanzas of the session sent so far (see canResume).
    void noteSent();

    std::atomic<Refusal> m_refusal { Refusal::None };
    // The server enabled resumption for the session (<enabled resume='true'>).
    bool m_resumable = false;
    // The most stanzas of this session gloox had counted. gloox restarts its
    // count when it closes a stream itself (a parse or stream error): the
    // copies it keeps no longer match the server's count, and such a session
    // is not resumed.
    int m_sentSeen = 0;
    std::chrono::steady_clock::time_point m_resumeAsked;
    std::list<gloox::Tag*> m_unacknowledged;
    // keptStanzasSent() and the messages among them at the last request for
    // acknowledgement.
    long m_sentAtAckRequest = 0;
    long m_messagesAtAckRequest = 0;
};
