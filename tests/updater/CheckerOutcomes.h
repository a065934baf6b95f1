// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CheckerTestSupport.h"
#include "TestHttpServer.h"
#include "TestKeys.h"
#include "lang/Lang.h"
#include "updater/UpdateChecker.h"

#include <QtTest>

using namespace std::chrono_literals;

// The checker's outcome tables: each row prepares a server, a feed and the settings, runs one
// check and compares what the checker publishes.
namespace {

// Everything a row may change before the checker is made and the check runs.
struct Setup {
    QVariantMap info;
    QByteArray feed;
    std::optional<QByteArray> signature; // none: the valid signature of `feed`
    int feedStatus = 200;
    int signatureStatus = 200;
    int signatureDelayMs = 0;
    TestHttpServer::Endless feedEndless = TestHttpServer::Endless::No;
    TestHttpServer::Endless signatureEndless = TestHttpServer::Endless::No;
    bool serverDown = false;
    bool feedCutMidBody = false;
    std::chrono::milliseconds timeout = 15s;
    std::chrono::milliseconds deadline = 60s;
    TestKeys keys;
};

using Prepare = std::function<void(Setup &)>;
using Expected = std::optional<Available>;

} // namespace

namespace {

// What a first, periodic check finds before the row's own check runs.
const QByteArray primingFeed =
    R"({"apps": [{"id": "quillon", "versions": [{"version": "5.0", "build": 50, "notes": ["Bản 5"]}]}]})";
const Available primed{QStringLiteral("5.0"), 50, {QStringLiteral("Bản 5")}};

const QString tooLarge = QStringLiteral("Dữ liệu tải về quá lớn.");

[[maybe_unused]] QString wrongType(const QString &path)
{
    return failed +
           QStringLiteral("Mục \"%1\" trong thông tin cập nhật có kiểu không đúng.").arg(path);
}

[[maybe_unused]] QString missingKey(const QString &path)
{
    return failed + QStringLiteral("Thiếu mục \"%1\" trong thông tin cập nhật.").arg(path);
}

// A feed for "quillon" with one version entry given as raw JSON.
[[maybe_unused]] QByteArray feedWith(const QByteArray &versionEntry)
{
    return R"({"apps": [{"id": "quillon", "versions": [)" + versionEntry + "]}]}";
}

[[maybe_unused]] void setKey(Setup &s, const QString &key)
{
    s.info.insert(QStringLiteral("TovUpdatePublicKey"), key);
}

// The columns every outcome table has.
void outcomeColumns()
{
    QTest::addColumn<Prepare>("prepare");
    QTest::addColumn<bool>("primedFirst"); // a periodic check found build 50 before
    QTest::addColumn<bool>("manual");
    QTest::addColumn<AppLanguage>("language");
    QTest::addColumn<Expected>("available");
    QTest::addColumn<QString>("message"); // empty: none; ending in ": " means any error text
    QTest::addColumn<int>("feedRequests");
    QTest::addColumn<int>("signatureRequests");
}

// Runs the current row: a first periodic check when the row asks for it, then the row's check.
void runOutcome()
{
    QFETCH(Prepare, prepare);
    QFETCH(bool, primedFirst);
    QFETCH(bool, manual);
    QFETCH(AppLanguage, language);
    QFETCH(Expected, available);
    QFETCH(QString, message);

    TestHttpServer server;
    server.listen();
    Setup setup;
    setup.keys = TestKeys::make();
    setup.info = testInfo(server, setup.keys);
    setup.feed = defaultFeed;
    prepare(setup);

    UpdateChecker checker(setup.info);
    checker.setTransferTimeout(setup.timeout);
    checker.setRequestDeadline(setup.deadline);
    if (primedFirst) {
        serveSignedFeed(server, setup.keys, primingFeed);
        QVERIFY(runCheck(checker, false));
        QCOMPARE(checker.available(), Expected(primed));
        server.resetCounts();
    }

    server.setRoute(feedPath, {setup.feedStatus, setup.feed, 0, setup.feedEndless});
    if (setup.feedCutMidBody)
        server.cutMidBody(feedPath);
    server.setRoute(signaturePath, {setup.signatureStatus,
                                    setup.signature.value_or(setup.keys.signatureFile(setup.feed)),
                                    setup.signatureDelayMs, setup.signatureEndless});
    if (setup.serverDown)
        server.close();
    Lang::shared().setChoice(language);

    QSignalSpy availableChanges(&checker, &UpdateChecker::availableChanged);
    QVERIFY(runCheck(checker, manual));

    QCOMPARE(checker.available(), available);
    QCOMPARE(availableChanges.count(),
             available == (primedFirst ? Expected(primed) : Expected()) ? 0 : 1);
    if (message.isEmpty()) {
        QCOMPARE(checker.message(), std::optional<QString>());
    } else {
        QVERIFY(checker.message().has_value());
        if (message.endsWith(QStringLiteral(": "))) {
            QVERIFY2(checker.message()->startsWith(message), qPrintable(*checker.message()));
            QVERIFY2(checker.message()->size() > message.size() + 3,
                     qPrintable(*checker.message()));
            QVERIFY(!checker.message()->contains(u'\n'));
        } else {
            QCOMPARE(*checker.message(), message);
        }
    }
    QTEST(server.requests(feedPath), "feedRequests");
    QTEST(server.requests(signaturePath), "signatureRequests");
    QCOMPARE(server.totalRequests(), server.requests(feedPath) + server.requests(signaturePath));
}

} // namespace
