// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the popup-window end-to-end cases look at: the app's windows under a real window
// manager (which one is on top, which one has the keyboard) and the notes they write.

#include "DesktopTools.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRect>
#include <QTest>

#include <optional>

using namespace DesktopTools;

inline const QString kBin = QStringLiteral(QUILLON_BIN_DIR);
// Generous: the machine may be busy with other work.
constexpr int kTimeoutMs = 20000;

inline QString notesFolder()
{
    return TestEnvironment::instance().dataHome() + QStringLiteral("/Quillon/Notes");
}

inline void writeNote(const QString &name, const QByteArray &content)
{
    QDir().mkpath(notesFolder());
    QFile file(notesFolder() + u'/' + name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

inline QString readNote(const QString &name)
{
    QFile file(notesFolder() + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Waits until the note's file holds text (it is saved 0.4 s after the last keystroke).
inline bool noteGets(const char *text)
{
    return QTest::qWaitFor(
        [text] { return readNote(QStringLiteral("hello.md")).contains(QLatin1String(text)); },
        kTimeoutMs);
}

inline void click(QPoint at)
{
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

// The popup: the app's largest visible window.
inline quint32 popupId()
{
    quint32 best = 0;
    int bestArea = 300 * 200;
    for (const QString &id : xdotool({"search", "--onlyvisible", "--classname", "quillon"})
                                 .out.split(u'\n', Qt::SkipEmptyParts)) {
        const QRect r = windowRect(id.toUInt());
        if (r.width() * r.height() > bestArea) {
            best = id.toUInt();
            bestArea = r.width() * r.height();
        }
    }
    return best;
}

inline std::optional<QRect> trayIcon()
{
    for (const QRect &r : appWindows())
        if (r.width() <= 64 && r.height() <= 64 && r.width() > 1)
            return r;
    return std::nullopt;
}

// The app's managed windows other than the popup, bottom to top.
inline QList<quint32> dialogs(quint32 popup)
{
    const QList<quint32> ours = appWindowIDs();
    QList<quint32> found;
    for (quint32 id : stacking())
        if (id != popup && ours.contains(id))
            found << id;
    return found;
}

inline QString describeWindows(quint32 popup)
{
    QStringList stack;
    for (quint32 id : stacking())
        stack << (id == popup ? QStringLiteral("popup") : QString::number(id, 16));
    return QStringLiteral("stacking (bottom to top): %1; active %2; focus %3; dialogs %4")
        .arg(stack.join(u' '))
        .arg(activeWindow(), 0, 16)
        .arg(focusWindow(), 0, 16)
        .arg(dialogs(popup).size());
}
