// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "UpdateViewsFixture.h"
#include "lang/Lang.h"
#include "updater/UpdateAlert.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

// Drives an UpdateAlert inside a host widget against a local feed server and follows the checker's
// message into a message box and back. Showing the host starts the background loop, while manual
// checks through the fixture produce the messages. The request counts matter as much as the texts,
// since they reveal whether a second loop was started.
class UpdateAlertTest : public QObject {
    Q_OBJECT

private slots:
    // The texts below are the Vietnamese keys themselves.
    void init() { Lang::shared().setChoice(AppLanguage::Vi); }
    void cleanupTestCase() { Lang::shared().setChoice(AppLanguage::Vi); }

    void alertShowsMessage()
    {
        Fixture fixture;
        serveSignedFeed(fixture.server, fixture.keys, currentFeed);
        QWidget host;
        // The host owns the alert. It is declared after the fixture and so destroyed first, which
        // means the alert goes before the checker it refers to.
        auto *alert = new UpdateAlert(&host, *fixture.checker);
        QVERIFY(!fixture.checker->isStarted());
        host.show();
        // Showing the view starts the background checks.
        QTRY_VERIFY(fixture.checker->isStarted());
        // The background request has to be counted before the manual checks begin, or the total at
        // the end would be uncertain.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.server.requests(feedPath), 1, 10000);
        QCOMPARE(alert->presented(), nullptr);

        QVERIFY(fixture.check(R"({"apps": []})", true));
        QTRY_VERIFY(alert->presented() && alert->presented()->isVisible());
        QMessageBox *box = alert->presented();
        QCOMPARE(box->text(), QStringLiteral("Cập nhật"));
        QCOMPARE(box->informativeText(), QStringLiteral("Không tìm thấy thông tin phiên bản."));
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->buttons().first()->text(), QStringLiteral("OK"));
        box->buttons().first()->click();
        QTRY_COMPARE(alert->presented(), nullptr);
        // Pressing OK clears the message in the checker as well as closing the box.
        QCOMPARE(fixture.checker->message(), std::optional<QString>());

        // A message cleared elsewhere takes the alert away.
        QVERIFY(fixture.check(R"({"apps": []})", true));
        QTRY_VERIFY(alert->presented());
        fixture.checker->clearMessage();
        QTRY_COMPARE(alert->presented(), nullptr);

        // A hidden view presents nothing until it is shown again.
        host.hide();
        QVERIFY(fixture.check(currentFeed, true));
        QCOMPARE(alert->presented(), nullptr);
        host.show();
        QTRY_VERIFY(alert->presented());
        QCOMPARE(alert->presented()->informativeText(),
                 QStringLiteral("Bạn đang dùng bản mới nhất (1.4)."));
        // Showing again starts no second loop.
        QTest::qWait(200);
        // One background check from the first show plus three manual ones make 4; a second loop
        // would add a fifth.
        QCOMPARE(fixture.server.requests(feedPath), 4);
    }

    void alertWithoutAddressStartsNothing()
    {
        Fixture fixture(false);
        QWidget host;
        UpdateAlert alert(&host, *fixture.checker);
        host.show();
        // That nothing happens can only be seen by waiting a little.
        QTest::qWait(100);
        QVERIFY(!fixture.checker->isStarted());
        QCOMPARE(fixture.server.totalRequests(), 0);
    }
};

QUILLON_TEST_MAIN_WITH(QApplication, UpdateAlertTest)
#include "UpdateAlertTest.moc"
