// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "UpdateViewsFixture.h"
#include "lang/Lang.h"
#include "lang/Translate.h"
#include "updater/UpdateAlert.h"
#include "updater/UpdateBanner.h"
#include "updater/UpdateMenu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Qt marks a button's keyboard mnemonic with '&', so "&OK" becomes "OK" here and compares equal
// whether or not a mnemonic was assigned.
QString plain(QString text)
{
    return text.remove(u'&');
}

// A copy of what the box showed, since the box may be gone once its button is clicked.
// ModalAnswer::poll() fills the first four members by position, so their order matters.
struct SeenAlert {
    QString title;
    QString text;
    QString informative;
    QStringList buttons; // sorted
    int informativeLines = 0;
};

// Answers the next modal message box: records what it shows and clicks the button with the
// given title, or the only button when `choice` is empty.
class ModalAnswer : public QObject {
public:
    // Polling starts at once, so create this before triggering whatever opens the box. The timer
    // keeps firing inside the nested event loop of a modal dialog, which is how the box gets
    // answered while its caller is still blocked.
    explicit ModalAnswer(const QString &choice)
        : m_choice(choice)
    {
        connect(&m_poll, &QTimer::timeout, this, &ModalAnswer::poll);
        m_poll.start(10);
    }

    // Stays empty until a box has been answered, so tests wait on has_value().
    std::optional<SeenAlert> seen;

private:
    void poll()
    {
        // Another kind of modal widget gives null here, and a box not yet shown is left alone; in
        // both cases the next tick tries again.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stop before clicking: the click can run further event handling, and another tick would
        // then answer a second box and overwrite `seen`.
        m_poll.stop();
        SeenAlert alert{box->windowTitle(), box->text(), box->informativeText(), {}};
        // This is the object name Qt itself gives the label of the informative text. Without such
        // a label the line count stays 0.
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
            // Lays the text out again at the label's real width with practically unlimited height,
            // so only the width decides where it wraps.
            const QRect room(0, 0, label->contentsRect().width(), 100000);
            const QRect used =
                label->fontMetrics().boundingRect(room, Qt::TextWordWrap, label->text());
            // For example, 32 pixels of text at a line spacing of 16 make 2 lines.
            alert.informativeLines = used.height() / label->fontMetrics().lineSpacing();
        }
        QAbstractButton *target = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            alert.buttons.append(plain(button->text()));
            // An empty choice matches only when the box has a single button. With two buttons and
            // no choice nothing matches, and the box is rejected below.
            if (m_choice.isEmpty() ? box->buttons().size() == 1 : plain(button->text()) == m_choice)
                target = button;
        }
        // The order of buttons in a message box depends on the platform, so both sides of the
        // comparison are sorted.
        alert.buttons.sort();
        seen = alert;
        // `seen` is already recorded at this point. Without a matching button the box is still
        // closed, so the test can go on to its comparisons instead of hanging in the dialog.
        if (target)
            target->click();
        else
            box->reject();
    }

    QString m_choice;
    QTimer m_poll;
};

// Separators have an empty text and would appear as empty strings, so comparing with a full list
// also rules out unexpected ones.
QStringList titles(const QMenu &menu)
{
    QStringList result;
    for (const QAction *action : menu.actions())
        result.append(action->text());
    return result;
}

} // namespace

class UpdateViewsTest : public QObject {
    Q_OBJECT

private slots:
    // The texts below are the Vietnamese keys themselves.
    void init() { Lang::shared().setChoice(AppLanguage::Vi); }
    void cleanupTestCase() { Lang::shared().setChoice(AppLanguage::Vi); }

