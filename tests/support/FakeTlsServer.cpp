/*
 * Runs a small TLS server on its own thread and gives each complete request the same JSON reply,
 * then closes the connection. startServer launches the thread and polls m_ready, while run loads
 * the certificate, opens the port and enters the event loop that serves the sockets. The port, the
 * ready flag and the answer count are atomics because both threads use them.
 */
#include "FakeTlsServer.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

namespace {

class TlsListener final : public QTcpServer
{
public:
    TlsListener(QSslCertificate cert, QSslKey key, QByteArray reply, std::atomic_int* answered)
        : m_cert(std::move(cert)), m_key(std::move(key)), m_reply(std::move(reply)), m_answered(answered)
    {
    }

protected:
    void incomingConnection(qintptr handle) override
    {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(m_cert);
        socket->setPrivateKey(m_key);
        // Collects the request across several reads; both lambdas share it, and the disconnected
        // one frees it.
        auto* buffer = new QByteArray;
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const int at = buffer->toLower().indexOf("content-length:");
            // The 15 is the length of "content-length:". With the blank line found at 80 and a
            // length of 12, the reply waits for 80 + 4 + 12 = 96 bytes.
            const int length = at < 0 ? 0 : buffer->mid(at + 15, buffer->indexOf("\r\n", at) - at - 15).trimmed().toInt();
            if (buffer->size() < end + 4 + length)
                return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(m_reply.size()) + "\r\nConnection: close\r\n\r\n" + m_reply);
            socket->disconnectFromHost();
            ++*m_answered;
        });
        connect(socket, &QSslSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
        socket->startServerEncryption();
    }

private:
    QSslCertificate m_cert;
    QSslKey m_key;
    QByteArray m_reply;
    std::atomic_int* m_answered;
};

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

FakeTlsServer::FakeTlsServer(QString certFile, QString keyFile, QByteArray replyBody)
    : m_certFile(std::move(certFile)), m_keyFile(std::move(keyFile)), m_replyBody(std::move(replyBody))
{
}

FakeTlsServer::~FakeTlsServer()
{
    // run uses the members, so the thread must have ended before they are destroyed.
    quit();
    wait();
}

bool FakeTlsServer::startServer()
{
    start();
    QDeadlineTimer deadline(10000);
    while (!m_ready && isRunning() && !deadline.hasExpired())
        QThread::msleep(5);
    return m_ready && m_port != 0;
}

void FakeTlsServer::run()
{
    const QSslCertificate cert(readFile(m_certFile), QSsl::Pem);
    // Only elliptic-curve keys load here; an RSA key comes out null and startServer returns false.
    const QSslKey key(readFile(m_keyFile), QSsl::Ec, QSsl::Pem);
    TlsListener listener(cert, key, m_replyBody, &m_answered);
    if (cert.isNull() || key.isNull() || !listener.listen(QHostAddress::LocalHost, 0)) {
        // Ready with the port still 0 tells startServer at once that starting failed.
        m_ready = true;
        return;
    }
    m_port = listener.serverPort();
    // Set after m_port, so that whoever sees the flag also sees the port.
    m_ready = true;
    exec();
}
