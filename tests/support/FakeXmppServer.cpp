/*
 * Plays the server side of an XMPP login on its own thread, with Options choosing what it offers
 * and accepts. A Listener gives each socket a FakeXmppConnection, which records the incoming
 * bytes, cuts them into pieces with nextPiece and answers them in handle. The client opens a new
 * stream after TLS and again after login, and the features offered follow from that progress.
 * Counters and the received bytes go to the shared FakeXmppServer, where a mutex guards the bytes.
 */
#include "FakeXmppServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray attribute(const QByteArray& element, const char* name)
{
    // Accepts either quote character and returns the first match; a missing attribute gives an
    // empty result, the same as an empty value.
    const QRegularExpression re(QStringLiteral("\\b%1=['\"]([^'\"]*)['\"]").arg(QLatin1String(name)));
    return re.match(QString::fromUtf8(element)).captured(1).toUtf8();
}

QByteArray childText(const QByteArray& element, const char* name)
{
    // Matches only an element holding plain text: one with child elements, or a self-closing one,
    // gives an empty result.
    const QRegularExpression re(QStringLiteral("<%1(?:\\s[^>]*)?>([^<]*)</%1>").arg(QLatin1String(name)));
    return re.match(QString::fromUtf8(element)).captured(1).toUtf8();
}

// The next complete top-level piece of the client's stream: the XML
// declaration, the stream header, the stream's end or one whole element.
// Returns its length, or 0 when the buffer does not hold one yet.
int nextPiece(const QByteArray& buffer, QByteArray* name)
{
    // Lengths count from the start of the buffer, so whitespace sent between elements is removed
    // together with the piece after it.
    const int open = buffer.indexOf('<');
    if (open < 0)
        return 0;
    if (buffer.mid(open, 2) == "<?") {
        const int end = buffer.indexOf("?>", open);
        *name = "?xml";
        return end < 0 ? 0 : end + 2;
    }
    int nameEnd = open + 1;
    while (nameEnd < buffer.size() && !QByteArray(" \t\r\n/>").contains(buffer.at(nameEnd)))
        ++nameEnd;
    // The name may still be cut off, as in "<str", so wait for a character that ends it.
    if (nameEnd >= buffer.size())
        return 0;
    *name = buffer.mid(open + 1, nameEnd - open - 1);
    const int startEnd = buffer.indexOf('>', nameEnd);
    if (startEnd < 0)
        return 0;
    // The stream header stays open for the whole session, so its start tag alone is a complete
    // piece.
    if (*name == "stream:stream" || *name == "/stream:stream")
        return startEnd + 1;
    // A self-closing element ends with its start tag: for "<iq id='1'/><r" the result is 12, and
    // the remaining "<r" then gives 0 until more arrives.
    if (buffer.at(startEnd - 1) == '/')
        return startEnd + 1;
    const QByteArray close = "</" + *name + ">";
    const int end = buffer.indexOf(close, startEnd);
    return end < 0 ? 0 : end + close.size();
}

} // namespace

// The server's side of one client connection. It is a child of its socket, so it goes when the
// socket deletes itself after disconnecting.
class FakeXmppConnection final : public QObject
{
public:
    FakeXmppConnection(FakeXmppServer* server, QSslSocket* socket, const QSslCertificate& cert, const QSslKey& key)
        : QObject(socket)
        , m_server(server)
        , m_socket(socket)
    {
        // Without both a certificate and a key, STARTTLS is not offered and the stream stays in
        // plain text.
        const bool tls = !cert.isNull() && !key.isNull();
        m_offerTls = tls;
        if (tls) {
            m_socket->setLocalCertificate(cert);
            m_socket->setPrivateKey(key);
        }
        connect(m_socket, &QSslSocket::readyRead, this, [this] { onData(); });
        connect(m_socket, &QSslSocket::encrypted, this, [this] { ++m_server->m_tlsStreams; });
        connect(m_socket, &QSslSocket::disconnected, m_socket, &QObject::deleteLater);
    }

private:
    void onData()
    {
        const QByteArray data = m_socket->readAll();
        if (data.isEmpty())
            return;
        // Recorded before parsing, so received() also shows incomplete or unanswered input. Once
        // TLS is up, these are the decrypted bytes.
        m_server->record(data);
        m_buffer += data;
        // One read may bring several elements or only part of one; an unfinished rest stays in
        // m_buffer for the next read.
        for (;;) {
            QByteArray name;
            const int length = nextPiece(m_buffer, &name);
            if (length == 0)
                return;
            const QByteArray piece = m_buffer.left(length);
            // Removed before handle runs, because handle may clear the buffer itself.
            m_buffer.remove(0, length);
            if (!handle(name, piece))
                return;
        }
    }