    void bannerTakesSpaceOnlyWithABuild()
    {
        // Declared before the host widget so that it is destroyed after it: the banner, owned by
        // the host through its layout, refers to the fixture's checker.
        Fixture fixture;
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        // With no margins and no spacing, a content top of 0 means exactly that the banner takes
        // no room.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *banner = new UpdateBanner(*fixture.checker);
        auto *content = new QLabel(QStringLiteral("content"));
        layout->addWidget(banner);
        layout->addWidget(content);
        host.resize(620, 440);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        QVERIFY(banner->isHidden());
        QCOMPARE(content->geometry().top(), 0);

        QVERIFY(fixture.check(newerFeed));
        // fixture.check() returns once the check is done, but the layout may only be redone in a
        // later event, hence the retrying checks.
        QTRY_VERIFY(banner->isVisible());
        // bottom() is top + height - 1: a banner 40 pixels high at the top ends at 39, and the
        // content below it starts at 40.
        QTRY_VERIFY(content->geometry().top() >= banner->geometry().bottom());
        // Rules out a banner that is visible but squeezed to next to nothing.
        QVERIFY(banner->height() > 20);

        // A later feed that offers only the running build must withdraw the banner and give its
        // space back.
        QVERIFY(fixture.check(currentFeed));
        QTRY_VERIFY(banner->isHidden());
        QTRY_COMPARE(content->geometry().top(), 0);
    }

    void bannerTextsAndDownload()
    {
        Fixture fixture;
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *banner = new UpdateBanner(*fixture.checker);
        layout->addWidget(banner);
        host.show();
        QVERIFY(fixture.check(newerFeed));

        // The children are found by object name, so renaming one in the banner makes this lookup
        // return null.
        auto *title = banner->findChild<QLabel *>(QStringLiteral("updateBannerTitle"));
        auto *subtitle = banner->findChild<QLabel *>(QStringLiteral("updateBannerSubtitle"));
        auto *download = banner->findChild<QPushButton *>(QStringLiteral("updateBannerDownload"));
        QVERIFY(title && subtitle && download);
        QCOMPARE(title->text(), QStringLiteral("Đã có Quillon 3.0"));
        QVERIFY(title->font().bold());
        QCOMPARE(subtitle->text(), QStringLiteral("Bạn đang dùng bản 1.4."));
        QCOMPARE(download->text(), QStringLiteral("Tải bản mới"));
        QVERIFY(title->isVisible() && subtitle->isVisible() && download->isVisible());

        // The release notes are shown nowhere.
        for (const QLabel *label : banner->findChildren<QLabel *>())
            QVERIFY2(!label->text().contains(QStringLiteral("Sửa lỗi")), qPrintable(label->text()));

        // The banner follows a change of the interface language at once.
        Lang::shared().setChoice(AppLanguage::En);
        // The expectation goes through L() too, so rewording a translation doesn't break the test.
        QCOMPARE(title->text(), L(QStringLiteral("Đã có %@ %@"), QStringLiteral("Quillon"),
                                  QStringLiteral("3.0")));
        QCOMPARE(subtitle->text(),
                 L(QStringLiteral("Bạn đang dùng bản %@."), QStringLiteral("1.4")));
        QCOMPARE(download->text(), L(QStringLiteral("Tải bản mới")));
        // Needed because of L() on both sides: if the translation were missing and the key came
        // back unchanged, the comparisons above would still pass.
        QVERIFY(title->text() != QStringLiteral("Đã có Quillon 3.0"));
        Lang::shared().setChoice(AppLanguage::Vi);
        QCOMPARE(title->text(), QStringLiteral("Đã có Quillon 3.0"));

        QVERIFY(fixture.opened.isEmpty());
        QTest::mouseClick(download, Qt::LeftButton);
        QCOMPARE(fixture.opened.size(), 1);
        // Only the end is compared, since the test server's port differs from run to run. The
        // query carries the installed version, 1.4.
        QVERIFY(fixture.opened.first().toString().endsWith(pageURL));
    }

