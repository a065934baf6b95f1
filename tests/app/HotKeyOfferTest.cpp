// SPDX-License-Identifier: GPL-3.0-or-later
#include "NoteAppFixture.h"
#include "app/HotKeyOffer.h"
#include "app/NoteApp.h"
#include "app/PopupWindow.h"
#include "store/WelcomeText.h"
#include "ui/NotesView.h"
#include "ui/SearchField.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

using Status = DesktopShortcut::Look::Status;
using State = GlobalHotKey::State;

// Stands for the desktop's custom shortcuts: what look() finds, and what add/remove were given.
struct DesktopRecord {
    Status status = Status::Free;
    QString holder;
    std::optional<QString> addFailure;
    QList<DesktopShortcut::Entry> added;
    int removed = 0;
};

class FakeDesktop : public DesktopShortcut {
public:
    explicit FakeDesktop(DesktopRecord &record)
        : m_record(record)
    {
    }
    QString binding() const override { return QStringLiteral("<Control><Alt>n"); }
    Look look() const override { return {m_record.status, m_record.holder, {}}; }
    std::optional<QString> add(const Entry &entry) override
    {
        if (m_record.addFailure)
            return m_record.addFailure;
        m_record.added << entry;
        m_record.status = Status::Ours;
        return std::nullopt;
    }
    std::optional<QString> remove() override
    {
        ++m_record.removed;
        m_record.status = Status::Free;
        return std::nullopt;
    }

private:
    DesktopRecord &m_record;
};

// The app with a hot key in `state` (none when `hasKey` is false) and the fake desktop.
NoteApp::Options offerOptions(bool hasKey, State state, DesktopRecord *desktop,
                              TestHotKey **key = nullptr)
{
    NoteApp::Options options = appOptions();
    options.makeHotKey = [hasKey, state, key]() -> std::unique_ptr<GlobalHotKey> {
        if (!hasKey)
            return nullptr;
        auto made = std::make_unique<TestHotKey>(state);
        if (key)
            *key = made.get();
        return made;
    };
    options.makeDesktopShortcut = [desktop]() -> std::unique_ptr<DesktopShortcut> {
        if (!desktop)
            return nullptr;
        return std::make_unique<FakeDesktop>(*desktop);
    };
    return options;
}

HotKeyOffer::Row rowOf(NoteApp &app)
{
    return app.hotKeyOffer()->row();
}

} // namespace

Q_DECLARE_METATYPE(Status)
Q_DECLARE_METATYPE(State)

class HotKeyOfferTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareAppTests(); }
    void init() { resetAppState(); }

    // The open item names Ctrl+Alt+N only where it opens the app; the offer's item is there
    // where the key does not work, or works through our own desktop shortcut (to take it back).
    void menuTellsTheTruth_data()
    {
        QTest::addColumn<bool>("hasKey");
        QTest::addColumn<State>("state");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<Status>("status");
        QTest::addColumn<QString>("open");
        QTest::addColumn<bool>("offerItem");
        QTest::addColumn<HotKeyOffer::Row>("row");
        const QString named = QStringLiteral("Mở Quillon (Ctrl+Alt+N)");
        const QString plain = QStringLiteral("Mở Quillon");
        using Row = HotKeyOffer::Row;
        QTest::newRow("grab or portal bound")
            << true << State::Bound << true << Status::Free << named << false << Row::Hidden;
        QTest::newRow("portal still binding")
            << true << State::Binding << true << Status::Free << plain << false << Row::Hidden;
        QTest::newRow("portal failed, gnome key free")
            << true << State::Failed << true << Status::Free << plain << true << Row::Offer;
        QTest::newRow("no portal, our gnome shortcut")
            << false << State::Failed << true << Status::Ours << named << true << Row::Hidden;
        QTest::newRow("no portal, key taken on gnome")
            << false << State::Failed << true << Status::Taken << plain << true << Row::Taken;
        QTest::newRow("no portal, not gnome")
            << false << State::Failed << false << Status::Free << plain << true << Row::Command;
    }

    void menuTellsTheTruth()
    {
        QFETCH(bool, hasKey);
        QFETCH(State, state);
        QFETCH(bool, desktop);
        QFETCH(Status, status);
        QFETCH(QString, open);
        QFETCH(bool, offerItem);
        QFETCH(HotKeyOffer::Row, row);
        DesktopRecord record;
        record.status = status;
        NoteApp app(offerOptions(hasKey, state, desktop ? &record : nullptr));
        app.start();
        const QStringList lines = describe(app.menu());
        QCOMPARE(lines.first(), open);
        QCOMPARE(lines.contains(QStringLiteral("Phím tắt Ctrl+Alt+N…")), offerItem);
        QCOMPARE(rowOf(app), row);
    }

    // The first start's welcome note waits for the portal, and names the key only if it bound.
    void welcomeWaitsForThePortal_data()
    {
        QTest::addColumn<State>("outcome");
        QTest::addColumn<bool>("named");
        QTest::newRow("bound") << State::Bound << true;
        QTest::newRow("refused") << State::Failed << false;
    }

    void welcomeWaitsForThePortal()
    {
        QFETCH(State, outcome);
        QFETCH(bool, named);
        TestHotKey *key = nullptr;
        NoteApp app(offerOptions(true, State::Binding, nullptr, &key));
        app.start();
        QVERIFY(key);
        QVERIFY(app.store().notes().isEmpty());
        key->setState(outcome);
        QCOMPARE(app.store().notes().size(), 1);
        QCOMPARE(app.store().notes().first().text, welcomeText(named));
        QCOMPARE(welcomeText(named).contains(QStringLiteral("Ctrl+Alt+N")), named);
        QCOMPARE(describe(app.menu()).first(),
                 named ? QStringLiteral("Mở Quillon (Ctrl+Alt+N)") : QStringLiteral("Mở Quillon"));
    }

    // Clicking the row's buttons while typing in the search field: the keyboard stays there,
    // the typing goes on, and the desktop gets exactly our entry, then takes it back.
    void offerRowNeverTakesTheKeyboard()
    {
        DesktopRecord record;
        NoteApp app(offerOptions(false, State::Failed, &record));
        app.start();
        auto *view = qobject_cast<NotesView *>(app.popup()->content());
        QVERIFY(view);
        app.toggle();
        QTRY_COMPARE(app.popup()->focusWidget(), static_cast<QWidget *>(view->searchField()));
        auto *banner = app.popup()->findChild<QWidget *>(QStringLiteral("hotKeyBanner"));
        QVERIFY(banner);
        QVERIFY(banner->isVisible());
        for (QWidget *part : banner->findChildren<QWidget *>())
            QCOMPARE(part->focusPolicy(), Qt::NoFocus);

        QTest::keyClicks(view->searchField(), "ab");
        auto *add = banner->findChild<QPushButton *>(QStringLiteral("hotKeyBannerAdd"));
        QVERIFY(add && add->isVisible());
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(record.added.size(), 1);
        QVERIFY2(record.added.first().command.endsWith(QStringLiteral("\" --toggle")),
                 qPrintable(record.added.first().command));
        QCOMPARE(rowOf(app), HotKeyOffer::Row::Added);
        QCOMPARE(app.popup()->focusWidget(), static_cast<QWidget *>(view->searchField()));
        QTest::keyClicks(view->searchField(), "c");
        QCOMPARE(view->searchField()->text(), QStringLiteral("abc"));
        QCOMPARE(describe(app.menu()).first(), QStringLiteral("Mở Quillon (Ctrl+Alt+N)"));

        auto *undo = banner->findChild<QPushButton *>(QStringLiteral("hotKeyBannerUndo"));
        QVERIFY(undo && undo->isVisible());
        QTest::mouseClick(undo, Qt::LeftButton);
        QCOMPARE(record.removed, 1);
        QCOMPARE(rowOf(app), HotKeyOffer::Row::Offer);
        QCOMPARE(app.popup()->focusWidget(), static_cast<QWidget *>(view->searchField()));
        QCOMPARE(describe(app.menu()).first(), QStringLiteral("Mở Quillon"));
        app.toggle();
    }

    // Answered once, the row stays away at later starts; the menu item brings it back.
    void answeredOnceStaysAnswered()
    {
        DesktopRecord record;
        {
            NoteApp app(offerOptions(false, State::Failed, &record));
            app.start();
            QCOMPARE(rowOf(app), HotKeyOffer::Row::Offer);
            auto *no = app.popup()->findChild<QPushButton *>(QStringLiteral("hotKeyBannerNo"));
            QVERIFY(no);
            QTest::mouseClick(no, Qt::LeftButton);
            QCOMPARE(rowOf(app), HotKeyOffer::Row::Hidden);
        }
        NoteApp again(offerOptions(false, State::Failed, &record));
        again.start();
        QCOMPARE(rowOf(again), HotKeyOffer::Row::Hidden);
        describe(again.menu());
        QAction *item = findAction(again.menu(), QStringLiteral("Phím tắt Ctrl+Alt+N…"));
        QVERIFY(item);
        item->trigger();
        QCOMPARE(rowOf(again), HotKeyOffer::Row::Offer);
        QVERIFY(again.popup()->isVisible());
        QVERIFY(record.added.isEmpty());
        again.toggle();
    }

    // A failed write says why in the row, and nothing counts as bound.
    void failedWriteIsShown()
    {
        DesktopRecord record;
        record.addFailure = QStringLiteral("dconf is not running");
        NoteApp app(offerOptions(false, State::Failed, &record));
        app.start();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("dconf is not running"));
        app.hotKeyOffer()->add();
        QCOMPARE(rowOf(app), HotKeyOffer::Row::Failed);
        auto *text = app.popup()->findChild<QLabel *>(QStringLiteral("hotKeyBannerText"));
        QVERIFY(text);
        QVERIFY(text->text().contains(QStringLiteral("dconf is not running")));
        QVERIFY(!app.hotKeyOffer()->keyWorks());
    }
};

QUILLON_TEST_MAIN_WITH(QApplication, HotKeyOfferTest)
#include "HotKeyOfferTest.moc"
