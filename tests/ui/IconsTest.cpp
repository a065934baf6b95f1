// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "ViewFixture.h"

#include "lang/Lang.h"
#include "ui/EditorPane.h"
#include "ui/Icons.h"
#include "ui/LanguageMenu.h"
#include "ui/TextStyles.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// How many pixels of the image are drawn (at least minAlpha opaque), and whether every one of
// them has the colour.
std::pair<int, bool> drawnIn(const QImage &picture, const QColor &color, int minAlpha = 128)
{
    // ARGB32 stores colour apart from opacity. In a premultiplied format a channel of 238 at alpha
    // 128 would be held as about 119, and a correctly coloured edge pixel would fail the
    // comparison.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    int drawn = 0;
    // An image with nothing drawn returns {0, true}, so callers have to check the count along with
    // the colour.
    bool all = true;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) < minAlpha)
                continue;
            ++drawn;
            // The tolerance of 4 per channel absorbs rounding from blending: for 0xee (238), 234
            // to 242 pass. One pixel outside it makes the result false for good.
            all = all && qAbs(qRed(pixel) - color.red()) <= 4 &&
                  qAbs(qGreen(pixel) - color.green()) <= 4 &&
                  qAbs(qBlue(pixel) - color.blue()) <= 4;
        }
    }
    return {drawn, all};
}

// Active and Inactive share one colour, so window activation doesn't change what is expected.
// Disabled is 0x70 against 0xee, far beyond drawnIn's tolerance, so an icon drawn in the wrong
// state's colour is noticed.
QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x24, 0x24, 0x24));
    palette.setColor(QPalette::Base, QColor(0x1c, 0x1c, 0x1c));
    palette.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Active, role, QColor(0xee, 0xe8, 0xd5));
        palette.setColor(QPalette::Inactive, role, QColor(0xee, 0xe8, 0xd5));
        palette.setColor(QPalette::Disabled, role, QColor(0x70, 0x70, 0x70));
    }
    return palette;
}

// A desktop icon theme whose icons for our symbols are red squares.
void installRedTheme()
{
    const QString root = TestEnvironment::instance().makeFolder(QStringLiteral("icon-themes"));
    const QString theme = QDir(root).filePath(QStringLiteral("Red"));
    QDir().mkpath(theme + QStringLiteral("/scalable"));
    // The theme is found by its folder name under the search path. The range 8 to 512 lets the
    // single folder serve the 32-pixel icons asked for below.
    ViewFixture::writeFile(theme + QStringLiteral("/index.theme"),
                           "[Icon Theme]\nName=Red\nDirectories=scalable\n\n"
                           "[scalable]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    for (const char *name : {"document-edit", "preferences-desktop-locale", "folder-open",
                             "user-trash", "text-x-generic"}) {
        ViewFixture::writeFile(theme + QStringLiteral("/scalable/%1.svg").arg(QLatin1String(name)),
                               "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                               "<rect width='16' height='16' fill='#ff0000'/></svg>");
    }
    QIcon::setThemeSearchPaths({root});
    QIcon::setThemeName(QStringLiteral("Red"));
}

} // namespace

// Renders each symbol to an image and compares its pixels with the colour its control's palette
// gives. The red theme is installed once, before any view exists, so a symbol taken from the
// desktop theme shows up as red pixels instead of passing unnoticed.
class IconsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Lang::shared().setChoice(AppLanguage::Vi);
        installRedTheme();
    }

    // Light or dark, set before or after the view is built: every symbol is drawn in its
    // control's text colour (the disabled one when disabled), never in the theme's own icons.
    void symbolsFollowThePalette_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("afterwards");
        // "afterwards" matters only together with "dark", so a light row with it set would repeat
        // this one.
        QTest::newRow("light") << false << false;
        QTest::newRow("dark from the start") << true << false;
        QTest::newRow("turned dark while shown") << true << true;
    }

    void symbolsFollowThePalette()
    {
        QFETCH(bool, dark);
        QFETCH(bool, afterwards);
        ViewFixture f(QStringLiteral("icons"), {QStringLiteral("một")});
        NotesView &view = f.view();
        if (dark && !afterwards)
            view.setPalette(darkPalette());
        QVERIFY(f.showActive());
        // The buttons already exist here, so their icons have to follow a palette change. Nothing
        // waits afterwards: the new colour must be there when the pixmap is next asked for.
        if (dark && afterwards)
            view.setPalette(darkPalette());

        EditorPane *pane = view.editorPane();
        const QList<QAbstractButton *> buttons{view.newNoteButton(), pane->revealButton(),
                                               pane->deleteButton(), view.languageMenu()};
        for (QAbstractButton *button : buttons) {
            const QPalette &palette = button->palette();
            // The role comes from the button itself, so the expected colour stays right if a
            // control draws its text with another role.
            const QColor text = palette.color(QPalette::Active, button->foregroundRole());
            const QColor disabled = palette.color(QPalette::Disabled, button->foregroundRole());
            // Makes sure the dark palette reached the button. Otherwise icon and button could
            // agree on the old colour and the row would pass without testing anything.
            if (dark)
                QCOMPARE(text, QColor(0xee, 0xe8, 0xd5));
            const auto [drawn, inText] =
                drawnIn(button->icon().pixmap(QSize(32, 32)).toImage(), text);
            QVERIFY2(drawn > 20 && inText, qPrintable(button->accessibleName()));
            // The disabled picture is requested by mode, so the button's own state doesn't have to
            // change.
            const auto [drawnDisabled, inDisabled] =
                drawnIn(button->icon().pixmap(QSize(32, 32), QIcon::Disabled).toImage(), disabled);
            QVERIFY2(drawnDisabled > 20 && inDisabled, qPrintable(button->accessibleName()));
        }

        // The placeholder's symbol, in the secondary colour.
        f.store().setSelectedID(std::nullopt);
        QLabel *placeholderSymbol = nullptr;
        // Labels holding only text have a null pixmap and are passed over; if several had a
        // picture, the last would be used.
        for (QLabel *label : pane->findChildren<QLabel *>()) {
            if (!label->pixmap().isNull())
                placeholderSymbol = label;
        }
        QVERIFY(placeholderSymbol);
        const QColor secondary = TextStyles::secondary(
            placeholderSymbol->palette().color(placeholderSymbol->foregroundRole()));
        // A fully covered pixel has alpha 140 here, barely above drawnIn's default limit of 128.
        // The limit of 100 below also admits edge pixels covered to about 71% (100/140).
        QCOMPARE(secondary.alpha(), 140);
        const auto [drawn, inSecondary] =
            drawnIn(placeholderSymbol->pixmap().toImage(), QColor(secondary.rgb()), 100);
        QVERIFY(drawn > 40 && inSecondary);
    }
};

QUILLON_TEST_MAIN_WITH(QApplication, IconsTest)
#include "IconsTest.moc"
