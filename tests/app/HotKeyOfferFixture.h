// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the hot key offer tests share: a stand-in for the desktop's custom shortcuts, the app
// with a hot key in a chosen state, and the offer row as its user reads it.

#include "NoteAppFixture.h"
#include "app/HotKeyOffer.h"
#include "app/NoteApp.h"
#include "app/PopupWindow.h"

#include <QFile>
#include <QLabel>
#include <QSemaphore>

using Status = DesktopShortcut::Look::Status;
using State = GlobalHotKey::State;

// Stands for the desktop's custom shortcuts: what look() finds, and what add/remove were given.
struct DesktopRecord {
    Status status = Status::Free;
    QString holder;
    std::optional<QString> addFailure;
    QList<DesktopShortcut::Entry> added;
    int removed = 0;
    // When set, add() waits for a release of it, as a slow settings program would.
    QSemaphore *gate = nullptr;
};

class FakeDesktop : public DesktopShortcut {
public:
    explicit FakeDesktop(DesktopRecord &record)
        : m_record(record)
    {
    }
    QString binding() const override { return QStringLiteral("<Control><Alt>n"); }
    Look look() const override { return {m_record.status, m_record.holder, {}}; }
    bool add(const Entry &entry, QString *error) override
    {
        if (m_record.gate)
            m_record.gate->acquire();
        if (m_record.addFailure) {
            *error = *m_record.addFailure;
            return false;
        }
        m_record.added << entry;
        m_record.status = Status::Ours;
        return true;
    }
    bool remove(QString *) override
    {
        ++m_record.removed;
        m_record.status = Status::Free;
        return true;
    }

private:
    DesktopRecord &m_record;
};

// The app with a hot key in `state` (none when `hasKey` is false; `held`: refused because
// another program holds the key) and the fake desktop.
inline NoteApp::Options offerOptions(bool hasKey, State state, DesktopRecord *desktop,
                                     TestHotKey **key = nullptr, bool held = false)
{
    NoteApp::Options options = appOptions();
    options.makeHotKey = [hasKey, state, key, held]() -> std::unique_ptr<GlobalHotKey> {
        if (!hasKey)
            return nullptr;
        auto made = std::make_unique<TestHotKey>(state);
        if (held)
            made->setHeldElsewhere();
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

inline HotKeyOffer::Row rowOf(NoteApp &app)
{
    return app.hotKeyOffer()->row();
}

// The desktop's settings are read off the main thread: the answers to come.
inline bool desktopAnswered(NoteApp &app)
{
    return !app.hotKeyOffer()->busy();
}

inline QString rowText(NoteApp &app)
{
    auto *text = app.popup()->findChild<QLabel *>(QStringLiteral("hotKeyBannerText"));
    return text ? text->text() : QString();
}

// A gsettings stand-in that answers (an empty list, nothing bound) only once `release` exists;
// it leaves `started` behind when first run.
inline QString writeWaitingGsettings(const QString &folder)
{
    const QString path = folder + QStringLiteral("/gsettings");
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write("#!/bin/sh\n"
                 "touch \"$(dirname \"$0\")/started\"\n"
                 "while [ ! -e \"$(dirname \"$0\")/release\" ]; do sleep 0.02; done\n"
                 "[ \"$1\" = get ] && echo '@as []'\n"
                 "exit 0\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}
