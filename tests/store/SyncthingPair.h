// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>

#include <array>
#include <memory>
#include <optional>

// Two Syncthing daemons on 127.0.0.1 sharing one folder each, with fresh keys and configs:
// no discovery, relays or NAT, filesystem watching on, a short rescan. Started and stopped by
// this object through their processes only.
class SyncthingPair {
public:
    // Whether the syncthing program is installed.
    static bool available();

    // root: a folder for both daemons' homes and logs. folders: the folder each side syncs.
    SyncthingPair(const QString &root, const std::array<QString, 2> &folders);
    ~SyncthingPair();

    // Generates keys, writes both configs and starts both daemons. False with why in error.
    [[nodiscard]] bool start(QString *error);
    // Whether both sides are connected to each other.
    bool connected();
    // Whether both sides are idle with nothing left to pull, each side's view of the other
    // complete, and both folders hold the same note files with the same bytes.
    bool settled();
    // The last lines of both daemons' logs, for a failure message.
    QString logTail() const;
    void stop();

private:
    struct Side {
        QString home;
        QString folder;
        QString deviceId;
        QString apiKey;
        quint16 syncPort = 0;
        quint16 guiPort = 0;
        std::unique_ptr<QProcess> process;
    };
    [[nodiscard]] bool generate(Side &side, QString *error);
    [[nodiscard]] bool writeConfig(const Side &side, QString *error) const;
    std::optional<QJsonObject> get(const Side &side, const QString &pathAndQuery);

    QString m_root;
    std::array<Side, 2> m_sides;
    QNetworkAccessManager m_network;
};
