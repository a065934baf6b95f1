// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "desktop/shortcuts/DesktopShortcut.h"

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

// A DesktopShortcut used from the main thread without ever waiting on it: reading and writing
// the desktop's settings runs other programs, which may be slow or hang, so each request runs
// on a thread of its own, in the order asked, and its answer comes back as a signal from the
// event loop. Whether the settings can be reached is found out with the first request.
class DesktopShortcutJobs final : public QObject {
    Q_OBJECT

public:
    enum class Request { Look, Add, Remove };

    struct Answer {
        Request request = Request::Look;
        bool available = false;
        // The settings after the request; Unknown when they cannot be reached.
        DesktopShortcut::Look look;
        // Whether add() or remove() succeeded (always for Look), and why not.
        bool done = true;
        QString error;
    };

    explicit DesktopShortcutJobs(std::unique_ptr<DesktopShortcut> shortcut,
                                 QObject *parent = nullptr);
    // Waits for the request under way; requests not started yet are dropped.
    ~DesktopShortcutJobs() override;

    void look();
    void add(const DesktopShortcut::Entry &entry);
    void remove();
    // Requests asked for and not answered yet.
    bool busy() const { return m_pending > 0; }

signals:
    void answered(const DesktopShortcutJobs::Answer &answer);

private:
    struct Shared;
    using Change = std::function<bool(DesktopShortcut &, QString *error)>;

    void post(Request request, Change change);

    std::shared_ptr<Shared> m_shared; // touched on the worker thread only
    QThread m_thread;
    QObject *m_worker;
    int m_pending = 0;
};
