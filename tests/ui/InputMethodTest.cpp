// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "ViewFixture.h"

#include "lang/Lang.h"
#include "ui/EditorPane.h"
#include "ui/NoteListModel.h"
#include "ui/SearchField.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// Without marks these read "doan van mau", "doan ket", "do dac dat" and "dan ca", so "d" matches
// four, "do" three, "doa" two and "doan v" one. The expected titles and row counts below rest on
// this wording and order.
const QStringList notes{
    QStringLiteral("Đoạn văn mẫu"),
    QStringLiteral("Đoàn kết"),
    QStringLiteral("Đo đạc đất"),
    QStringLiteral("Dân ca"),
};

// One input-method event: text to commit (replacing `replaceLength` characters from
// `replaceFrom`, relative to the cursor) and the word still being composed.
struct Step {
    // Empty when the event only changes the word being composed.
    QString commit;
    // Empty when nothing is being composed after the event, whether the word was committed or
    // cancelled.
    QString preedit;
    // Negative values reach back from the cursor: -4 with a length of 4 replaces the four
    // characters just before it.
    int replaceFrom = 0;
    int replaceLength = 0;
};

// The caller owns the returned event: send() deletes it itself, while postEvent() hands it to the
// event queue, which needs it on the heap.
QInputMethodEvent *eventFor(const Step &step)
{
    QList<QInputMethodEvent::Attribute> attributes;
    // Puts a visible cursor behind the last composed letter, at position 3 for "đoa". An empty
    // pre-edit has no place for one.
    if (!step.preedit.isEmpty())
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor,
                                                   int(step.preedit.size()), 1);
    auto *event = new QInputMethodEvent(step.preedit, attributes);
    event->setCommitString(step.commit, step.replaceFrom, step.replaceLength);
    return event;
}

// Delivers the event before returning, so callers can check the result on the next line.
// sendEvent() doesn't take ownership, hence the unique_ptr.
void send(QWidget *widget, const Step &step)
{
    std::unique_ptr<QInputMethodEvent> event(eventFor(step));
    QApplication::sendEvent(widget, event.get());
}

