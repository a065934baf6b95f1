// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HotKeyOffer.h"

#include "app/Log.h"

namespace {

using Status = DesktopShortcut::Look::Status;

const char *rowName(HotKeyOffer::Row row)
{
    // No default case, so a compiler that checks enum switches can point out a new Row without a
    // name here.
    switch (row) {
    case HotKeyOffer::Row::Hidden:
        return "hidden";
    case HotKeyOffer::Row::Offer:
        return "offer";
    case HotKeyOffer::Row::Added:
        return "added";
    case HotKeyOffer::Row::Taken:
        return "taken";
    case HotKeyOffer::Row::Command:
        return "command";
    case HotKeyOffer::Row::Failed:
        return "failed";
    }
    return "";
}

} // namespace

// A null desktop leaves m_desktop null, which every desktop path tests first. Nothing is read
// here: the first look waits for follow().
HotKeyOffer::HotKeyOffer(std::unique_ptr<DesktopShortcut> desktop, QString command, bool answered,
                         QObject *parent)
    : QObject(parent)
    , m_desktop(desktop ? std::make_unique<DesktopShortcutJobs>(std::move(desktop)) : nullptr)
    , m_command(std::move(command))
    , m_answered(answered)
{
    if (m_desktop)
        connect(m_desktop.get(), &DesktopShortcutJobs::answered, this, &HotKeyOffer::takeAnswer);
}

HotKeyOffer::~HotKeyOffer() = default;

void HotKeyOffer::follow(GlobalHotKey *hotKey)
{
    m_hotKey = hotKey;
    // Tells "no hot key could be made" (a null pointer) from "not told yet"; settled() stays false
    // until this is set.
    m_hotKeyFollowed = true;
    if (hotKey)
        connect(hotKey, &GlobalHotKey::stateChanged, this, [this] {
            lookAgain();
            emitChanged();
        });
    // The key may already have reached its final state, with no further signal to come. While it
    // is still binding, this does nothing.
    lookAgain();
    emitChanged();
}

bool HotKeyOffer::hotKeyBound() const
{
    // m_hotKey is a QPointer, so a destroyed hot key reads as null and counts as not bound.
    return m_hotKey && m_hotKey->state() == GlobalHotKey::State::Bound;
}

bool HotKeyOffer::desktopUsable() const
{
    // False until the first answer arrives, so m_look is not relied on before it has been filled.
    return m_desktop && m_desktopAvailable;
}

bool HotKeyOffer::settled() const
{
    if (!m_hotKeyFollowed || (m_hotKey && m_hotKey->state() == GlobalHotKey::State::Binding))
        return false;
    // The desktop's settings matter only while our own hot key does not work.
    return hotKeyBound() || !m_desktop || m_looked;
}

bool HotKeyOffer::keyWorks() const
{
    return hotKeyBound() || (desktopUsable() && m_look.status == Status::Ours);
}

bool HotKeyOffer::hasMenuItem() const
{
    if (!settled())
        return false;
    return !keyWorks() || (desktopUsable() && m_look.status == Status::Ours);
}

bool HotKeyOffer::keyTaken() const
{
    // A binding of the desktop names what holds the key; a refused grab only says that some
    // other program does. Either way, binding Ctrl+Alt+N to the command cannot work.
    return (desktopUsable() && m_look.status == Status::Taken) ||
           (m_hotKey && m_hotKey->heldElsewhere());
}

QString HotKeyOffer::holder() const
{
    return desktopUsable() && m_look.status == Status::Taken ? m_look.holder : QString();
}

HotKeyOffer::Row HotKeyOffer::row() const
{
    if (!settled() || hotKeyBound())
        return Row::Hidden;
    // Tested before m_answered, because a failed add also counts as answered and its reason must
    // still show.
    if (!m_error.isEmpty())
        return Row::Failed;
    // Also ahead of the m_answered test: a successful add sets m_answered in the same step, which
    // would otherwise hide the Added row at once.
    if (desktopUsable() && m_look.status == Status::Ours)
        return m_justAdded || m_reopened ? Row::Added : Row::Hidden;
    if (m_answered && !m_reopened)
        return Row::Hidden;
    // Comes before the Command case: a key held elsewhere with no usable desktop gives Taken,
    // since the command then needs another key.
    if (keyTaken())
        return Row::Taken;
    if (!desktopUsable() || m_look.status == Status::Unknown)
        return Row::Command;
    return Row::Offer;
}

