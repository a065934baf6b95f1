// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lang/AppLanguage.h"
#include "store/NoteStore.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AboutDialog;
class DesktopShortcut;
class FolderWatch;
class GlobalHotKey;
class HotKeyOffer;
class NoteHistory;
class PopupWindow;
class QMenu;
class QSystemTrayIcon;
class TrayFollower;
class UpdateChecker;

// The application: owns the store, the popup with the notes view, the tray icon with its menu and
// the global hot key, all for the life of the process.
class NoteApp : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Started by the session at login: never opens the popup by itself, waits for a tray.
        bool autostart = false;
        // Register Ctrl+Alt+N (tests that run several apps in one process turn it off).
        bool hotKey = true;
        // Seams for tests: what stands for the hot key and the desktop's custom shortcuts
        // (unset: the session's own, see createHotKey and DesktopShortcut::forThisSession).
        std::function<std::unique_ptr<GlobalHotKey>()> makeHotKey = {};
        std::function<std::unique_ptr<DesktopShortcut>()> makeDesktopShortcut = {};
    };

    // The settings key set once the popup opened by itself at the very first start.
    static const QString firstStartOpenedKey;

    // Creates the store (which loads the notes folder) and the popup.
    explicit NoteApp(Options options, QObject *parent = nullptr);
    ~NoteApp() override;

    // The start-up sequence: tray icon (now, or once a tray appears), notes view, hot key,
    // welcome note on the first start.
    void start();

    // Opens the popup when it is closed (after re-reading the folder), closes it when it is open.
    void toggle();
    // A request handed over by a second instance ("toggle", "autostart").
    void handleMessage(const QByteArray &message);

    // Menu commands.
    void revealFolder();
    void chooseFolder();
    void toggleLogin();
    void setLanguage(AppLanguage language);
    void about();
    void quit();
    // What a quit keeps, for an end without one (the display gone): every text on disk or in
    // the recovery folder. No view hears of it. False when some text could not be kept.
    bool keepBeforeExit();

    NoteStore &store() { return *m_store; }
    PopupWindow *popup() const { return m_popup; }
    QMenu *menu() const { return m_menu; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    FolderWatch *folderWatch() const { return m_watch; }
    HotKeyOffer *hotKeyOffer() const { return m_offer; }
    AboutDialog *aboutDialog() const;

    // Seams for the folder chooser and for opening a folder, so tests can stand in for the user
    // and the file manager. The chooser returns the chosen folder, or nothing when cancelled.
    void setFolderChooser(std::function<std::optional<QString>(QWidget *parent)> chooser);
    void setFolderOpener(std::function<void(const QString &folder)> opener);

signals:
    // The kind of tray the icon was made for is gone and the other kind is there: only a new
    // process can show the icon now (Qt picks the kind once per process).
    void trayKindUnreachable();

private:
    void createTrayIcon();
    void openUnderTheTrayIcon(int triesLeft = 20);
    void trayActivated(int reason);
    void rebuildMenu();
    void startHotKey();
    // The welcome note, once the hot key's binding has ended (its text depends on it).
    void welcomeWhenSettled();
    void seedPendingWelcome();
    void showHotKeyOffer();
    QWidget *dialogParent() const;
    void folderNotOpened(const QString &folder);

    Options m_options;
    // The store is declared first so that it outlives the view that reads it.
    std::unique_ptr<NoteStore> m_store;
    // The notes' earlier versions, told by the store and shown by the view.
    std::shared_ptr<NoteHistory> m_history;
    // Outlives the banner, the alert and the menu items that read it.
    std::unique_ptr<UpdateChecker> m_updates;
    QSystemTrayIcon *m_tray = nullptr;
    PopupWindow *m_popup = nullptr;
    std::unique_ptr<GlobalHotKey> m_hotKey;
    HotKeyOffer *m_offer = nullptr;
    bool m_welcomePending = false;
    QMenu *m_menu = nullptr;
    TrayFollower *m_trayFollower = nullptr;
    // Keeps the store in step with other programs' changes while the app runs.
    FolderWatch *m_watch = nullptr;
    QPointer<AboutDialog> m_about;
    // Set once the user was shown that some text could not be kept: the next quit goes ahead.
    bool m_quitWarned = false;
    // Where the tray icon was last clicked: its place when the tray reports no geometry.
    std::optional<QPoint> m_trayClick;
    std::function<std::optional<QString>(QWidget *)> m_chooseFolder;
    std::function<void(const QString &)> m_openFolder;
};
