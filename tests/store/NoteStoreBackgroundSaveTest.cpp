// SPDX-License-Identifier: GPL-3.0-or-later
// The save after typing runs on a worker thread. A gate in the write holds that thread just
// before the file is published, so the tests can type, write from outside, flush or delete
// while a save is under way.
#include "StoreTestSupport.h"
#include "store/DurableWrite.h"
#include "store/NoteFiles.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTimer>

#include <atomic>

using namespace StoreTest;

namespace {

constexpr int waitMs = 10000;

const QString conflictMessage = QStringLiteral(
    "Ghi chú “%1” vừa bị sửa ở nơi khác (dịch vụ đồng bộ hoặc trình soạn thảo khác). Để không "
    "mất chữ, Quillon lưu bản bạn đang gõ thành một ghi chú mới.");

// Holds the first write of note bytes to `path` until released; later writes pass.
class WriteGate {
public:
    explicit WriteGate(const QString &path)
    {
        DurableWrite::setBeforePublishHook([this, path](const QString &target) {
            if (target != path || m_used.exchange(true))
                return;
            m_held.release();
            m_open.acquire();
        });
    }
    ~WriteGate()
    {
        release(); // never leave the worker stuck
        DurableWrite::setBeforePublishHook({});
    }
    // Whether the worker has come to the write and is held there.
    [[nodiscard]] bool held()
    {
        m_seenHeld = m_seenHeld || m_held.tryAcquire();
        return m_seenHeld;
    }
    void release()
    {
        if (!m_released.exchange(true))
            m_open.release();
    }

private:
    std::atomic<bool> m_used = false;
    std::atomic<bool> m_released = false;
    bool m_seenHeld = false;
    QSemaphore m_held;
    QSemaphore m_open;
};

} // namespace

class NoteStoreBackgroundSaveTest : public QObject, private OneNoteFolder {
    Q_OBJECT

private slots:
    void initTestCase() { useVietnamese(); }
    void init() { settings().clear(); }
    void cleanup() { m_store.reset(); }