    // False when the stream ended or restarts beneath the buffer.
    bool handle(const QByteArray& name, const QByteArray& piece)
    {
        const FakeXmppServer::Options& o = m_server->m_options;
        if (name == "stream:stream") {
            QByteArray features;
            // The features move on with each new stream. With a certificate, the first offers only
            // STARTTLS, the second the login methods, and the third, after a successful login,
            // binding. Without one, the login methods come first.
            if (m_offerTls && !m_socket->isEncrypted()) {
                features = "<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'><required/></starttls>";
            } else if (!m_authed) {
                if (!o.mechanisms.isEmpty()) {
                    features += "<mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>";
                    for (const QString& m : o.mechanisms)
                        features += "<mechanism>" + m.toUtf8() + "</mechanism>";
                    features += "</mechanisms>";
                }
                if (o.iqAuth)
                    features += "<auth xmlns='http://jabber.org/features/iq-auth'/>";
            } else {
                features = "<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>"
                           "<session xmlns='urn:ietf:params:xml:ns:xmpp-session'/>";
                if (o.streamManagement)
                    features += "<sm xmlns='urn:xmpp:sm:3'/>";
            }
            write("<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                  "xmlns:stream='http://etherx.jabber.org/streams' id='fake"
                + QByteArray::number(++m_streams) + "' from='" + o.domain.toUtf8()
                + "' version='1.0' xml:lang='en'><stream:features>" + features + "</stream:features>");
            return true;
        }
        if (name == "/stream:stream") {
            write("</stream:stream>");
            m_socket->disconnectFromHost();
            return false;
        }
        if (name == "starttls" && m_offerTls && !m_socket->isEncrypted()) {
            write("<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");
            // Must be empty before the handshake, so that no leftover plain text is parsed as part
            // of the encrypted stream.
            m_buffer.clear();
            m_socket->startServerEncryption();
            return false;
        }
        if (name == "auth" && piece.contains("urn:ietf:params:xml:ns:xmpp-sasl")) {
            // Only PLAIN can succeed, whatever other mechanisms the options advertise; anything
            // else gets a failure and the stream is closed.
            if (o.acceptLogin && attribute(piece, "mechanism") == "PLAIN") {
                const QByteArray plain = QByteArray::fromBase64(childText(piece, "auth"));
                // PLAIN carries an identity, the user and the password separated by zero bytes.
                // "\0user\0pw" splits into "", "user" and "pw", so index 1 is the user. The
                // password is not compared with anything.
                m_user = plain.split('\0').value(1);
                m_authed = true;
                ++m_server->m_loggedIn;
                write("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
                return true;
            }
            write("<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><not-authorized/></failure></stream:stream>");
            m_socket->disconnectFromHost();
            return false;
        }
        // The session id takes the stream number, so a session enabled on the third stream is
        // "fake-session3".
        if (name == "enable" && o.streamManagement && piece.contains("urn:xmpp:sm:3")) {
            write("<enabled xmlns='urn:xmpp:sm:3' id='fake-session" + QByteArray::number(m_streams)
                + "' resume='true' max='60'/>");
            return true;
        }
        if (name == "resume" && o.streamManagement && piece.contains("urn:xmpp:sm:3")) {
            ++m_server->m_resumeRequests;
            // The request is counted either way; an empty resumeAnswer leaves the client without a
            // reply, which lets a test exercise its timeout.
            if (!o.resumeAnswer.isEmpty())
                write(o.resumeAnswer);
            return true;
        }
        if (name == "iq") {
            const QByteArray id = attribute(piece, "id");
            const QByteArray type = attribute(piece, "type");
            // This older login comes before any SASL success, so it must be handled ahead of the
            // m_authed check. A "get" lists the fields; the attempt that follows is refused and
            // the connection closed.
            if (piece.contains("jabber:iq:auth")) {
                if (type == "get") {
                    write("<iq type='result' id='" + id
                        + "'><query xmlns='jabber:iq:auth'><username/><password/><resource/></query></iq>");
                    return true;
                }
                write("<iq type='error' id='" + id
                    + "'><error type='auth'><not-authorized xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/>"
                      "</error></iq></stream:stream>");
                m_socket->disconnectFromHost();
                return false;
            }
            // Before login, other iq requests are dropped without a reply.
            if (!m_authed)
                return true;
            if (piece.contains("urn:ietf:params:xml:ns:xmpp-bind")) {
                ++m_server->m_binds;
                QByteArray resource = childText(piece, "resource");
                // The client may leave the choice of resource to the server; user "u" then becomes
                // "u@", the domain and "/fake".
                if (resource.isEmpty())
                    resource = "fake";
                write("<iq type='result' id='" + id + "'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><jid>" + m_user
                    + "@" + o.domain.toUtf8() + "/" + resource + "</jid></bind></iq>");
                return true;
            }
            // Requests get an empty result so the client does not wait for them; an iq of type
            // "result" or "error" is itself an answer and gets none.
            if (type == "get" || type == "set")
                write("<iq type='result' id='" + id + "'/>");
            return true;
        }
        // Everything else, such as the XML declaration, messages and presence, is consumed without
        // a reply.
        return true;
    }

    void write(const QByteArray& data) { m_socket->write(data); }

    FakeXmppServer* m_server;
    QSslSocket* m_socket;
    QByteArray m_buffer;
    QByteArray m_user;
    bool m_offerTls = false;
    bool m_authed = false;
    int m_streams = 0;
};

namespace {

// Owns the client sockets as its children, which is how closeAll finds them. It must be used on
// the thread that runs the server.
class Listener final : public QTcpServer
{
public:
    Listener(FakeXmppServer* server, QSslCertificate cert, QSslKey key)
        : m_server(server)
        , m_cert(std::move(cert))
        , m_key(std::move(key))
    {
    }

