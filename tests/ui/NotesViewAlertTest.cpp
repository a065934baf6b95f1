// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "ViewFixture.h"

#include "lang/Lang.h"
#include "ui/EditorPane.h"
#include "widgets/MessageBanner.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The window around the view, standing in for the popup: it counts the Escape presses that reach
// it, as those close the popup.
class Host : public QWidget {
public:
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            ++escapes;
        else
            QWidget::keyPressEvent(event);
    }
};

// A folder with one note, its store and the view in a host window, shown and active.
struct BannerFixture {
    // With unreadableAtStart, the store has a message before the view is made.
    explicit BannerFixture(const QString &name, const QByteArray &text = "hello",
                           bool unreadableAtStart = false)
        : folder(TestEnvironment::instance().makeFolder(name))
        , path(write(folder, text, unreadableAtStart))
    {
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(view);
    }

    static QString write(const QString &folder, const QByteArray &text, bool unreadable)
    {
        const QString path = QDir(folder).filePath(QStringLiteral("note.md"));
        ViewFixture::writeFile(path, text);
        if (unreadable)
            writeUnreadable(folder);
        return path;
    }

    // A note file that is not UTF-8, which the store reports when it reads the folder.
    static void writeUnreadable(const QString &folder)
    {
        ViewFixture::writeFile(QDir(folder).filePath(QStringLiteral("bad.md")), "\xff\xfe\xfa");
    }

    bool showActive()
    {
        host.show();
        host.activateWindow();
        return QTest::qWaitForWindowActive(&host);
    }

    // The editor holds the keyboard, its cursor at the end of the note.
    QPlainTextEdit *typingInEditor()
    {
        QPlainTextEdit *editor = view->editorPane()->editor();
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);
        return editor;
    }

    void writeUnreadable() const { writeUnreadable(folder); }

    MessageBanner *banner() const { return view->messageBanner(); }
    bool bannerShown() const { return banner() && banner()->isVisible(); }
    // Where the editor lies in the view.
    QRect editorArea() const
    {
        return {view->editorPane()->mapTo(view, QPoint(0, 0)), view->editorPane()->size()};
    }

    QString folder;
    QString path;
    NoteStore store{folder};
    Host host;
    NotesView *view = new NotesView(store, &host);
};

// Types the way the window system delivers keys: to the window that has the keyboard, whichever
// that is, and from there to its focus widget.
bool typeToFocusWindow(const QString &text)
{
    QWindow *window = QGuiApplication::focusWindow();
    if (!window)
        return false;
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    return true;
}

bool pressEscape()
{
    QWindow *window = QGuiApplication::focusWindow();
    if (!window)
        return false;
    QTest::keyClick(window, Qt::Key_Escape);
    return true;
}

// A message box or other dialog on screen.
bool anyDialogShown()
{
    if (QApplication::activeModalWidget())
        return true;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog *>(window) && window->isVisible())
            return true;
    return false;
}

} // namespace

// The store's message in a banner across the view, which never takes the keyboard.
class NotesViewAlertTest : public QObject {
    Q_OBJECT

private slots:
    // The tests find the button by its Vietnamese text, so the language must not depend on the
    // machine.
    void initTestCase() { Lang::shared().setChoice(AppLanguage::Vi); }

    // A failed save of one case leaves its text in the recovery folder, which the next case's
    // store would announce at its start.
    void init() { QVERIFY(QDir(NoteStore::recoveryFolder()).removeRecursively()); }

