// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSslConfiguration>

#include <optional>

// A self-signed certificate for 127.0.0.1, made with the openssl tool when first asked for, and
// trusted by this process from then on: the server side of an https test server.
namespace TestTls {

// The configuration a server presents; none when openssl or Qt's TLS backend is missing.
std::optional<QSslConfiguration> serverConfiguration();

} // namespace TestTls