    void menuItems_data()
    {
        QTest::addColumn<bool>("withAddress");
        QTest::addColumn<QByteArray>("feed"); // empty: no check before building the menu
        QTest::addColumn<QStringList>("expected");

        const QString check = QStringLiteral("Kiểm tra cập nhật…");
        // A build without a feed offers no check: its updates come with the system's.
        QTest::newRow("no feed address")
            << false << QByteArray()
            << QStringList{QStringLiteral("Ngôn ngữ"), QStringLiteral("Giới thiệu")};
        QTest::newRow("nothing known")
            << true << QByteArray()
            << QStringList{QStringLiteral("Ngôn ngữ"), check, QStringLiteral("Giới thiệu")};
        QTest::newRow("running build current")
            << true << currentFeed
            << QStringList{QStringLiteral("Ngôn ngữ"), check, QStringLiteral("Giới thiệu")};
        QTest::newRow("newer build")
            << true << newerFeed
            << QStringList{QStringLiteral("Ngôn ngữ"),
                           QStringLiteral("Đã có Quillon 3.0. Bấm để tải về."), check,
                           QStringLiteral("Giới thiệu")};
    }

    void menuItems()
    {
        QFETCH(bool, withAddress);
        QFETCH(QByteArray, feed);
        QFETCH(QStringList, expected);
        Fixture fixture(withAddress);
        if (!feed.isEmpty())
            QVERIFY(fixture.check(feed));

        QMenu menu;
        menu.addAction(QStringLiteral("Ngôn ngữ"));
        UpdateMenu::addItems(&menu, *fixture.checker);
        menu.addAction(QStringLiteral("Giới thiệu"));
        QCOMPARE(titles(menu), expected);
        QVERIFY(!titles(menu).join(u' ').contains(QStringLiteral("Sửa lỗi")));

        // Only the row with a newer build expects four items, and there the download item sits at
        // index 1, right after the language item.
        if (expected.size() == 4) {
            QAction *download = menu.actions().at(1);
            QVERIFY(!download->icon().isNull());
            QVERIFY(download->shortcut().isEmpty());
            download->trigger();
            QCOMPARE(fixture.opened.size(), 1);
            QVERIFY(fixture.opened.first().toString().endsWith(pageURL));
        }
        // The check item is second to last: index 1 of 3, or 2 of 4. Without an address there is
        // none, and the same index would hit the language item.
        if (withAddress)
            QVERIFY(menu.actions().at(expected.size() - 2)->shortcut().isEmpty());
    }

    void menuCheck_data()
    {
        QTest::addColumn<bool>("withAddress");
        QTest::addColumn<QByteArray>("earlier"); // a periodic check before; empty: none
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("informative");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("opened");

        const QStringList updateButtons{QStringLiteral("Tải bản mới"), QStringLiteral("Để sau")};
        const QStringList single{QStringLiteral("OK")};
        const QString updateText = QStringLiteral("Đã có Quillon 3.0\nBạn đang dùng bản 1.4.");
        QTest::newRow("newer build, later")
            << true << QByteArray() << newerFeed << QStringLiteral("Để sau") << updateText
            << updateButtons << 0;
        QTest::newRow("newer build, download")
            << true << QByteArray() << newerFeed << QStringLiteral("Tải bản mới") << updateText
            << updateButtons << 1;
        // The choice is empty because this alert has a single button, which ModalAnswer then
        // clicks whatever its title.
        QTest::newRow("running build current")
            << true << QByteArray() << currentFeed << QString()
            << QStringLiteral("Bạn đang dùng bản mới nhất (1.4).") << single << 0;
        QTest::newRow("no feed address")
            << false << QByteArray() << currentFeed << QString()
            << QStringLiteral("Chưa cấu hình địa chỉ kiểm tra cập nhật.") << single << 0;
        QTest::newRow("no entry") << true << QByteArray() << QByteArray(R"({"apps": []})")
                                  << QString()
                                  << QStringLiteral("Không tìm thấy thông tin phiên bản.") << single
                                  << 0;
        // An update found earlier wins over this check's failure.
        QTest::newRow("earlier update, failing check")
            << true << newerFeed << QByteArray("{") << QStringLiteral("Để sau") << updateText
            << updateButtons << 0;
    }

