// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

// Reading the update settings of the application's info map.
namespace UpdateSettings {

inline const QString feedURLKey = QStringLiteral("TovUpdateFeedURL");
inline const QString publicKeyKey = QStringLiteral("TovUpdatePublicKey");
inline const QString nameKey = QStringLiteral("CFBundleName");
inline const QString versionKey = QStringLiteral("CFBundleShortVersionString");
inline const QString buildKey = QStringLiteral("CFBundleVersion");

// The value under `key` when it is text; any other type counts as missing.
[[nodiscard]] std::optional<QString> text(const QVariantMap &info, const QString &key);

// The feed address when the setting is an absolute https address, or an http address on this
// machine (localhost, 127.0.0.1); none otherwise.
[[nodiscard]] std::optional<QUrl> acceptedFeedURL(const QString &setting);

// Whether a request at `from` may follow a redirect to `to`: `to` must pass acceptedFeedURL,
// and a request that came over https never goes on over plain http.
[[nodiscard]] bool acceptedRedirect(const QUrl &from, const QUrl &to);

// An optional sign and one or more ASCII digits within the 64-bit range; anything else gives 0.
qint64 wholeNumber(const QString &text);

// <feed folder>/apps/<appID>/?installed=<appID>:<version>
QUrl downloadPage(const QUrl &feedURL, const QString &appID, const QString &version);

} // namespace UpdateSettings
