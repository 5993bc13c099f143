// The least a client can do over XMPP: a TLS socket and the stanzas of a
// login, written by hand and read with a streaming XML reader, nothing kept,
// nothing shown. What a returning login costs the chat server and takes
// when nothing but the protocol's own work is done. Stream management as the
// program's account does it: enabled after the bind (without resumption),
// every request of the server answered at once, and an acknowledgement asked
// once kAckRequestEvery stanzas went out since the last request, looked at
// after each send and each read as the account's loop does.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QXmlStreamReader>

#include <memory>
#include <utility>

class BareXmppClient
{
public:
    struct Account
    {
        QString domain; // the XMPP domain, also the name the certificate is checked for
        QString node;
        QString password;
        QString caFile;
        quint16 port = 0; // on 127.0.0.1
    };

    // As the program's account asks for acknowledgements.
    static constexpr int kAckRequestEvery = 16;

    explicit BareXmppClient(Account account)
        : m_account(std::move(account))
    {
        QObject::connect(&m_socket, &QSslSocket::connected, [this] { openStream(true); });
        QObject::connect(&m_socket, &QSslSocket::encrypted, [this] { openStream(false); });
        QObject::connect(&m_socket, &QSslSocket::readyRead, [this] { read(); });
        QObject::connect(&m_socket, QOverload<const QList<QSslError>&>::of(&QSslSocket::sslErrors),
            [this](const QList<QSslError>& errors) { fail(QStringLiteral("TLS: ") + errors.value(0).errorString()); });
        QObject::connect(&m_socket, &QSslSocket::disconnected, [this] {
            if (m_state != State::Closing)
                fail(QStringLiteral("the server closed the connection"));
        });
    }

    ~BareXmppClient()
    {
        if (m_socket.state() == QAbstractSocket::ConnectedState) {
            m_state = State::Closing;
            m_socket.write("</stream:stream>");
            m_socket.flush();
            m_socket.disconnectFromHost();
        }
    }

