// Saves pictures of the notes view in Vietnamese and in English for the documentation:
//   render_notes_view <output folder>
// writes notes-view-vi.png and notes-view-en.png. Runs on any platform plugin (offscreen works).
#include "TestEnvironment.h"

#include "lang/Lang.h"
#include "store/NoteStore.h"
#include "ui/NotesView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

struct Sample {
    const char *text;
    int minutesAgo;
};

const Sample samples[] = {
    {"# Kế hoạch tuần\n- Gửi báo cáo quý cho chị Lan\n- Đặt vé xe về quê\n- Sửa máy giặt", 12},
    {"Mua sắm\nsữa, trứng, bánh mì, cà phê", 95},
    {"Ý tưởng bài viết\nVì sao ghi chú ngắn lại dễ đọc hơn", 60 * 26},
    {"Sách nên đọc\nNhà giả kim, Số đỏ, Dế mèn phiêu lưu ký", 60 * 24 * 3},
    {"Công thức phở bò\nXương bò, quế, hồi, thảo quả, gừng nướng", 60 * 24 * 9},
    {"Mật khẩu wifi quán\n(hỏi lại chủ quán)", 60 * 24 * 20},
};

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment::instance();
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: render_notes_view <output folder>");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    const QString folder = TestEnvironment::instance().makeFolder(QStringLiteral("Notes"));
    const QDateTime now(QDate(2024, 5, 17), QTime(9, 41), Qt::LocalTime);
    int n = 0;
    for (const Sample &sample : samples) {
        QFile file(QDir(folder).filePath(QStringLiteral("note-%1.md").arg(n++)));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(sample.text);
        file.flush(); // a later write would move the time again
        file.setFileTime(now.addSecs(-60 * sample.minutesAgo), QFileDevice::FileModificationTime);
    }
    QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon")).setValue(NoteStore::folderKey, folder);

    NoteStore store;
    NotesView view(store);
    view.show();
    for (const auto &[choice, name] : {std::pair{AppLanguage::Vi, "vi"}, std::pair{AppLanguage::En, "en"}}) {
        Lang::shared().setChoice(choice);
        QApplication::processEvents();
        const QString path = QDir(out).filePath(QStringLiteral("notes-view-%1.png").arg(QLatin1String(name)));
        if (!view.grab().save(path)) {
            qWarning("cannot write %s", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
