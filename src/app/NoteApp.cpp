// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/NoteApp.h"

#include "app/AboutDialog.h"
#include "app/AppIcon.h"
#include "app/FolderChooser.h"
#include "app/HotKeyBanner.h"
#include "app/HotKeyOffer.h"
#include "app/Log.h"
#include "app/PopupPlacement.h"
#include "app/PopupWindow.h"
#include "app/StateProbe.h"
#include "app/StatusMenu.h"
#include "app/TrayFollower.h"
#include "desktop/CreateHotKey.h"
#include "desktop/ExecArgument.h"
#include "desktop/FileReveal.h"
#include "desktop/LoginItem.h"
#include "desktop/MenuText.h"
#include "desktop/shortcuts/DesktopShortcut.h"
#include "history/HistoryFolder.h"
#include "history/NoteHistory.h"
#include "lang/Lang.h"
#include "lang/Translate.h"
#include "platform/Bundle.h"
#include "store/FolderWatch.h"
#include "store/NoteSettings.h"
#include "ui/NotesView.h"
#include "updater/UpdateAlert.h"
#include "updater/UpdateBanner.h"
#include "updater/UpdateChecker.h"
#include "updater/UpdateMenu.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QThreadPool>
#include <QTimer>

namespace {

QSettings userSettings()
{
    return QSettings(QStringLiteral("Quillon"), QStringLiteral("Quillon"));
}

const QString kHotKeyOfferAnsweredKey = QStringLiteral("hotKeyOfferAnswered");
// A portal that has not answered by then is taken as giving no key, for the welcome note.
constexpr int kWelcomeWaitMs = 5000;

} // namespace

const QString NoteApp::firstStartOpenedKey = QStringLiteral("firstStartOpened");

