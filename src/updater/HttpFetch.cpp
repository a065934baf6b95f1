// SPDX-License-Identifier: GPL-3.0-or-later
#include "updater/HttpFetch.h"

#include "lang/Translate.h"
#include "updater/Log.h"
#include "updater/NetworkErrorText.h"
#include "updater/UpdateSettings.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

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

// Why a request was cut short by this side; the reply itself only says "canceled".
enum class Cut { No, TimedOut, TooLarge, RedirectRefused };

struct State {
    Cut cut = Cut::No;
    QUrl at; // where the request is now, after the redirects followed so far
};

HttpResult resultOf(QNetworkReply *reply, const State &state)
{
    HttpResult result;
    const Cut cut = state.cut;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (cut == Cut::RedirectRefused) {
        result.transportError =
            L(QStringLiteral("Máy chủ chuyển hướng đến địa chỉ không an toàn: %@"),
              state.at.toDisplayString());
    } else if (cut == Cut::TooLarge) {
        result.transportError = L(QStringLiteral("Dữ liệu tải về quá lớn."));
    } else if (cut == Cut::TimedOut) {
        // After a transfer time-out the reply only says "canceled": the time-out's own text,
        // from the strings tables, says what happened.
        result.transportError = networkErrorText(QNetworkReply::TimeoutError, {});
    } else if (!status.isValid() || isTransportError(reply->error())) {
        result.transportError = networkErrorText(reply->error(), reply->errorString());
    } else {
        result.responded = true;
        result.status = status.toInt();
        result.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        result.body = reply->readAll();
    }
    return result;
}

} // namespace

void get(QNetworkAccessManager &manager, const QUrl &url, const Limits &limits, QObject *context,
         std::function<void(const HttpResult &)> done)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(int(limits.transferTimeout.count()));
    // Every hop must be an address the feed itself could have: https, or plain http on this
    // machine, and never back to plain http once on https.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply *reply = manager.get(request);

    auto state = std::make_shared<State>(State{Cut::No, url});
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, state](const QUrl &to) {
        const QUrl next = state->at.resolved(to);
        const bool allowed = UpdateSettings::acceptedRedirect(state->at, next);
        if (!allowed)
            qCWarning(lcUpdater) << "redirect refused:" << state->at.toDisplayString() << "to"
                                 << next.toDisplayString();
        state->at = next;
        if (allowed) {
            emit reply->redirectAllowed();
            return;
        }
        state->cut = Cut::RedirectRefused;
        reply->abort();
    });

    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, state] {
        state->cut = Cut::TimedOut;
        reply->abort();
    });
    deadline->start(limits.deadline);

    // `total` is the announced length (-1 when none), so an oversized body is refused before it
    // arrives; an unannounced one is cut as soon as it grows past the limit.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, state, maxBytes = limits.maxBytes](qint64 received, qint64 total) {
        if (state->cut == Cut::No && (received > maxBytes || total > maxBytes)) {
            state->cut = Cut::TooLarge;
            reply->abort();
        }
    });

    QObject::connect(reply, &QNetworkReply::finished, context,
                     [reply, state, done = std::move(done)] {
        reply->deleteLater();
        // Besides the cuts above, only the transfer time-out cancels these replies.
        if (state->cut == Cut::No && reply->error() == QNetworkReply::OperationCanceledError)
            state->cut = Cut::TimedOut;
        done(resultOf(reply, *state));
    });
}

} // namespace HttpFetch
