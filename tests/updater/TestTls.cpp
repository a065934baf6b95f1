// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestTls.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>

namespace TestTls {

namespace {

// Makes the certificate and its key in a temporary folder, loads both, adds the certificate to the
// process-wide default configuration and builds the server's configuration from it. Each failure
// before that point returns nullopt and leaves the defaults untouched.
std::optional<QSslConfiguration> make()
{
    if (!QSslSocket::supportsSsl())
        return std::nullopt;
    QTemporaryDir dir;
    if (!dir.isValid())
        return std::nullopt;
    const QString certFile = dir.filePath(QStringLiteral("cert.pem"));
    const QString keyFile = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    // The address is also given as subjectAltName, where clients look when they connect by IP
    // number. -nodes leaves the key without a passphrase, so QSslKey can read it unaided.
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1", "-keyout", keyFile, "-out", certFile});
    // waitForFinished() also returns false when the tool could not be started at all.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0)
        return std::nullopt;

    QFile certIn(certFile);
    QFile keyIn(keyFile);
    if (!certIn.open(QIODevice::ReadOnly) || !keyIn.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QSslCertificate certificate(&certIn, QSsl::Pem);
    const QSslKey key(&keyIn, QSsl::Ec, QSsl::Pem);
    if (certificate.isNull() || key.isNull())
        return std::nullopt;

    // Every client of this process trusts it, as if a real CA had signed it.
    QSslConfiguration client = QSslConfiguration::defaultConfiguration();
    client.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(client);

    QSslConfiguration server = QSslConfiguration::defaultConfiguration();
    server.setLocalCertificate(certificate);
    server.setPrivateKey(key);
    // The server asks its clients for no certificate.
    server.setPeerVerifyMode(QSslSocket::VerifyNone);
    return server;
}

} // namespace

std::optional<QSslConfiguration> serverConfiguration()
{
    // Runs make() once per process and keeps a failure too, so later callers neither retry nor add
    // a second CA.
    static const std::optional<QSslConfiguration> made = make();
    return made;
}

} // namespace TestTls