    // A message arriving between two keystrokes: every later letter still lands where the user
    // types, and no dialog opens.
    void typingGoesOnWhileAMessageAppears_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("inSearchField");
        QTest::addColumn<QString>("expected"); // what the editor or search field then holds
        QTest::newRow("conflict copy made") << "conflict" << false << "helloabcdơ";
        QTest::newRow("save failed") << "failed save" << false << "helloabcdơ";
        QTest::newRow("unreadable file, in the search field") << "unreadable" << true << "abcdơ";
    }

    void typingGoesOnWhileAMessageAppears()
    {
        QFETCH(QString, cause);
        QFETCH(bool, inSearchField);
        QFETCH(QString, expected);
        BannerFixture f(QStringLiteral("typing-") + cause);
        QVERIFY(f.showActive());
        QPlainTextEdit *editor = f.typingInEditor();
        QWidget *typist = editor;
        if (inSearchField) {
            typist = f.view->searchField();
            typist->setFocus();
        }
        QVERIFY(typeToFocusWindow(QStringLiteral("ab")));
        QVERIFY2(!f.store.message(), qPrintable(f.store.message().value_or(QString())));
        QVERIFY(!f.bannerShown());

        if (cause == QLatin1String("conflict")) {
            ViewFixture::writeFile(f.path, "changed elsewhere");
            f.store.flush();
        } else if (cause == QLatin1String("failed save")) {
            QVERIFY(QFile::remove(f.path));
            QVERIFY(QDir().mkdir(f.path));
            f.store.flush();
        } else {
            f.writeUnreadable();
            f.store.reload();
        }
        QVERIFY(f.store.message());
        QVERIFY(typeToFocusWindow(QStringLiteral("cdơ")));

        const QString typed = inSearchField ? f.view->searchField()->text() : editor->toPlainText();
        QCOMPARE(typed, expected);
        QCOMPARE(QApplication::focusWidget(), typist);
        QVERIFY(!anyDialogShown());
        QVERIFY(f.bannerShown());
        QCOMPARE(f.banner()->text(), *f.store.message());
        QCOMPARE(f.banner()->closeButton()->accessibleName(), QStringLiteral("Đóng"));
        QCOMPARE(f.banner()->closeButton()->toolTip(), QStringLiteral("Đóng"));
        // Tab never stops in the banner and a click there leaves the keyboard where it is.
        for (QWidget *widget : f.banner()->findChildren<QWidget *>())
            QVERIFY2(widget->focusPolicy() == Qt::NoFocus, widget->metaObject()->className());
    }

    // Escape closes the banner, reading the message; the next one goes on to the window around
    // the view, which closes on it.
    void escapeClosesTheBannerFirst_data()
    {
        QTest::addColumn<bool>("inSearchField");
        QTest::newRow("editor") << false;
        QTest::newRow("search field") << true;
    }

    void escapeClosesTheBannerFirst()
    {
        QFETCH(bool, inSearchField);
        BannerFixture f(QStringLiteral("escape"));
        QVERIFY(f.showActive());
        QWidget *typist = f.typingInEditor();
        if (inSearchField) {
            typist = f.view->searchField();
            typist->setFocus();
        }
        f.writeUnreadable();
        f.store.reload();
        QVERIFY(f.store.message());
        QVERIFY(f.bannerShown());

        QVERIFY(pressEscape());
        QVERIFY(!f.store.message());
        QVERIFY(!f.bannerShown());
        QCOMPARE(f.host.escapes, 0);
        QCOMPARE(QApplication::focusWidget(), typist);

        QVERIFY(pressEscape());
        QCOMPARE(f.host.escapes, 1);
    }

    void closeButtonClearsTheMessage()
    {
        BannerFixture f(QStringLiteral("close-button"));
        QVERIFY(f.showActive());
        QPlainTextEdit *editor = f.typingInEditor();
        f.writeUnreadable();
        f.store.reload();
        QVERIFY(f.bannerShown());
        QTest::mouseClick(f.banner()->closeButton(), Qt::LeftButton);
        QVERIFY(!f.store.message());
        QVERIFY(!f.bannerShown());
        QCOMPARE(QApplication::focusWidget(), editor);
        QVERIFY(typeToFocusWindow(QStringLiteral("!")));
        QCOMPARE(editor->toPlainText(), QStringLiteral("hello!"));
    }

    // Messages hold note titles and file names: a title that looks like markup is shown as
    // typed.
    void markupIsShownLiterally()
    {
        BannerFixture f(QStringLiteral("markup"), "<b>x</b>\nhello");
        QVERIFY(f.showActive());
        QTest::keyClicks(f.typingInEditor(), "!");
        ViewFixture::writeFile(f.path, "changed elsewhere");
        f.store.flush();
        QVERIFY(f.store.message());
        QVERIFY(f.store.message()->contains(QStringLiteral("“<b>x</b>”")));
        QVERIFY(f.bannerShown());
        QCOMPARE(f.banner()->label()->text(), *f.store.message());
        QCOMPARE(f.banner()->label()->textFormat(), Qt::PlainText);
    }

    void messageClearedElsewhereHidesTheBanner()
    {
        BannerFixture f(QStringLiteral("cleared"), "hello", true);
        QVERIFY(f.store.message());
        QVERIFY(f.showActive());
        QVERIFY(f.bannerShown());
        QSignalSpy changes(&f.store, &NoteStore::messageChanged);
        f.store.clearMessage();
        QVERIFY(!f.bannerShown());
        // Hiding did not write again: the one change is the store's own.
        QCOMPARE(changes.size(), 1);
    }

    // Closing the window keeps the message: the banner is there again at the next opening, also
    // for a message that came while the window was closed.
    void hiddenAndShownAgainTheBannerIsBack_data()
    {
        QTest::addColumn<bool>("arrivesWhileHidden");
        QTest::newRow("shown before") << false;
        QTest::newRow("arrives while hidden") << true;
    }

    void hiddenAndShownAgainTheBannerIsBack()
    {
        QFETCH(bool, arrivesWhileHidden);
        BannerFixture f(QStringLiteral("hide"));
        QVERIFY(f.showActive());
        if (!arrivesWhileHidden) {
            f.writeUnreadable();
            f.store.reload();
            QVERIFY(f.bannerShown());
        }
        f.host.hide();
        if (arrivesWhileHidden) {
            f.writeUnreadable();
            f.store.reload();
        }
        QVERIFY(f.store.message());
        QVERIFY(f.showActive());
        QVERIFY(f.bannerShown());
        QCOMPARE(f.banner()->text(), *f.store.message());
        QVERIFY(!anyDialogShown());
    }

    // The banner takes its room from the list and editor: the view keeps its size, nothing in
    // it is cut, and a text longer than a few lines scrolls inside the banner.
    void theBannerFitsInTheView_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<int>("repeat"); // copies of the note's title in the conflict message
        QTest::newRow("large screen") << QSize(1920, 1080) << 1;
        QTest::newRow("small screen") << QSize(640, 360) << 1;
        QTest::newRow("long title") << QSize(1920, 1080) << 40;
    }

    void theBannerFitsInTheView()
    {
        QFETCH(QSize, available);
        QFETCH(int, repeat);
        const QByteArray title = QByteArray("Danh sách việc cần làm ").repeated(repeat);
        BannerFixture f(QStringLiteral("fits"), title + "\nhello");
        f.view->fitInto(available);
        QVERIFY(f.showActive());
        const QSize before = f.host.size();
        QCOMPARE(before, QSize(620, 440).boundedTo(available));

        QTest::keyClicks(f.typingInEditor(), "!");
        ViewFixture::writeFile(f.path, "changed elsewhere");
        f.store.flush();
        QVERIFY(f.bannerShown());
        // Not even for a moment at another size (showing the banner lays the view out at once).
        QCOMPARE(f.view->size(), before);
        // Laid out again once the event loop runs.
        QTRY_VERIFY(!f.editorArea().intersects(f.banner()->geometry()));
        QCOMPARE(f.host.size(), before);
        const QRect inView = QRect(QPoint(0, 0), f.view->size());
        QVERIFY(inView.contains(f.banner()->geometry()));
        QCOMPARE(f.banner()->width(), f.view->width());
        const QRect editor = f.editorArea();
        QVERIFY(inView.contains(editor));
        QVERIFY2(editor.height() >= 100, qPrintable(QString::number(editor.height())));
        QLabel *label = f.banner()->label();
        // The whole text is there: at full height, or within reach of the banner's scroll bar.
        auto *scroll = qobject_cast<QScrollArea *>(label->parentWidget()->parentWidget());
        QVERIFY(scroll);
        const bool scrolls = repeat > 1;
        QTRY_COMPARE(scroll->verticalScrollBar()->isVisible(), scrolls);
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
        if (!scrolls)
            QVERIFY(scroll->viewport()->height() >= label->height());

        const int bannerHeight = f.banner()->height();
        f.store.clearMessage();
        QTRY_COMPARE(f.view->editorPane()->height(), editor.height() + bannerHeight);
        QCOMPARE(f.host.size(), before);
    }
};

QUILLON_TEST_MAIN_WITH(QApplication, NotesViewAlertTest)
#include "NotesViewAlertTest.moc"
