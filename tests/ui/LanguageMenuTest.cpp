// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "ViewFixture.h"

#include "lang/Lang.h"
#include "ui/EditorPane.h"
#include "ui/LanguageMenu.h"
#include "ui/NoteListModel.h"
#include "ui/RowDate.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Checks that a language choice reaches the shared Lang object, the stored settings, the menu and
// the texts already on screen. The smaller tests use a LanguageMenu alone and trigger its actions
// as a click would; the last one switches a whole view to English and back, and reads its labels,
// row dates and word count. They all share the one Lang object, so each test starts from
// Vietnamese and puts it back at the end.
QStringList menuTexts(const QMenu *menu)
{
    QStringList texts;
    // A section title in a QMenu is a separator that has text, so it keeps its title; a bare
    // separator becomes "---" to show its place in the list.
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() && action->text().isEmpty() ? QStringLiteral("---")
                                                                    : action->text());
    return texts;
}

} // namespace

class LanguageMenuTest : public QObject {
    Q_OBJECT

private slots:
    void init() { Lang::shared().setChoice(AppLanguage::Vi); }
    // Runs after a failed check too, so an English choice doesn't leak into the next test or row.
    void cleanup() { Lang::shared().setChoice(AppLanguage::Vi); }

    void menuListsTheThreeChoicesAndTheNote()
    {
        LanguageMenu menu;
        QCOMPARE(menu.text(), QStringLiteral("Tiếng Việt"));
        QCOMPARE(menu.toolTip(), QStringLiteral("Ngôn ngữ"));
        // The language names stay in their own language; the heading, the system choice and the
        // note are translated.
        QCOMPARE(menuTexts(menu.menu()),
                 (QStringList{"Ngôn ngữ", "Theo hệ thống", "Tiếng Việt", "English", "---",
                              "Menu và hộp thoại của hệ thống đổi ngôn ngữ sau khi mở lại app."}));
        QVERIFY(menu.actionFor(AppLanguage::Vi)->isChecked());
        QVERIFY(!menu.actionFor(AppLanguage::En)->isChecked());
        QVERIFY(!menu.actionFor(AppLanguage::System)->isChecked());
    }

    // The system choice is left to a test of its own, since its code depends on the machine.
    void pickingAChoiceStoresItAndRelabels_data()
    {
        QTest::addColumn<AppLanguage>("pick");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("menuTexts");
        QTest::newRow("en")
            << AppLanguage::En << "en"
            << "en"
            << QStringList{"Language",
                           "Follow system",
                           "Tiếng Việt",
                           "English",
                           "---",
                           "System menus and dialogs change language after the app is reopened."};
        QTest::newRow("vi")
            << AppLanguage::Vi << "vi"
            << "vi"
            << QStringList{
                   "Ngôn ngữ",   "Theo hệ thống",
                   "Tiếng Việt", "English",
                   "---",        "Menu và hộp thoại của hệ thống đổi ngôn ngữ sau khi mở lại app."};
    }

    void pickingAChoiceStoresItAndRelabels()
    {
        QFETCH(AppLanguage, pick);
        QFETCH(QString, code);
        QFETCH(QString, stored);
        // This local hides the helper of the same name, which is why the call below is written
        // ::menuTexts.
        QFETCH(QStringList, menuTexts);
        // Start from the other language, so that every text has to change.
        Lang::shared().setChoice(pick == AppLanguage::En ? AppLanguage::Vi : AppLanguage::En);
        // Built while the other language is in force, so the menu has to relabel itself when the
        // choice changes, not just read the right texts at construction.
        LanguageMenu menu;
        menu.actionFor(pick)->trigger();
        QCOMPARE(Lang::shared().choice(), pick);
        QCOMPARE(Lang::shared().code(), code);
        // Reads the setting through a separate QSettings object, so the check covers what was
        // stored and not only what Lang holds in memory.
        QCOMPARE(QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon"))
                     .value(Lang::choiceKey)
                     .toString(),
                 stored);
        QCOMPARE(menu.text(), code == QLatin1String("vi") ? QStringLiteral("Tiếng Việt")
                                                          : QStringLiteral("English"));
        QCOMPARE(::menuTexts(menu.menu()), menuTexts);
        // Exactly one action may be checked: picking "en" has to uncheck "vi" and leave the system
        // choice unchecked.
        for (AppLanguage language : AppLanguages::allCases)
            QCOMPARE(menu.actionFor(language)->isChecked(), language == pick);
    }

