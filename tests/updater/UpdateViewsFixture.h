// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the update view tests share: the feeds they serve and a checker wired to a local server.

#include "TestHttpServer.h"
#include "TestKeys.h"
#include "updater/DownloadPage.h"
#include "updater/UpdateChecker.h"

#include <QTest>
#include <QUrl>

#include <memory>

inline const QByteArray newerFeed = R"({"apps": [{"id": "quillon", "versions": [
  {"version": "3.0", "build": 30, "notes": ["Sửa lỗi lưu ghi chú"], "notes_en": ["Fixes saving"]}]}]})";
inline const QByteArray currentFeed =
    R"({"apps": [{"id": "quillon", "versions": [{"version": "1.4", "build": 20}]}]})";
inline const QString pageURL = QStringLiteral("/updates/apps/quillon/?installed=quillon:1.4");

// A checker of "Quillon" 1.4 (build 20) whose feed is served by a local server, with a recorder
// in place of the browser.
struct Fixture {
    TestHttpServer server;
    TestKeys keys = TestKeys::make();
    std::unique_ptr<UpdateChecker> checker;
    QList<QUrl> opened;

    explicit Fixture(bool withAddress = true)
    {
        server.listen();
        QVariantMap info = testInfo(server, keys);
        if (!withAddress)
            info.remove(QStringLiteral("TovUpdateFeedURL"));
        checker = std::make_unique<UpdateChecker>(info);
        DownloadPage::setURLOpener([this](const QUrl &url) { opened.append(url); });
    }
    ~Fixture() { DownloadPage::setURLOpener({}); }

    bool check(const QByteArray &feed, bool manual = false)
    {
        serveSignedFeed(server, keys, feed);
        bool done = false;
        checker->check(manual, [&done] { done = true; });
        return QTest::qWaitFor([&done] { return done; }, 10000);
    }
};
