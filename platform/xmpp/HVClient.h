#pragma once

#include <gloox/client.h>

#include <atomic>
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
    // Asks as sendStreamManagement does once kAckRequestEvery stanzas went out
    // since the last request, so that the copies gloox keeps stay few. Call
    // after receiving, when the server's answer does not hold up a send.
    void askForAckWhenDue();

    // Call before every connection attempt: a fresh stream-management state
    // (stream management on, without resumption) and no refusal yet.
    void prepareStream();
    Refusal refusal() const { return m_refusal; }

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

    std::atomic<Refusal> m_refusal { Refusal::None };
    // keptStanzasSent() at the last request for acknowledgement.
    long m_sentAtAckRequest = 0;
};
