// SPDX-License-Identifier: GPL-3.0-or-later
// The update feed decoder and the signature check on arbitrary bodies. Each body is signed with
// a fixed key: the signature verifies, and no change to the body or to the signature does.
#include "FuzzSupport.h"

#include "updater/FeedFormat.h"
#include "updater/FeedTrust.h"

#include <sodium.h>

namespace {

struct Keys {
    QByteArray publicKey{crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized};
    QByteArray secretKey{crypto_sign_SECRETKEYBYTES, Qt::Uninitialized};

    Keys()
    {
        FUZZ_CHECK(sodium_init() >= 0);
        unsigned char seed[crypto_sign_SEEDBYTES] = {7};
        crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                                 reinterpret_cast<unsigned char *>(secretKey.data()), seed);
    }

    QByteArray sign(const QByteArray &message) const
    {
        QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(message.constData()),
                             size_t(message.size()),
                             reinterpret_cast<const unsigned char *>(secretKey.constData()));
        return signature;
    }
};

const Keys &keys()
{
    static const Keys made;
    return made;
}

void checkDecoding(const QByteArray &body)
{
    const FeedDecoding decoding = FeedFormat::decode(body);
    FUZZ_CHECK(decoding.feed.has_value() == decoding.error.isEmpty());
    if (!decoding.feed)
        return;
    for (const FeedApp &app : decoding.feed->apps) {
        FUZZ_CHECK(FeedFormat::findApp(*decoding.feed, app.id) != nullptr);
        const FeedVersion *newest = FeedFormat::newest(app);
        FUZZ_CHECK((newest == nullptr) == app.versions.isEmpty());
        for (const FeedVersion &version : app.versions) {
            FUZZ_CHECK(version.build <= newest->build);
            (void)FeedFormat::notesFor(version, QStringLiteral("en"));
        }
    }
}

void checkTrust(const QByteArray &body, const uint8_t *data, size_t size)
{
    const QByteArray &key = keys().publicKey;
    const QByteArray signature = keys().sign(body);
    FUZZ_CHECK(FeedTrust::verify(signature.toBase64() + "\r\n", body, key));

    // One bit flipped, in the body or in the signature, chosen by the input's last bytes.
    const uint8_t choice = size > 0 ? data[size - 1] : 0;
    const uint8_t bit = uint8_t(1u << (choice % 8));
    if (!body.isEmpty()) {
        QByteArray changed = body;
        changed[(choice * 31) % body.size()] ^= char(bit);
        FUZZ_CHECK(!FeedTrust::verify(signature.toBase64(), changed, key));
    }
    QByteArray forged = signature;
    forged[choice % forged.size()] ^= char(bit);
    FUZZ_CHECK(!FeedTrust::verify(forged.toBase64(), body, key));
    FUZZ_CHECK(!FeedTrust::verify(signature.toBase64(), body + ' ', key));

    // The input read as a signature file: only the real signature may pass.
    if (FeedTrust::verify(body, body, key)) {
        const auto decoded = FeedTrust::decodeBase64(body.trimmed());
        FUZZ_CHECK(decoded && *decoded == signature);
    }
    const auto setting = FeedTrust::publicKey(QVariant(QString::fromUtf8(body)));
    FUZZ_CHECK(!setting || setting->size() == crypto_sign_PUBLICKEYBYTES);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    checkDecoding(body);
    checkTrust(body, data, size);
    return 0;
}
