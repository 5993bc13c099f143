/*
 * Builds a small test PKI by running the openssl program: a self-signed CA, then a server key with
 * a signing request, then the server certificate signed by that CA. The steps must run in this
 * order, as each reads files the previous ones wrote. The first failure ends the sequence with its
 * reason in the result's error field.
 */
#include "TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// Waits up to 30 seconds. A missing program fails here as well, since waitForFinished() then
// returns false. On failure the error names the subcommand, such as req, followed by its merged
// output.
bool runOpenSsl(const QStringList& args, QString* error)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("openssl %1: %2").arg(args.value(0), QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}

// A short write counts as failure, so a truncated file is not passed on to openssl.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

} // namespace

bool TestCertificates::generate(const QString& dir, const QStringList& names, TestCertificates* out)
{
    QDir().mkpath(dir);
    const QDir d(dir);
    // The paths are filled in before any file exists, so they are set even when generation fails.
    out->caFile = d.filePath(QStringLiteral("ca.crt"));
    out->certFile = d.filePath(QStringLiteral("server.crt"));
    out->keyFile = d.filePath(QStringLiteral("server.key"));
    out->pemFile = d.filePath(QStringLiteral("server.pem"));
    const QString caKey = d.filePath(QStringLiteral("ca.key"));
    const QString csr = d.filePath(QStringLiteral("server.csr"));
    const QString ext = d.filePath(QStringLiteral("server.ext"));
    // The first name becomes the subject; an empty list falls back to localhost.
    const QString cn = names.value(0, QStringLiteral("localhost"));

    QStringList alt;
    for (const QString& n : names)
        alt << QStringLiteral("DNS:") + n;
    // Lets clients that connect by address verify the certificate. For the single name a.test the
    // line reads subjectAltName=DNS:a.test,IP:127.0.0.1.
    alt << QStringLiteral("IP:127.0.0.1");
    if (!writeText(ext, "subjectAltName=" + alt.join(QLatin1Char(',')).toUtf8()
                            + "\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                              "extendedKeyUsage=serverAuth\n")) {
        out->error = QStringLiteral("cannot write %1").arg(ext);
        return false;
    }

    // Shared by both key-making calls. -nodes leaves the keys unencrypted, so nothing asks for a
    // passphrase.
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // The CA:TRUE constraint and the keyCertSign usage are what let verifiers accept this
    // certificate as an issuer.
    if (!runOpenSsl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                        + QStringList{QStringLiteral("-keyout"), caKey, QStringLiteral("-out"), out->caFile,
                                      QStringLiteral("-days"), QStringLiteral("3"), QStringLiteral("-subj"),
                                      QStringLiteral("/CN=Quorvel Test CA"), QStringLiteral("-addext"),
                                      QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                                      QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
                    &out->error))
        return false;
    if (!runOpenSsl(QStringList{QStringLiteral("req")} + ec
                        + QStringList{QStringLiteral("-keyout"), out->keyFile, QStringLiteral("-out"), csr,
                                      QStringLiteral("-subj"), QStringLiteral("/CN=") + cn},
                    &out->error))
        return false;
    // The extensions come from the separate file because the request was made without them;
    // without -extfile the certificate would lack its alternative names.
    if (!runOpenSsl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), csr, QStringLiteral("-CA"),
                     out->caFile, QStringLiteral("-CAkey"), caKey, QStringLiteral("-CAcreateserial"),
                     QStringLiteral("-out"), out->certFile, QStringLiteral("-days"), QStringLiteral("3"),
                     QStringLiteral("-extfile"), ext},
                    &out->error))
        return false;

    // Joins certificate and private key, in that order, for users that want both in one file.
    QFile cert(out->certFile);
    QFile key(out->keyFile);
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)
        || !writeText(out->pemFile, cert.readAll() + key.readAll())) {
        out->error = QStringLiteral("cannot write %1").arg(out->pemFile);
        return false;
    }
    return true;
}
