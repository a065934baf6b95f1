// SPDX-License-Identifier: GPL-3.0-or-later
#include "updater/UpdateChecker.h"

#include "lang/Lang.h"
#include "lang/Translate.h"
#include "updater/FeedFormat.h"
#include "updater/FeedTrust.h"
#include "updater/Log.h"
#include "updater/UpdateSettings.h"

using namespace std::chrono_literals;

// Runs an update check as a chain of callbacks: the feed is fetched, then its separate signature,
// and the feed is decoded only once that signature verifies. The outcome lands in m_available and,
// for a manual check, in m_message; their change signals go out before checkFinished and the
// caller's callback. The background loop is a single-shot timer armed again only when its check
// has finished, so a slow background check never overlaps the next one. Settings stay in m_info
// and are looked up anew on each call.
UpdateChecker::UpdateChecker(QVariantMap info, QObject *parent)
    : QObject(parent)
    , m_info(std::move(info))
{
    m_loop.setSingleShot(true);
    m_loop.setInterval(6h);
    connect(&m_loop, &QTimer::timeout, this, [this] { check(false, [this] { m_loop.start(); }); });
}

void UpdateChecker::clearMessage()
{
    // Reset even when there is no message: a manual check that finds a newer build writes none,
    // and the caller's claim must still end.
    m_callerReports = false;
    if (!m_message)
        return;
    m_message.reset();
    emit messageChanged();
}

QString UpdateChecker::appName() const
{
    return UpdateSettings::text(m_info, UpdateSettings::nameKey).value_or(QStringLiteral("Tov"));
}

// The key looked up in the feed and the folder name in the download address; the fallback name
// gives "tov".
QString UpdateChecker::appID() const
{
    // QString::toLower is locale-independent and applies the full Unicode mappings.
    return appName().toLower();
}

QString UpdateChecker::currentVersion() const
{
    return UpdateSettings::text(m_info, UpdateSettings::versionKey).value_or(QStringLiteral("0"));
}

// Missing or malformed text counts as build 0, so a feed build of 1 or more is then newer.
qint64 UpdateChecker::currentBuild() const
{
    return UpdateSettings::wholeNumber(
        UpdateSettings::text(m_info, UpdateSettings::buildKey).value_or(QString()));
}

std::optional<QUrl> UpdateChecker::feedURL() const
{
    return UpdateSettings::acceptedFeedURL(
        UpdateSettings::text(m_info, UpdateSettings::feedURLKey).value_or(QString()));
}

// With the fallback name and version 1.4.2, the address ends in apps/tov/?installed=tov:1.4.2.
std::optional<QUrl> UpdateChecker::downloadPageURL() const
{
    const auto feed = feedURL();
    if (!feed)
        return std::nullopt;
    return UpdateSettings::downloadPage(*feed, appID(), currentVersion());
}

void UpdateChecker::start()
{
    // Without a feed address m_started stays false, so isStarted() tells whether the loop really
    // runs.
    if (m_started || !feedURL())
        return;
    m_started = true;
    check(false, [this] { m_loop.start(); });
}

void UpdateChecker::checkAndShow(std::function<void()> show)
{
    // Set before the check, so a view reacting to messageChanged already finds the message
    // claimed.
    m_callerReports = true;
    check(true, std::move(show));
}