QString HotKeyOffer::describe() const
{
    QString hotKey = QStringLiteral("none");
    if (m_hotKey) {
        const GlobalHotKey::State state = m_hotKey->state();
        hotKey = state == GlobalHotKey::State::Bound     ? QStringLiteral("bound")
                 : state == GlobalHotKey::State::Binding ? QStringLiteral("binding")
                                                         : QStringLiteral("failed");
    }
    return QStringLiteral("hot key: %1; desktop shortcut: %2; works: %3; offer: %4")
        .arg(hotKey,
             !m_desktop || (m_looked && !m_desktopAvailable) ? QStringLiteral("none")
             : m_look.status == Status::Ours                 ? QStringLiteral("ours")
             : m_look.status == Status::Taken                ? QStringLiteral("taken")
             : m_look.status == Status::Free                 ? QStringLiteral("free")
                                                             : QStringLiteral("unknown"),
             keyWorks() ? QStringLiteral("yes") : QStringLiteral("no"),
             QString::fromLatin1(rowName(row())));
}

void HotKeyOffer::add()
{
    // The busy() test keeps a second click from queueing another write behind the one under way.
    if (!desktopUsable() || busy())
        return;
    // Answered once the desktop has answered: till then the row stays, its buttons waiting.
    m_desktop->add({QStringLiteral("Quillon"), m_command});
    // No result yet, but busy() may have changed, and listeners read it for the buttons.
    emitChanged();
}

void HotKeyOffer::undo()
{
    if (!desktopUsable() || busy())
        return;
    m_desktop->remove();
    emitChanged();
}

void HotKeyOffer::dismiss()
{
    setAnswered();
    m_reopened = false;
    m_justAdded = false;
    // row() tests the error first, so a Failed row would stay in view if this were kept.
    m_error.clear();
    emitChanged();
}

void HotKeyOffer::popupClosed()
{
    // m_error is left alone, so a Failed row outlasts a closing of the popup.
    if (!m_justAdded && !m_reopened)
        return;
    m_justAdded = false;
    m_reopened = false;
    emitChanged();
}

void HotKeyOffer::reopen()
{
    m_reopened = true;
    m_error.clear();
    // The settings may have changed outside the app since the last look.
    lookAgain();
    emitChanged();
}

void HotKeyOffer::takeAnswer(const DesktopShortcutJobs::Answer &answer)
{
    m_looked = true;
    m_desktopAvailable = answer.available;
    m_look = answer.look;
    if (answer.available && m_look.status == Status::Unknown)
        qCWarning(lcApp).noquote() << "Cannot read the desktop's shortcuts:" << m_look.error;
    using Request = DesktopShortcutJobs::Request;
    // A plain look leaves the error and the flags as they are, so it cannot wipe the reason of a
    // failed write.
    if (answer.request != Request::Look) {
        m_error = answer.done ? QString() : answer.error;
        if (!answer.done)
            qCWarning(lcApp).noquote()
                << (answer.request == Request::Add ? "Cannot add the desktop's shortcut:"
                                                   : "Cannot remove the desktop's shortcut:")
                << m_error;
        // After a successful add that finds the shortcut Ours, row() gives Added; popupClosed()
        // clears this flag and row() then gives Hidden.
        m_justAdded = answer.request == Request::Add && answer.done;
        if (answer.request == Request::Add)
            setAnswered();
        // After an undo the offer stays in view, so that the key can be set up again at once.
        m_reopened = m_reopened || answer.request == Request::Remove;
    }
    emitChanged();
}

void HotKeyOffer::lookAgain()
{
    // Skipped while the key is bound or binding; stateChanged calls this again when the binding
    // ends.
    if (!m_desktop || !m_hotKeyFollowed || hotKeyBound() ||
        (m_hotKey && m_hotKey->state() == GlobalHotKey::State::Binding))
        return;
    m_desktop->look();
}

void HotKeyOffer::setAnswered()
{
    // Keeps answeredNow to one emission at most, and to none when the offer was answered at an
    // earlier start.
    if (m_answered)
        return;
    m_answered = true;
    emit answeredNow();
}

void HotKeyOffer::emitChanged()
{
    // qCDebug evaluates describe() only when debug output is enabled for lcApp, which is off by
    // default.
    qCDebug(lcApp).noquote() << describe();
    emit changed();
}
