// SPDX-License-Identifier: GPL-3.0-or-later
// One keystroke in the editor of the real notes view, with a 1 KB and a 1 MB note selected while
// 1, 10,000 or 50,000 notes are loaded: from the key press until the editor has repainted and
// what it posted (the list's update of the row) has run. The floor is the same keystroke in a
// bare QPlainTextEdit of the same size holding the same text: what the widget itself costs.
// In a 3 MB note also: the first keystroke after the note was opened, one after the cursor
// jumped half the note away, and one while the search field holds a query the note matches,
// each beside the bare editor doing the same (opened afresh, the same jump).
#include "BenchHome.h"
#include "BenchNotes.h"
#include "CorpusFolder.h"
#include "Rows.h"
#include "ViewTools.h"
#include "store/NoteStore.h"
#include "ui/EditorPane.h"
#include "ui/NoteListModel.h"
#include "ui/NotesView.h"
#include "ui/SearchField.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <optional>

namespace {

// The editor with its cursor in the middle of the text, and its paints counted.
class Typist {
public:
    explicit Typist(QPlainTextEdit *editor)
        : m_editor(editor)
        , m_paints(editor->viewport())
    {
        editor->setFocus();
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(editor->document()->characterCount() / 2);
        editor->setTextCursor(cursor);
    }

    // Takes the letter typed last out again (untimed).
    void undo()
    {
        if (!m_typed)
            return;
        m_typed = false;
        const int before = m_paints.count();
        ViewTools::press(m_editor, Qt::Key_Backspace, QString());
        m_painted = ViewTools::waitForPaint(m_paints, before) && m_painted;
    }

    void typeOne()
    {
        const int before = m_paints.count();
        ViewTools::type(m_editor, u'x');
        m_typed = true;
        m_painted = ViewTools::waitForPaint(m_paints, before) && m_painted;
    }

    bool painted() const { return m_painted; }

