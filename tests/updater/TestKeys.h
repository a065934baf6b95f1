// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

class TestHttpServer;

// An Ed25519 key pair made with libsodium for one test.
struct TestKeys {
    QByteArray publicKey; // 32 raw bytes
    QByteArray secretKey; // 64 raw bytes

    static TestKeys make();
    QByteArray sign(const QByteArray &message) const; // 64 raw bytes
    QString publicKeyBase64() const { return QString::fromLatin1(publicKey.toBase64()); }
    // The signature file for `message`: Base64 text with a final line feed.
    QByteArray signatureFile(const QByteArray &message) const
    {
        return sign(message).toBase64() + '\n';
    }
};

// The feed of the update tests lives here on the test server; its signature beside it.
inline const QString feedPath = QStringLiteral("/updates/feed.json");
inline const QString signaturePath = QStringLiteral("/updates/feed.json.sig");

// Settings of an application "Quillon" 1.4 (build 20) that reads its feed from `server`.
QVariantMap testInfo(const TestHttpServer &server, const TestKeys &keys);

// Serves `feed` and its valid signature.
void serveSignedFeed(TestHttpServer &server, const TestKeys &keys, const QByteArray &feed);
