// SPDX-License-Identifier: GPL-3.0-or-later
// Saves pictures of the notes view for the documentation:
//   render_notes_view <output folder>
// writes notes-view-vi.png and notes-view-en.png (light) and notes-view-dark.png (Vietnamese on a
// dark palette). Runs on any platform plugin (offscreen works).
#include "TestEnvironment.h"

#include "lang/Lang.h"
#include "store/NoteStore.h"
#include "ui/NotesView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>

namespace {

struct Sample {
    const char *text;
    // Counted back from the fixed time in main(), not from the real clock.
    int minutesAgo;
};

// The ages rise from entry to entry, so the notes run from newest to oldest. For example, 60 * 26
// minutes is 26 hours, which falls on the morning of the day before.
const Sample samples[] = {
    {"# Kế hoạch tuần\n- Gửi báo cáo quý cho chị Lan\n- Đặt vé xe về quê\n- Sửa máy giặt", 12},
    {"Mua sắm\nsữa, trứng, bánh mì, cà phê", 95},
    {"Ý tưởng bài viết\nVì sao ghi chú ngắn lại dễ đọc hơn", 60 * 26},
    {"Sách nên đọc\nNhà giả kim, Số đỏ, Dế mèn phiêu lưu ký", 60 * 24 * 3},
    {"Công thức phở bò\nXương bò, quế, hồi, thảo quả, gừng nướng", 60 * 24 * 9},
    {"Mật khẩu wifi quán\n(hỏi lại chủ quán)", 60 * 24 * 20},
};

QPalette darkPalette()
{
    QPalette palette;
    const QColor text(0xe8, 0xe6, 0xe3);
    const QColor dimmed(0x7a, 0x78, 0x76);
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2d));
    palette.setColor(QPalette::Base, QColor(0x1f, 0x1f, 0x21));
    palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x28));
    palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x38));
    palette.setColor(QPalette::Highlight, QColor(0x3a, 0x6e, 0xa5));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Mid, QColor(0x48, 0x48, 0x4b));
    palette.setColor(QPalette::PlaceholderText, dimmed);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        // Without a group, setColor() fills all of them, so the disabled colour must be set after
        // this or it would be overwritten.
        palette.setColor(role, text);
        palette.setColor(QPalette::Disabled, role, dimmed);
    }
    return palette;
}

bool save(QWidget &view, const QString &out, const char *name)
{
    // Lets pending events from a language, palette or layout change be handled before the picture
    // is taken.
    QApplication::processEvents();
    const QString path =
        QDir(out).filePath(QStringLiteral("notes-view-%1.png").arg(QLatin1String(name)));
    if (view.grab().save(path))
        return true;
    qWarning("cannot write %s", qPrintable(path));
    return false;
}

} // namespace

// Exits with 2 when the folder argument is absent, 1 when a note or picture cannot be written, and
// 0 otherwise.
int main(int argc, char **argv)
{
    TestEnvironment::instance();
    QApplication app(argc, argv);
    // Checked after QApplication is made, because it removes the options it knows, such as
    // -platform, from argc and argv; argv[1] is then the output folder.
    if (argc < 2) {
        qWarning("usage: render_notes_view <output folder>");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    const QString folder = TestEnvironment::instance().makeFolder(QStringLiteral("Notes"));
    // A fixed moment keeps the dates in the pictures the same on every run.
    const QDateTime now(QDate(2024, 5, 17), QTime(9, 41), Qt::LocalTime);
    int n = 0;
    for (const Sample &sample : samples) {
        QFile file(QDir(folder).filePath(QStringLiteral("note-%1.md").arg(n++)));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(sample.text);
        file.flush(); // a later write would move the time again
        // Minutes become seconds: 12 minutes ago is -720, giving 09:29.
        file.setFileTime(now.addSecs(-60 * sample.minutesAgo), QFileDevice::FileModificationTime);
    }
    // Built after the loop, so the store finds the files with their final times.
    NoteStore store(folder);
    NotesView view(store);
    view.show();
    for (const auto &[choice, name] :
         {std::pair{AppLanguage::Vi, "vi"}, std::pair{AppLanguage::En, "en"}}) {
        // The same open view is used for both pictures, so it has to follow the language while
        // shown.
        Lang::shared().setChoice(choice);
        if (!save(view, out, name))
            return 1;
    }
    // The loop ended in English. The palette changes last because the first two pictures are the
    // light ones.
    Lang::shared().setChoice(AppLanguage::Vi);
    QApplication::setPalette(darkPalette());
    return save(view, out, "dark") ? 0 : 1;
}
