// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QObject;

// What one GET brought back: either a transport failure (no HTTP response at all) or an HTTP
// response with its status, whatever that status is.
struct HttpResult {
    // Whether an HTTP response came; when none did, why not (networkErrorText: the failures a
    // user meets in the interface language, any other as the network client says it).
    bool responded = false;
    QString transportError;
    int status = 0;
    QString reason;
    QByteArray body;

    // "HTTP 404 Not Found": how a response other than 200 is described to the user.
    QString statusLine() const;
};

namespace HttpFetch {

// Bounds of one request. The transfer time-out restarts with every byte that arrives, so a
// server sending a trickle never hits it: the deadline bounds the whole request. A body longer
// than `maxBytes` (announced or received) ends the request as a transport failure.
struct Limits {
    std::chrono::milliseconds transferTimeout{15000};
    std::chrono::milliseconds deadline{60000};
    qint64 maxBytes = qint64{4} * 1024 * 1024;
};

// One plain GET that always goes to the network. `done` runs once, on the thread of `context`,
// unless `context` is gone by then.
void get(QNetworkAccessManager &manager, const QUrl &url, const Limits &limits, QObject *context,
         std::function<void(const HttpResult &)> done);

} // namespace HttpFetch
