// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DesktopShortcutJobs.h"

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
    post(Request::Add, [entry](DesktopShortcut &shortcut) { return shortcut.add(entry); });
}

void DesktopShortcutJobs::remove()
{
    post(Request::Remove, [](DesktopShortcut &shortcut) { return shortcut.remove(); });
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
                answer.error = change(*shared->shortcut);
            answer.look = shared->shortcut->look();
        } else {
            answer.look.error = QStringLiteral("the desktop's settings cannot be reached");
            if (change)
                answer.error = answer.look.error;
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
