// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <set>
#include <string>

class NoteStore;
class QSocketNotifier;

// Keeps the store in step with changes that other programs make to the notes folder while the
// app runs: one inotify watch on the folder (which also reports files rewritten in place) and
// one on the nearest existing folder above it, so that the watch comes back when the notes
// folder is moved away, deleted or re-created. A burst of changes becomes one refresh about
// 100 ms after it calms down: of the names the events carried when the watch has seen every
// change since the store's last scan, else a scan. A refresh that the store declines because a
// save is still pending is tried again once that save is due; saves that failed are tried again
// at each change seen (the folder may be back). Idle, nothing runs.
class FolderWatch : public QObject {
    Q_OBJECT

public:
    explicit FolderWatch(NoteStore &store, QObject *parent = nullptr);
    ~FolderWatch() override;

    // The folder being watched now (the store's folder), or empty when inotify is not available.
    const QString &folder() const { return m_folder; }
    // Whether the notes folder itself is watched (it exists), not only a folder above it.
    bool watchesFolder() const { return m_folderWatch >= 0; }
    // Whether no timer runs: nothing is waiting to be looked at.
    bool isIdle() const { return !m_settle.isActive(); }

    // Brings the store up to date before the popup opens. While this watch covers the folder,
    // has seen no change since the store last scanned it and can be trusted to see every change
    // (a local file system, no note reached through a link), no scan is needed; otherwise the
    // store reads the folder as always.
    void refreshBeforeOpening();
    // Whether the watch alone keeps the store current now (see refreshBeforeOpening).
    bool vouchesForFolder() const;
    // Whether every change since the store's last scan came with the name it touched.
    bool knowsEveryName() const;
    // Takes the names that the next refresh would be given (the kernel's queue read first) and
    // leaves nothing waiting; none when some change came without its name. Lets tests drive the
    // store's refresh by name.
    std::optional<std::set<std::string>> takeNames();

    // Whether inotify sees every change of a folder's files: not so on network and FUSE file
    // systems, where other machines write. Replaceable for tests.
    using LocalCheck = std::function<bool(const QString &folder)>;
    static void setLocalCheck(LocalCheck check);
    static bool isLocalFileSystem(const QString &folder);

signals:
    // After each refresh that the watch asked the store for (lets tests wait for it).
    void refreshed();

private:
    void rewatch();
    void unwatch();
    void readEvents();
    void take(const struct inotify_event &event, bool &noteChanged, bool &pathChanged);
    void changed();
    void lostNames();
    void settle();
    void followStoreFolder();

    NoteStore &m_store;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QString m_folder;
    int m_folderWatch = -1;
    // The nearest existing folder above the notes folder, and the name in it that leads down.
    int m_anchorWatch = -1;
    QString m_anchorChild;
    // Coalesces a burst of events; also re-armed while a refresh has to wait for a save.
    QTimer m_settle;
    QElapsedTimer m_burst;
    bool m_waiting = false; // a change is known that the store has not taken yet
    bool m_local = false;   // the watched folder is on a file system inotify fully covers
    bool m_retried = false; // failed saves were tried again since the last change seen
    // The store's scan count when the watch was set up or last lost events: only a later scan
    // matches what it saw.
    quint64 m_scansAtWatch = 0;
    // The note entries the events named since the last refresh, as the folder spells them.
    std::set<std::string> m_names;
};
