#pragma once

#include <QString>
#include <QStringList>

// A throw-away certificate authority and one server certificate signed by it,
// made with the openssl program in a folder of the test's.
class TestCertificates final
{
public:
    // names: DNS names of the server certificate (the first is its CN);
    // 127.0.0.1 is always added as an IP name.
    static bool generate(const QString& dir, const QStringList& names, TestCertificates* out);

    QString caFile;     // CA certificate (PEM)
    QString certFile;   // server certificate (PEM)
    QString keyFile;    // server key (PEM)
    QString pemFile;    // certificate followed by key, for servers that want one file
    QString error;
};
