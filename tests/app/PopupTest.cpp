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

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSettings>
#include <QWindow>

// The popup window around the notes view: its size on small screens, where the keyboard goes
// when it opens, and how it makes room for its dialogs.
class PopupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        Lang::shared().setChoice(AppLanguage::Vi);
    }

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
        view->fitInto(available);
        view->layout()->activate();
        QCOMPARE(view->sizeHint(), expected);
        view->fitInto(QSize(1280, 776));
        view->layout()->activate();
        QCOMPARE(view->sizeHint(), QSize(620, 440));
    }

    void openingGivesTheKeyboardToAControl()
    {
        NoteApp app(appOptions());
        app.start();
        auto *view = qobject_cast<NotesView *>(app.popup()->content());
        QVERIFY(view);
        // The popup's own focus (the window system decides when the window itself is active).
        const auto focused = [&app] { return app.popup()->focusWidget(); };
        // The first opening: the search field.
        app.toggle();
        QTRY_COMPARE(focused(), static_cast<QWidget *>(view->searchField()));
        // The editor, its cursor inside the note, at the close: both again at the next opening.
        QPlainTextEdit *editor = view->editorPane()->editor();
        editor->setFocus();
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(5);
        editor->setTextCursor(cursor);
        QTRY_COMPARE(focused(), static_cast<QWidget *>(editor));
        app.toggle();
        QVERIFY(!app.popup()->isVisible());
        app.toggle();
        QTRY_COMPARE(focused(), static_cast<QWidget *>(editor));
        QCOMPARE(editor->textCursor().position(), 5);
        // The list.
        view->list()->setFocus();
        QTRY_COMPARE(focused(), static_cast<QWidget *>(view->list()));
        app.toggle();
        app.toggle();
        QTRY_COMPARE(focused(), static_cast<QWidget *>(view->list()));
        app.toggle();
    }

    void dialogsLowerThePopupWhileTheyShow()
    {
        NoteApp app(appOptions());
        app.start();
        app.toggle();
        QWindow *popup = app.popup()->windowHandle();
        QVERIFY(popup->flags().testFlag(Qt::WindowStaysOnTopHint));
        // A dialog with no parent (as About): made transient for the popup, which steps down.
        QMessageBox dialog(QMessageBox::Information, QStringLiteral("Quillon"),
                           QStringLiteral("…"));
        dialog.open();
        QCOMPARE(dialog.windowHandle()->transientParent(), popup);
        QVERIFY(!popup->flags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(app.popup()->dialogs()->shown(), QList<QWidget *>{&dialog});
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&dialog));
        // Closed: the popup gets the keyboard back and goes on top again.
        dialog.close();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(app.popup()));
        QTRY_VERIFY(popup->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(app.popup()->isVisible());
        app.toggle();
    }
};

QUILLON_TEST_MAIN_WITH(QApplication, PopupTest)
#include "PopupTest.moc"