    // Puts the cursor at position (untimed), as a click there would.
    void moveTo(int position)
    {
        QTextCursor cursor = m_editor->textCursor();
        cursor.setPosition(qBound(0, position, m_editor->document()->characterCount() - 1));
        m_editor->setTextCursor(cursor);
        QApplication::processEvents();
    }
    void toMiddle() { moveTo(m_editor->document()->characterCount() / 2); }
    // After the editor's text was set again: nothing typed is left in it.
    void reloaded(bool painted)
    {
        m_typed = false;
        m_painted = painted && m_painted;
    }
    // A wait of the setup ended (false: it never did, and the row fails).
    void waited(bool done) { m_painted = done && m_painted; }
    ViewTools::PaintCounter &paints() { return m_paints; }

private:
    QPlainTextEdit *m_editor;
    ViewTools::PaintCounter m_paints;
    bool m_typed = false;
    bool m_painted = true;
};

// What happens before each timed keystroke, on both sides alike.
enum class Before {
    Nothing,    // the cursor stays where the last keystroke left it
    Opening,    // the note was opened just now, the cursor put in its middle
    Jump,       // the cursor jumped half the note away
    UnderQuery, // as Nothing, with a query in the search field that the note matches
};

// Opens the text in the editor again (untimed): ours by selecting no note and then the note, as
// choosing it in the list does, the bare editor by setting its text.
bool reopen(NoteStore &store, const QString &path, Typist &typist)
{
    store.setSelectedID(std::nullopt);
    QApplication::processEvents();
    const int before = typist.paints().count();
    store.setSelectedID(path);
    return ViewTools::waitForPaint(typist.paints(), before);
}

bool reopenBare(QPlainTextEdit &bare, const QString &text, Typist &typist)
{
    const int before = typist.paints().count();
    bare.setPlainText(text);
    return ViewTools::waitForPaint(typist.paints(), before);
}

// Where the cursor goes before keystroke `turn` after a jump: a quarter or three quarters in.
int jumpTarget(const QPlainTextEdit *editor, int turn)
{
    const int size = editor->document()->characterCount();
    return turn % 2 ? size / 4 : size * 3 / 4;
}

void keystrokeRow(const QString &folder, int notes, qint64 size, const char *operation,
                  Before before = Before::Nothing)
{
    const QByteArray text = BenchNotes::textOfSize(size);
    const QString asText = QString::fromUtf8(text);
    BenchNotes::ExtraNote note(folder, QStringLiteral("bench-typing.md"), text);
    NoteStore store(folder);
    // The search keys of a fresh load are folded on a worker for a while; a user types later.
    store.searchIndex().takeBackgroundKeys();
    NotesView view(store);
    view.resize(620, 440);
    QPlainTextEdit *editor = view.editorPane()->editor();
    QPlainTextEdit bare;
    bare.setFont(editor->font());
    bare.setPlainText(asText);
    if (!note.written() || store.selectedID() != note.path() || !ViewTools::showExposed(&view) ||
        editor->toPlainText() != bare.toPlainText()) {
        Rows::fail(operation, "the note is not in the editor");
        return;
    }
    bare.resize(editor->size());
    if (!ViewTools::showExposed(&bare)) {
        Rows::fail(operation, "the bare editor was never exposed");
        return;
    }
    if (before == Before::UnderQuery) {
        // The note's first words, which every other note of the folder lacks.
        view.searchField()->setText(QStringLiteral("ghi chu dai"));
        if (!ViewTools::sleepUntil([&] {
                return view.model()->query() == view.searchField()->text() &&
                       view.model()->rowCount() >= 1;
            })) {
            Rows::fail(operation, "the search never showed the note");
            return;
        }
    }
    Typist ours(editor);
    Typist floor(&bare);
    // One keystroke each first, untimed: the process's first one pays for what any editor sets
    // up once (glyphs, the input method's state), which would count for whichever side ran first.
    ours.typeOne();
    ours.undo();
    floor.typeOne();
    floor.undo();
    store.flush();
    int oursTurn = 0;
    int floorTurn = 0;
    const auto ready = [&](Typist &typist, QPlainTextEdit *widget, int &turn, bool isOurs) {
        // No save timer runs out inside a timed keystroke; the save comes before the untimed
        // keystroke that takes the last letter out, so that both sides type one just before,
        // and ours does not start with the caches just filled by writing the note out.
        if (isOurs)
            store.flush();
        typist.undo();
        if (before == Before::Opening) {
            typist.reloaded(isOurs ? reopen(store, note.path(), typist)
                                   : reopenBare(bare, asText, typist));
            widget->setFocus();
            typist.toMiddle();
        } else if (before == Before::Jump) {
            typist.moveTo(jumpTarget(widget, ++turn));
        }
        // What the setup set off (the window made active repaints) is over before the keystroke.
        typist.waited(ViewTools::sleepUntil([widget] { return widget->isActiveWindow(); }));
        QApplication::processEvents();
    };
    Rows::measure(operation, notes,
                  {{"ours",
                    [&](int) {
        view.activateWindow();
        editor->setFocus();
        ready(ours, editor, oursTurn, true);
                    },
                    [&](int) { ours.typeOne(); }},
                   {"baseline",
                    [&](int) {
        bare.activateWindow();
        bare.setFocus();
        ready(floor, &bare, floorTurn, false);
                    },
                    [&](int) { floor.typeOne(); }}},
        Rows::rounds(size > 100000 ? 21 : 41));
    ours.undo();
    store.flush();
    if (!ours.painted() || !floor.painted() || store.hasUnsavedText())
        Rows::fail(operation, "a keystroke was never painted or saved");
    if (before == Before::UnderQuery && view.model()->rowCount() < 1)
        Rows::fail(operation, "the typed note left the search's rows");
}

void runAll()
{
    // The caret's blinking repaints the editor on a timer of its own, at any moment: counted in
    // whichever keystroke it fell into, on either side.
    QApplication::setCursorFlashTime(0);
    for (int notes : Rows::counts({1, 10000, 50000})) {
        // One note alone: a folder of its own; else the generated folder with the note added,
        // newer than the others, so that it is at the top and selected.
        std::optional<QString> alone;
        if (notes <= 1) {
            alone = QDir::homePath() + QStringLiteral("/alone");
            QDir().mkpath(*alone);
        }
        const QString folder = alone ? *alone : CorpusFolder::cached(notes);
        if (Rows::wanted("editor keystroke 1 KB"))
            keystrokeRow(folder, notes, 1024, "editor keystroke 1 KB");
        if (Rows::wanted("editor keystroke 1 MB"))
            keystrokeRow(folder, notes, 1 << 20, "editor keystroke 1 MB");
        constexpr qint64 large = 3 << 20;
        if (Rows::wanted("editor keystroke 3 MB after opening"))
            keystrokeRow(folder, notes, large, "editor keystroke 3 MB after opening",
                         Before::Opening);
        if (Rows::wanted("editor keystroke 3 MB after a jump"))
            keystrokeRow(folder, notes, large, "editor keystroke 3 MB after a jump", Before::Jump);
        if (Rows::wanted("editor keystroke 3 MB under a query"))
            keystrokeRow(folder, notes, large, "editor keystroke 3 MB under a query",
                         Before::UnderQuery);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return BenchHome::runRows<QApplication>(argc, argv, runAll);
}
