// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QNetworkReply>
#include <QString>

// Why a request got no answer, in the interface language: the connection failures a user meets
// (refused, timed out, host not found, a failed secure connection …) from the strings tables,
// any other as the network client describes it (`clientText`).
QString networkErrorText(QNetworkReply::NetworkError error, const QString &clientText);
