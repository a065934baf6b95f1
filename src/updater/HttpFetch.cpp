#include "updater/HttpFetch.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

QString HttpResult::statusLine() const
{
    QString line = QStringLiteral("HTTP %1").arg(status);
    if (!reason.isEmpty())
        line += u' ' + reason;
    return line;
}

namespace HttpFetch {

namespace {

// Errors below 200 are about the connection itself (refused, closed early, timed out, proxy),
// so even a reply that already has a status line did not arrive whole.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

HttpResult resultOf(QNetworkReply *reply, bool timedOut)
{
    HttpResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (timedOut) {
        // After a transfer time-out the reply only says "canceled"; use the client's own words
        // for a time-out instead (translated along with the rest of Qt's texts).
        result.transportError = QCoreApplication::translate("QAbstractSocket", "Connection timed out");
    } else if (!status.isValid() || isTransportError(reply->error())) {
        result.transportError = reply->errorString();
    } else {
        result.status = status.toInt();
        result.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        result.body = reply->readAll();
    }
    return result;
}

} // namespace

void get(QNetworkAccessManager &manager, const QUrl &url, std::chrono::milliseconds timeout,
         QObject *context, std::function<void(const HttpResult &)> done)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(int(timeout.count()));
    QNetworkReply *reply = manager.get(request);

    // Nothing else aborts these replies, so a cancellation means the transfer time-out fired.
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, done = std::move(done)] {
        reply->deleteLater();
        const bool timedOut = reply->error() == QNetworkReply::OperationCanceledError;
        done(resultOf(reply, timedOut));
    });
}

} // namespace HttpFetch
