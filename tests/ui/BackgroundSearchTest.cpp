// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "ViewFixture.h"

#include "lang/Lang.h"
#include "ui/NoteListModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>

namespace {

const QStringList notes{
    QStringLiteral("Cà phê sữa đá"), QStringLiteral("Bánh mì bơ"), QStringLiteral("Bơ"),
    QStringLiteral("Cà phê đen"),    QStringLiteral("Đà Nẵng"),    QStringLiteral("Ca dao")};

QStringList foundPaths(NoteStore &store, const QString &query)
{
    QStringList paths;
    for (const Note &note : store.filtered(query))
        paths << note.path;
    return paths;
}

QStringList rowPaths(const NoteListModel &model)
{
    QStringList paths;
    for (int row = 0; row < model.rowCount(); ++row)
        paths << model.idAt(row);
    return paths;
}

// What the model showed at each of its resets: the query, and whether its rows were exactly the
// notes that query finds at that moment.
struct Shown {
    QString query;
    bool rowsMatchQuery = false;
};

} // namespace

// Every search runs on the store's search thread here (no search is small enough to answer at
// once), as a large folder's do: the list follows the field once the answer comes, and never
// shows rows that belong to another query or to notes that changed meanwhile.
class BackgroundSearchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Lang::shared().setChoice(AppLanguage::Vi);
        NoteStore::setInlineSearchLimit(0);
    }

    void init()
    {
        m_fixture = std::make_unique<ViewFixture>(
            QStringLiteral("background-") + QTest::currentTestFunction(), notes);
        m_model = m_fixture->view().model();
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        m_shown.clear();
        connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
            m_shown.append({m_model->query(), rowPaths(*m_model) == foundPaths(m_fixture->store(),
                                                                               m_model->query())});
        });
    }

    void cleanup()
    {
        m_tester.reset();
        m_fixture.reset();
    }

    // Typed letter by letter into the real field, each answer awaited: the rows are the notes
    // the query finds, narrowing and widening again.
    void theListFollowsTheField()
    {
        QLineEdit *field = m_fixture->view().searchField();
        const QStringList steps{"c", "ca", "ca ", "ca p", "ca", "b", "bo", "đa", "xyz", ""};
        for (const QString &query : steps) {
            field->setText(query);
            QTRY_VERIFY_WITH_TIMEOUT(!m_model->isSearching(), 20000);
            QCOMPARE(m_model->query(), query);
            QCOMPARE(rowPaths(*m_model), foundPaths(m_fixture->store(), query));
        }
        for (const Shown &shown : std::as_const(m_shown))
            QVERIFY2(shown.rowsMatchQuery, qPrintable(shown.query));
    }

    // Until the answer comes, the rows stay those of the query shown; queries typed before
    // anything was answered are never shown.
    void onlyTheLatestQueryIsShown()
    {
        QLineEdit *field = m_fixture->view().searchField();
        const QStringList rowsBefore = rowPaths(*m_model);
        QSignalSpy answers(&m_fixture->store(), &NoteStore::searchFinished);
        for (const char *query : {"c", "ca", "ca p", "ca ph"}) {
            field->setText(query);
            QVERIFY(m_model->isSearching());
            QCOMPARE(m_model->query(), QString());
            QCOMPARE(rowPaths(*m_model), rowsBefore);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_model->isSearching(), 20000);
        // The store answers the latest request only.
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.first().first().toString(), QStringLiteral("ca ph"));
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.first().query, QStringLiteral("ca ph"));
        QVERIFY(m_shown.first().rowsMatchQuery);
        QCOMPARE(rowPaths(*m_model), foundPaths(m_fixture->store(), "ca ph"));
    }

    // Notes that change while a search runs are searched again: the answer never puts rows of
    // the old list over the new one.
    void notesChangedMeanwhileAreSearchedAgain_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("new note") << 0;
        QTest::newRow("deleted note") << 1;
        QTest::newRow("typed note") << 2;
    }
    void notesChangedMeanwhileAreSearchedAgain()
    {
        QFETCH(int, change);
        NoteStore &store = m_fixture->store();
        m_fixture->view().searchField()->setText("ca phe");
        QVERIFY(m_model->isSearching());
        // Whether or not the search thread is done by now, its answer is taken in only after
        // this change (nothing is processed in between).
        if (change == 0)
            QVERIFY(store.create(QStringLiteral("Cà phê trứng")));
        else if (change == 1)
            store.deleteNote(m_fixture->notePath("note-0.md"));
        else
            store.update(m_fixture->notePath("note-4.md"), QStringLiteral("Đà Nẵng, cà phê"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_model->isSearching(), 20000);
        QCOMPARE(rowPaths(*m_model), foundPaths(store, "ca phe"));
        QCOMPARE(rowPaths(*m_model).size(), change == 1 ? 1 : 3);
        for (const Shown &shown : std::as_const(m_shown))
            QVERIFY2(shown.rowsMatchQuery, qPrintable(shown.query));
    }

    // An answer of more rows than a screenful shows its first rows once they are found, then
    // puts the rest after them: one reset, one insertion at the end, the selected note's row
    // (beyond the first rows) selected again once it is there.
    void theFirstRowsComeFirst()
    {
        QStringList many;
        for (int i = 0; i < 300; ++i)
            many
                << (i % 3 == 2 ? QStringLiteral("Bánh mì %1") : QStringLiteral("Cà phê %1")).arg(i);
        m_tester.reset();
        m_fixture = std::make_unique<ViewFixture>(QStringLiteral("background-first-rows"), many);
        m_model = m_fixture->view().model();
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        NoteStore &store = m_fixture->store();
        const QString selected = m_fixture->notePath(QStringLiteral("note-250.md"));
        store.setSelectedID(selected);
        QSignalSpy firstRows(&store, &NoteStore::searchFirstRows);
        QSignalSpy answers(&store, &NoteStore::searchFinished);
        QSignalSpy resets(m_model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(m_model, &QAbstractItemModel::rowsInserted);
        QStringList shownFirst;
        connect(&store, &NoteStore::searchFirstRows, this,
                [&] { shownFirst = rowPaths(*m_model); });

        m_fixture->view().searchField()->setText(QStringLiteral("ca phe"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_model->isSearching(), 20000);
        const QStringList found = foundPaths(store, QStringLiteral("ca phe"));
        QCOMPARE(found.size(), 200);
        QCOMPARE(rowPaths(*m_model), found);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(firstRows.size(), 1);
        const QStringList first = firstRows.first().at(2).toStringList();
        QCOMPARE(first, found.mid(0, NoteStore::firstRowsCount));
        QCOMPARE(shownFirst, first);
        QCOMPARE(resets.size(), 1);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), int(NoteStore::firstRowsCount));
        QCOMPARE(inserted.first().at(2).toInt(), int(found.size()) - 1);
        QCOMPARE(store.selectedID(), std::optional<QString>(selected));
        QCOMPARE(m_model->idAt(m_fixture->view().list()->currentIndex().row()), selected);
    }

private:
    std::unique_ptr<ViewFixture> m_fixture;
    NoteListModel *m_model = nullptr;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    QList<Shown> m_shown;
};

QUILLON_TEST_MAIN_WITH(QApplication, BackgroundSearchTest)
#include "BackgroundSearchTest.moc"