    void menuCheck()
    {
        QFETCH(bool, withAddress);
        QFETCH(QByteArray, earlier);
        QFETCH(QByteArray, feed);
        QFETCH(QString, choice);
        Fixture fixture(withAddress);
        if (!earlier.isEmpty())
            QVERIFY(fixture.check(earlier));
        // Replaces the earlier feed only after that one has been checked. Even the broken "{" gets
        // a valid signature, so its row fails on the content and not on trust.
        serveSignedFeed(fixture.server, fixture.keys, feed);

        QMenu menu;
        UpdateMenu::addItems(&menu, *fixture.checker);
        // This and the spy must be in place before the check is started, or the alert would stay
        // unanswered and the signal could be missed.
        ModalAnswer answer(choice);
        QSignalSpy finished(fixture.checker.get(), &UpdateChecker::checkFinished);
        // A build without a feed has no item: the check it would run still says why.
        if (withAddress)
            menu.actions().constLast()->trigger();
        else
            UpdateMenu::checkNow(*fixture.checker);
        QCOMPARE(finished.count(), 0); // returns before the check ends
        QTRY_VERIFY_WITH_TIMEOUT(answer.seen.has_value(), 10000);

        QCOMPARE(answer.seen->title, QStringLiteral("Cập nhật"));
        QCOMPARE(answer.seen->text, QStringLiteral("Cập nhật"));
        // QTEST compares with the data column of that name, which is why this column and "opened"
        // are not fetched above.
        QTEST(answer.seen->informative, "informative");
        QFETCH(QStringList, buttons);
        buttons.sort();
        QCOMPARE(answer.seen->buttons, buttons);
        // Once the alert is answered, the message must be cleared from the checker as well, or
        // another view could report it again. That may take a moment after the click.
        QTRY_COMPARE(fixture.checker->message(), std::optional<QString>());
        QTEST(int(fixture.opened.size()), "opened");
        // No second box may follow the one that was answered.
        QVERIFY(!QApplication::activeModalWidget());
    }

    // A check from the menu that fails while the notes view is on screen: the menu's alert
    // alone reports it (the view's alert would say the same beside it), and the reason keeps
    // to a line or two instead of a narrow column.
    void manualCheckFailureShowsOneReadableAlert()
    {
        Fixture fixture;
        // Closed after the checker was set up with this server's address, so the check goes to a
        // port that now refuses.
        fixture.server.close(); // connection refused
        QWidget view;
        view.resize(620, 440);
        auto *viewAlert = new UpdateAlert(&view, *fixture.checker);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Connected after the view's alert, so it sees what that alert made of each change.
        bool viewAlertShown = false;
        // Remembers any change at which the view's alert was up, so one that appeared briefly and
        // vanished still counts. Qt calls slots in the order they were connected.
        connect(fixture.checker.get(), &UpdateChecker::messageChanged, this,
                [&] { viewAlertShown = viewAlertShown || viewAlert->presented(); });

        QMenu menu;
        UpdateMenu::addItems(&menu, *fixture.checker);
        // A failure alert has just one button, so no title is given.
        ModalAnswer answer{QString()};
        menu.actions().constLast()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(answer.seen.has_value(), 10000);
        QVERIFY(!viewAlertShown);

        QCOMPARE(answer.seen->informative,
                 QStringLiteral("Không kiểm tra được cập nhật: máy chủ từ chối kết nối"));
        // A message box that wraps its text into a narrow column would need more lines; the
        // measured number is printed when this fails.
        QVERIFY2(answer.seen->informativeLines <= 2,
                 qPrintable(QString::number(answer.seen->informativeLines)));
        QTRY_COMPARE(fixture.checker->message(), std::optional<QString>());
        QVERIFY(!viewAlert->presented());
    }
};

QUILLON_TEST_MAIN_WITH(QApplication, UpdateViewsTest)
#include "UpdateViewsTest.moc"
