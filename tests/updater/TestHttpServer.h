// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QUrl>

#include <memory>
#include <optional>

// A small HTTP/1.1 server on 127.0.0.1 for tests: answers GET requests by path with a fixed
// status and body, optionally after a delay, and counts the requests per path. Unknown paths
// answer 404.
class TestHttpServer : public QObject {
    Q_OBJECT

public:
    // A body that never ends, sent without a length after the head: as fast as the client reads
    // it, or one byte every `trickleMs`.
    enum class Endless { No, Flood, Trickle };

    struct Route {
        int status = 200;
        QByteArray body;
        int delayMs = 0;
        Endless endless = Endless::No;
        int trickleMs = 50;
        QByteArray location = {}; // set: a 302 redirect there (status and body are ignored)
    };

    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    // Listens on a free port of `host` (127.0.0.1 unless told), over TLS with `tls` when given;
    // fatal when that is impossible.
    void listen(const QString &host = QStringLiteral("127.0.0.1"),
                const std::optional<QSslConfiguration> &tls = std::nullopt);
    // Stops listening: later connections are refused.
    void close();
    quint16 port() const { return m_port; }
    QUrl url(const QString &path) const;

    void setRoute(const QString &path, Route route) { m_routes.insert(path, route); }
    // Answers that path with the whole length announced, half the body, then a closed connection.
    void cutMidBody(const QString &path) { m_cutMidBody.insert(path); }
    void clearRoutes() { m_routes.clear(); }
    int requests(const QString &path) const { return m_requests.value(path); }
    int totalRequests() const;
    // Connections accepted so far (TLS: handshakes completed).
    int connections() const { return m_connections; }
    void resetCounts() { m_requests.clear(); }

private:
    void accept();
    void answer(class QTcpSocket *socket, const QByteArray &path);
    static void sendEndless(class QTcpSocket *socket, const Route &route);

    std::unique_ptr<QTcpServer> m_server;
    QString m_scheme = QStringLiteral("http");
    QString m_host = QStringLiteral("127.0.0.1");
    quint16 m_port = 0;
    int m_connections = 0;
    QHash<QString, Route> m_routes;
    QHash<QString, int> m_requests;
    QSet<QString> m_cutMidBody;
};

// A port on 127.0.0.1 where nothing listens (taken from a server that was closed again).
quint16 unusedPort();
