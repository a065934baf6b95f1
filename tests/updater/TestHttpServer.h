// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QUrl>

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
    };

    explicit TestHttpServer(QObject *parent = nullptr);

    // Listens on a free port of 127.0.0.1; fatal when that is impossible.
    void listen();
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
    void resetCounts() { m_requests.clear(); }

private:
    void accept();
    void answer(class QTcpSocket *socket, const QByteArray &path);
    static void sendEndless(class QTcpSocket *socket, const Route &route);

    QTcpServer m_server;
    quint16 m_port = 0;
    QHash<QString, Route> m_routes;
    QHash<QString, int> m_requests;
    QSet<QString> m_cutMidBody;
};

// A port on 127.0.0.1 where nothing listens (taken from a server that was closed again).
quint16 unusedPort();
