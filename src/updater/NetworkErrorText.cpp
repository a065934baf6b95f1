// SPDX-License-Identifier: GPL-3.0-or-later
#include "updater/NetworkErrorText.h"

#include "lang/SystemErrorText.h"
#include "lang/Translate.h"

#include <cerrno>

// Turns a Qt network error into text for the user: refused connections and time-outs go through
// systemErrorText, other familiar failures through translated strings, and the rest keep the
// client's own words.
QString networkErrorText(QNetworkReply::NetworkError error, const QString &clientText)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return systemErrorText(ECONNREFUSED);
    // HttpFetch passes this error with an empty `clientText` after a time-out, so without this
    // case the default would return an empty explanation.
    case QNetworkReply::TimeoutError:
        return systemErrorText(ETIMEDOUT);
    case QNetworkReply::HostNotFoundError:
        return L(QStringLiteral("không tìm thấy máy chủ"));
    case QNetworkReply::RemoteHostClosedError:
        return L(QStringLiteral("máy chủ đã đóng kết nối"));
    case QNetworkReply::SslHandshakeFailedError:
        return L(QStringLiteral("không lập được kết nối bảo mật (TLS) với máy chủ"));
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return L(QStringLiteral("không có kết nối mạng"));
    // All proxy failures share one sentence, whichever step failed.
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return L(QStringLiteral("không kết nối được qua máy chủ proxy"));
    default:
        return clientText;
    }
}
