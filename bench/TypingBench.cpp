// SPDX-License-Identifier: GPL-3.0-or-later
// One keystroke in the editor of the real notes view, with a 1 KB and a 1 MB note selected while
// 1, 10,000 or 50,000 notes are loaded: from the key press until the editor has repainted and
// what it posted (the list's update of the row) has run. The floor is the same keystroke in a
// bare QPlainTextEdit of the same size holding the same text: what the widget itself costs.
#include "BenchHome.h"
#include "BenchNotes.h"
#include "CorpusFolder.h"
#include "Rows.h"
#include "ViewTools.h"
#include "store/NoteStore.h"
#include "ui/EditorPane.h"
#include "ui/NotesView.h"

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

private:
    QPlainTextEdit *m_editor;
    ViewTools::PaintCounter m_paints;
    bool m_typed = false;
    bool m_painted = true;
};

void keystrokeRow(const QString &folder, int notes, qint64 size, const char *operation)
{
    const QByteArray text = BenchNotes::textOfSize(size);
    BenchNotes::ExtraNote note(folder, QStringLiteral("bench-typing.md"), text);
    NoteStore store(folder);
    // The search keys of a fresh load are folded on a worker for a while; a user types later.
    store.searchIndex().takeBackgroundKeys();
    NotesView view(store);
    view.resize(620, 440);
    QPlainTextEdit *editor = view.editorPane()->editor();
    QPlainTextEdit bare;
    bare.setPlainText(QString::fromUtf8(text));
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
    Typist ours(editor);
    Typist floor(&bare);
    Rows::measure(operation, notes,
                  {{"ours",
                    [&](int) {
        view.activateWindow();
        editor->setFocus();
        ours.undo();
        store.flush(); // no save timer runs out inside a timed keystroke
                    },
                    [&](int) { ours.typeOne(); }},
                   {"baseline",
                    [&](int) {
        bare.activateWindow();
        bare.setFocus();
        floor.undo();
                    },
                    [&](int) { floor.typeOne(); }}},
        Rows::rounds(size > 100000 ? 21 : 41));
    ours.undo();
    store.flush();
    if (!ours.painted() || !floor.painted() || store.hasUnsavedText())
        Rows::fail(operation, "a keystroke was never painted or saved");
}

void runAll()
{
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
    }
}

} // namespace

int main(int argc, char **argv)
{
    return BenchHome::runRows<QApplication>(argc, argv, runAll);
}
