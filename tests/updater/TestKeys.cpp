// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestKeys.h"

#include "TestHttpServer.h"

#include <sodium.h>

// Creates the signed material the update tests serve. make() fills a new key pair, sign() signs
// bytes with its secret half, and serveSignedFeed() puts a feed and its signature file on their
// two routes. testInfo() gives the public half to the checker, so a test must pass the same
// TestKeys to both for the signature to verify.
TestKeys TestKeys::make()
{
    // sodium_init() returns 1 when the library is already running, so only a negative result is a
    // failure and make() can be called repeatedly.
    if (sodium_init() < 0)
        qFatal("libsodium cannot start");
    TestKeys keys;
    // libsodium writes through bare pointers and checks no length, so both buffers need their full
    // size first.
    keys.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    keys.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(keys.publicKey.data()),
                        reinterpret_cast<unsigned char *>(keys.secretKey.data()));
    return keys;
}

QByteArray TestKeys::sign(const QByteArray &message) const
{
    // A detached signature has a fixed size, so the length output of the call below can be null.
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(message.constData()),
                         size_t(message.size()),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return signature;
}

QVariantMap testInfo(const TestHttpServer &server, const TestKeys &keys)
{
    return {
        {QStringLiteral("CFBundleName"), QStringLiteral("Quillon")},
        {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.4")},
        {QStringLiteral("CFBundleVersion"), QStringLiteral("20")},
        {QStringLiteral("TovUpdateFeedURL"), server.url(feedPath).toString()},
        {QStringLiteral("TovUpdatePublicKey"), keys.publicKeyBase64()},
    };
}

void serveSignedFeed(TestHttpServer &server, const TestKeys &keys, const QByteArray &feed)
{
    server.setRoute(feedPath, {200, feed});
    server.setRoute(signaturePath, {200, keys.signatureFile(feed)});
}
