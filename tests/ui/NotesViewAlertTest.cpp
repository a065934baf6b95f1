// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "ViewFixture.h"

#include "lang/Lang.h"
#include "lang/Translate.h"
#include "ui/EditorPane.h"
#include "ui/NoteListModel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// A folder whose one note is not UTF-8, its store (which reports that) and the view, shown.
struct ShownViewWithMessage {
    // The members are built in the order they are declared, so the bad file exists before the
    // store loads the folder. The window is only asked to show here; each test waits for its
    // exposure.
    explicit ShownViewWithMessage(const QString &name)
        : folder(prepare(name))
    {
        view.show();
    }

    // Byte 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte (0x80 to 0xBF),
    // so decoding fails.
    static QString prepare(const QString &name)
    {
        const QString folder = TestEnvironment::instance().makeFolder(name);
        ViewFixture::writeFile(QDir(folder).filePath(QStringLiteral("bad.md")), "\xc3\x28");
        return folder;
    }

    // Keep this order: the store loads the folder and the view refers to the store. Destruction
    // runs backwards, so the view goes before its store.
    QString folder;
    NoteStore store{folder};
    NotesView view{store};
};

} // namespace

// The store's message in an alert over the view.
class NotesViewAlertTest : public QObject {
    Q_OBJECT

private slots:
    // The tests find the button by its Vietnamese text, so the language must not depend on the
    // machine.
    void initTestCase() { Lang::shared().setChoice(AppLanguage::Vi); }

    void messageAlertClearsTheMessage_data()
    {
        QTest::addColumn<bool>("presentAtStart");
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("present when shown, closed with its button") << true << false;
        QTest::newRow("arrives while shown, closed with Escape") << false << true;
    }

    void messageAlertClearsTheMessage()
    {
        QFETCH(bool, presentAtStart);
        QFETCH(bool, byEscape);
        const QString folder = TestEnvironment::instance().makeFolder(QStringLiteral("alert"));
        // A note file that is not UTF-8 is reported by the store when it loads the folder.
        auto writeUnreadable = [&folder] {
            // 0xFF never occurs in UTF-8, so the first byte is already invalid.
            ViewFixture::writeFile(QDir(folder).filePath(QStringLiteral("bad.md")), "\xff\xfe\xfa");
        };
        // The file has to be there before the store is constructed; the other row writes it later
        // and reloads.
        if (presentAtStart)
            writeUnreadable();
        NoteStore store(folder);
        NotesView view(store);
        QCOMPARE(bool(store.message()), presentAtStart);
        QVERIFY(!view.messageAlert()); // nothing while hidden
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (!presentAtStart) {
            QVERIFY(!view.messageAlert());
            writeUnreadable();
            store.reload();
        }
        QVERIFY(store.message());
        // The alert must exist as soon as the store has a message; only its appearance on screen
        // is waited for.
        QMessageBox *alert = view.messageAlert();
        QVERIFY(alert);
        QTRY_VERIFY(alert->isVisible());
        QCOMPARE(alert->text(), *store.message());
        QCOMPARE(alert->windowTitle(), QStringLiteral("Quillon"));
        // With a single button, QMessageBox also treats Escape as that button, which the second
        // row relies on.
        QCOMPARE(alert->buttons().size(), 1);
        QPushButton *close = buttonNamed(alert, QStringLiteral("Đóng"));
        QVERIFY(close);
        // QPointer turns null when the alert is destroyed, so the last check proves deletion and
        // not just hiding.
        QPointer<QMessageBox> watched(alert);
        if (byEscape)
            QTest::keyClick(alert, Qt::Key_Escape);
        else
            QTest::mouseClick(close, Qt::LeftButton);
        // The message and the view's pointer must be gone at once, while the object itself may be
        // deleted later by the event loop.
        QVERIFY(!store.message());
        QVERIFY(!view.messageAlert());
        QTRY_VERIFY(!watched);
    }

    void messageClearedElsewhereClosesTheAlert()
    {
        ShownViewWithMessage f(QStringLiteral("alert-gone"));
        NoteStore &store = f.store;
        NotesView &view = f.view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QPointer<QMessageBox> alert(view.messageAlert());
        QVERIFY(alert);
        // Spying starts after the message was set, so only changes from the clearing on are
        // counted.
        QSignalSpy changes(&store, &NoteStore::messageChanged);
        store.clearMessage();
        QTRY_VERIFY(!alert || !alert->isVisible());
        // Closing did not write again: the one change is the store's own.
        QCOMPARE(changes.size(), 1);
        QVERIFY(!view.messageAlert());
    }

    // Closing the popup takes its alert along, without clearing the message: it comes back at
    // the next opening.
    void hidingTheViewKeepsTheMessageForLater()
    {
        ShownViewWithMessage f(QStringLiteral("alert-hide"));
        NoteStore &store = f.store;
        NotesView &view = f.view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QPointer<QMessageBox> alert(view.messageAlert());
        QVERIFY(alert);
        view.hide();
        QTRY_VERIFY(!alert || !alert->isVisible());
        QVERIFY(store.message());
        view.show();
        // The alert is asked for again because the earlier one may have been deleted with the
        // hiding.
        QVERIFY(view.messageAlert());
        QTRY_VERIFY(view.messageAlert()->isVisible());
    }
};

QUILLON_TEST_MAIN_WITH(QApplication, NotesViewAlertTest)
#include "NotesViewAlertTest.moc"
