// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

class QLocalServer;

// One running Quillon per user and session: the first instance listens on a local socket in a
// folder only this user can enter, a later one hands its request over and exits. Both ends check
// that the other runs as this user. A socket file left behind by a crashed instance is removed;
// anything else at the socket's place is left alone and the app runs without the channel.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role { Primary, Secondary, Alone };

    // The socket lives in this user's private folder (see defaultFolder()).
    explicit SingleInstance(QString name = defaultName(), QObject *parent = nullptr);
    // The socket lives in `folder`, taken as it is, without the privacy check.
    SingleInstance(QString name, QString folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // quillon-<display>: the Wayland display, else the X display, so that each session of the
    // user has its own instance.
    static QString defaultName();

    // $XDG_RUNTIME_DIR when it is a private folder of ours, else quillon-<user id> in the
    // temporary folder ($TMPDIR), made by claim() when missing.
    static QString defaultFolder();

    // Secondary: a running instance of this user took `message`. Primary: this process now
    // listens. Alone: the channel cannot be used (its folder or name is taken by something else,
    // logged once); run anyway.
    Role claim(const QByteArray &message);

    QString serverPath() const;

    // Stops listening and removes the socket, so that another process (this program started
    // again) can claim it.
    void release();

signals:
    void messageReceived(const QByteArray &message);

private:
    enum class Probe { Free, Running, Taken };

    [[nodiscard]] std::optional<QString> usableFolder(QString *error) const;
    Probe probe(const QString &path, const QByteArray &message, QString *error);
    bool listen(const QString &path);
    void acceptConnections();

    QString m_name;
    QString m_folder; // empty: defaultFolder()
    QLocalServer *m_server = nullptr;
};