// The `manual` flag travels through the callbacks, not in a member, so a manual check that runs
// beside a background one keeps its own way of reporting.
void UpdateChecker::check(bool manual, std::function<void()> done)
{
    // Every path below ends in exactly one call of `finish`.
    auto finish = [this, done = std::move(done)] {
        emit checkFinished();
        if (done)
            done();
    };

    const auto url = feedURL();
    if (!url) {
        // Stay asynchronous even when there is nothing to fetch.
        QMetaObject::invokeMethod(
            this,
            [this, manual, finish] {
            report(manual, L(QStringLiteral("Chưa cấu hình địa chỉ kiểm tra cập nhật.")));
            finish();
            },
            Qt::QueuedConnection);
        return;
    }

    HttpFetch::get(m_network, *url, m_feedLimits, this,
                   [this, manual, url = *url, finish](const HttpResult &feed) {
        // No answer, or a status other than 200, says nothing about versions: a build found
        // earlier stays in m_available.
        if (!feed.responded) {
            failed(manual, feed.transportError);
            return finish();
        }
        if (feed.status != 200) {
            failed(manual, feed.statusLine());
            return finish();
        }
        isTrusted(feed.body, url,
                  [this, manual, body = feed.body, finish](Trust trust, const QString &error) {
            switch (trust) {
            case Trust::Failed:
                failed(manual, error);
                break;
            case Trust::Untrusted:
                if (!manual)
                    qCWarning(lcUpdater) << "update feed ignored: no valid signature";
                // Unlike a failed request, an unverified feed also withdraws a build announced
                // earlier.
                setAvailable(std::nullopt);
                report(manual, L(QStringLiteral(
                                   "Thông tin cập nhật không có chữ ký hợp lệ nên bị bỏ qua.")));
                break;
            case Trust::Trusted:
                evaluate(body, manual);
                break;
            }
            finish();
        });
    });
}

// Failed means only that the signature request got no response. A missing key, a status such as
// 404 or a mismatch all give Untrusted. Without a key `done` runs before this returns.
void UpdateChecker::isTrusted(const QByteArray &data, const QUrl &feedURL,
                              std::function<void(Trust, const QString &)> done)
{
    const auto key = FeedTrust::publicKey(m_info.value(UpdateSettings::publicKeyKey));
    if (!key)
        return done(Trust::Untrusted, {});
    HttpFetch::get(m_network, FeedTrust::signatureURL(feedURL), m_signatureLimits, this,
                   [data, key = *key, done = std::move(done)](const HttpResult &signature) {
        if (!signature.responded)
            return done(Trust::Failed, signature.transportError);
        if (signature.status != 200)
            return done(Trust::Untrusted, {});
        done(FeedTrust::verify(signature.body, data, key) ? Trust::Trusted : Trust::Untrusted, {});
    });
}

void UpdateChecker::evaluate(const QByteArray &body, bool manual)
{
    const FeedDecoding decoding = FeedFormat::decode(body);
    if (!decoding.feed)
        return failed(manual, decoding.error);

    const FeedApp *app = FeedFormat::findApp(*decoding.feed, appID());
    const FeedVersion *newest = app ? FeedFormat::newest(*app) : nullptr;
    if (!newest)
        return report(manual, L(QStringLiteral("Không tìm thấy thông tin phiên bản.")));

    // Build numbers alone decide: running 42, a feed build 43 is offered, while 42 or 41 counts as
    // up to date.
    if (currentBuild() < newest->build) {
        setAvailable(Available{newest->version, newest->build,
                               FeedFormat::notesFor(*newest, Lang::shared().code())});
        // No message even for a manual check: the available build is itself the report.
        return;
    }
    setAvailable(std::nullopt);
    report(manual, L(QStringLiteral("Bạn đang dùng bản mới nhất (%@)."), currentVersion()));
}

void UpdateChecker::setAvailable(std::optional<Available> available)
{
    // Notes are compared too, so an unchanged feed stays silent while edited notes are announced.
    if (m_available == available)
        return;
    m_available = std::move(available);
    emit availableChanged();
}

void UpdateChecker::report(bool manual, const QString &text)
{
    if (!manual)
        return;
    m_message = text;
    emit messageChanged();
}

void UpdateChecker::failed(bool manual, const QString &error)
{
    // A background check tells nobody: the log is the only trace.
    if (!manual)
        qCWarning(lcUpdater) << "update check failed:" << error;
    report(manual, L(QStringLiteral("Không kiểm tra được cập nhật: %@"), error));
}

// The two requests keep separate limits because their size caps differ; their times are set
// together.
void UpdateChecker::setTransferTimeout(std::chrono::milliseconds timeout)
{
    m_feedLimits.transferTimeout = timeout;
    m_signatureLimits.transferTimeout = timeout;
}

void UpdateChecker::setRequestDeadline(std::chrono::milliseconds deadline)
{
    m_feedLimits.deadline = deadline;
    m_signatureLimits.deadline = deadline;
}

void UpdateChecker::setCheckInterval(std::chrono::milliseconds interval)
{
    m_loop.setInterval(interval);
}
