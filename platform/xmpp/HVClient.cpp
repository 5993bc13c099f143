#include "HVClient.h"

#include "HVLeanFilter.h"

#include <gloox/connectiontcpclient.h>
#include <gloox/gloox.h>
#include <gloox/parser.h>
#include <gloox/tag.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>
#include <utility>
#include <sys/socket.h>

namespace {

// gloox keeps its parser and its count of stanzas sent in this session
// private, and a broken connection resets neither. An explicit instantiation
// may name private members: these two reach them.
template <typename Member, Member Pointer, typename Key>
struct Reach
{
    friend Member reached(Key) { return Pointer; }
};
struct ParserKey {};
struct SentKey {};
gloox::Parser gloox::ClientBase::*reached(ParserKey);
int gloox::ClientBase::*reached(SentKey);
template struct Reach<gloox::Parser gloox::ClientBase::*, &gloox::ClientBase::m_parser, ParserKey>;
template struct Reach<int gloox::ClientBase::*, &gloox::ClientBase::m_smSent, SentKey>;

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

HVClient::~HVClient()
{
    for (gloox::Tag* tag : m_unacknowledged)
        delete tag;
}

void HVClient::sendStreamManagement()
{
    m_sentAtAckRequest = keptStanzasSent();
    m_messagesAtAckRequest = getStatistics().messageStanzasSent;
    reqStreamManagement();
}

void HVClient::askForAckWhenDue()
{
    noteSent();
    if (getStatistics().messageStanzasSent > m_messagesAtAckRequest
        || keptStanzasSent() - m_sentAtAckRequest >= kAckRequestEvery)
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
    // A connection cut inside a stanza leaves the parser inside it, and the
    // next stream's header would be a parse error: every stream is read by a
    // parser of its own.
    gloox::Parser& parser = this->*reached(ParserKey {});
    parser.~Parser();
    new (&parser) gloox::Parser(this);
    m_authed = false;
    m_resourceBound = false;
    if (canResume()) {
        // A resumed stream may be cut too: from "resumed" gloox would neither
        // ask to resume again nor bind.
        m_smContext = CtxSMEnabled;
    } else {
        forgetSession();
    }
    m_sentAtAckRequest = keptStanzasSent();
    m_messagesAtAckRequest = getStatistics().messageStanzasSent;
    setStreamManagement(true, true);
}

bool HVClient::canResume() const
{
    // A stream cut while its request to resume was out leaves the session as
    // resumable as before.
    return m_resumable && (m_smContext == CtxSMEnabled || m_smContext == CtxSMResume || m_smContext == CtxSMResumed)
        && stanzasSent() >= m_sentSeen;
}

void HVClient::noteSent()
{
    m_sentSeen = std::max(m_sentSeen, stanzasSent());
}

void HVClient::closeStream()
{
    noteSent();
    int& sent = this->*reached(SentKey {});
    const int kept = sent;
    gloox::ClientBase::disconnect(gloox::ConnUserDisconnected);
    sent = kept;
}

bool HVClient::resumed() const
{
    return m_smContext == CtxSMResumed;
}

bool HVClient::resumeOverdue() const
{
    return m_smContext == CtxSMResume && std::chrono::steady_clock::now() - m_resumeAsked > kResumeAnswerWait;
}

void HVClient::forgetSession()
{
    // The copies of what the last session's server did not acknowledge go;
    // a fresh session counts its stanzas from one.
    if (m_smContext < CtxSMEnabled)
        m_smContext = CtxSMEnabled;
    checkQueue(INT_MAX, false);
    this->*reached(SentKey {}) = 0;
    m_sentSeen = 0;
    m_smContext = CtxSMInvalid;
    m_smHandled = 0;
    m_resumable = false;
}

std::list<gloox::Tag*> HVClient::takeUnacknowledged()
{
    return std::exchange(m_unacknowledged, {});
}

void HVClient::resumeRefused(const gloox::Tag* failed)
{
    // What the server handled of the old session before it let it go went
    // out; the messages it did not are the caller's to send again.
    const std::string handled = failed->findAttribute("h");
    if (!handled.empty())
        checkQueue(std::atoi(handled.c_str()), false);
    for (gloox::Tag* tag : sendQueue()) {
        if (tag->name() == "message" && tag->hasChild("body"))
            m_unacknowledged.push_back(tag);
        else
            delete tag;
    }
    logInstance().warn(gloox::LogAreaClassClient, "The server did not resume the session: binding a fresh one");
    forgetSession();
    bindResource(resource());
}

int HVClient::socketDescriptor() const
{
    const auto* tcp = dynamic_cast<const gloox::ConnectionTCPBase*>(connectionImpl());
    return tcp ? tcp->socket() : -1;
}

void HVClient::handleTag(gloox::Tag* tag)
{
    if (tag && tag->xmlns() == gloox::XMLNS_STREAM_MANAGEMENT) {
        if (tag->name() == "enabled") {
            const std::string resume = tag->findAttribute("resume");
            m_resumable = (resume == "true" || resume == "1") && !tag->findAttribute("id").empty();
        } else if (tag->name() == "failed" && m_smContext == CtxSMResume) {
            // gloox would wait here for good, neither bound nor resumed.
            resumeRefused(tag);
            return;
        }
    }
    if (tag && tag->name() == "features" && tag->xmlns() == gloox::XMLNS_STREAM && authed() && canResume())
        m_resumeAsked = std::chrono::steady_clock::now();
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
    noteSent();
}
