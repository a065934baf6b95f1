// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NoteStore.h"

#include "lang/Translate.h"
#include "store/RecoveryFiles.h"

// Last steps for text that will not save: one more flush, then keepAll, and a message with false
// only when that fails too. Recovery folders not yet announced get one report each.
QString NoteStore::recoveryFolder()
{
    return RecoveryFiles::folders().constFirst();
}

bool NoteStore::keepUnsavedText()
{
    flush();
    if (m_saver.keepAll())
        return true;
    report(
        L(QStringLiteral("Không lưu được ghi chú: %@"), m_saver.saveFailure().value_or(QString())));
    return false;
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
