#include "HVClient.h"

#include "HVLeanFilter.h"

#include <gloox/connectiontcpclient.h>
#include <gloox/gloox.h>
#include <gloox/tag.h>

#include <cerrno>
#include <sys/socket.h>

namespace {

// gloox reports a failed write by tearing the stream down from inside the
// write, which frees the TLS session that is still encrypting it. This
// connection only shuts the socket: the receive path then reports the loss,
// outside any TLS call. MSG_NOSIGNAL keeps a gone peer from raising SIGPIPE.
class HVTcpConnection : public gloox::ConnectionTCPClient
{
public:
    using gloox::ConnectionTCPClient::ConnectionTCPClient;

    bool send(const std::string& data) override
    {
        m_sendMutex.lock();
        if (data.empty() || m_socket < 0) {
            m_sendMutex.unlock();
            return false;
        }
        size_t done = 0;
        bool failed = false;
        while (done < data.size()) {
            const ssize_t sent = ::send(m_socket, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EINTR)
                    continue;
                failed = true;
                break;
            }
            done += static_cast<size_t>(sent);
        }
        m_totalBytesOut += static_cast<long int>(done);
        if (failed)
            ::shutdown(m_socket, SHUT_RDWR);
        m_sendMutex.unlock();
        return !failed;
    }

    gloox::ConnectionBase* newInstance() const override
    {
        return new HVTcpConnection(m_handler, m_logInstance, m_server, m_port);
    }
};

// SASL mechanisms gloox logs in with by password.
bool offersSasl(const gloox::Tag* features)
{
    const gloox::Tag* mechanisms = features->findChild("mechanisms", gloox::XMLNS, gloox::XMLNS_STREAM_SASL);
    if (!mechanisms)
        return false;
    for (const char* known : { "SCRAM-SHA-1", "SCRAM-SHA-1-PLUS", "DIGEST-MD5", "PLAIN" }) {
        if (mechanisms->hasChildWithCData("mechanism", known))
            return true;
    }
    return false;
}

} // namespace

HVClient::HVClient(const gloox::JID& jid, const std::string& password, int port)
    : gloox::Client(jid, password, port)
{
    // One prototype parses the delivery reports, pubsub pushes, stamps,
    // carbons and room elements of every stanza.
    HVLeanFilter::registerWith(this);
    // Never log in unencrypted, whatever the server offers.
    setTls(gloox::TLSRequired);
}

void HVClient::prepareConnection()
{
    // Made once server and port are final; gloox keeps it for reconnects.
    auto* current = dynamic_cast<HVTcpConnection*>(connectionImpl());
    if (!current || current->server() != server() || current->port() != port())
        setConnectionImpl(new HVTcpConnection(this, logInstance(), server(), port()));
}

HVClient::~HVClient() = default;

void HVClient::sendStreamManagement()
{
    m_sentAtAckRequest = keptStanzasSent();
    reqStreamManagement();
}

void HVClient::askForAckWhenDue()
{
    if (keptStanzasSent() - m_sentAtAckRequest >= kAckRequestEvery)
        sendStreamManagement();
}

long HVClient::keptStanzasSent()
{
    const gloox::StatisticsStruct stats = getStatistics();
    return stats.messageStanzasSent + stats.iqStanzasSent + stats.presenceStanzasSent + stats.s10nStanzasSent;
}

void HVClient::prepareStream()
{
    m_refusal = Refusal::None;
    // gloox keeps the stream-management state of the last stream when the
    // server ends it: on the next bind it finds "enabled", cannot resume
    // (resumption is off) and closes the new stream itself (error 17), which
    // also turns stream management off for good. Every stream starts afresh.
    m_authed = false;
    m_resourceBound = false;
    m_smContext = CtxSMInvalid;
    m_smHandled = 0;
    m_sentAtAckRequest = keptStanzasSent();
    // Without resumption: gloox 1.0.24 stalls, never binding, when the server
    // refuses to resume (after a server restart or a sign-in elsewhere).
    setStreamManagement(true, false);
}

int HVClient::socketDescriptor() const
{
    const auto* tcp = dynamic_cast<const gloox::ConnectionTCPBase*>(connectionImpl());
    return tcp ? tcp->socket() : -1;
}

void HVClient::handleTag(gloox::Tag* tag)
{
    if (tag && tag->name() == "features" && tag->xmlns() == gloox::XMLNS_STREAM && !authed()) {
        // gloox would fall back to the old login when nothing better is offered.
        tag->removeChild("auth", gloox::XMLNS_STREAM_IQAUTH);
        if (!m_encryptionActive) {
            // gloox itself closes the stream (ConnTlsNotAvailable): TLS is required.
            if (!tag->hasChild("starttls", gloox::XMLNS, gloox::XMLNS_STREAM_TLS))
                m_refusal = Refusal::NoTls;
        } else if (!offersSasl(tag)) {
            // A stream without any feature counts as an old-login server to gloox.
            m_refusal = Refusal::NoSasl;
            logInstance().err(gloox::LogAreaClassClient, "The server offers no SASL mechanism: no login");
            gloox::ClientBase::disconnect(gloox::ConnNoSupportedAuth);
            return;
        }
    }
    gloox::ClientBase::handleTag(tag);
}
