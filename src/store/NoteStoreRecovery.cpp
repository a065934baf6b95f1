// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteStore.h"

#include "lang/Translate.h"
#include "store/RecoveryFiles.h"

QString NoteStore::recoveryFolder()
{
    return RecoveryFiles::folders().constFirst();
}

bool NoteStore::keepUnsavedText()
{
    takeTyped();
    flush();
    bool allKept = true;
    const QStringList paths = m_unsaved.keys();
    for (const QString &path : paths)
        allKept = keepAside(path) && allKept;
    if (!allKept)
        report(L(QStringLiteral("Không lưu được ghi chú: %@"), m_unsaved.cbegin().value()));
    return allKept;
}

void NoteStore::holdUnsaved(const QString &path, const QString &error)
{
    // A recovery file left from before the note was last unsaved holds text dropped since (a
    // reload): it stays as it is, and this text gets a file of its own.
    if (!m_unsaved.contains(path))
        m_recovered.remove(path);
    m_unsaved.insert(path, error);
}

void NoteStore::releaseUnsaved(const QString &path)
{
    const bool wasUnsaved = m_unsaved.remove(path);
    const std::optional<Recovered> recovered =
        m_recovered.contains(path) ? std::optional(m_recovered.take(path)) : std::nullopt;
    if (wasUnsaved && recovered)
        RecoveryFiles::discard(recovered->file);
}

bool NoteStore::keepAside(const QString &path)
{
    const Note *unsaved = note(path);
    if (!unsaved)
        return true; // gone
    const auto kept = m_recovered.constFind(path);
    const bool hasFile = kept != m_recovered.cend();
    if ((hasFile && kept->text == unsaved->text) || (!hasFile && unsaved->text.isEmpty()))
        return true; // kept already, or nothing to lose
    const std::optional<QString> file =
        RecoveryFiles::keep(path, unsaved->text, hasFile ? kept->file : QString());
    if (!file)
        return false;
    m_recovered.insert(path, Recovered{*file, unsaved->text});
    return true;
}

void NoteStore::announceRecovered()
{
    const QStringList folders = RecoveryFiles::takeUnannounced();
    for (const QString &folder : folders) {
        report(L(QStringLiteral("Không lưu được một số ghi chú khi thoát. Nội dung đã được giữ "
                                "trong: %@"),
                 folder));
    }
}
