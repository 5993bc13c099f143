#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

// A tiny XMPP server for the login tests: it offers exactly the features it
// is told to (STARTTLS or not, these SASL mechanisms, the old jabber:iq:auth
// login or not) and records every byte a client sends, after decryption. It
// refuses every login unless acceptLogin is set; then it takes any PLAIN
// login, binds the resource asked for and ignores the rest of the stream.
// Runs on a thread of its own on 127.0.0.1.
class FakeXmppServer final : public QThread
{
    Q_OBJECT

public:
    struct Options
    {
        QString domain = QStringLiteral("quorvel.test");
        // STARTTLS with this certificate and key (PEM, EC key) when both are set.
        QString certFile;
        QString keyFile;
        // SASL mechanisms offered (after TLS when TLS is offered).
        QStringList mechanisms;
        // Offer the old non-SASL login (XEP-0078).
        bool iqAuth = false;
        // Answer a PLAIN login with success and complete resource binding.
        bool acceptLogin = false;
        // Offer stream management after the login and enable it with
        // resumption; a request to resume is answered with resumeAnswer
        // (nothing at all when empty).
        bool streamManagement = false;
        QByteArray resumeAnswer;
    };

    explicit FakeXmppServer(Options options);
    ~FakeXmppServer() override;

    // Starts the thread and waits until the port is open.
    bool startServer();
    quint16 port() const { return m_port; }
    QString domain() const { return m_options.domain; }

    // Everything clients sent so far (decrypted), all connections together.
    QByteArray received() const;
    int connections() const { return m_connections; }
    // Streams that completed the TLS handshake / a login.
    int tlsStreams() const { return m_tlsStreams; }
    int loggedIn() const { return m_loggedIn; }
    // Requests to resume a session, and resources bound.
    int resumeRequests() const { return m_resumeRequests; }
    int binds() const { return m_binds; }
    // Closes every open connection at once, as a server that goes away does
    // (the kernel sends FIN; nothing more is read). lastWords goes out on
    // each stream first: a piece of a stanza leaves it cut inside one.
    void closeConnections(const QByteArray& lastWords = QByteArray());
    // Adds to what received() returns (the server's connections call it).
    void record(const QByteArray& data);

protected:
    void run() override;

private:
    friend class FakeXmppConnection;

    Options m_options;
    mutable QMutex m_mutex;
    QByteArray m_received;
    std::atomic<quint16> m_port { 0 };
    std::atomic_int m_connections { 0 };
    std::atomic_int m_tlsStreams { 0 };
    std::atomic_int m_loggedIn { 0 };
    std::atomic_int m_resumeRequests { 0 };
    std::atomic_int m_binds { 0 };
    std::atomic_bool m_ready { false };
    QObject* m_listener = nullptr;
};
