// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"

#include "app/FolderChooser.h"
#include "app/QtTranslations.h"
#include "lang/Lang.h"
#include "platform/Bundle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {

// Every text of Qt's own that the app's windows show, as Qt writes it in English.
const QStringList englishTexts{
    "&Undo",
    "&Redo",
    "Cu&t",
    "&Copy",
    "&Paste",
    "Delete",
    "Select All",
    "Scroll here",
    "Top",
    "Bottom",
    "Page up",
    "Page down",
    "Scroll up",
    "Scroll down",
    "OK",
    "Save",
    "Open",
    "&Yes",
    "&No",
    "Cancel",
    "Close",
    "Apply",
    "Reset",
    "Help",
    "Discard",
    "Retry",
    "Ignore",
    "Abort",
    "Restore Defaults",
    "Save All",
    "Yes to &All",
    "N&o to All",
    "Look in:",
    "Back",
    "Forward",
    "Parent Directory",
    "Create New Folder",
    "List View",
    "Detail View",
    "Directory:",
    "Files of type:",
    "Directories",
    "&Choose",
    "&Rename",
    "&Delete",
    "Show &hidden files",
    "&New Folder",
    "Name",
    "Size",
    "Type",
    "Date Modified",
    "Folder",
    "Computer",
    "Sidebar",
    "Find Directory",
    "File &name:",
    "&Open",
};

// The labels of a menu's items, without the key names after a tab ("\tCtrl+Z").
QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        // Separators carry no label and would only add empty entries. For the others,
        // "&Undo\tCtrl+Z" becomes "&Undo", the form used in englishTexts.
        if (!action->isSeparator())
            texts << action->text().section(u'\t', 0, 0);
    }
    return texts;
}

// The texts of the context menu a widget pops up on a right click (its exec() returns once
// the menu is read and closed).
QStringList popupTexts(QWidget *widget)
{
    QStringList texts;
    // Queued before the event is sent, because sendEvent() does not return while the menu is open;
    // the timer fires inside the menu's own event loop. Capturing texts by reference works for the
    // same reason: this function is still waiting when the lambda runs.
    QTimer::singleShot(0, widget, [&texts] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // Without a popup menu the returned list stays empty.
        if (!menu)
            return;
        // The labels are copied before the menu closes, since a closed menu may be deleted.
        texts = actionTexts(menu);
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                            widget->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(widget, &event);
    return texts;
}

// Whatever the folder chooser shows as text: labels, buttons, tool tips, its actions (the
// context menu of the file list) and the column headers and types of its detailed list.
QStringList dialogTexts(QFileDialog *dialog)
{
    QStringList texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    // Buttons that show only an icon have their words in the tool tip, so both are collected.
    for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        texts << button->text() << button->toolTip();
    for (const QAction *action : dialog->findChildren<QAction *>())
        texts << action->text();
    if (const auto *tree = dialog->findChild<QTreeView *>()) {
        const QAbstractItemModel *model = tree->model();
        for (int column = 0; column < model->columnCount(); ++column)
            texts << model->headerData(column, Qt::Horizontal).toString();
        // The rows of the shown folder hang below the view's root index; asking the model without
        // it would give the top of the file system instead.
        const QModelIndex root = tree->rootIndex();
        // Column 2 is the type, after the name and the size.
        for (int row = 0; row < model->rowCount(root); ++row)
            texts << model->index(row, 2, root).data().toString();
    }
    // Icon-only buttons and separators leave empty strings, which say nothing about the language.
    texts.removeAll(QString());
    return texts;
}

} // namespace