    // Connected, secured, authenticated, bound and stream management on; the
    // clock of lastStanzaSeconds() starts here, at the connection's start.
    bool logIn(int timeoutMs)
    {
        m_clock.start();
        QSslConfiguration tls = m_socket.sslConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(m_account.caFile));
        m_socket.setSslConfiguration(tls);
        m_socket.setPeerVerifyName(m_account.domain);
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), m_account.port);
        if (!waitUntil([this] { return m_state == State::Bound || m_state == State::Failed; }, timeoutMs))
            fail(QStringLiteral("no login in %1 ms").arg(timeoutMs));
        return m_state == State::Bound;
    }

    // Available: the chat server sends what it kept meanwhile.
    void sendPresence() { sendStanzas("<presence/>", 1); }

    // Each room entered at once, without its history.
    void join(const QStringList& rooms)
    {
        QByteArray joins;
        for (const QString& room : rooms) {
            joins += "<presence to='" + escaped(room + QLatin1Char('/') + m_account.node)
                + "'><x xmlns='http://jabber.org/protocol/muc'><history maxstanzas='0'/></x></presence>";
        }
        sendStanzas(joins, rooms.size());
    }

    // The account (a room's owner) makes jid a member of every room; true
    // once each answered so.
    bool affiliate(const QStringList& rooms, const QString& jid, int timeoutMs)
    {
        QByteArray requests;
        for (const QString& room : rooms) {
            requests += "<iq type='set' id='aff" + QByteArray::number(m_affiliationsAsked++) + "' to='" + escaped(room)
                + "'><query xmlns='http://jabber.org/protocol/muc#admin'><item affiliation='member' jid='" + escaped(jid)
                + "'/></query></iq>";
        }
        sendStanzas(requests, rooms.size());
        if (!waitUntil(
                [this] { return m_affiliationsAnswered >= m_affiliationsAsked || m_state == State::Failed; }, timeoutMs))
            fail(QStringLiteral("%1 of %2 affiliations answered").arg(m_affiliationsAnswered).arg(m_affiliationsAsked));
        if (m_affiliationsRefused > 0)
            fail(QStringLiteral("%1 affiliations refused").arg(m_affiliationsRefused));
        return m_state != State::Failed;
    }

    // Runs the events until done() or timeoutMs; whether done() came. It
    // sleeps only until the next event: a stanza is read, and the next
    // request sent, as soon as it comes.
    template<typename Done>
    bool waitUntil(Done done, int timeoutMs)
    {
        QElapsedTimer waited;
        waited.start();
        QTimer wake;
        wake.start(50);
        while (!done()) {
            if (waited.elapsed() >= timeoutMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    // Room lines that came stamped by the server: what it kept for the account.
    int keptLines() const { return m_keptLines; }
    // Rooms that confirmed the account's entry (and sent their subject, which
    // ends an entry), and those that refused it.
    int entered() const { return int(m_entered.size()); }
    int subjects() const { return int(m_subjects.size()); }
    int refused() const { return int(m_refused.size()); }
    // Stream management: the server's requests answered, and our own sent.
    int acksAnswered() const { return m_acksAnswered; }
    int acksAsked() const { return m_acksAsked; }
    // Seconds from the connection's start to the last stanza read, and to now.
    double lastStanzaSeconds() const { return m_lastStanzaNs / 1e9; }
    double seconds() const { return m_clock.nsecsElapsed() / 1e9; }
    double secondsSinceLastStanza() const { return (m_clock.nsecsElapsed() - m_lastStanzaNs) / 1e9; }
    bool failed() const { return m_state == State::Failed; }
    QString error() const { return m_error; }

private:
    enum class State { Connecting, Securing, Authenticating, Binding, Enabling, Bound, Closing, Failed };

    // What a stanza carried, as far as a login needs it.
    struct Stanza
    {
        QString name, ns, from, type, id;
        bool delayed = false, body = false, subject = false, selfPresence = false;
        bool startTls = false, plain = false, bind = false;
    };

    static QByteArray escaped(const QString& text) { return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&apos;")).toUtf8(); }

    void openStream(bool first)
    {
        m_reader = std::make_unique<QXmlStreamReader>();
        m_depth = 0;
        m_socket.write((first ? QByteArray("<?xml version='1.0'?>") : QByteArray())
            + "<stream:stream to='" + escaped(m_account.domain)
            + "' xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>");
    }

    void read()
    {
        if (!m_reader)
            return;
        m_reader->addData(m_socket.readAll());
        parse();
        askForAckWhenDue();
    }

    void parse()
    {
        // A stream restarts after the answer that asked for it: what follows
        // belongs to the new one.
        while (m_reader && !m_reader->atEnd()) {
            const QXmlStreamReader::TokenType token = m_reader->readNext();
            if (token == QXmlStreamReader::Invalid) {
                if (m_reader->error() != QXmlStreamReader::PrematureEndOfDocumentError)
                    fail(QStringLiteral("unreadable stream: ") + m_reader->errorString());
                return;
            }
            if (token == QXmlStreamReader::StartElement) {
                ++m_depth;
                element();
            } else if (token == QXmlStreamReader::Characters) {
                if (m_inMechanism && m_reader->text() == QLatin1String("PLAIN"))
                    m_stanza.plain = true;
            } else if (token == QXmlStreamReader::EndElement) {
                m_inMechanism = false;
                if (--m_depth == 1)
                    handle();
            }
        }
    }

    void element()
    {
        const QStringRef name = m_reader->name();
        const QXmlStreamAttributes attributes = m_reader->attributes();
        if (m_depth == 2) {
            m_stanza = Stanza();
            m_stanza.name = name.toString();
            m_stanza.ns = m_reader->namespaceUri().toString();
            m_stanza.from = attributes.value(QLatin1String("from")).toString();
            m_stanza.type = attributes.value(QLatin1String("type")).toString();
            m_stanza.id = attributes.value(QLatin1String("id")).toString();
            return;
        }
        if (name == QLatin1String("delay"))
            m_stanza.delayed = true;
        else if (name == QLatin1String("body"))
            m_stanza.body = true;
        else if (name == QLatin1String("subject"))
            m_stanza.subject = true;
        else if (name == QLatin1String("status") && attributes.value(QLatin1String("code")) == QLatin1String("110"))
            m_stanza.selfPresence = true;
        else if (name == QLatin1String("starttls"))
            m_stanza.startTls = true;
        else if (name == QLatin1String("bind"))
            m_stanza.bind = true;
        else if (name == QLatin1String("mechanism"))
            m_inMechanism = true;
    }

    // Writes data that holds the given number of stanzas: the server counts
    // those, and an acknowledgement is asked by their count.
    void sendStanzas(const QByteArray& data, int stanzas)
    {
        m_socket.write(data);
        m_sent += stanzas;
        askForAckWhenDue();
    }

    void askForAckWhenDue()
    {
        if (m_state != State::Bound || m_sent - m_sentAtAckRequest < kAckRequestEvery)
            return;
        m_sentAtAckRequest = m_sent;
        ++m_acksAsked;
        m_socket.write("<r xmlns='urn:xmpp:sm:3'/>");
    }

    void handle()
    {
        const Stanza& s = m_stanza;
        if (s.ns == QLatin1String(kStreamManagement)) {
            streamManagement();
            return;
        }
        m_lastStanzaNs = m_clock.nsecsElapsed();
        // Stanzas of the client namespace, as the server counts what it sent.
        const bool stanza = s.name == QLatin1String("message") || s.name == QLatin1String("presence")
            || s.name == QLatin1String("iq");
        if (stanza && m_smOn)
            ++m_handled;
        if (s.name == QLatin1String("message")) {
            const QString room = s.from.section(QLatin1Char('/'), 0, 0);
            if (s.subject && !s.body)
                m_subjects.insert(room);
            else if (s.body && s.delayed)
                ++m_keptLines;
        } else if (s.name == QLatin1String("presence")) {
            const QString room = s.from.section(QLatin1Char('/'), 0, 0);
            if (s.type == QLatin1String("error"))
                m_refused.insert(room);
            else if (s.selfPresence)
                m_entered.insert(room);
        } else if (s.name == QLatin1String("iq")) {
            if (s.id.startsWith(QLatin1String("aff"))) {
                ++m_affiliationsAnswered;
                m_affiliationsRefused += s.type != QLatin1String("result");
            } else if (s.id == QLatin1String("bind")) {
                if (s.type == QLatin1String("result")) {
                    m_state = State::Enabling;
                    m_socket.write("<enable xmlns='urn:xmpp:sm:3'/>");
                } else {
                    fail(QStringLiteral("resource refused"));
                }
            }
        } else if (s.name == QLatin1String("features")) {
            if (m_state == State::Connecting && s.startTls) {
                m_state = State::Securing;
                m_socket.write("<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");
            } else if (m_state == State::Securing && s.plain) {
                m_state = State::Authenticating;
                const QByteArray credentials
                    = QByteArray(1, '\0') + m_account.node.toUtf8() + QByteArray(1, '\0') + m_account.password.toUtf8();
                m_socket.write("<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>" + credentials.toBase64()
                    + "</auth>");
            } else if (m_state == State::Authenticating && s.bind) {
                m_state = State::Binding;
                m_socket.write("<iq type='set' id='bind'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
                               "<resource>bare</resource></bind></iq>");
            } else {
                fail(QStringLiteral("unexpected stream features"));
            }
        } else if (s.name == QLatin1String("proceed")) {
            m_reader.reset();
            m_socket.startClientEncryption();
        } else if (s.name == QLatin1String("success")) {
            openStream(false);
        } else if (s.name == QLatin1String("failure") || s.name == QLatin1String("error")) {
            fail(QStringLiteral("the server refused the login (%1)").arg(s.name));
        }
    }

    void streamManagement()
    {
        const Stanza& s = m_stanza;
        if (s.name == QLatin1String("r")) {
            ++m_acksAnswered;
            m_socket.write("<a xmlns='urn:xmpp:sm:3' h='" + QByteArray::number(qint64(m_handled) & 0xffffffff) + "'/>");
        } else if (s.name == QLatin1String("enabled") && m_state == State::Enabling) {
            // The server counts what it sends from here on.
            m_smOn = true;
            m_sentAtAckRequest = m_sent;
            m_state = State::Bound;
        } else if (s.name == QLatin1String("failed")) {
            fail(QStringLiteral("stream management refused"));
        }
        // <a/>, the answer to our own request: nothing kept waits on it.
    }

    void fail(const QString& why)
    {
        if (m_state == State::Failed)
            return;
        m_state = State::Failed;
        m_error = why;
    }

    static constexpr const char* kStreamManagement = "urn:xmpp:sm:3";

    Account m_account;
    QSslSocket m_socket;
    std::unique_ptr<QXmlStreamReader> m_reader;
    int m_depth = 0;
    bool m_inMechanism = false;
    Stanza m_stanza;
    State m_state = State::Connecting;
    QString m_error;
    QElapsedTimer m_clock;
    qint64 m_lastStanzaNs = 0;
    int m_keptLines = 0;
    QSet<QString> m_entered, m_subjects, m_refused;
    int m_affiliationsAsked = 0;
    int m_affiliationsAnswered = 0;
    int m_affiliationsRefused = 0;
    bool m_smOn = false;
    // Stanzas read since stream management came on: what the server is told
    // was handled.
    long m_handled = 0;
    long m_sent = 0;
    long m_sentAtAckRequest = 0;
    int m_acksAnswered = 0;
    int m_acksAsked = 0;
};
