// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "history/VersionRules.h"
#include "store/VersionKeeper.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

// Earlier versions of every note, outside the notes folder: one private folder per note under a
// key that stays while the note is renamed or its folder moves (the folder's `path` file says
// which note it is now), each version a UTF-8 file named by its time. Which texts are kept and
// for how long is VersionRules'. Every call may come from any thread.
class NoteHistory : public VersionKeeper {
public:
    using Clock = std::function<QDateTime()>;

    struct Version {
        QString file;
        QDateTime time;
        qint64 size = 0;
        QString firstLine; // blank lines skipped, shortened
    };
    struct Deleted {
        QString path; // where the note was
        Version last;
    };

    // Keeps the history of the notes in notesFolder at place; refused (usable() false, nothing
    // written) when place and the notes folder overlap.
    NoteHistory(QString place, const QString &notesFolder, Clock clock = {});

    [[nodiscard]] bool usable() const;
    void setCapBytes(qint64 bytes);

    // Keeps text as a version of the note now, unless it is empty or the same as the note's
    // last version. False when nothing was written.
    bool keep(const QString &path, const QString &text);
    // The note's versions, newest first.
    [[nodiscard]] QList<Version> versions(const QString &path) const;
    // A version's text; none when it is gone or not UTF-8.
    [[nodiscard]] static std::optional<QString> read(const Version &version);
    // Notes of folder whose file is gone but whose history is kept, the latest gone first.
    [[nodiscard]] QList<Deleted> recentlyDeleted(const QString &folder) const;
    // The note at from is now at to: its history follows it.
    void moved(const QString &from, const QString &to);
    // Thins every note's versions and brings the whole under the cap.
    void thinAll();
    // The size of every version kept.
    [[nodiscard]] qint64 totalBytes() const;

    void beforeReplace(const QString &path, const QString &onDisk, const QByteArray *onDiskUtf8,
                       const QString &replacing) override;
    void replacedOutside(const QList<Note> &before, const QList<Note> &after) override;
    void changedOutside(const QString &path, const QString &was) override;
    void beforeTrash(const QString &path, const QString &text) override;
    void folderMoved(const QString &from, const QString &to) override;

private:
    struct Entry {
        QString key;
        QString path;
        bool looked = false; // last and lastHash are known
        std::optional<QDateTime> last;
        size_t lastHash = 0; // of the last version's bytes, with lastSize
        qsizetype lastSize = -1;
        QDateTime thinned; // when its versions were last thinned
    };

    Entry &entryFor(const QString &path);
    Entry *findEntry(const QString &path) const;
    void lookAtLast(Entry &entry) const;
    bool keepLocked(Entry &entry, const QString &text, const QByteArray *utf8 = nullptr);
    bool makeFolderOf(const Entry &entry);
    bool writePathFile(const Entry &entry);
    void thin(Entry &entry);
    void enforceCap();
    void loadIndex() const;
    QString folderOf(const Entry &entry) const { return m_place + u'/' + entry.key; }

    mutable std::mutex m_lock;
    QString m_place;
    bool m_usable = false;
    Clock m_clock;
    qint64 m_capBytes = VersionRules::defaultCapBytes;
    mutable bool m_indexed = false;
    QSet<QString> m_made; // note folders made private by this process
    mutable qint64 m_total = 0;
    mutable QHash<QString, Entry> m_entries; // by key
    mutable QHash<QString, QString> m_keys;  // key by note path
};