// Telex typing as an input method reports it: each key updates the word being composed, and a
// space commits it. Returns the events and the query after each one.
void composeWords(const QStringList &words, QList<Step> &steps, QStringList &queries)
{
    // Adds to both lists without clearing them, one query per step. A word of n letters gives n
    // pre-edits and one commit: "văn" gives "v", "vă", "văn", then the commit "văn ". Queries also
    // carry the words committed earlier in the same call.
    QString committed;
    for (const QString &word : words) {
        for (qsizetype n = 1; n <= word.size(); ++n) {
            steps << Step{{}, word.left(n)};
            queries << committed + word.left(n);
        }
        committed += word + u' ';
        steps << Step{word + u' ', {}};
        queries << committed;
    }
}

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class InputMethodTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Lang::shared().setChoice(AppLanguage::Vi); }

    // Each row starts from "initial" with the cursor at "cursor". "queries" lists the value of
    // every expected change, "text" what the field itself holds at the end, without any pre-edit,
    // and "titles" the rows then shown.
    void searchFiltersOnTheWordBeingComposed_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QStringList>("queries");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("titles");

        const QString doan = QStringLiteral("đoạn");
        // Search ignores the marks: "đoạn" finds "Đoàn" too.
        const QStringList doanOrDoan{"Đoạn văn mẫu", "Đoàn kết"};
        QTest::newRow("pre-edit grows")
            << QString() << 0
            << QList<Step>{{{}, "d"}, {{}, "đ"}, {{}, "đo"}, {{}, "đoa"}, {{}, "đoan"}, {{}, doan}}
            << QStringList{"d", "đ", "đo", "đoa", "đoan", doan} << QString() << doanOrDoan;
        QTest::newRow("commit") << QString() << 0
                                << QList<Step>{{{}, "đoa"}, {{}, doan}, {doan + " ", {}}}
                                << QStringList{"đoa", doan, doan + " "} << doan + " " << doanOrDoan;
        QTest::newRow("cancel") << QString() << 0 << QList<Step>{{{}, "đo"}, {{}, "đoa"}, {{}, {}}}
                                << QStringList{"đo", "đoa", ""} << QString()
                                << QStringList{"Đoạn văn mẫu", "Đoàn kết", "Đo đạc đất", "Dân ca"};
        // Cancelling drops only the composed " c"; the committed "dân" stays and goes on
        // filtering.
        QTest::newRow("cancel after committed text")
            << "dân" << 3 << QList<Step>{{{}, " c"}, {{}, {}}} << QStringList{"dân c", "dân"}
            << "dân" << QStringList{"Dân ca"};
        // The pre-edit counts at the cursor, not at the end: "đo" before " văn" gives "đo văn".
        // Three steps give only two queries, because committing "đoạn" over the same pre-edit
        // leaves the query unchanged.
        QTest::newRow("pre-edit in the middle")
            << " văn" << 0 << QList<Step>{{{}, "đo"}, {{}, doan}, {doan, {}}}
            << QStringList{"đo văn", "đoạn văn"} << "đoạn văn" << QStringList{"Đoạn văn mẫu"};
        // Only one query is expected: the removal of "đoan" and the insertion of "đoạn" must not
        // be reported separately.
        QTest::newRow("commit replaces the letters before it")
            << "đoan" << 4 << QList<Step>{{doan, {}, -4, 4}} << QStringList{doan} << doan
            << doanOrDoan;
        // The commit and the new pre-edit make one change, straight from "đo" to "đo đ", with no
        // "đo " reported in between.
        QTest::newRow("commit and a new word in one event")
            << QString() << 0 << QList<Step>{{{}, "đo"}, {"đo ", "đ"}} << QStringList{"đo", "đo đ"}
            << "đo " << QStringList{"Đo đạc đất"};

        QList<Step> burst;
        QStringList queries;
        composeWords({doan, QStringLiteral("văn"), QStringLiteral("mẫu")}, burst, queries);
        // A word started, taken back, cancelled; another one cancelled.
        for (const char *preedit : {"m", "mơ", "mớ", "m", "", "d", ""}) {
            burst << Step{{}, QString::fromUtf8(preedit)};
            queries << QStringLiteral("đoạn văn mẫu ") + QString::fromUtf8(preedit);
        }
        // The three words give 5 + 4 + 4 = 13 steps and the loop adds 7. Each step changes the
        // query, a commit by its trailing space, so 20 signals are expected too.
        QCOMPARE(burst.size(), 20);
        QTest::newRow("20 events in a burst")
            << QString() << 0 << burst << queries << "đoạn văn mẫu " << QStringList{"Đoạn văn mẫu"};
    }

    void searchFiltersOnTheWordBeingComposed()
    {
        QFETCH(QString, initial);
        QFETCH(int, cursor);
        QFETCH(QList<Step>, steps);
        QFETCH(QStringList, queries);
        QFETCH(QString, text);
        QFETCH(QStringList, titles);

        ViewFixture f(QStringLiteral("search-preedit"), notes);
        QVERIFY(f.showActive());
        SearchField *search = f.view().searchField();
        search->setFocus();
        search->setText(initial);
        search->setCursorPosition(cursor);
        // Created after the initial text is set, so that change isn't counted among the queries.
        QSignalSpy spy(search, &SearchField::queryChanged);

        // Posted all at once, as a fast typist's keys reach the widget after a busy moment.
        for (const Step &step : steps)
            QCoreApplication::postEvent(search, eventFor(step));
        // The posted events are handled only once this wait runs the event loop.
        QTRY_COMPARE(spy.size(), queries.size());

        // Every state seen once, in order: no letter dropped, doubled or briefly missing.
        QStringList seen;
        for (const QList<QVariant> &arguments : spy)
            seen << arguments.at(0).toString();
        QCOMPARE(seen, queries);
        QCOMPARE(search->query(), queries.last());
        QCOMPARE(f.view().model()->query(), queries.last());
        // The field's text leaves out the word still being composed: in "pre-edit grows" it stays
        // empty while the query is "đoạn".
        QCOMPARE(search->text(), text);
        QCOMPARE(f.rowTitles(), titles);
    }

    void listNarrowsWithEveryComposedLetter()
    {
        ViewFixture f(QStringLiteral("search-narrows"), notes);
        QVERIFY(f.showActive());
        SearchField *search = f.view().searchField();
        search->setFocus();
        // "đ" still finds all four notes because marks are ignored. After "đoạn " is committed,
        // composing "v" leaves one row, and cancelling it brings back the two that match the
        // committed text.
        const QList<std::pair<Step, int>> steps{
            {{{}, "d"}, 4},    {{{}, "đ"}, 4},     {{{}, "đo"}, 3}, {{{}, "đoa"}, 2},
            {{{}, "đoạn"}, 2}, {{"đoạn ", {}}, 2}, {{{}, "v"}, 1},  {{{}, {}}, 2},
        };
        // The rows are counted right after each event, without waiting, so the filter has to be
        // applied while the event is handled.
        for (const auto &[step, rows] : steps) {
            send(search, step);
            QCOMPARE(f.view().list()->model()->rowCount(), rows);
        }
    }

    void clearingTheSearchEndsTheComposition()
    {
        ViewFixture f(QStringLiteral("search-cleared"), notes);
        QVERIFY(f.showActive());
        SearchField *search = f.view().searchField();
        search->setFocus();
        send(search, {{}, QStringLiteral("đoa")});
        QCOMPARE(f.rowTitles(), (QStringList{"Đoạn văn mẫu", "Đoàn kết"}));

        // The new-note button empties the search while a word is being composed.
        f.view().newNoteButton()->click();
        QCOMPARE(search->query(), QString());
        QCOMPARE(f.view().model()->query(), QString());
        QCOMPARE(search->text(), QString());
        // With the filter gone all the notes are listed, plus the one the button has just added.
        QCOMPARE(f.view().list()->model()->rowCount(), notes.size() + 1);

        // The next word starts afresh.
        send(search, {{}, QStringLiteral("d")});
        // Leftovers of the abandoned "đoa" would show up here as a longer query.
        QCOMPARE(search->query(), QStringLiteral("d"));
        // Text set over a composition replaces it.
        search->setText(QStringLiteral("ca"));
        // The composed "d" must be gone, not joined to the new text.
        QCOMPARE(search->query(), QStringLiteral("ca"));
        QCOMPARE(f.rowTitles(), QStringList{"Dân ca"});
    }

    void editorTakesABurst_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QString>("typed");

        QList<Step> words;
        QStringList queries;
        composeWords({QStringLiteral("hôm"), QStringLiteral("nay"), QStringLiteral("trời"),
                      QStringLiteral("đẹp"), QStringLiteral("quá")},
                     words, queries);
        // The words make 16 letters and 5 commits, 21 steps. Removing the next to last, the
        // pre-edit "quá", leaves 20 and makes "quá " arrive while "qu" is still being composed.
        words.remove(words.size() - 2); // the last word arrives committed over its pre-edit
        QTest::newRow("words composed and committed") << words << "hôm nay trời đẹp quá ";

        // An input method that commits every key at once.
        const QString letters = QStringLiteral("Hôm nay trời đẹp quá");
        // 16 letters and 4 spaces, again 20 events, none of them with a pre-edit.
        QList<Step> commits;
        for (const QChar letter : letters)
            commits << Step{QString(letter), {}};
        QTest::newRow("a commit per key") << commits << letters;
    }

    void editorTakesABurst()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(QString, typed);
        QCOMPARE(steps.size(), 20);

        ViewFixture f(QStringLiteral("editor-burst"), notes);
        QVERIFY(f.showActive());
        QPlainTextEdit *editor = f.view().editorPane()->editor();
        const QString path = f.notePath(QStringLiteral("note-0.md"));
        QCOMPARE(f.view().editorPane()->shownID(), path);
        editor->setFocus();
        // The burst goes behind the existing text, after a separating space, which is why the
        // expected text is the first note, a space and then the typed words.
        editor->moveCursor(QTextCursor::End);
        editor->insertPlainText(QStringLiteral(" "));

        for (const Step &step : steps)
            QCoreApplication::postEvent(editor, eventFor(step));

        const QString expected = notes.first() + u' ' + typed;
        // Waits for the posted events to reach the editor. The store is then read without a wait,
        // since it has to give the latest text at once, while the file is waited for because
        // saving happens later.
        QTRY_COMPARE(editor->toPlainText(), expected);
        QCOMPARE(f.store().notes().first().text, expected);
        QTRY_COMPARE(ViewFixture::readFile(path), expected);
    }
};

QTEST_MAIN(InputMethodTest)
#include "InputMethodTest.moc"
