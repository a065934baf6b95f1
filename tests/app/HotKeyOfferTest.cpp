// SPDX-License-Identifier: GPL-3.0-or-later
#include "HotKeyOfferFixture.h"
#include "app/HotKeyOffer.h"
#include "app/NoteApp.h"
#include "app/PopupWindow.h"
#include "desktop/shortcuts/GnomeCustomShortcut.h"
#include "store/WelcomeText.h"
#include "ui/NotesView.h"
#include "ui/SearchField.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>

// The data tables below carry these enums as columns. QTest handles a column by its meta type, so
// addColumn and QFETCH need both declared.
Q_DECLARE_METATYPE(Status)
Q_DECLARE_METATYPE(State)

class HotKeyOfferTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareAppTests(); }
    // QTest calls this before each data row, not just once per test function. State that must
    // survive from one app to the next, as in answeredOnceStaysAnswered, therefore has to stay
    // within a single test body.
    void init() { resetAppState(); }

    // The open item names Ctrl+Alt+N only where it opens the app; the offer's item is there
    // where the key does not work, or works through our own desktop shortcut (to take it back).
    void menuTellsTheTruth_data()
    {
        QTest::addColumn<bool>("hasKey");
        QTest::addColumn<State>("state");
        // Has an effect only together with hasKey: the factory returns null before it looks at
        // held.
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("desktop");
        // What the fake desktop reports. It goes unread where desktop is false, since no fake is
        // made then.
        QTest::addColumn<Status>("status");
        QTest::addColumn<QString>("open");
        QTest::addColumn<bool>("offerItem");
        QTest::addColumn<HotKeyOffer::Row>("row");
        const QString named = QStringLiteral("Mở Quillon (Ctrl+Alt+N)");
        const QString plain = QStringLiteral("Mở Quillon");
        using Row = HotKeyOffer::Row;
        QTest::newRow("grab or portal bound") << true << State::Bound << false << true
                                              << Status::Free << named << false << Row::Hidden;
        // While the outcome is open the menu neither names the key nor offers a way round it.
        QTest::newRow("portal still binding") << true << State::Binding << false << true
                                              << Status::Free << plain << false << Row::Hidden;
        QTest::newRow("portal failed, gnome key free")
            << true << State::Failed << false << true << Status::Free << plain << true
            << Row::Offer;
        // With hasKey false no hot key object is made, so the State in this row and the next two
        // has no effect. The result rests on the desktop alone.
        QTest::newRow("no portal, our gnome shortcut")
            << false << State::Failed << false << true << Status::Ours << named << true
            << Row::Hidden;
        QTest::newRow("no portal, key taken on gnome")
            << false << State::Failed << false << true << Status::Taken << plain << true
            << Row::Taken;
        QTest::newRow("no portal, not gnome") << false << State::Failed << false << false
                                              << Status::Free << plain << true << Row::Command;
        // There is no desktop to ask here, so Taken comes from the refused grab alone. The row
        // above, with no grab at all, gets Command instead.
        QTest::newRow("grab held elsewhere, not gnome")
            << true << State::Failed << true << false << Status::Free << plain << true
            << Row::Taken;
        // A refused grab outweighs a desktop that reports the key as free: the holder need not be
        // one of the desktop's shortcuts.
        QTest::newRow("grab held elsewhere, gnome key free")
            << true << State::Failed << true << true << Status::Free << plain << true << Row::Taken;
        // Here the holder is our own shortcut, so the refusal is no conflict: the key counts as
        // working and the row stays hidden.
        QTest::newRow("grab held by our own gnome shortcut")
            << true << State::Failed << true << true << Status::Ours << named << true
            << Row::Hidden;
    }

    void menuTellsTheTruth()
    {
        QFETCH(bool, hasKey);
        QFETCH(State, state);
        QFETCH(bool, held);
        QFETCH(bool, desktop);
        QFETCH(Status, status);
        QFETCH(QString, open);
        QFETCH(bool, offerItem);
        QFETCH(HotKeyOffer::Row, row);
        DesktopRecord record;
        record.status = status;
        // The fake desktop keeps a reference to the record, so the record is declared first and
        // outlives the app.
        NoteApp app(offerOptions(hasKey, state, desktop ? &record : nullptr, nullptr, held));
        app.start();
        // The menu and the row depend on the desktop's answer, so they are compared only once that
        // is in.
        QTRY_VERIFY(desktopAnswered(app));
        const QStringList lines = describe(app.menu());
        QCOMPARE(lines.first(), open);
        QCOMPARE(lines.contains(QStringLiteral("Phím tắt Ctrl+Alt+N…")), offerItem);
        QCOMPARE(rowOf(app), row);
    }

    // The first start's welcome note waits for the portal, and names the key only if it bound.
    void welcomeWaitsForThePortal_data()
    {
        QTest::addColumn<State>("outcome");
        QTest::addColumn<bool>("named");
        QTest::newRow("bound") << State::Bound << true;
        QTest::newRow("refused") << State::Failed << false;
    }

    void welcomeWaitsForThePortal()
    {
        QFETCH(State, outcome);
        QFETCH(bool, named);
        TestHotKey *key = nullptr;
        NoteApp app(offerOptions(true, State::Binding, nullptr, &key));
        app.start();
        // The factory fills this in with a borrowed pointer. The app owns the hot key, so the
        // pointer must not be used after the app has gone.
        QVERIFY(key);
        QVERIFY(app.store().notes().isEmpty());
        // The new state has to reach the store and the menu within this call, as the checks below
        // do not wait.
        key->setState(outcome);
        QCOMPARE(app.store().notes().size(), 1);
        QCOMPARE(app.store().notes().first().text, welcomeText(named));
        // Makes the comparison above mean something: it would also pass if both welcome texts were
        // the same.
        QCOMPARE(welcomeText(named).contains(QStringLiteral("Ctrl+Alt+N")), named);
        QCOMPARE(describe(app.menu()).first(),
                 named ? QStringLiteral("Mở Quillon (Ctrl+Alt+N)") : QStringLiteral("Mở Quillon"));
    }

    // Clicking the row's buttons while typing in the search field: the keyboard stays there,
    // the typing goes on, and the desktop gets exactly our entry, then takes it back.
    void offerRowNeverTakesTheKeyboard()
    {
        DesktopRecord record;
        NoteApp app(offerOptions(false, State::Failed, &record));
        app.start();
        auto *view = qobject_cast<NotesView *>(app.popup()->content());
        QVERIFY(view);
        app.toggle();
        // Focus arrives through the event loop, hence the retry. The cast gives both sides the
        // same type, which the comparison macro needs.
        QTRY_COMPARE(app.popup()->focusWidget(), static_cast<QWidget *>(view->searchField()));
        auto *banner = app.popup()->findChild<QWidget *>(QStringLiteral("hotKeyBanner"));
        QVERIFY(banner);
        QTRY_VERIFY(banner->isVisible());
        // Covers the label and every other part, not just the buttons: one part that accepts focus
        // on a click would be enough to pull the keyboard out of the search field.
        for (QWidget *part : banner->findChildren<QWidget *>())
            QCOMPARE(part->focusPolicy(), Qt::NoFocus);

        QTest::keyClicks(view->searchField(), "ab");
        auto *add = banner->findChild<QPushButton *>(QStringLiteral("hotKeyBannerAdd"));
        QVERIFY(add && add->isVisible());
        QTest::mouseClick(add, Qt::LeftButton);
        // The write runs off the main thread, so the row changes some time after the click. The
        // record is read only after that change, when add() has finished with it.
        QTRY_COMPARE(rowOf(app), HotKeyOffer::Row::Added);
        QCOMPARE(record.added.size(), 1);
        // The quote mark before the option closes the quoted program path, which keeps a path with
        // spaces in one piece.
        QVERIFY2(record.added.first().command.endsWith(QStringLiteral("\" --toggle")),
                 qPrintable(record.added.first().command));
        QCOMPARE(rowOf(app), HotKeyOffer::Row::Added);
        QCOMPARE(app.popup()->focusWidget(), static_cast<QWidget *>(view->searchField()));
        // Going from "ab" to "abc" also shows that the text was not selected or cleared in
        // between; a selection would have left just "c".
        QTest::keyClicks(view->searchField(), "c");
        QCOMPARE(view->searchField()->text(), QStringLiteral("abc"));
        QCOMPARE(describe(app.menu()).first(), QStringLiteral("Mở Quillon (Ctrl+Alt+N)"));

        auto *undo = banner->findChild<QPushButton *>(QStringLiteral("hotKeyBannerUndo"));
        QVERIFY(undo && undo->isVisible());
        QTest::mouseClick(undo, Qt::LeftButton);
        // The fake's remove() sets the status back to Free, so the row returns to the offer rather
        // than hiding.
        QTRY_COMPARE(rowOf(app), HotKeyOffer::Row::Offer);
        QCOMPARE(record.removed, 1);
        QCOMPARE(app.popup()->focusWidget(), static_cast<QWidget *>(view->searchField()));
        QCOMPARE(describe(app.menu()).first(), QStringLiteral("Mở Quillon"));
        app.toggle();
    }

    // "Added" is said once: after the popup closed the row stays away, and the menu item
    // brings it back with its undo.
    void addedRowGoesOnceSeen()
    {
        DesktopRecord record;
        NoteApp app(offerOptions(false, State::Failed, &record));
        app.start();
        app.toggle();
        auto *add = app.popup()->findChild<QPushButton *>(QStringLiteral("hotKeyBannerAdd"));
        QTRY_VERIFY(add && add->isVisible());
        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_COMPARE(rowOf(app), HotKeyOffer::Row::Added);
        app.toggle();
        QTRY_VERIFY(!app.popup()->isVisible());
        QCOMPARE(rowOf(app), HotKeyOffer::Row::Hidden);
        app.toggle();
        QCOMPARE(rowOf(app), HotKeyOffer::Row::Hidden);
        describe(app.menu()); // built as it opens
        QAction *item = findAction(app.menu(), QStringLiteral("Phím tắt Ctrl+Alt+N…"));
        QVERIFY(item);
        item->trigger();
        // The row comes back because the desktop still reports our shortcut. The count below stays
        // at 1, so the menu item did not write a second time.
        QTRY_COMPARE(rowOf(app), HotKeyOffer::Row::Added);
        QVERIFY(app.popup()->isVisible());
        QCOMPARE(record.added.size(), 1);
        app.toggle();
    }

    // Answered once, the row stays away at later starts; the menu item brings it back.
    void answeredOnceStaysAnswered()
    {
        // Both apps share this record, and it stays Free because refusing writes nothing. The
        // second app's hidden row can thus only come from the remembered answer.
        DesktopRecord record;
        {
            NoteApp app(offerOptions(false, State::Failed, &record));
            app.start();
            QTRY_COMPARE(rowOf(app), HotKeyOffer::Row::Offer);
            auto *no = app.popup()->findChild<QPushButton *>(QStringLiteral("hotKeyBannerNo"));
            QVERIFY(no);
            QTest::mouseClick(no, Qt::LeftButton);
            QCOMPARE(rowOf(app), HotKeyOffer::Row::Hidden);
        }
        NoteApp again(offerOptions(false, State::Failed, &record));
        again.start();
        // Waits for settled() and not for the row: the row is Hidden before the desktop has
        // answered too, so a bare check could pass too early.
        QTRY_VERIFY(again.hotKeyOffer()->settled());
        QCOMPARE(rowOf(again), HotKeyOffer::Row::Hidden);
        describe(again.menu());
        QAction *item = findAction(again.menu(), QStringLiteral("Phím tắt Ctrl+Alt+N…"));
        QVERIFY(item);
        item->trigger();
        QTRY_VERIFY(desktopAnswered(again));
        QCOMPARE(rowOf(again), HotKeyOffer::Row::Offer);
        QVERIFY(again.popup()->isVisible());
        // Bringing the offer back is not accepting it: nothing is written until the user adds it.
        QVERIFY(record.added.isEmpty());
        again.toggle();
    }

    // A failed write says why in the row (a stock reason when the desktop gave none), and
    // nothing counts as bound.
    void failedWriteIsShown_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("shown");
        QTest::newRow("with a reason") << "dconf is not running"
                                       << "dconf is not running";
        QTest::newRow("without a reason") << ""
                                          << "did not say why";
    }

    void failedWriteIsShown()
    {
        QFETCH(QString, reason);
        QFETCH(QString, shown);
        DesktopRecord record;
        // Assigning any string engages the optional, so add() fails in both data rows, with or
        // without a reason to report.
        record.addFailure = reason;
        NoteApp app(offerOptions(false, State::Failed, &record));
        app.start();
        QTRY_COMPARE(rowOf(app), HotKeyOffer::Row::Offer);
        // Must come before the call that warns. QTest fails the test if the message never arrives,
        // so this also checks that the log carries the reason.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(shown)));
        app.hotKeyOffer()->add();
        QTRY_COMPARE(rowOf(app), HotKeyOffer::Row::Failed);
        auto *text = app.popup()->findChild<QLabel *>(QStringLiteral("hotKeyBannerText"));
        QVERIFY(text);
        QVERIFY2(text->text().contains(shown), qPrintable(text->text()));
        // The fake fails before it sets the status to Ours, so the desktop still has no shortcut
        // of ours.
        QVERIFY(!app.hotKeyOffer()->keyWorks());
    }

    // While the desktop is being written, the row stays as it was with its buttons waiting;
    // the answer brings the next row, and only then is the offer answered for good.
    void rowWaitsForTheDesktop()
    {
        // Starts at zero, so add() blocks until a release. The order of declarations matters: the
        // gate and the record outlive the app, while the guard, declared after the app, runs
        // before the app's destructor.
        QSemaphore gate;
        DesktopRecord record;
        record.gate = &gate;
        NoteApp app(offerOptions(false, State::Failed, &record));
        // A failing check must not leave the app's end waiting on the held request.
        const auto openGate = qScopeGuard([&gate] { gate.release(); });
        app.start();
        QTRY_COMPARE(rowOf(app), HotKeyOffer::Row::Offer);
        auto *add = app.popup()->findChild<QPushButton *>(QStringLiteral("hotKeyBannerAdd"));
        QVERIFY(add && add->isEnabled());
        QTest::mouseClick(add, Qt::LeftButton);
        // The write is held at the gate, so the checks down to the release see a steady state and
        // need no retries.
        QVERIFY(app.hotKeyOffer()->busy());
        QCOMPARE(rowOf(app), HotKeyOffer::Row::Offer);
        // The popup was never opened, so isVisible() would be false whatever the row does.
        // isHidden() tells whether the button itself was hidden.
        QVERIFY(!add->isHidden());
        QVERIFY(!add->isEnabled());
        QVERIFY(!app.hotKeyOffer()->answered());
        gate.release();
        QTRY_COMPARE(rowOf(app), HotKeyOffer::Row::Added);
        QVERIFY(app.hotKeyOffer()->answered());
        QCOMPARE(record.added.size(), 1);
    }

    // Where something else holds Ctrl+Alt+N, binding that key to the command cannot work: the
    // row says what holds it when known, and asks for another key.
    void takenKeyIsNeverSuggested_data()
    {
        QTest::addColumn<bool>("grabHeld");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QString>("says");
        QTest::newRow("grab refused, no desktop shortcuts")
            << true << false << QStringLiteral("một chương trình khác");
        QTest::newRow("grab refused, gnome key free")
            << true << true << QStringLiteral("một chương trình khác");
        QTest::newRow("gnome binding holds it") << false << true << QStringLiteral("“Terminal”");
    }

    void takenKeyIsNeverSuggested()
    {
        QFETCH(bool, grabHeld);
        QFETCH(bool, desktop);
        QFETCH(QString, says);
        DesktopRecord record;
        if (!grabHeld) {
            record.status = Status::Taken;
            record.holder = QStringLiteral("Terminal");
        }
        // grabHeld is passed twice, as hasKey and as held: either a hot key exists and is refused,
        // or there is none and the desktop's record names the holder.
        NoteApp app(
            offerOptions(grabHeld, State::Failed, desktop ? &record : nullptr, nullptr, grabHeld));
        app.start();
        QTRY_COMPARE(rowOf(app), HotKeyOffer::Row::Taken);
        const QString text = rowText(app);
        QVERIFY2(text.contains(says), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("gán một phím khác")), qPrintable(text));
        // This is the wording that asks the user to bind this very key, which is no use while
        // something else holds it. The English counterpart is checked below.
        QVERIFY2(!text.contains(QStringLiteral("hãy gán phím này")), qPrintable(text));
        auto *command = app.popup()->findChild<QLabel *>(QStringLiteral("hotKeyBannerCommand"));
        QVERIFY(command);
        QVERIFY(command->text().endsWith(QStringLiteral("\" --toggle")));
        QVERIFY(!command->isHidden());
        auto *add = app.popup()->findChild<QPushButton *>(QStringLiteral("hotKeyBannerAdd"));
        // Writing the shortcut would not free the key, so the button is hidden and just the
        // command is left to copy.
        QVERIFY(add && add->isHidden());
        QCOMPARE(describe(app.menu()).first(), QStringLiteral("Mở Quillon"));

        // Switches the language while the row is showing. The label has to follow at once, holder
        // included, as the checks do not wait.
        Lang::shared().setChoice(AppLanguage::En);
        QVERIFY2(rowText(app).contains(grabHeld ? QStringLiteral("Another program")
                                                : QStringLiteral("“Terminal”")),
                 qPrintable(rowText(app)));
        QVERIFY(!rowText(app).contains(QStringLiteral("bind that key")));
        QVERIFY(record.added.isEmpty());
    }

    // Slow or hung desktop settings never hold up the start: the popup opens and takes typing
    // while gsettings has not answered, and the row comes once it does.
    void startDoesNotWaitForTheDesktop()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString program = writeWaitingGsettings(folder.path());
        QVERIFY(!program.isEmpty());
        // No fake desktop is passed because the factory is replaced next: this test runs the real
        // GnomeCustomShortcut against the script.
        NoteApp::Options options = offerOptions(false, State::Failed, nullptr);
        options.makeDesktopShortcut = [program]() -> std::unique_ptr<DesktopShortcut> {
            return std::make_unique<GnomeCustomShortcut>(QStringLiteral("<Control><Alt>n"),
                                                         program);
        };
        NoteApp app(options);
        app.start();
        // Makes sure the request is really under way; otherwise the checks below could pass before
        // gsettings was even run.
        QTRY_VERIFY(QFile::exists(folder.filePath(QStringLiteral("started"))));
        auto *view = qobject_cast<NotesView *>(app.popup()->content());
        QVERIFY(view);
        app.toggle();
        QTRY_COMPARE(app.popup()->focusWidget(), static_cast<QWidget *>(view->searchField()));
        QTest::keyClicks(view->searchField(), "abc");
        QCOMPARE(view->searchField()->text(), QStringLiteral("abc"));
        // Still waiting on gsettings: nothing is promised or offered yet.
        QVERIFY(!app.hotKeyOffer()->settled());
        // Hidden and not Command: a desktop that has not answered yet is not treated as one
        // without shortcuts.
        QCOMPARE(rowOf(app), HotKeyOffer::Row::Hidden);
        QCOMPARE(describe(app.menu()).first(), QStringLiteral("Mở Quillon"));

        // Opening for writing creates the file, and its existence is all the script polls for. It
        // then reports an empty list, so the key is free and the offer appears.
        QFile release(folder.filePath(QStringLiteral("release")));
        QVERIFY(release.open(QIODevice::WriteOnly));
        release.close();
        QTRY_COMPARE(rowOf(app), HotKeyOffer::Row::Offer);
        QVERIFY(describe(app.menu()).contains(QStringLiteral("Phím tắt Ctrl+Alt+N…")));
        // The row turning up late must not disturb what was typed meanwhile.
        QCOMPARE(view->searchField()->text(), QStringLiteral("abc"));
        app.toggle();
    }
};

// The tests use widgets, so they need a QApplication. The class has Q_OBJECT inside a .cpp file,
// so the moc output is included after it.
QUILLON_TEST_MAIN_WITH(QApplication, HotKeyOfferTest)
#include "HotKeyOfferTest.moc"
