#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QObject;

// What one GET brought back: either a transport failure (no HTTP response at all) or an HTTP
// response with its status, whatever that status is.
struct HttpResult {
    std::optional<QString> transportError; // the client's description; set means no response
    int status = 0;
    QString reason;
    QByteArray body;

    // "HTTP 404 Not Found": how a response other than 200 is described to the user.
    QString statusLine() const;
};

namespace HttpFetch {

// One plain GET that always goes to the network. `done` runs once, on the thread of `context`,
// unless `context` is gone by then.
void get(QNetworkAccessManager &manager, const QUrl &url, std::chrono::milliseconds timeout,
         QObject *context, std::function<void(const HttpResult &)> done);

} // namespace HttpFetch
