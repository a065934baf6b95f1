// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteStore.h"

#include "lang/Translate.h"
#include "store/RecoveryFiles.h"

// Text that still cannot be saved as a note goes to RecoveryFiles: keepUnsavedText retries the
// saves first and keeps what remains, and announceRecovered reports each folder not yet announced.
QString NoteStore::recoveryFolder()
{
    return RecoveryFiles::folders().constFirst();
}

bool NoteStore::keepUnsavedText()
{
    takeTyped();
    // Runs pending and earlier failed saves to their end, so m_unsaved then lists what failed
    // again.
    flush();
    bool allKept = true;
    const QStringList paths = m_unsaved.keys();
    for (const QString &path : paths) {
        const Note *unsaved = note(path);
        if (!unsaved || m_recovered.value(path) == unsaved->text)
            continue; // gone, or already kept by an earlier call
        const bool kept = RecoveryFiles::keep(path, unsaved->text).has_value();
        // Recorded only on success: a later call retries a failed note, and keeps an edited one
        // again.
        if (kept)
            m_recovered.insert(path, unsaved->text);
        allKept = allKept && kept;
    }
    // A false allKept means m_unsaved has an entry, so cbegin() is valid; one error stands for
    // all.
    if (!allKept)
        report(L(QStringLiteral("Không lưu được ghi chú: %@"), m_unsaved.cbegin().value()));
    return allKept;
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
