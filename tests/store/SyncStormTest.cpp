// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreTestSupport.h"
#include "StormLedger.h"

#include "store/FolderWatch.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>

using namespace StoreTest;

namespace {

// Drives a real NoteStore and FolderWatch with random user actions while a Python process works on
// the same folders, then checks that no recorded text has vanished. noTextIsLost sets everything
// up, rolls actions until the time is over, stops the process, settles the store and only then
// collects the surviving files. The ledger ties the steps together: typeBurst and settle record
// the user's texts, and the process's log adds its own. The seed goes to both sides, but the
// timing between them still varies from run to run.
constexpr int waitMs = 30000;

int stormSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("QUILLON_SOAK_SECONDS", &ok);
    // Unset, unreadable, zero or negative values all fall back to 40 seconds.
    return ok && seconds > 0 ? seconds : 40;
}

quint32 stormSeed()
{
    bool ok = false;
    const int seed = qEnvironmentVariableIntValue("QUILLON_STORM_SEED", &ok);
    // Any readable number is taken, even 0; a negative one wraps, so -1 becomes 4294967295.
    // Otherwise the seed is between 1 and 999999.
    return ok ? quint32(seed) : QRandomGenerator::global()->bounded(1u, 1000000u);
}

// The user's rhythm between keystrokes: the event loop runs, nothing is awaited.
void userPause(int ms)
{
    QTest::qWait(ms);
}

} // namespace

// The real store and its folder watch under a scripted user, while another process rewrites,
// touches, truncates, breaks, deletes and renames the same files. No text may be lost.
class SyncStormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<NoteStore> m_store;
    std::unique_ptr<FolderWatch> m_watch;
    std::unique_ptr<StormLedger> m_ledger;
    QRandomGenerator m_random;
    QProcess m_other;
    // The starting folder and every move target, refused ones included; all are searched for texts
    // at the end.
    QStringList m_folders;
    // Counts on over the whole run, so no two keystrokes add the same token.
    int m_typed = 0;

    // Favours the selected note: with four notes listed, it is picked 1/2 + 1/2 · 1/4 = 62.5% of
    // the time. The path is empty when there are no notes.
    QString pickNote()
    {
        const QList<Note> &notes = m_store->notes();
        if (notes.isEmpty())
            return {};
        if (m_store->selectedID() && m_random.bounded(2) == 0)
            return *m_store->selectedID();
        return notes.at(int(m_random.bounded(quint32(notes.size())))).path;
    }

    // Keystrokes appended to one note, then either a pause past the save delay or a flush.
    void typeBurst()
    {
        const QString path = pickNote();
        const Note *note = m_store->note(path);
        if (!note)
            return;
        // A copy, since the event loop runs between keystrokes and the store may change its notes
        // meanwhile. Each keystroke builds on this copy, as an editor with its own buffer would.
        QString text = note->text;
        std::optional<QString> taken;
        const int keys = int(m_random.bounded(1, 8));
        for (int k = 0; k < keys; ++k) {
            // A token ends with '.', so that no token begins another.
            const QString next =
                text + QStringLiteral(" u%1-%2.").arg(m_ledger->seed()).arg(++m_typed);
            m_store->update(path, next);
            note = m_store->note(path);
            // Text the store did not take is never recorded, so the ledger demands only what the
            // store really held.
            if (!note || note->text != next)
                break;
            text = next;
            taken = next;
            userPause(int(m_random.bounded(0, 30)));
        }
        if (!taken)
            return;
        if (m_random.bounded(2) == 0) {
            m_ledger->note(QStringLiteral("user pauses after typing"), path);
            QTRY_VERIFY_WITH_TIMEOUT(m_store->pendingCount() == 0, waitMs);
        } else {
            m_ledger->note(QStringLiteral("user flushes after typing"), path);
            m_store->flush();
            // flush() has to finish within the call; unlike the branch above, nothing is waited
            // for.
            QCOMPARE(m_store->pendingCount(), 0);
        }
        m_ledger->savePoint(path, *taken);
    }

    void createNote()
    {
        if (const std::optional<Note> made = m_store->create())
            m_ledger->note(QStringLiteral("user creates"), made->path);
    }

    void deleteNote()
    {
        const QString path = pickNote();
        if (path.isEmpty())
            return;
        // Puts pending typing on disk first, so that the deleted file can carry it into the trash.
        m_store->flush();
        m_ledger->note(QStringLiteral("user deletes"), path);
        m_store->deleteNote(path);
    }

    void moveFolder()
    {
        // The list starts with one folder, so the first target ends in "-1"; refused targets count
        // too, and no name comes up twice.
        const QString to = TestEnvironment::instance().home() +
                           QStringLiteral("/storm-notes-%1").arg(m_folders.size());
        const std::optional<QString> refused = StoreTest::moveRefusal(*m_store, to);
        m_ledger->note(refused ? QStringLiteral("user's move refused: ") + *refused
                               : QStringLiteral("user moves the notes to"),
                       to);
        // A refused move must leave nothing behind in the target; its files are looked at too.
        m_folders.append(to);
        // The other process hears of the new folder only once the notes are there.
        if (!refused) {
            m_other.write("folder " + QFile::encodeName(to) + '\n');
        }
    }

    void startOther(const QString &folder, const QString &taken, const QString &log)
    {
        m_other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_other.start(QStringLiteral("python3"),
                      {QStringLiteral(QUILLON_STORM_OTHER), QString::number(m_ledger->seed()),
                       folder, taken, log});
        QVERIFY2(m_other.waitForStarted(waitMs), qPrintable(m_other.errorString()));
    }

    void stopOther()
    {
        m_other.write("stop\n");
        m_other.closeWriteChannel();
        QVERIFY2(m_other.waitForFinished(waitMs), "the other program did not stop");
        QCOMPARE(m_other.exitCode(), 0);
    }

    // The user's last word: everything is saved, or put aside where the next start finds it.
    void settle()
    {
        // Lets the watch finish with the other process's last changes before the final save.
        QTRY_VERIFY_WITH_TIMEOUT(m_watch->isIdle(), waitMs);
        m_store->flush();
        for (const Note &note : m_store->notes())
            m_ledger->savePoint(note.path, note.text);
        // Text that could not be saved goes to the recovery folder, which is collected later.
        if (m_store->hasUnsavedText())
            QVERIFY(m_store->keepUnsavedText());
    }