NoteApp::NoteApp(Options options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_store(std::make_unique<NoteStore>(NoteSettings::chosenFolder(userSettings()),
                                          NoteStore::Load::Later))
    , m_updates(std::make_unique<UpdateChecker>(Bundle::info()))
    , m_popup(new PopupWindow)
    , m_menu(new QMenu)
    , m_chooseFolder(
          [this](QWidget *owner) { return FolderChooser::run(owner, m_store->folder()); })
    , m_openFolder([this](const QString &folder) {
        FileReveal::openFolder(folder, [this, folder] { folderNotOpened(folder); });
    })
{
    // Watching before the one load at start: a change made while the folder is read is not
    // missed, and the first opening needs no second look at the folder.
    m_watch = new FolderWatch(*m_store, this);
    m_history = std::make_shared<NoteHistory>(HistoryFolder::defaultPlace(), m_store->folder());
    m_store->setVersionKeeper(m_history);
    // Versions grown old since the last run are thinned away from the start's path.
    QThreadPool::globalInstance()->start([history = m_history] { history->thinAll(); });
    // The list shows before every note is read: from the note index, checked against the folder.
    m_store->loadStartingFromIndex();

    m_popup->setWindowIcon(AppIcon::icon());
    connect(m_popup, &PopupWindow::closed, m_store.get(), &NoteStore::flush);

    // Ctrl+Q quits from the popup too, as the menu item shows.
    auto *quitShortcut = new QAction(m_popup);
    quitShortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quitShortcut->setShortcutContext(Qt::WindowShortcut);
    connect(quitShortcut, &QAction::triggered, this, &NoteApp::quit);
    m_popup->addAction(quitShortcut);

    // Built anew each time it opens, whoever draws it (our QMenu, or a tray host over D-Bus).
    connect(m_menu, &QMenu::aboutToShow, this, &NoteApp::rebuildMenu);
    // Text that still cannot be saved goes to the recovery folder rather than being dropped.
    connect(qApp, &QCoreApplication::aboutToQuit, m_store.get(), &NoteStore::keepUnsavedText);
    // After it: the index holds what is on disk, and the next start begins from it.
    connect(qApp, &QCoreApplication::aboutToQuit, m_store.get(), &NoteStore::saveIndex);
    connect(qApp, &QGuiApplication::commitDataRequest, m_store.get(), &NoteStore::flush);
}

NoteApp::~NoteApp()
{
    delete m_tray;
    delete m_menu;
    delete m_popup;
}

void NoteApp::start()
{
    // The icon is made as soon as a tray is there (at once when one is) and follows it.
    m_trayFollower = new TrayFollower([this] { return m_popup->isVisible(); }, this);
    connect(m_trayFollower, &TrayFollower::iconWanted, this, &NoteApp::createTrayIcon);
    connect(m_trayFollower, &TrayFollower::kindUnreachable, this, &NoteApp::trayKindUnreachable);
    m_trayFollower->start();
    // Without a tray a user who started the app by hand would see nothing at all.
    const bool openNow = !m_tray && !m_options.autostart;

    startHotKey();

    auto *view = new NotesView(*m_store);
    view->setHistory(m_history);
    view->setTopBanner(new UpdateBanner(*m_updates));
    view->setTopBanner(new HotKeyBanner(*m_offer), {});
    new UpdateAlert(view, *m_updates);
    m_popup->setContent(view, [view](QWidget *lastFocus) { view->focusOnOpening(lastFocus); });
    connect(m_popup, &PopupWindow::fitting, view,
            [view](QRect available) { view->fitInto(available.size()); });

    view->setRevealer(&FileReveal::reveal);
    StateProbe::installIfWanted(view);

    // On the very first start a 16-pixel tray icon is easy to miss: the popup opens once, with
    // the welcome note, to show where Quillon lives. Never at login, never after an upgrade.
    QSettings settings = userSettings();
    const bool openOnce = !m_options.autostart &&
                          !settings.value(NoteSettings::welcomeShownKey).toBool() &&
                          !settings.value(firstStartOpenedKey).toBool();
    if (openOnce)
        settings.setValue(firstStartOpenedKey, true);
    welcomeWhenSettled();

    m_updates->start();

    if (openNow)
        toggle();
    else if (openOnce)
        openUnderTheTrayIcon();
}

void NoteApp::openUnderTheTrayIcon(int triesLeft)
{
    // A tray places a new icon a moment after it is shown (until then an XEmbed icon sits at the
    // origin): open under it once it is placed, or after two seconds wherever the popup goes.
    if (m_popup->isVisible())
        return;
    const QRect icon = m_tray ? m_tray->geometry() : QRect();
    if ((icon.isValid() && icon.topLeft() != QPoint(0, 0)) || triesLeft <= 0) {
        toggle();
        return;
    }
    QTimer::singleShot(100, this, [this, triesLeft] { openUnderTheTrayIcon(triesLeft - 1); });
}

void NoteApp::startHotKey()
{
    if (m_options.makeHotKey)
        m_hotKey = m_options.makeHotKey();
    else if (m_options.hotKey)
        m_hotKey = createHotKey(Qt::Key_N, Qt::ControlModifier | Qt::AltModifier,
                                QStringLiteral("open-quillon"), L(QStringLiteral("Mở Quillon")));
    if (m_hotKey)
        connect(m_hotKey.get(), &GlobalHotKey::activated, this, &NoteApp::toggle);

    std::unique_ptr<DesktopShortcut> desktop = m_options.makeDesktopShortcut
                                                   ? m_options.makeDesktopShortcut()
                                                   : DesktopShortcut::forThisSession();
    const QString command =
        ExecArgument::quoted(QCoreApplication::applicationFilePath()) + QStringLiteral(" --toggle");
    m_offer = new HotKeyOffer(std::move(desktop), command,
                              userSettings().value(kHotKeyOfferAnsweredKey).toBool(), this);
    connect(m_offer, &HotKeyOffer::answeredNow, this,
            [] { userSettings().setValue(kHotKeyOfferAnsweredKey, true); });
    // Hosts that read the menu over D-Bus may keep the old titles until it changes.
    connect(m_offer, &HotKeyOffer::changed, this, [this] {
        if (m_tray)
            rebuildMenu();
    });
    connect(m_popup, &PopupWindow::closed, m_offer, &HotKeyOffer::popupClosed);
    m_offer->follow(m_hotKey.get());
}

void NoteApp::welcomeWhenSettled()
{
    m_welcomePending = true;
    if (m_offer->settled()) {
        seedPendingWelcome();
        return;
    }
    connect(m_offer, &HotKeyOffer::changed, this, [this] {
        if (m_offer->settled())
            seedPendingWelcome();
    });
    QTimer::singleShot(kWelcomeWaitMs, this, &NoteApp::seedPendingWelcome);
}

void NoteApp::seedPendingWelcome()
{
    if (!m_welcomePending)
        return;
    m_welcomePending = false;
    QSettings settings = userSettings();
    NoteSettings::welcomeOnFirstStart(settings, *m_store, m_offer->keyWorks());
}

void NoteApp::showHotKeyOffer()
{
    m_offer->reopen();
    if (!m_popup->isVisible())
        toggle();
}

void NoteApp::createTrayIcon()
{
    // Made again when its tray restarted.
    delete m_tray;
    m_tray = new QSystemTrayIcon(AppIcon::icon());
    m_tray->setToolTip(QStringLiteral("Quillon"));
    rebuildMenu(); // some hosts read the menu before they ever ask to show it
    m_tray->setContextMenu(m_menu);
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { trayActivated(int(reason)); });
    m_tray->show();
}

void NoteApp::trayActivated(int reason)
{
    // A second click within the double-click interval arrives as DoubleClick: it toggles too,
    // so fast clicking never gets lost. Context opens the menu set on the icon.
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
        return;
    // Where the icon is, for the hot key too, when the tray does not report its geometry.
    m_trayClick = QCursor::pos();
    // A click on a panel drawn by another process first activates the panel, which closes the
    // popup; that same click must not open it again.
    if (!m_popup->isVisible() && m_popup->justClosedByDeactivation())
        return;
    toggle();
}

