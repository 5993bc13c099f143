#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// Light obfuscation of texts and bytes with a 64-bit key: a versioned byte
// string, optionally compressed and carrying a checksum or SHA-1 digest. It is
// not cryptography; never use it to protect a secret.
class SimpleCrypt
{
public:
    enum CompressionMode
    {
        CompressionAuto = 0,
        CompressionAlways = 1,
        CompressionNever = 2,
    };
    enum IntegrityProtectionMode
    {
        ProtectionNone = 0,
        ProtectionChecksum = 1,
        ProtectionHash = 2,
    };
    enum Error
    {
        ErrorNoError = 0,
        ErrorNoKeySet = 1,
        ErrorUnknownVersion = 2,
        ErrorIntegrityFailed = 3,
    };

    SimpleCrypt();
    explicit SimpleCrypt(quint64 key);
    SimpleCrypt(const SimpleCrypt&) = default;
    SimpleCrypt(SimpleCrypt&&) noexcept = default;
    SimpleCrypt& operator=(const SimpleCrypt&) = default;
    SimpleCrypt& operator=(SimpleCrypt&&) noexcept = default;
    ~SimpleCrypt() = default;

    void setKey(quint64 key);
    bool hasKey() const { return !m_keyParts.isEmpty(); }

    void setCompressionMode(CompressionMode mode) { m_compressionMode = mode; }
    CompressionMode compressionMode() const { return m_compressionMode; }
    void setIntegrityProtectionMode(IntegrityProtectionMode mode) { m_protectionMode = mode; }
    IntegrityProtectionMode integrityProtectionMode() const { return m_protectionMode; }
    Error lastError() const { return m_lastError; }

    QByteArray encryptToByteArray(const QString& plaintext);
    QByteArray encryptToByteArray(QByteArray plaintext);
    // Base64 of the byte string.
    QString encryptToString(const QString& plaintext);
    QString encryptToString(QByteArray plaintext);

    // The text forms take Base64; the byte forms take the byte string itself.
    QByteArray decryptToByteArray(const QString& cyphertext);
    QByteArray decryptToByteArray(QByteArray cypher);
    QString decryptToString(const QString& cyphertext);
    QString decryptToString(QByteArray cypher);

private:
    enum CryptoFlag
    {
        CryptoFlagNone = 0,
        CryptoFlagCompression = 0x01,
        CryptoFlagChecksum = 0x02,
        CryptoFlagHash = 0x04,
    };

    void splitKey();

    quint64 m_key = 0;
    QVector<char> m_keyParts;
    CompressionMode m_compressionMode = CompressionAuto;
    IntegrityProtectionMode m_protectionMode = ProtectionChecksum;
    Error m_lastError = ErrorNoError;
};
