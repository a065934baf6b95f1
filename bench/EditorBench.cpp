// SPDX-License-Identifier: GPL-3.0-or-later
// One keystroke in the editor of a short and of a very long note: the real notes view on a real
// store, key events sent the way the window system delivers them, timed from the key press until
// the widget has scheduled its repaint (sendEvent returns). The baseline is the same keystroke
// in a bare QPlainTextEdit holding the same text: the floor set by the widget itself.
// Runs on the offscreen platform in a fresh temporary home folder.
#include "BenchHome.h"
#include "NoteCorpus.h"
#include "store/NoteSettings.h"
#include "store/NoteStore.h"
#include "ui/EditorPane.h"
#include "ui/NotesView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTextCursor>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

QString g_home;

// A note of about kb kilobytes of UTF-8, made of whole corpus notes (lines of ~75 characters):
// at 100 MB, a pasted log of over a million lines.
QByteArray noteBytes(int kb)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(kb) * 1024 + 4096);
    const QList<QByteArray> notes = NoteCorpus::notes(64);
    for (int i = 0; bytes.size() < qsizetype(kb) * 1024; ++i)
        bytes += notes.at(i % notes.size()) + '\n';
    bytes.truncate(qsizetype(kb) * 1024);
    bytes.truncate(bytes.lastIndexOf('\n') + 1); // whole lines: never a cut UTF-8 sequence
    return bytes;
}

// The same as text, kept for the notes that are typed in (not the largest, whose text would
// count in the memory measured for opening it).
const QString &noteText(int kb)
{
    static std::map<int, QString> cache;
    QString &text = cache[kb];
    if (text.isEmpty())
        text = QString::fromUtf8(noteBytes(kb));
    return text;
}

void press(QWidget *widget, int key, const QString &text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &up);
}

// Types one letter in the middle of the text and times it; the Backspace that takes it out
// again, and the repaints, happen outside the timing.
void typeInMiddle(benchmark::State &state, QPlainTextEdit *editor)
{
    editor->setFocus();
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(editor->document()->characterCount() / 2);
    editor->setTextCursor(cursor);
    QApplication::processEvents();
    for (auto _ : state) {
        press(editor, Qt::Key_X, QStringLiteral("x"));
        state.PauseTiming();
        QApplication::processEvents();
        press(editor, Qt::Key_Backspace, QString());
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// The notes folder of a note of kb kilobytes, chosen in the settings; empty when it cannot be
// written.
QString folderWithNote(int kb)
{
    const QString folder = g_home + QStringLiteral("/notes-%1").arg(kb);
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/long.md"));
    if (!file.exists()) {
        if (!file.open(QIODevice::WriteOnly) || file.write(noteBytes(kb)) < 0)
            return {};
    }
    QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon"))
        .setValue(NoteSettings::folderKey, folder);
    return folder;
}

// Chooses the note of the benchmark's size; false (and the benchmark skipped) when it cannot be
// written.
bool chooseNote(benchmark::State &state)
{
    if (!folderWithNote(int(state.range(0))).isEmpty())
        return true;
    state.SkipWithError("cannot write the note");
    return false;
}

// The notes view showing the note of kb kilobytes in its editor.
struct Shown {
    Shown()
        : view(store)
    {
        view.resize(620, 440);
        view.show();
        QApplication::processEvents();
    }
    QPlainTextEdit *editor() const { return view.editorPane()->editor(); }
    NoteStore store{NoteSettings::chosenFolder(
        QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon")))};
    NotesView view;
};

void keystrokeOurs(benchmark::State &state)
{
    const int kb = int(state.range(0));
    if (!chooseNote(state))
        return;
    Shown shown;
    // A note over the editing limit shows its beginning, read-only: the keystroke is refused.
    if (!shown.view.editorPane()->showsReadOnly() &&
        shown.editor()->document()->characterCount() < noteText(kb).size()) {
        state.SkipWithError("the note is not in the editor");
        return;
    }
    typeInMiddle(state, shown.editor());
    shown.store.flush();
}

// From the store reading the folder until the note is in the editor, laid out and painted.
void openOurs(benchmark::State &state)
{
    if (!chooseNote(state))
        return;
    for (auto _ : state) {
        Shown shown;
        benchmark::DoNotOptimize(shown.editor()->document()->characterCount());
    }
}

// The save that follows typing, 0.4 s later on the main thread: what it blocks for.
void saveOurs(benchmark::State &state)
{
    if (!chooseNote(state))
        return;
    Shown shown;
    shown.editor()->setFocus();
    for (auto _ : state) {
        state.PauseTiming();
        press(shown.editor(), Qt::Key_X, QStringLiteral("x"));
        state.ResumeTiming();
        shown.store.flush();
    }
}

void keystrokeBaseline(benchmark::State &state)
{
    QPlainTextEdit editor;
    editor.resize(400, 380);
    editor.setPlainText(noteText(int(state.range(0))));
    editor.show();
    typeInMiddle(state, &editor);
}

} // namespace

// Sizes in KB of UTF-8: a short note, a 3 MB one (about 40,000 lines), one just under the
// editing limit and a 100 MB log (shown read-only).
BENCHMARK(keystrokeOurs)
    ->Name("editor-keystroke-KB/ours")
    ->Arg(1)
    ->Arg(3072)
    ->Arg(8000)
    ->Arg(102400)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);
BENCHMARK(openOurs)
    ->Name("editor-open-KB/ours")
    ->Arg(1)
    ->Arg(3072)
    ->Arg(8000)
    ->Arg(102400)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(saveOurs)
    ->Name("editor-save-KB/ours")
    ->Arg(1)
    ->Arg(3072)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(keystrokeBaseline)
    ->Name("editor-keystroke-KB/baseline")
    ->Arg(1)
    ->Arg(3072)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1);

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return BenchHome::run<QApplication>(argc, argv, g_home);
}
