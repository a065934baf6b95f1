// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QUrl>
#include <QVariant>

#include <optional>

// The pieces of the feed's signature check: strict Base64, the Ed25519 key, the signature
// resource and the verification itself.
namespace FeedTrust {

// Standard, padded Base64 only: any character outside the alphabet, a missing or surplus '=',
// or stray bits after the last byte gives none.
std::optional<QByteArray> decodeBase64(const QByteArray &text);

// The public key setting: text, trimmed of white space at both ends, Base64 of exactly 32 bytes.
[[nodiscard]] std::optional<QByteArray> publicKey(const QVariant &setting);

// The feed address with ".sig" appended to its last path component.
QUrl signatureURL(const QUrl &feedURL);

// True exactly when `signatureBody` (UTF-8 Base64 text, white space allowed at both ends) holds
// a valid 64-byte Ed25519 signature of `message` under `publicKey`.
[[nodiscard]] bool verify(const QByteArray &signatureBody, const QByteArray &message,
                          const QByteArray &publicKey);

} // namespace FeedTrust
