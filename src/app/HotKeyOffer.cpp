// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HotKeyOffer.h"

#include "app/Log.h"

namespace {

using Status = DesktopShortcut::Look::Status;

const char *rowName(HotKeyOffer::Row row)
{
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

HotKeyOffer::HotKeyOffer(std::unique_ptr<DesktopShortcut> desktop, QString command, bool answered,
                         QObject *parent)
    : QObject(parent)
    , m_desktop(std::move(desktop))
    , m_command(std::move(command))
    , m_answered(answered)
{
}

HotKeyOffer::~HotKeyOffer() = default;

void HotKeyOffer::follow(GlobalHotKey *hotKey)
{
    m_hotKey = hotKey;
    m_hotKeyFollowed = true;
    if (hotKey)
        connect(hotKey, &GlobalHotKey::stateChanged, this, [this] {
            lookAgain();
            emitChanged();
        });
    lookAgain();
    emitChanged();
}

bool HotKeyOffer::settled() const
{
    return m_hotKeyFollowed && (!m_hotKey || m_hotKey->state() != GlobalHotKey::State::Binding);
}

bool HotKeyOffer::keyWorks() const
{
    if (m_hotKey && m_hotKey->state() == GlobalHotKey::State::Bound)
        return true;
    return m_desktop && m_look.status == Status::Ours;
}

bool HotKeyOffer::hasMenuItem() const
{
    if (!settled())
        return false;
    return !keyWorks() || (m_desktop && m_look.status == Status::Ours);
}

HotKeyOffer::Row HotKeyOffer::row() const
{
    if (!settled() || (m_hotKey && m_hotKey->state() == GlobalHotKey::State::Bound))
        return Row::Hidden;
    if (!m_error.isEmpty())
        return Row::Failed;
    if (m_desktop && m_look.status == Status::Ours)
        return m_justAdded || m_reopened ? Row::Added : Row::Hidden;
    if (m_answered && !m_reopened)
        return Row::Hidden;
    if (!m_desktop || m_look.status == Status::Unknown)
        return Row::Command;
    return m_look.status == Status::Taken ? Row::Taken : Row::Offer;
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
             !m_desktop                       ? QStringLiteral("none")
             : m_look.status == Status::Ours  ? QStringLiteral("ours")
             : m_look.status == Status::Taken ? QStringLiteral("taken")
             : m_look.status == Status::Free  ? QStringLiteral("free")
                                              : QStringLiteral("unknown"),
             keyWorks() ? QStringLiteral("yes") : QStringLiteral("no"),
             QString::fromLatin1(rowName(row())));
}

void HotKeyOffer::add()
{
    if (!m_desktop)
        return;
    setAnswered();
    m_error = m_desktop->add({QStringLiteral("Quillon"), m_command}).value_or(QString());
    if (!m_error.isEmpty())
        qCWarning(lcApp).noquote() << "Cannot add the desktop's shortcut:" << m_error;
    m_justAdded = m_error.isEmpty();
    lookAgain();
    emitChanged();
}

void HotKeyOffer::undo()
{
    if (!m_desktop)
        return;
    m_error = m_desktop->remove().value_or(QString());
    if (!m_error.isEmpty())
        qCWarning(lcApp).noquote() << "Cannot remove the desktop's shortcut:" << m_error;
    // The offer stays in view, so that the key can be set up again at once.
    m_justAdded = false;
    m_reopened = true;
    lookAgain();
    emitChanged();
}

void HotKeyOffer::dismiss()
{
    setAnswered();
    m_reopened = false;
    m_justAdded = false;
    m_error.clear();
    emitChanged();
}

void HotKeyOffer::reopen()
{
    m_reopened = true;
    m_error.clear();
    lookAgain();
    emitChanged();
}

void HotKeyOffer::lookAgain()
{
    // The desktop's settings matter only while our own hot key does not work.
    if (!m_desktop || !settled() || (m_hotKey && m_hotKey->state() == GlobalHotKey::State::Bound))
        return;
    m_look = m_desktop->look();
    if (m_look.status == Status::Unknown)
        qCWarning(lcApp).noquote() << "Cannot read the desktop's shortcuts:" << m_look.error;
}

void HotKeyOffer::setAnswered()
{
    if (m_answered)
        return;
    m_answered = true;
    emit answeredNow();
}

void HotKeyOffer::emitChanged()
{
    qCDebug(lcApp).noquote() << describe();
    emit changed();
}
