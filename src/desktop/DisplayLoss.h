// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

// When the connection to the display breaks (the X server or the Wayland compositor is gone),
// Qt logs why and ends the process on the spot: exit(1) from the event loop on X11, _exit(1) on
// Wayland, there possibly from one of its own threads. No quit happens, so whatever the app does
// at quit must happen here instead.
namespace DisplayLoss {

// While it lives, `keep` runs once, on the main thread, before the process ends that way: when
// Qt says the display connection broke (the thread that said it waits for the main thread), or
// when exit() is called without a quit. Make one on the main thread once the application and
// everything `keep` uses exist, and let it go before they do.
class KeepBeforeExit {
public:
    explicit KeepBeforeExit(std::function<void()> keep);
    ~KeepBeforeExit();
    KeepBeforeExit(const KeepBeforeExit &) = delete;
    KeepBeforeExit &operator=(const KeepBeforeExit &) = delete;
};

// Whether a message of Qt's says that the display connection broke.
bool isLossMessage(const QString &message);

} // namespace DisplayLoss
