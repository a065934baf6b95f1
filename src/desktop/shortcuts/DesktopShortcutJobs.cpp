// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/shortcuts/DesktopShortcutJobs.h"

#include <QMetaObject>

struct DesktopShortcutJobs::Shared {
    std::unique_ptr<DesktopShortcut> shortcut;
    std::optional<bool> available;
};

DesktopShortcutJobs::DesktopShortcutJobs(std::unique_ptr<DesktopShortcut> shortcut, QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>(Shared{std::move(shortcut), std::nullopt}))
    , m_worker(new QObject)
{
    m_thread.setObjectName(QStringLiteral("desktop shortcut"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

DesktopShortcutJobs::~DesktopShortcutJobs()
{
    m_thread.quit();
    m_thread.wait();
    // The thread has ended: its queued requests go with the worker.
    delete m_worker;
}

void DesktopShortcutJobs::look()
{
    post(Request::Look, {});
}

void DesktopShortcutJobs::add(const DesktopShortcut::Entry &entry)
{
    post(Request::Add,
         [entry](DesktopShortcut &shortcut, QString *error) { return shortcut.add(entry, error); });
}

void DesktopShortcutJobs::remove()
{
    post(Request::Remove,
         [](DesktopShortcut &shortcut, QString *error) { return shortcut.remove(error); });
}

void DesktopShortcutJobs::post(Request request, Change change)
{
    ++m_pending;
    // `this` outlives every job: the destructor waits for the one under way, and an answer
    // posted before then is dropped with this object if it has not been delivered.
    QMetaObject::invokeMethod(
        m_worker,
        [this, shared = m_shared, request, change = std::move(change)] {
        Answer answer;
        answer.request = request;
        if (!shared->available)
            shared->available = shared->shortcut->available();
        answer.available = *shared->available;
        if (answer.available) {
            if (change)
                answer.done = change(*shared->shortcut, &answer.error);
            // A failure always says something, so that the user sees it was one.
            if (!answer.done && answer.error.isEmpty())
                answer.error = QStringLiteral("the desktop's settings did not say why");
            answer.look = shared->shortcut->look();
        } else {
            answer.look.error = QStringLiteral("the desktop's settings cannot be reached");
            if (change) {
                answer.done = false;
                answer.error = answer.look.error;
            }
        }
        QMetaObject::invokeMethod(
            this,
            [this, answer] {
            --m_pending;
            emit answered(answer);
            },
            Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
