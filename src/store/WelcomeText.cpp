// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/WelcomeText.h"

#include "lang/Translate.h"

// Picks one of two complete Markdown texts, a heading, a sentence on how to open the app and three
// bullets, and passes it through L as a single string.
QString welcomeText(bool hotKeyWorks)
{
    if (!hotKeyWorks)
        return L(QStringLiteral(
            "# Chào mừng đến Quillon\n\nMở Quillon từ biểu tượng của nó trên khay hệ thống.\n\n- "
            "Ghi chú tự lưu khi bạn gõ.\n- Mỗi ghi chú là một file Markdown, mở được bằng mọi "
            "trình soạn thảo.\n- Bấm chuột phải vào biểu tượng trên khay hệ thống để mở thư mục "
            "ghi chú, hoặc chuyển sang một thư mục được đồng bộ (Nextcloud, Syncthing, Dropbox…) "
            "để dùng trên nhiều máy."));
    // Only the sentence under the heading differs from the text above; the heading and bullets are
    // repeated word for word, so a change to them belongs in both literals.
    return L(QStringLiteral(
        "# Chào mừng đến Quillon\n\nBấm Ctrl+Alt+N ở bất kỳ đâu để mở Quillon.\n\n- Ghi chú tự "
        "lưu khi bạn gõ.\n- Mỗi ghi chú là một file Markdown, mở được bằng mọi trình soạn thảo.\n- "
        "Bấm chuột phải vào biểu tượng trên khay hệ thống để mở thư mục ghi chú, hoặc chuyển sang "
        "một thư mục được đồng bộ (Nextcloud, Syncthing, Dropbox…) để dùng trên nhiều máy."));
}