void NoteApp::toggle()
{
    if (m_popup->isVisible()) {
        m_popup->hide();
        return;
    }
    // Changes made by other programs show at every opening; the watch spares the scan when it
    // has seen none.
    m_watch->refreshBeforeOpening();
    // Opened before the portal answered: the welcome note is there all the same.
    seedPendingWelcome();
    // Under the tray icon whenever its place is known, whatever opened the popup (hot key too).
    const QRect anchor =
        m_tray ? PopupPlacement::trayAnchor(m_tray->geometry(), m_trayClick) : QRect();
    m_popup->open(anchor, QCursor::pos());
}

void NoteApp::handleMessage(const QByteArray &message)
{
    if (message == "toggle")
        toggle();
}

void NoteApp::rebuildMenu()
{
    StatusMenuCommands commands;
    commands.open = [this] { toggle(); };
    commands.hotKeyWorks = m_offer && m_offer->keyWorks();
    if (m_offer && m_offer->hasMenuItem())
        commands.hotKeyOffer = [this] { showHotKeyOffer(); };
    commands.revealFolder = [this] { revealFolder(); };
    commands.chooseFolder = [this] { chooseFolder(); };
    commands.toggleLogin = [this] { toggleLogin(); };
    commands.setLanguage = [this](AppLanguage language) { setLanguage(language); };
    commands.addUpdateItems = [this](QMenu *menu) {
        const qsizetype before = menu->actions().size();
        UpdateMenu::addItems(menu, *m_updates);
        // The version in a title comes from the feed: show "&" and "_" as written.
        const MenuText::Drawer drawer = MenuText::drawerOf(menu);
        for (QAction *item : menu->actions().mid(before))
            item->setText(MenuText::escaped(item->text(), drawer));
    };
    commands.about = [this] { about(); };
    commands.quit = [this] { quit(); };
    StatusMenu::populate(m_menu, commands);
}

QWidget *NoteApp::dialogParent() const
{
    return m_popup->isVisible() ? m_popup : nullptr;
}

void NoteApp::revealFolder()
{
    m_openFolder(m_store->folder());
}

void NoteApp::folderNotOpened(const QString &folder)
{
    // Nothing on this desktop opens folders: say where the notes are, so the user can go there.
    auto *alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quillon"),
                                  L(QStringLiteral("Không mở được thư mục ghi chú")),
                                  QMessageBox::Ok, dialogParent());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(folder);
    alert->setTextInteractionFlags(Qt::TextSelectableByMouse);
    alert->open();
}

void NoteApp::chooseFolder()
{
    const std::optional<QString> folder = m_chooseFolder(dialogParent());
    if (!folder)
        return;
    const QString before = m_store->folder();
    QString failure;
    if (m_store->moveAll(*folder, &failure)) {
        // Already the notes folder: nothing moved, and nothing to remember.
        if (m_store->folder() != before) {
            QSettings settings = userSettings();
            NoteSettings::rememberFolder(settings, m_store->folder());
        }
        return;
    }
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("Quillon"),
                      L(QStringLiteral("Không đổi được thư mục ghi chú")), QMessageBox::Ok,
                      dialogParent());
    alert.setInformativeText(failure);
    alert.exec();
}

void NoteApp::toggleLogin()
{
    // The menu shows the state found the next time it opens; the reason goes to the log.
    const bool enable = !LoginItem::isEnabled();
    if (QString failure; !LoginItem::set(enable, &failure))
        qCWarning(lcApp) << (enable ? "Cannot add the login item:"
                                    : "Cannot remove the login item:")
                         << failure;
}

void NoteApp::setLanguage(AppLanguage language)
{
    Lang::shared().setChoice(language);
}

void NoteApp::about()
{
    if (!m_about) {
        m_about = new AboutDialog;
        m_about->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

AboutDialog *NoteApp::aboutDialog() const
{
    return m_about;
}

void NoteApp::quit()
{
    // Never leave silently with text that is nowhere on disk: the first time, stay and show why.
    if (!m_store->keepUnsavedText() && !m_quitWarned) {
        m_quitWarned = true;
        if (!m_popup->isVisible())
            toggle();
        return;
    }
    QCoreApplication::quit();
}

bool NoteApp::keepBeforeExit()
{
    const QSignalBlocker quiet(m_store.get());
    if (m_store->keepUnsavedText())
        return true;
    qCWarning(lcApp) << "Some text could not be kept before the end";
    return false;
}

void NoteApp::setFolderChooser(std::function<std::optional<QString>(QWidget *)> chooser)
{
    m_chooseFolder = std::move(chooser);
}

void NoteApp::setFolderOpener(std::function<void(const QString &)> opener)
{
    m_openFolder = std::move(opener);
}
