// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "ViewFixture.h"
#include "history/NoteHistory.h"
#include "lang/Lang.h"
#include "ui/HistoryPanel.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QToolButton>

// The history command of the notes view: opened by its button or Ctrl+Shift+H, it lists the
// shown note's versions and the folder's deleted notes beside the note's text; Return restores
// through the store, Escape closes, and the keyboard goes back into the note.
class HistoryPanelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ViewFixture> m_fixture;
    // Given to both the store and the view in open(), and kept here so that a test can list the
    // kept versions without going through the panel.
    std::shared_ptr<NoteHistory> m_history;

    void open(const QStringList &texts)
    {
        // The fixture comes first, because the history is built on its folder. The history's own
        // files get a separate folder, so they don't lie among the notes.
        m_fixture = std::make_unique<ViewFixture>(QStringLiteral("history-view"), texts);
        m_history = std::make_shared<NoteHistory>(
            TestEnvironment::instance().makeFolder(QStringLiteral("history-place")),
            m_fixture->folder());
        // Set before a test makes its first edit, so that the text each saveAs() replaces can be
        // found in the history. The view gets the same object and so lists what the store kept.
        m_fixture->store().setVersionKeeper(m_history);
        m_fixture->view().setHistory(m_history);
        QVERIFY(m_fixture->showActive());
    }

    // The ID is the note's path: the tests pass it to update() and versions(), and to readFile()
    // as a file name.
    QString shown() const { return m_fixture->view().editorPane()->shownID(); }
    QPlainTextEdit *editor() const { return m_fixture->view().editorPane()->editor(); }
    HistoryPanel *panel() const { return m_fixture->view().historyPanel(); }

    // Saves text as the note's, as typing would.
    void saveAs(const QString &text)
    {
        m_fixture->store().update(shown(), text);
        m_fixture->store().flush();
    }

