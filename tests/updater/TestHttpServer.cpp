// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestHttpServer.h"

#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

TestHttpServer::TestHttpServer(QObject *parent)
    : QObject(parent)
{
}

TestHttpServer::~TestHttpServer() = default;

void TestHttpServer::listen(const QString &host, const std::optional<QSslConfiguration> &tls)
{
    if (tls) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(*tls);
        m_server = std::move(server);
        m_scheme = QStringLiteral("https");
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    // A TLS server hands out a connection only once its handshake is done.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &TestHttpServer::accept);
    m_host = host;
    // m_port is 0 the first time, which lets the system choose a free port. The chosen one is then
    // kept, so listening again after close() returns to the same port and earlier addresses stay
    // usable.
    if (!m_server->listen(QHostAddress(host), m_port))
        qFatal("test server cannot listen");
    m_port = m_server->serverPort();
}

void TestHttpServer::close()
{
    m_server->close();
}

QUrl TestHttpServer::url(const QString &path) const
{
    // `path` must bring its own leading slash. It is filled in last because a later arg() would
    // take an escape such as "%20" in it for a place marker.
    return QUrl(QStringLiteral("%1://%2:%3%4").arg(m_scheme, m_host).arg(m_port).arg(path));
}

int TestHttpServer::totalRequests() const
{
    int total = 0;
    for (int count : m_requests)
        total += count;
    return total;
}

void TestHttpServer::accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connections;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // Requests are GETs without a body: the head ends the request.
            QByteArray head = socket->property("head").toByteArray() + socket->readAll();
            // The head can arrive in pieces, so it is collected on the socket itself until the
            // blank line shows up.
            socket->setProperty("head", head);
            if (!head.contains("\r\n\r\n") || socket->property("answered").toBool())
                return;
            // Set before answering, so bytes that arrive during a delayed answer do not start a
            // second one.
            socket->setProperty("answered", true);
            // "GET /feed HTTP/1.1" yields "/feed"; value() gives an empty path instead of failing
            // when the line has no second part.
            const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
            answer(socket, requestLine.value(1));
        });
    }
}

void TestHttpServer::answer(QTcpSocket *socket, const QByteArray &path)
{
    const QString key = QString::fromUtf8(path);
    // Counts unknown paths too, and before any delay. The key is the path as sent, so a query
    // string makes it a different route.
    ++m_requests[key];
    const Route route = m_routes.value(key, Route{404, "not found", 0});
    if (route.endless != Endless::No)
        return sendEndless(socket, route);
    if (!route.location.isEmpty()) {
        socket->write("HTTP/1.1 302 Found\r\nLocation: " + route.location +
                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    // Route and cut flag are copied now, so changing or clearing routes during the delay does not
    // affect this answer.
    auto send = [socket, route, cut = m_cutMidBody.contains(key)] {
        QByteArray response = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' +
                              reason(route.status) +
                              "\r\nContent-Length: " + QByteArray::number(route.body.size()) +
                              "\r\nContent-Type: application/octet-stream"
                              "\r\nConnection: close\r\n\r\n" +
                              (cut ? route.body.left(route.body.size() / 2) : route.body);
        socket->write(response);
        if (cut) {
            // abort() drops whatever is still queued, so the half body has to be pushed out first.
            // For 10 bytes the head announces 10 and 5 follow.
            socket->flush();
            socket->abort();
            return;
        }
        socket->disconnectFromHost();
    };
    // The socket is the timer's context: if it is deleted during the delay, `send` is not run.
    if (route.delayMs > 0)
        QTimer::singleShot(route.delayMs, socket, send);
    else
        send();
}

void TestHttpServer::sendEndless(QTcpSocket *socket, const Route &route)
{
    socket->write("HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reason(route.status) +
                  "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n");
    if (route.endless == Endless::Trickle) {
        // A child of the socket, so the trickle ends when the socket is deleted.
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->write("x"); });
        timer->start(route.trickleMs);
        return;
    }
    // Keep about one chunk queued: refill whenever the previous one has gone out.
    const QByteArray chunk(64 * 1024, 'x');
    connect(socket, &QTcpSocket::bytesWritten, socket, [socket, chunk] {
        // Refilling only below one chunk keeps the queue under two chunks, 128 KiB, however slowly
        // the client reads.
        if (socket->bytesToWrite() < chunk.size())
            socket->write(chunk);
    });
    socket->write(chunk);
}

quint16 unusedPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        qFatal("cannot find a free port");
    // Has to be read before close(), after which serverPort() returns 0.
    const quint16 port = server.serverPort();
    server.close();
    return port;
}
