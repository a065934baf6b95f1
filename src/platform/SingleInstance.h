// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;

// One running Quillon per user: the first instance listens on a local socket, a later one hands
// its request over and exits. A socket file left behind by a crashed instance is removed.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role { Primary, Secondary, Alone };

    explicit SingleInstance(QString name = defaultName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // quillon-<user id>: the socket lives in the temporary folder ($TMPDIR).
    static QString defaultName();

    // Secondary: a running instance took `message`. Primary: this process now listens.
    // Alone: neither worked (e.g. something else stands at the socket's path); run anyway.
    Role claim(const QByteArray &message);

    QString serverPath() const;

signals:
    void messageReceived(const QByteArray &message);

private:
    bool sendToRunning(const QByteArray &message);
    void acceptConnections();

    QString m_name;
    QLocalServer *m_server = nullptr;
};
