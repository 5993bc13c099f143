/*
 * Turns text or bytes into a keyed byte string that describes its own format, and back. Encryption
 * compresses the data if asked or if it helps, puts an integrity field and then one random byte in
 * front, and scrambles the whole with a chained XOR over the key bytes; version and flags go ahead
 * of it in the clear. Decryption undoes these steps in reverse, led by the flags in the data and
 * not by the object's own modes. The byte forms do the work, and the string forms wrap them in
 * Base64 or UTF-8. A key must be set first.
 */
#include "SimpleCrypt.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QRandomGenerator>
#include <QtGlobal>

namespace {

constexpr char kVersion = 3;
constexpr int kKeyParts = 8;
// Both sizes must match what encryption writes, since decryption cuts the integrity field off by
// them.
constexpr int kChecksumSize = 2;
constexpr int kHashSize = 20;

quint16 checksumOf(const QByteArray& bytes)
{
    return qChecksum(bytes.constData(), static_cast<uint>(bytes.size()));
}

} // namespace

SimpleCrypt::SimpleCrypt() = default;

SimpleCrypt::SimpleCrypt(quint64 key)
    : m_key(key)
{
    splitKey();
}

void SimpleCrypt::setKey(quint64 key)
{
    m_key = key;
    splitKey();
}

// Lowest byte first: a key of 0x0102 gives the parts 02, 01 and six zeros. A filled list is also
// what marks the key as set.
void SimpleCrypt::splitKey()
{
    m_keyParts.clear();
    m_keyParts.resize(kKeyParts);
    for (int i = 0; i < kKeyParts; ++i)
        m_keyParts[i] = static_cast<char>((m_key >> (8 * i)) & 0xFF);
}

QByteArray SimpleCrypt::encryptToByteArray(const QString& plaintext)
{
    return encryptToByteArray(plaintext.toUtf8());
}

QByteArray SimpleCrypt::encryptToByteArray(QByteArray plaintext)
{
    if (m_keyParts.isEmpty()) {
        qWarning("No key set.");
        m_lastError = ErrorNoKeySet;
        return QByteArray();
    }

    QByteArray payload = plaintext;
    char flags = CryptoFlagNone;
    if (m_compressionMode == CompressionAlways) {
        payload = qCompress(payload, 9);
        flags |= CryptoFlagCompression;
    } else if (m_compressionMode == CompressionAuto) {
        const QByteArray compressed = qCompress(payload, 9);
        // Kept only when strictly smaller: qCompress adds a header, so short input often grows and
        // is stored as it is.
        if (compressed.size() < payload.size()) {
            payload = compressed;
            flags |= CryptoFlagCompression;
        }
    }

    QByteArray integrity;
    if (m_protectionMode == ProtectionChecksum) {
        flags |= CryptoFlagChecksum;
        QDataStream stream(&integrity, QIODevice::WriteOnly);
        // Taken over the payload after compression, so decryption can check the bytes before it
        // unpacks them.
        stream << checksumOf(payload); // QDataStream writes big-endian
    } else if (m_protectionMode == ProtectionHash) {
        flags |= CryptoFlagHash;
        integrity = QCryptographicHash::hash(payload, QCryptographicHash::Sha1);
    }

    QByteArray body;
    body.reserve(1 + integrity.size() + payload.size());
    // It comes first because the chaining below carries it into every later byte, so equal
    // plaintexts can give different results.
    body.append(static_cast<char>(QRandomGenerator::global()->bounded(256)));
    body.append(integrity);
    body.append(payload);

    char last = 0;
    for (int i = 0; i < body.size(); ++i) {
        // Each byte also takes in the scrambled byte before it. With key parts 01 02, the bytes 10
        // 20 (hex) become 10^01 = 11, then 20^02^11 = 33.
        body[i] = static_cast<char>(body.at(i) ^ m_keyParts.at(i % kKeyParts) ^ last);
        last = body.at(i);
    }

    QByteArray result;
    result.reserve(2 + body.size());
    result.append(kVersion);
    result.append(flags);
    result.append(body);
    m_lastError = ErrorNoError;
    return result;
}

QString SimpleCrypt::encryptToString(const QString& plaintext)
{
    return QString::fromLatin1(encryptToByteArray(plaintext).toBase64());
}

QString SimpleCrypt::encryptToString(QByteArray plaintext)
{
    return QString::fromLatin1(encryptToByteArray(std::move(plaintext)).toBase64());
}

QByteArray SimpleCrypt::decryptToByteArray(const QString& cyphertext)
{
    return decryptToByteArray(QByteArray::fromBase64(cyphertext.toLatin1()));
}

QByteArray SimpleCrypt::decryptToByteArray(QByteArray cypher)
{
    if (m_keyParts.isEmpty()) {
        qWarning("No key set.");
        m_lastError = ErrorNoKeySet;
        return QByteArray();
    }
    // Too short to hold version, flags and the random byte: nothing to read,
    // and no verdict on the version either.
    if (cypher.size() < 3)
        return QByteArray();
    if (cypher.at(0) != kVersion) {
        m_lastError = ErrorUnknownVersion;
        qWarning("Invalid version or not a cyphertext.");
        return QByteArray();
    }

    const char flags = cypher.at(1);
    QByteArray body = cypher.mid(2);
    char last = 0;
    for (int i = 0; i < body.size(); ++i) {
        // Saved before it is overwritten: the next byte was chained to the scrambled value, not to
        // the plain one.
        const char scrambled = body.at(i);
        body[i] = static_cast<char>(scrambled ^ last ^ m_keyParts.at(i % kKeyParts));
        last = scrambled;
    }
    body.remove(0, 1); // the random byte

    if (flags & CryptoFlagChecksum) {
        if (body.size() < kChecksumSize) {
            m_lastError = ErrorIntegrityFailed;
            return QByteArray();
        }
        quint16 stored = 0;
        QDataStream stream(body.left(kChecksumSize));
        stream >> stored;
        body.remove(0, kChecksumSize);
        if (stored != checksumOf(body)) {
            m_lastError = ErrorIntegrityFailed;
            return QByteArray();
        }
    } else if (flags & CryptoFlagHash) {
        if (body.size() < kHashSize) {
            m_lastError = ErrorIntegrityFailed;
            return QByteArray();
        }
        // The digest must come off first, as it was computed over the payload alone.
        const QByteArray stored = body.left(kHashSize);
        body.remove(0, kHashSize);
        if (stored != QCryptographicHash::hash(body, QCryptographicHash::Sha1)) {
            m_lastError = ErrorIntegrityFailed;
            return QByteArray();
        }
    }

    if (flags & CryptoFlagCompression)
        body = qUncompress(body);
    m_lastError = ErrorNoError;
    return body;
}

QString SimpleCrypt::decryptToString(const QString& cyphertext)
{
    // A failed decryption gives an empty string, just as an empty plaintext does.
    return QString::fromUtf8(decryptToByteArray(cyphertext));
}

QString SimpleCrypt::decryptToString(QByteArray cypher)
{
    return QString::fromUtf8(decryptToByteArray(std::move(cypher)));
}
