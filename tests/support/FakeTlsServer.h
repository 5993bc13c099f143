#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>

// An https peer for certificate tests: a thread of its own accepting TLS on
// 127.0.0.1 and answering every request with one fixed JSON reply.
class FakeTlsServer final : public QThread
{
    Q_OBJECT

public:
    FakeTlsServer(QString certFile, QString keyFile, QByteArray replyBody);
    ~FakeTlsServer() override;

    // Starts the thread and waits until the port is open.
    bool startServer();
    quint16 port() const { return m_port; }
    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_port); }
    // Requests that got past the handshake and were answered.
    int answered() const { return m_answered; }

protected:
    void run() override;

private:
    QString m_certFile;
    QString m_keyFile;
    QByteArray m_replyBody;
    std::atomic<quint16> m_port{0};
    std::atomic_int m_answered{0};
    std::atomic_bool m_ready{false};
};