private slots:
    // The tests compare whole rows of the list, such as "Chưa có bản trước nào", so the interface
    // language has to be fixed.
    void initTestCase() { Lang::shared().setChoice(AppLanguage::Vi); }
    void cleanup()
    {
        // Runs after each test, failed ones too. The fixture goes first, since its store and view
        // were given the history.
        m_fixture.reset();
        m_history.reset();
    }

    void returnRestoresTheChosenVersion()
    {
        open({QStringLiteral("Kế hoạch tuần: chạy bộ, đọc sách")});
        saveAs(QString()); // emptied by mistake
        editor()->setFocus();
        // The window system hands over focus some time after setFocus(), and the shortcut below is
        // to be pressed while the keyboard is in the note.
        QVERIFY(QTest::qWaitFor([&] { return editor()->hasFocus(); }));
        QTest::keyClick(editor(), Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(panel()->isVisible());
        QVERIFY(!m_fixture->view().list()->isVisible()); // the panel takes the list's place
        QVERIFY(editor()->isVisible());                  // beside the note's text
        QTRY_VERIFY(panel()->list()->hasFocus());
        // The newest version is chosen on opening, so Return works without an arrow key first.
        QCOMPARE(panel()->list()->currentRow(), 0);
        QCOMPARE(panel()->preview()->toPlainText(),
                 QStringLiteral("Kế hoạch tuần: chạy bộ, đọc sách"));
        QVERIFY(panel()->preview()->isReadOnly());

        QTest::keyClick(panel()->list(), Qt::Key_Return);
        QVERIFY(!panel()->isVisible());
        QCOMPARE(editor()->toPlainText(), QStringLiteral("Kế hoạch tuần: chạy bộ, đọc sách"));
        QTRY_VERIFY(editor()->hasFocus());
        // The editor shows the restored text at once; the file is read only after the flush has
        // written it.
        m_fixture->store().flush();
        QCOMPARE(ViewFixture::readFile(shown()),
                 QStringLiteral("Kế hoạch tuần: chạy bộ, đọc sách"));
    }

    void restoreKeepsTheReplacedTextToo()
    {
        open({QStringLiteral("bản đầu tiên")});
        saveAs(QStringLiteral("một bản khác hẳn"));
        m_fixture->view().editorPane()->historyButton()->click();
        // A version's row is a first line followed by the text, so section 1 onwards is the text
        // alone.
        QCOMPARE(panel()->list()->currentItem()->text().section(u'\n', 1),
                 QStringLiteral("bản đầu tiên"));
        QTest::keyClick(panel()->list(), Qt::Key_Return);
        m_fixture->store().flush();
        QStringList texts;
        // Newest first: the text that the restore replaced now leads, and the version restored
        // from is still listed behind it.
        for (const NoteHistory::Version &version : m_history->versions(shown()))
            texts.append(NoteHistory::read(version).value());
        QCOMPARE(texts,
                 (QStringList{QStringLiteral("một bản khác hẳn"), QStringLiteral("bản đầu tiên")}));
    }

    void escapeClosesWithoutChange()
    {
        open({QStringLiteral("giữ nguyên")});
        // Gives the list a version that differs from the note, so that a restore by mistake would
        // show in the editor's text below.
        saveAs(QStringLiteral("đã sửa thành thế này"));
        m_fixture->view().openHistory();
        QTRY_VERIFY(panel()->list()->hasFocus());
        QTest::keyClick(panel()->list(), Qt::Key_Escape);
        QVERIFY(!panel()->isVisible());
        QVERIFY(m_fixture->view().isVisible()); // Escape closed the panel, not the window
        QVERIFY(m_fixture->view().list()->isVisible());
        QCOMPARE(editor()->toPlainText(), QStringLiteral("đã sửa thành thế này"));
        QTRY_VERIFY(editor()->hasFocus());
    }

    void deletedElsewhereComesBackAsNewNote()
    {
        open({QStringLiteral("ghi chú ở lại"), QStringLiteral("ghi chú bị xoá ở nơi khác")});
        const QString gone = m_fixture->notePath(QStringLiteral("note-1.md"));
        // Removed behind the store's back, as another program would; the store learns of it at
        // reload().
        QVERIFY(QFile::remove(gone));
        m_fixture->store().reload();
        m_fixture->view().openHistory();
        QListWidget *list = panel()->list();
        QStringList rows;
        // The last line of each row: the text for a note, the whole row for one without a line
        // break, such as the heading.
        for (int i = 0; i < list->count(); ++i)
            rows.append(list->item(i)->text().section(u'\n', -1));
        QCOMPARE(rows, (QStringList{QStringLiteral("Chưa có bản trước nào"),
                                    QStringLiteral("Đã xoá gần đây"),
                                    QStringLiteral("ghi chú bị xoá ở nơi khác")}));
        QCOMPARE(list->currentRow(), 2); // the only thing to bring back is chosen
        QTest::keyClick(list, Qt::Key_Return);
        // One note was left after the reload, and the restored one makes two. It leads the list,
        // as new notes do.
        QCOMPARE(m_fixture->store().count(), 2);
        QCOMPARE(m_fixture->store().notes().constFirst().text,
                 QStringLiteral("ghi chú bị xoá ở nơi khác"));
        QCOMPARE(shown(), m_fixture->store().notes().constFirst().path);
        QVERIFY(shown() != gone); // a new note, not the other program's name
        QTRY_VERIFY(editor()->hasFocus());
    }

    // Ctrl+F goes to the search field, in the column the history covers; Ctrl+N makes a note
    // whose (empty) history the list then shows.
    void otherCommandsWhileOpen()
    {
        open({QStringLiteral("một ghi chú")});
        // The edit makes one version, hence the single row below. The new note then has none,
        // which leaves only the placeholder row and nothing to restore.
        saveAs(QStringLiteral("một ghi chú đã sửa khác hẳn"));
        m_fixture->view().openHistory();
        QTRY_VERIFY(panel()->list()->hasFocus());
        QCOMPARE(panel()->list()->count(), 1);
        QTest::keyClick(panel()->list(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(panel()->path(), shown());
        QCOMPARE(panel()->list()->item(0)->text(), QStringLiteral("Chưa có bản trước nào"));
        QVERIFY(!panel()->restoreButton()->isEnabled());
        QTest::keyClick(panel()->list(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(!panel()->isVisible());
        QTRY_VERIFY(m_fixture->view().searchField()->hasFocus());
    }

    void closingTheViewShowsTheListNextTime()
    {
        open({QStringLiteral("một ghi chú")});
        m_fixture->view().openHistory();
        m_fixture->view().hide();
        // A child of a hidden window is never visible, so isVisible() would be false in either
        // case. isHidden() tells that the panel itself was closed.
        QVERIFY(panel()->isHidden());
        QVERIFY(m_fixture->showActive());
        QVERIFY(m_fixture->view().list()->isVisible());
        QVERIFY(m_fixture->view().searchField()->isVisible());
    }
};

// The class is declared in a source file, so its moc output is included below, after the
// declaration.
QUILLON_TEST_MAIN_WITH(QApplication, HistoryPanelTest)
#include "HistoryPanelTest.moc"