    void closeAll(const QByteArray& lastWords)
    {
        for (QSslSocket* socket : findChildren<QSslSocket*>()) {
            // Bytes that arrived but were not yet handled are still recorded, though no longer
            // answered.
            const QByteArray rest = socket->readAll();
            if (!rest.isEmpty())
                m_server->record(rest);
            if (!lastWords.isEmpty()) {
                socket->write(lastWords);
                // abort discards unsent output, so the last words have to be pushed out first.
                socket->flush();
            }
            socket->abort();
        }
    }

    std::function<void()> onConnection;

protected:
    void incomingConnection(qintptr handle) override
    {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        // Not leaked: the connection makes the socket its parent.
        new FakeXmppConnection(m_server, socket, m_cert, m_key);
        if (onConnection)
            onConnection();
    }

private:
    FakeXmppServer* m_server;
    QSslCertificate m_cert;
    QSslKey m_key;
};

} // namespace

FakeXmppServer::FakeXmppServer(Options options)
    : m_options(std::move(options))
{
}

FakeXmppServer::~FakeXmppServer()
{
    quit();
    wait();
}

bool FakeXmppServer::startServer()
{
    start();
    QDeadlineTimer deadline(10000);
    // Ends early when run reports ready or returns; a failed start leaves the port at 0 and gives
    // false.
    while (!m_ready && isRunning() && !deadline.hasExpired())
        QThread::msleep(5);
    return m_ready && m_port != 0;
}

QByteArray FakeXmppServer::received() const
{
    QMutexLocker lock(&m_mutex);
    return m_received;
}

void FakeXmppServer::record(const QByteArray& data)
{
    QMutexLocker lock(&m_mutex);
    m_received += data;
}

void FakeXmppServer::closeConnections(const QByteArray& lastWords)
{
    // Nothing to close before the server listens or after its loop has ended.
    if (!m_listener)
        return;
    // The sockets belong to the server's thread, so closeAll runs there while the caller blocks.
    // On return, received() includes the leftover bytes. Calling this from the server's own thread
    // would deadlock.
    QMetaObject::invokeMethod(
        m_listener, [this, lastWords] { static_cast<Listener*>(m_listener)->closeAll(lastWords); },
        Qt::BlockingQueuedConnection);
}

void FakeXmppServer::run()
{
    QSslCertificate cert;
    QSslKey key;
    // Both paths are needed for TLS. If both are given but either file does not load, starting
    // fails rather than falling back to plain text.
    if (!m_options.certFile.isEmpty() && !m_options.keyFile.isEmpty()) {
        cert = QSslCertificate(readFile(m_options.certFile), QSsl::Pem);
        key = QSslKey(readFile(m_options.keyFile), QSsl::Ec, QSsl::Pem);
        if (cert.isNull() || key.isNull()) {
            m_ready = true;
            return;
        }
    }
    Listener listener(this, cert, key);
    listener.onConnection = [this] { ++m_connections; };
    if (!listener.listen(QHostAddress::LocalHost, 0)) {
        m_ready = true;
        return;
    }
    m_listener = &listener;
    m_port = listener.serverPort();
    // Set last, so that startServer returns only once the port and m_listener can be used.
    m_ready = true;
    exec();
    // The listener is a local of run, so the pointer must be cleared before it goes out of scope.
    m_listener = nullptr;
}