    // The expected label is worked out from the code in effect, so the test holds on a machine in
    // any language.
    void systemChoiceNamesTheLanguageInEffect()
    {
        LanguageMenu menu;
        menu.actionFor(AppLanguage::System)->trigger();
        QVERIFY(menu.actionFor(AppLanguage::System)->isChecked());
        QVERIFY(!menu.actionFor(AppLanguage::Vi)->isChecked());
        // The label names the effective language, not the word "system".
        const QString expected = Lang::shared().code() == QLatin1String("vi")
                                     ? QStringLiteral("Tiếng Việt")
                                     : QStringLiteral("English");
        QCOMPARE(menu.text(), expected);
    }

    void switchingRelabelsTheWholeView()
    {
        ViewFixture f(QStringLiteral("relabel"), {QStringLiteral("Một hai\nba")});
        QVERIFY(f.showActive());
        NotesView &view = f.view();
        // Taken once, so that both locales format the same moment and a difference in the row can
        // come only from the language.
        const QDateTime modified = f.store().notes().first().modified;
        QCOMPARE(view.model()->index(0).data(NoteListModel::DateTextRole).toString(),
                 RowDate::format(modified, QLocale(QStringLiteral("vi_VN"))));
        // Created after the view is shown, so it records what the switch causes and not what
        // loading did.
        QSignalSpy rowChanges(view.model(), &QAbstractItemModel::dataChanged);
        view.languageMenu()->actionFor(AppLanguage::En)->trigger();

        QCOMPARE(view.searchField()->placeholderText(), QStringLiteral("Search notes"));
        QCOMPARE(view.searchField()->accessibleName(), QStringLiteral("Search notes"));
        QCOMPARE(view.newNoteButton()->toolTip(), QStringLiteral("New note (Ctrl+N)"));
        QCOMPARE(view.list()->accessibleName(), QStringLiteral("Notes"));
        QCOMPARE(view.languageMenu()->text(), QStringLiteral("English"));
        EditorPane *pane = view.editorPane();
        QCOMPARE(pane->editor()->accessibleName(), QStringLiteral("Note text"));
        QCOMPARE(pane->revealButton()->toolTip(), QStringLiteral("Show file in file manager"));
        QCOMPARE(pane->deleteButton()->toolTip(), QStringLiteral("Delete note"));
        QCOMPARE(pane->createButton()->text(), QStringLiteral("Create a new note"));
        // "Một hai" and "ba" make three words; the number stays and its unit is translated.
        QCOMPARE(pane->wordCountLabel()->text(), QStringLiteral("3 words"));
        QCOMPARE(view.locale().name(), QStringLiteral("en_US"));

        // The rows are redrawn with dates in the new locale.
        QVERIFY(!rowChanges.isEmpty());
        // The first signal argument is the top left index, so the redraw has to start at the first
        // row, here the only one.
        QCOMPARE(rowChanges.last().at(0).toModelIndex().row(), 0);
        QCOMPARE(view.model()->index(0).data(NoteListModel::DateTextRole).toString(),
                 RowDate::format(modified, QLocale(QStringLiteral("en_US"))));
        // The description is the date, two spaces and the preview, which is the note's second
        // line.
        QCOMPARE(view.model()->index(0).data(Qt::AccessibleDescriptionRole).toString(),
                 RowDate::format(modified, QLocale(QStringLiteral("en_US"))) +
                     QStringLiteral("  ba"));
        // A query that no note matches brings up the empty label, whose text must be in the new
        // language as well.
        view.searchField()->setText(QStringLiteral("zzz"));
        QCOMPARE(view.emptyLabel()->text(), QStringLiteral("No results"));
        view.searchField()->clear();
        // Clearing the search brings the note back, and the label has to go.
        QCOMPARE(view.emptyLabel()->isVisible(), false);

        // An empty note's fallback title follows the language too.
        QTest::keyClick(pane->editor(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(view.model()->index(0).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("New note"));

        // The empty note is still at the top, so its row must switch from "New note" to "Ghi chú
        // mới" although its text never changed.
        view.languageMenu()->actionFor(AppLanguage::Vi)->trigger();
        QCOMPARE(view.searchField()->placeholderText(), QStringLiteral("Tìm ghi chú"));
        QCOMPARE(view.newNoteButton()->toolTip(), QStringLiteral("Ghi chú mới (Ctrl+N)"));
        QCOMPARE(view.model()->index(0).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Ghi chú mới"));
        // No words are counted, which shows that the fallback title isn't part of the note's text.
        QCOMPARE(pane->wordCountLabel()->text(), QStringLiteral("0 từ"));
    }
};

QUILLON_TEST_MAIN_WITH(QApplication, LanguageMenuTest)
#include "LanguageMenuTest.moc"
