// SPDX-License-Identifier: GPL-3.0-or-later
#include "updater/FeedTrust.h"

#include "updater/Log.h"

#include <QStringDecoder>

#include <algorithm>

#include <sodium.h>

namespace FeedTrust {

namespace {

bool sodiumReady()
{
    static const bool ready = [] {
        if (sodium_init() >= 0)
            return true;
        // Every feed then counts as unsigned; without this line nobody would learn why.
        qCWarning(lcUpdater) << "libsodium failed to start: update feeds cannot be verified";
        return false;
    }();
    return ready;
}

QByteArray encodeBase64(const QByteArray &bytes)
{
    QByteArray text(
        qsizetype(sodium_base64_ENCODED_LEN(size_t(bytes.size()), sodium_base64_VARIANT_ORIGINAL)),
        Qt::Uninitialized);
    sodium_bin2base64(text.data(), size_t(text.size()),
                      reinterpret_cast<const unsigned char *>(bytes.constData()),
                      size_t(bytes.size()), sodium_base64_VARIANT_ORIGINAL);
    text.chop(1); // the terminating zero
    return text;
}

} // namespace

std::optional<QByteArray> decodeBase64(const QByteArray &text)
{
    if (!sodiumReady())
        return std::nullopt;
    // libsodium's decoder alone is not strict enough: some versions read bytes of 0x80 and above
    // as alphabet characters. Check the alphabet first and the round trip after.
    const auto inAlphabet = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '+' || c == '/' || c == '=';
    };
    if (!std::all_of(text.begin(), text.end(), inAlphabet))
        return std::nullopt;
    QByteArray bytes(text.size() / 4 * 3 + 3, Qt::Uninitialized);
    size_t length = 0;
    // No ignore set and no end pointer: the whole text must be valid, padding included.
    if (sodium_base642bin(reinterpret_cast<unsigned char *>(bytes.data()), size_t(bytes.size()),
                          text.constData(), size_t(text.size()), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    bytes.truncate(qsizetype(length));
    if (encodeBase64(bytes) != text)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> publicKey(const QVariant &setting)
{
    if (setting.typeId() != QMetaType::QString)
        return std::nullopt;
    const auto key = decodeBase64(setting.toString().trimmed().toUtf8());
    if (!key || key->size() != crypto_sign_PUBLICKEYBYTES)
        return std::nullopt;
    return key;
}

QUrl signatureURL(const QUrl &feedURL)
{
    QString path = feedURL.path(QUrl::FullyEncoded);
    qsizetype end = path.size();
    while (end > 0 && path[end - 1] == u'/')
        --end;
    path.insert(end, QStringLiteral(".sig"));
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    QUrl url = feedURL;
    url.setPath(path, QUrl::TolerantMode);
    return url;
}

bool verify(const QByteArray &signatureBody, const QByteArray &message, const QByteArray &publicKey)
{
    if (!sodiumReady() || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    // A byte order mark is kept, so it counts as a character outside the alphabet.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = utf8.decode(signatureBody);
    if (utf8.hasError())
        return false;
    const auto signature = decodeBase64(text.trimmed().toUtf8());
    if (!signature || signature->size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char *>(signature->constData()),
               reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()),
               reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}

} // namespace FeedTrust
