// SPDX-License-Identifier: GPL-3.0-or-later
#include "NoteAppFixture.h"
#include "TestEnvironment.h"
#include "app/NoteApp.h"
#include "app/PopupDialogs.h"
#include "app/PopupWindow.h"
#include "lang/Lang.h"
#include "store/NoteSettings.h"
#include "ui/EditorPane.h"
#include "ui/NotesView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSettings>
#include <QToolButton>
#include <QWindow>

// The popup window around the notes view: its size on small screens, where the keyboard goes
// when it opens, and how it makes room for its dialogs.
class PopupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Has to happen before the first NoteApp is made, so that none of them finds a tray host.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        Lang::shared().setChoice(AppLanguage::Vi);
    }

    // Resets less than resetAppState() does: no case here changes the chosen folder or the login
    // item.
    void init()
    {
        QDir(NoteStore::defaultFolder()).removeRecursively();
        // Each case starts as a first start, with its welcome note.
        QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon"))
            .remove(NoteSettings::welcomeShownKey);
    }

    void popupFitsTheScreen_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("expected");
        // Width and height are limited separately, each to the smaller of the normal and the
        // available size. With 640x376 available, the width stays 620 and only the height drops to
        // 376; with 500x300 both shrink.
        QTest::newRow("room to spare") << QSize(1280, 776) << QSize(620, 440);
        QTest::newRow("just enough") << QSize(620, 440) << QSize(620, 440);
        QTest::newRow("1280x800 at twice the scale") << QSize(640, 376) << QSize(620, 376);
        QTest::newRow("narrow") << QSize(500, 300) << QSize(500, 300);
    }

    void popupFitsTheScreen()
    {
        QFETCH(QSize, available);
        QFETCH(QSize, expected);
        NoteApp app(appOptions());
        app.start();
        auto *view = qobject_cast<NotesView *>(app.popup()->content());
        QVERIFY(view);
        // The view is given the available size directly, so the result does not depend on the
        // screen that the test runs on.
        view->fitInto(available);
        // A layout updates its sizes later, from the event loop. activate() does it now, so that
        // sizeHint() is current.
        view->layout()->activate();
        QCOMPARE(view->sizeHint(), expected);
        // With room again the view returns to its full size: a small screen must not leave a
        // lasting limit.
        view->fitInto(QSize(1280, 776));
        view->layout()->activate();
        QCOMPARE(view->sizeHint(), QSize(620, 440));
    }

    void openingGivesTheKeyboardToWhereTypingShows_data()
    {
        // Where the keyboard was at the close, and the query left in the field.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("toEditor"); // else to the search field

        // An empty "before" means that the popup is opened once and not closed again.
        QTest::newRow("first opening") << QString() << QString() << false;
        QTest::newRow("search field with a query") << "search"
                                                   << "quillon" << false;
        QTest::newRow("editor, its note listed") << "editor" << QString() << true;
        QTest::newRow("editor, its note listed by the query") << "editor"
                                                              << "quillon" << true;
        // The welcome note does not contain "zzzz", so the list hides it. Typing would then go
        // into a note that is not listed, and the search field gets the keyboard instead.
        QTest::newRow("editor, its note hidden by the query") << "editor"
                                                              << "zzzz" << false;
        QTest::newRow("list") << "list" << QString() << false;
        QTest::newRow("a footer button, after Ctrl+Tab") << "ctrl+tab" << QString() << false;
        QTest::newRow("new-note button") << "new note"
                                         << "quillon" << false;
    }

    void openingGivesTheKeyboardToWhereTypingShows()
    {
        QFETCH(QString, before);
        QFETCH(QString, query);
        QFETCH(bool, toEditor);
        NoteApp app(appOptions());
        app.start();
        auto *view = qobject_cast<NotesView *>(app.popup()->content());
        QVERIFY(view);
        // The popup's own focus (the window system decides when the window itself is active).
        const auto focused = [&app] { return app.popup()->focusWidget(); };
        QLineEdit *search = view->searchField();
        QPlainTextEdit *editor = view->editorPane()->editor();
        // Kept for the last check of the case: no key sent to the search field may have changed
        // the note.
        const QString welcome = editor->toPlainText();
        QVERIFY(!welcome.isEmpty());

        app.toggle();
        // Also the whole check of the first opening: the keyboard starts in the search field.
        QTRY_COMPARE(focused(), static_cast<QWidget *>(search));
        QTest::keyClicks(search, query);
        QWidget *last = search;
        if (before == QStringLiteral("editor") || before == QStringLiteral("ctrl+tab")) {
            editor->setFocus();
            QTextCursor cursor = editor->textCursor();
            // Not the start or the end of the text, so finding 5 again after the reopening shows
            // that the cursor was kept rather than set anew.
            cursor.setPosition(5);
            editor->setTextCursor(cursor);
            last = editor;
        }
        if (before == QStringLiteral("ctrl+tab")) {
            QTRY_COMPARE(focused(), static_cast<QWidget *>(editor));
            // A plain Tab is text for the editor, so Ctrl+Tab is the key that leaves it. Which
            // button gets the focus does not matter, only that it is one.
            QTest::keyClick(editor, Qt::Key_Tab, Qt::ControlModifier);
            last = focused();
            QVERIFY(qobject_cast<QAbstractButton *>(last));
        } else if (before == QStringLiteral("list")) {
            last = view->list();
        } else if (before == QStringLiteral("new note")) {
            last = view->newNoteButton();
        }
        // Moves the focus for the list and the new-note button. In the other rows the widget has
        // it already and nothing changes.
        last->setFocus();
        QTRY_COMPARE(focused(), last);
        if (!before.isEmpty()) { // closed and opened again
            app.toggle();
            QVERIFY(!app.popup()->isVisible());
            app.toggle();
        }

        if (toEditor) {
            QTRY_COMPARE(focused(), static_cast<QWidget *>(editor));
            QCOMPARE(editor->textCursor().position(), 5);
            QCOMPARE(search->text(), query);
        } else {
            QTRY_COMPARE(focused(), static_cast<QWidget *>(search));
            // The old query comes back selected as a whole, which is what lets the next key
            // replace it. Without a query both sides are empty.
            QCOMPARE(search->selectedText(), query);
            // Backspace clears an old query, and typing replaces it.
            if (!query.isEmpty()) {
                // With everything selected, one Backspace empties the field. The query is then
                // typed and selected again, so that the typing below starts from the same state as
                // right after the opening.
                QTest::keyClick(search, Qt::Key_Backspace);
                QCOMPARE(search->text(), QString());
                QTest::keyClicks(search, query);
                search->selectAll();
            }
            QTest::keyClicks(search, QStringLiteral("call mom"));
            // Nothing of the old query is left in front of or behind the new text.
            QCOMPARE(search->text(), QStringLiteral("call mom"));
        }
        QCOMPARE(editor->toPlainText(), welcome);
        app.toggle();
    }

    void dialogsLowerThePopupWhileTheyShow()
    {
        NoteApp app(appOptions());
        app.start();
        app.toggle();
        // Fetched after the toggle, because a widget has no window handle until its native window
        // is created.
        QWindow *popup = app.popup()->windowHandle();
        QVERIFY(popup->flags().testFlag(Qt::WindowStaysOnTopHint));
        // A dialog with no parent (as About): made transient for the popup, which steps down.
        QMessageBox dialog(QMessageBox::Information, QStringLiteral("Quillon"),
                           QStringLiteral("…"));
        // open() returns at once, unlike exec(), so the checks below can run while the dialog is
        // showing.
        dialog.open();
        QCOMPARE(dialog.windowHandle()->transientParent(), popup);
        // A popup that stayed on top could cover its own dialog.
        QVERIFY(!popup->flags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(app.popup()->dialogs()->shown(), QList<QWidget *>{&dialog});
        // The window system activates windows in its own time, so this is polled; the flags above
        // are set by the time open() returns.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&dialog));
        // Closed: the popup gets the keyboard back and goes on top again.
        dialog.close();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(app.popup()));
        // Also polled, since the popup goes back on top some time after the dialog has closed, not
        // necessarily within close().
        QTRY_VERIFY(popup->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(app.popup()->isVisible());
        app.toggle();
    }
};

// Focus and window flags are checked on real widgets, which takes a QApplication.
QUILLON_TEST_MAIN_WITH(QApplication, PopupTest)
#include "PopupTest.moc"