    // The event loop goes on while the worker writes; the later text is saved after the save
    // under way, which does not pass it off as saved.
    void typingGoesOnDuringSave()
    {
        openWith("note.md", "start");
        const QString path = filePath("note.md");
        WriteGate gate(path);
        QSignalSpy saved(m_store.get(), &NoteStore::saveFinished);
        m_store->update(path, "first");
        QTRY_VERIFY_WITH_TIMEOUT(gate.held(), waitMs);

        // An edit delivered through the event loop while the worker is held.
        QTimer::singleShot(0, m_store.get(), [&] { m_store->update(path, "first second"); });
        QTRY_COMPARE(find(*m_store, path)->text, QStringLiteral("first second"));
        // Its timer fires too; that save waits for the one under way.
        QTRY_VERIFY_WITH_TIMEOUT(m_store->findChildren<QTimer *>().isEmpty(), waitMs);
        QVERIFY(m_store->hasUnsavedText());
        QCOMPARE(readText(path), QStringLiteral("start"));

        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(saved.count() >= 1, waitMs);
        QCOMPARE(find(*m_store, path)->text, QStringLiteral("first second"));
        if (saved.count() == 1) {
            QCOMPARE(find(*m_store, path)->diskText, QStringLiteral("first"));
            QVERIFY(m_store->hasUnsavedText());
        }
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 2, waitMs);
        QCOMPARE(readText(path), QStringLiteral("first second"));
        QCOMPARE(find(*m_store, path)->diskText, QStringLiteral("first second"));
        QVERIFY(!m_store->hasUnsavedText());
        QCOMPARE(folderEntries(m_folder), QStringList{"note.md"});
        QCOMPARE(m_store->message(), std::nullopt);
        QCOMPARE(m_store->notes().size(), 1);
    }

    // Another program writes the note while the worker is about to publish: its version stays,
    // and the user's text (with what was typed meanwhile) is a selected conflict copy.
    void outsideWriterDuringSave_data()
    {
        QTest::addColumn<QString>("typedMeanwhile");
        QTest::newRow("nothing typed meanwhile") << QString();
        QTest::newRow("typing went on") << " and more";
    }

    void outsideWriterDuringSave()
    {
        QFETCH(QString, typedMeanwhile);
        openWith("note.md", "start");
        const QString path = filePath("note.md");
        WriteGate gate(path);
        QSignalSpy saved(m_store.get(), &NoteStore::saveFinished);
        m_store->update(path, "mine");
        QTRY_VERIFY_WITH_TIMEOUT(gate.held(), waitMs);
        writeText(path, "theirs");
        if (!typedMeanwhile.isEmpty())
            m_store->update(path, "mine" + typedMeanwhile);
        gate.release();

        const QString copy = filePath("note (xung đột).md");
        QTRY_VERIFY_WITH_TIMEOUT(saved.count() >= 1, waitMs);
        QCOMPARE(m_store->selectedID(), std::optional<QString>(copy));
        QCOMPARE(find(*m_store, path)->text, QStringLiteral("theirs"));
        QCOMPARE(find(*m_store, copy)->text, "mine" + typedMeanwhile);
        QCOMPARE(m_store->message(), std::optional<QString>(conflictMessage.arg("mine")));
        // The copy's own save writes what was typed after the first one began.
        QTRY_VERIFY_WITH_TIMEOUT(!m_store->hasUnsavedText(), waitMs);
        QCOMPARE(readText(copy), "mine" + typedMeanwhile);
        QCOMPARE(readText(path), QStringLiteral("theirs"));
        QCOMPARE(folderEntries(m_folder), (QStringList{"note (xung đột).md", "note.md"}));
    }

    // flush(), deleteNote() and reload() wait for the save under way and take it into account:
    // the latest text is written by flush, nothing comes back after a delete, and a reload
    // finds the store's own version.
    void operationsWaitForSave_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("typeMore");
        QTest::newRow("flush") << "flush" << false;
        QTest::newRow("flush after more typing") << "flush" << true;
        QTest::newRow("delete after more typing") << "delete" << true;
        QTest::newRow("reload") << "reload" << false;
    }

    void operationsWaitForSave()
    {
        QFETCH(QString, operation);
        QFETCH(bool, typeMore);
        openWith("note.md", "start");
        const QString path = filePath("note.md");
        WriteGate gate(path);
        const quint64 writes = NoteFiles::writeCount();
        m_store->update(path, "first");
        QTRY_VERIFY_WITH_TIMEOUT(gate.held(), waitMs);
        const QString last = typeMore ? "first and last" : "first";
        if (typeMore)
            m_store->update(path, last);
        // Done, or about to be: either way its outcome is not applied yet.
        gate.release();
        QVERIFY(m_store->hasUnsavedText());

        if (operation == "flush") {
            m_store->flush();
            QCOMPARE(readText(path), last);
            QCOMPARE(find(*m_store, path)->diskText, last);
            QCOMPARE(NoteFiles::writeCount(), writes + (typeMore ? 2 : 1));
            QCOMPARE(folderEntries(m_folder), QStringList{"note.md"});
        } else if (operation == "delete") {
            m_store->deleteNote(path);
            QVERIFY(!NoteFiles::exists(path));
            QVERIFY(m_store->notes().isEmpty());
            QCOMPARE(folderEntries(m_folder), QStringList());
        } else {
            m_store->reload();
            QCOMPARE(readText(path), last);
            QCOMPARE(find(*m_store, path)->text, last);
        }
        QVERIFY(!m_store->hasUnsavedText());
        QCOMPARE(m_store->pendingCount(), 0);
        QCOMPARE(m_store->message(), std::nullopt);
    }

    // A failed save on the worker keeps the text and is tried again by flush.
    void failedBackgroundSaveKeepsText()
    {
        openWith("note.md", "start");
        const QString path = filePath("note.md");
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path)); // a folder where the note file is
        QSignalSpy saved(m_store.get(), &NoteStore::saveFinished);
        m_store->update(path, "precious");
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, waitMs);
        QVERIFY(m_store->message());
        QVERIFY(m_store->message()->startsWith(QStringLiteral("Không lưu được ghi chú: ")));
        QCOMPARE(find(*m_store, path)->text, QStringLiteral("precious"));
        QVERIFY(m_store->hasUnsavedText());

        QVERIFY(QDir().rmdir(path));
        m_store->flush();
        QCOMPARE(readText(path), QStringLiteral("precious"));
        QVERIFY(!m_store->hasUnsavedText());
    }
};

QUILLON_TEST_MAIN(NoteStoreBackgroundSaveTest)
#include "NoteStoreBackgroundSaveTest.moc"