private slots:
    void initTestCase() { useVietnamese(); }

    void cleanup()
    {
        // Still running only when the test ended early; it must be gone before the next step takes
        // the store down.
        if (m_other.state() != QProcess::NotRunning) {
            m_other.kill();
            m_other.waitForFinished(waitMs);
        }
        m_watch.reset();
        m_store.reset();
    }

    void noTextIsLost()
    {
        m_ledger = std::make_unique<StormLedger>(stormSeed());
        m_random.seed(m_ledger->seed());
        const int seconds = stormSeconds();
        qInfo("sync storm: seed %u for %d s (QUILLON_STORM_SEED=%u replays it)", m_ledger->seed(),
              seconds, m_ledger->seed());

        const TestEnvironment &env = TestEnvironment::instance();
        const QString folder = env.makeFolder(QStringLiteral("storm-notes"));
        const QString taken = env.root() + QStringLiteral("/storm-taken");
        const QString log = env.root() + QStringLiteral("/storm-other.jsonl");
        m_folders = {folder};
        writeText(folder + QStringLiteral("/first.md"), QStringLiteral("first"));
        m_ledger->savePoint(folder + QStringLiteral("/first.md"), QStringLiteral("first"));
        // Built without loading, so that the watch is already in place when reload() first reads
        // the folder.
        m_store = std::make_unique<NoteStore>(folder, NoteStore::Load::Later);
        m_watch = std::make_unique<FolderWatch>(*m_store);
        m_store->reload();
        startOther(folder, taken, log);
        // A failed check inside a helper returns from that helper only, so the caller has to ask.
        if (QTest::currentTestFailed())
            return;

        const QDeadlineTimer end(qint64(seconds) * 1000);
        while (!end.hasExpired() && !QTest::currentTestFailed()) {
            // Out of 100 rolls, about 10 create, 55 type, 7 delete, 2 move the folder and 26 just
            // wait.
            const quint32 roll = m_random.bounded(100u);
            if (roll < 10)
                createNote();
            else if (roll < 65)
                typeBurst();
            else if (roll < 72)
                deleteNote();
            else if (roll < 74)
                moveFolder();
            else
                userPause(int(m_random.bounded(50, 300)));
            m_store->clearMessage();
        }
        if (QTest::currentTestFailed())
            return;
        // The other process stops first; otherwise it could still change files after settle() has
        // recorded the final texts.
        stopOther();
        settle();
        if (QTest::currentTestFailed())
            return;

        m_ledger->readOtherLog(log);
        for (const QString &used : std::as_const(m_folders))
            m_ledger->collect(used);
        m_ledger->collect(taken);
        m_ledger->collect(env.dataHome() + QStringLiteral("/Trash/files"));
        m_ledger->collect(NoteStore::recoveryFolder());
        qInfo("sync storm: %d save points, %d texts of the other program, %d files kept",
              m_ledger->savePoints(), m_ledger->otherTexts(), m_ledger->keptFiles());
        QVERIFY2(
            m_ledger->warnLosses() == 0,
            qPrintable(QStringLiteral("texts lost, see above (seed %1)").arg(m_ledger->seed())));
        // A storm in which hardly anything happened would lose nothing and pass, so each side must
        // have at least 11 texts.
        QVERIFY(m_ledger->savePoints() > 10);
        QVERIFY(m_ledger->otherTexts() > 10);
    }
};

QUILLON_TEST_MAIN(SyncStormTest)
#include "SyncStormTest.moc"