// The order of the slots matters, and Qt Test runs them as declared. The English case comes first,
// before any Vietnamese is installed; vietnameseIsShipped() then installs it for the whole
// process, and the cases after it rely on that. They check in two ways: no text may equal an entry
// of englishTexts, and a few must equal a known Vietnamese one.
class QtTranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void englishIsUntouched()
    {
        QtTranslations::install(QStringLiteral("en"), Bundle::dataFolder());
        QLineEdit field;
        // The caller owns the menu. Declared after the field, it is deleted before it, so the
        // field does not delete it a second time as its child.
        std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        QCOMPARE(actionTexts(menu.get()).first(), QStringLiteral("&Undo"));
        QCOMPARE(QMessageBox(QMessageBox::Warning, "", "", QMessageBox::Cancel)
                     .buttons()
                     .first()
                     ->text(),
                 QStringLiteral("Cancel"));
    }

    void vietnameseIsShipped()
    {
        // A false result would mean that no Vietnamese texts were loaded from the data folder, and
        // the cases below would then meet English ones.
        QVERIFY(QtTranslations::install(QStringLiteral("vi"), Bundle::dataFolder()));
        // Qt's own texts and the app's are switched separately, so both are set to Vietnamese
        // here.
        Lang::shared().setChoice(AppLanguage::Vi);
    }

    void contextMenusAreVietnamese_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("first");
        QTest::newRow("search field") << "line"
                                      << "&Hoàn tác";
        QTest::newRow("editor") << "editor"
                                << "&Hoàn tác";
        QTest::newRow("scroll bar") << "scroll"
                                    << "Cuộn đến đây";
    }

    void contextMenusAreVietnamese()
    {
        QFETCH(QString, widget);
        // The expected first label catches what the loop at the end cannot: a text that is neither
        // in englishTexts nor Vietnamese.
        QFETCH(QString, first);
        QStringList texts;
        if (widget == QLatin1String("line")) {
            QLineEdit field(QStringLiteral("chữ"));
            std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
            texts = actionTexts(menu.get());
        } else {
            QPlainTextEdit editor;
            // 500 lines in an editor 100 pixels high make sure that the vertical scroll bar is
            // shown and has a range to scroll.
            editor.setPlainText(QStringLiteral("dòng\n").repeated(500));
            editor.resize(200, 100);
            editor.show();
            QVERIFY(QTest::qWaitForWindowExposed(&editor));
            if (widget == QLatin1String("editor")) {
                std::unique_ptr<QMenu> menu(editor.createStandardContextMenu());
                texts = actionTexts(menu.get());
            } else {
                // A scroll bar has no public function that builds its menu, as the two text
                // widgets do, so the real one is popped up and read.
                texts = popupTexts(editor.verticalScrollBar());
            }
        }
        // Guards against an empty list, which would pass the loop below. Seven is what a scroll
        // bar offers without its separators: scroll here, top, bottom, page up, page down, scroll
        // up and scroll down.
        QVERIFY(texts.size() >= 7);
        QCOMPARE(texts.first(), first);
        for (const QString &text : texts)
            QVERIFY2(!englishTexts.contains(text), qPrintable(text));
    }

    void standardButtonsAreVietnamese()
    {
        QMessageBox box(QMessageBox::Warning, "", "",
                        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No |
                            QMessageBox::Close | QMessageBox::Save | QMessageBox::Open);
        QDialogButtonBox buttonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                   QDialogButtonBox::Apply);
        // The buttons belong to the two boxes, which outlive this list of pointers.
        QList<QAbstractButton *> buttons = box.buttons() + buttonBox.buttons();
        // Seven from the message box and three from the button box; a button missing from either
        // would otherwise go unnoticed.
        QCOMPARE(buttons.size(), 10);
        QStringList texts;
        // "OK" is let through although it is in englishTexts, because Vietnamese uses the same
        // word.
        for (const QAbstractButton *button : buttons) {
            texts << button->text();
            QVERIFY2(!englishTexts.contains(button->text()) ||
                         button->text() == QLatin1String("OK"),
                     qPrintable(button->text()));
        }
        // Two fixed spellings, for Cancel and Close, so that empty or otherwise foreign labels
        // cannot pass as translated.
        QVERIFY(texts.contains(QStringLiteral("Huỷ")));
        QVERIFY(texts.contains(QStringLiteral("Đóng")));
    }

    void folderChooserIsVietnamese()
    {
        const QString folder = TestEnvironment::instance().makeFolder(QStringLiteral("chooser"));
        // The chooser needs at least one row: the timer below waits for one, and the type column
        // is read from it.
        QDir(folder).mkpath(QStringLiteral("Ghi chú cũ"));
        QStringList texts;
        QString typeOfFolder;
        QTimer timer;
        timer.setInterval(50);
        // FolderChooser::run() blocks until its dialog closes, so the dialog is read from a timer
        // that fires inside it. Each tick gives up early until the dialog is there and its list is
        // filled, then the next one tries again 50 ms later.
        connect(&timer, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // The detailed list, with the column headers and each folder's type.
            if (auto *detail = dialog->findChild<QToolButton *>(QStringLiteral("detailModeButton")))
                detail->click();
            const auto *tree = dialog->findChild<QTreeView *>();
            if (!tree || tree->model()->rowCount(tree->rootIndex()) == 0)
                return; // still listing the folder
            // The wait is over, and popupTexts() below runs an event loop of its own, in which no
            // further tick is wanted.
            timer.stop();
            texts = dialogTexts(dialog);
            typeOfFolder = tree->model()->index(0, 2, tree->rootIndex()).data().toString();
            texts << popupTexts(tree->header()); // the header's "Show …" menu
            // Cancelling the dialog is what lets run() return, with no folder chosen.
            dialog->reject();
        });
        timer.start();
        QVERIFY(!FolderChooser::run(nullptr, folder));
        // An empty list would make the loop below pass without having checked anything.
        QVERIFY(!texts.isEmpty());
        for (const QString &text : texts)
            QVERIFY2(!englishTexts.contains(text), qPrintable(text));
        // These must be present word for word, "&" included, so a label that vanished from the
        // dialog fails here even though the loop above accepts it.
        for (const char *expected :
             {"Xem trong:", "Thư mục:", "Huỷ", "Tên", "Ngày sửa", "Đổi &tên", "Thư mục &mới"})
            QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
        QCOMPARE(typeOfFolder, QStringLiteral("Thư mục"));
    }
};

QUILLON_TEST_MAIN_WITH(QApplication, QtTranslationsTest)
#include "QtTranslationsTest.moc"
