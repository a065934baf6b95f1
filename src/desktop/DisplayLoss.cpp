// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/DisplayLoss.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace {

enum class State { Idle, Running, Done };

// Set and cleared on the main thread; read by whichever thread is about to end the process.
std::mutex g_lock;
std::condition_variable g_finished;
std::function<void()> g_keep;
State g_state = State::Idle;
QtMessageHandler g_nextHandler = nullptr;
bool g_atExitSet = false;

// Runs on the main thread, once. Re-entry (a message logged while keeping) returns at once.
void keepOnMainThread()
{
    std::function<void()> keep;
    {
        const std::lock_guard locker(g_lock);
        if (g_state != State::Idle || !g_keep)
            return;
        g_state = State::Running;
        keep = g_keep;
    }
    keep();
    {
        const std::lock_guard locker(g_lock);
        g_state = State::Done;
    }
    g_finished.notify_all();
}

void keepBeforeTheEnd()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread()) {
        keepOnMainThread();
        return;
    }
    // Another thread is about to end the process: the main thread keeps, this one waits. Bounded,
    // so a main thread that never comes back cannot hold the end for good.
    std::unique_lock locker(g_lock);
    if (!g_keep || g_state == State::Done)
        return;
    QMetaObject::invokeMethod(app, &keepOnMainThread, Qt::QueuedConnection);
    g_finished.wait_for(locker, std::chrono::seconds(30),
                        [] { return g_state == State::Done || !g_keep; });
}

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_nextHandler(type, context, message); // the log says first why the process ends
    if (type == QtWarningMsg && DisplayLoss::isLossMessage(message))
        keepBeforeTheEnd();
}

// Also for an end whose message was filtered out by the logging rules.
void atExit()
{
    keepBeforeTheEnd();
}

} // namespace

namespace DisplayLoss {

KeepBeforeExit::KeepBeforeExit(std::function<void()> keep)
{
    {
        const std::lock_guard locker(g_lock);
        g_keep = std::move(keep);
        g_state = State::Idle;
    }
    g_nextHandler = qInstallMessageHandler(&onMessage);
    if (!g_atExitSet)
        g_atExitSet = std::atexit(&atExit) == 0;
}

KeepBeforeExit::~KeepBeforeExit()
{
    qInstallMessageHandler(g_nextHandler);
    {
        const std::lock_guard locker(g_lock);
        g_keep = nullptr;
    }
    g_finished.notify_all();
}

bool isLossMessage(const QString &message)
{
    // Qt 6's xcb plugin: "The X11 connection broke (error %d). Did the X11 server die?" and,
    // through Xlib, "The X11 connection broke: %s (code %d)". Its Wayland plugin: "The Wayland
    // connection broke. Did the Wayland compositor die?" and "The Wayland connection experienced
    // a fatal error: %s".
    return message.startsWith(QLatin1String("The X11 connection broke")) ||
           message.startsWith(QLatin1String("The Wayland connection broke")) ||
           message.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

} // namespace DisplayLoss
