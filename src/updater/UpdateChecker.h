// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "updater/HttpFetch.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

// A build newer than the running one, as the feed announced it.
struct Available {
    QString version;
    qint64 build = 0;
    QStringList notes; // release-note lines in the interface language

    bool operator==(const Available &other) const = default;
};

// Knows the running application's name, version and build, checks the signed update feed
// (every six hours once started, and on request) and publishes the outcome: `available`, the
// newest newer build, and `message`, the report of a check the user asked for. Main thread only.
class UpdateChecker : public QObject {
    Q_OBJECT

public:
    // `info` holds the application's settings (name, version, build, feed address and key),
    // given by whoever makes the checker; it is read once, here, and never again.
    explicit UpdateChecker(QVariantMap info, QObject *parent = nullptr);

    const std::optional<Available> &available() const { return m_available; }
    const std::optional<QString> &message() const { return m_message; }
    void clearMessage();

    QString appName() const;
    QString appID() const;
    QString currentVersion() const;
    qint64 currentBuild() const;
    [[nodiscard]] std::optional<QUrl> feedURL() const;
    [[nodiscard]] std::optional<QUrl> downloadPageURL() const;

    // Starts the background checks once: one at once, then one 6 hours after each finished
    // check. Does nothing without a feed address or when already started.
    void start();
    bool isStarted() const { return m_started; }

    // One complete check. Returns at once; `done` (and checkFinished) follow once the outcome
    // is applied. Only a check with `manual` set writes `message`.
    void check(bool manual, std::function<void()> done = {});
    // A manual check whose caller shows the report itself in `show`, then clears the message.
    void checkAndShow(std::function<void()> show);
    // True from the start of such a check until its message is cleared: other views then leave
    // the message alone, so the user never sees the same report twice.
    bool callerReports() const { return m_callerReports; }

    // Seams for tests: the per-request time-out, the background period.
    void setTransferTimeout(std::chrono::milliseconds timeout);
    void setRequestDeadline(std::chrono::milliseconds deadline);
    void setCheckInterval(std::chrono::milliseconds interval);

signals:
    void availableChanged();
    void messageChanged();
    void checkFinished();

private:
    enum class Trust { Trusted, Untrusted, Failed };

    void isTrusted(const QByteArray &data, const QUrl &feedURL,
                   std::function<void(Trust, const QString &error)> done);
    void evaluate(const QByteArray &body, bool manual);
    void setAvailable(std::optional<Available> available);
    void report(bool manual, const QString &text);
    void failed(bool manual, const QString &error);

    QVariantMap m_info;
    std::optional<Available> m_available;
    std::optional<QString> m_message;
    bool m_started = false;
    bool m_callerReports = false;
    QTimer m_loop;
    QNetworkAccessManager m_network;
    // The feed is a few KB today; a few MB leaves room to grow. A signature is 88 characters.
    HttpFetch::Limits m_feedLimits{};
    HttpFetch::Limits m_signatureLimits{.maxBytes = qint64{4} * 1024};
};
