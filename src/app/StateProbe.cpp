// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StateProbe.h"

#include "app/Log.h"
#include "ui/EditorPane.h"
#include "ui/NoteListModel.h"
#include "ui/NotesView.h"
#include "ui/SearchField.h"
#include "widgets/MessageBanner.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QListView>
#include <QPlainTextEdit>

namespace {

// Logs the popup's state for an observer outside the process, from an application-wide event
// filter that is installed only if its log category is on. Two kinds of event matter to the
// filter: a paint of the list's viewport, reported once, and the probe key, which makes log() read
// the widgets afresh. The probe is a child of the view, so it goes away with it.
QString focusName(const NotesView &view)
{
    const QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != view.window())
        return QStringLiteral("none");
    if (focus == view.searchField())
        return QStringLiteral("search");
    if (focus == view.editorPane()->editor())
        return QStringLiteral("editor");
    if (focus == view.list())
        return QStringLiteral("list");
    return QStringLiteral("other");
}

} // namespace

void StateProbe::installIfWanted(NotesView *view)
{
    // Asked once, at the call: turning the category on later installs no probe.
    if (!lcAppState().isDebugEnabled())
        return;
    qApp->installEventFilter(new StateProbe(view));
}

StateProbe::StateProbe(NotesView *view)
    : QObject(view)
    , m_view(view)
{
}

bool StateProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && !m_listPainted)
        noteListPaint(watched);
    // Every key event passes the application's filters once per receiver on its way up; only
    // the one sent to the focus widget (or the window without one) counts.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_F12 || key->modifiers() != (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (watched != (focus ? static_cast<QObject *>(focus) : QApplication::activeWindow()))
        return false;
    // Returning true after the log consumes the key, so the focused control never sees it; every
    // other event passes on untouched.
    log();
    return true;
}

void StateProbe::noteListPaint(QObject *watched)
{
    // An item view paints on its viewport, not on itself. A paint with no rows leaves the flag
    // unset, so a later one with rows still counts.
    if (!m_view || watched != m_view->list()->viewport() || m_view->model()->rowCount() == 0)
        return;
    // Set before the queued call runs, so a second paint in between cannot queue another line.
    m_listPainted = true;
    // Queued: logged once this paint is done and on its way to the screen.
    QMetaObject::invokeMethod(
        this,
        [this] {
        if (m_view)
            qCDebug(lcAppState).noquote()
                << "list painted"
                << QStringLiteral("{\"rows\":%1}").arg(m_view->model()->rowCount());
        },
        Qt::QueuedConnection);
}

void StateProbe::log() const
{
    if (!m_view)
        return;
    // QJsonObject sorts its keys, so the line starts with "focus" and ends with "visible" whatever
    // the order here. A hidden banner gives an empty message, even if it still holds text.
    const QJsonObject state{
        {QStringLiteral("focus"), focusName(*m_view)},
        {QStringLiteral("query"), m_view->searchField()->text()},
        {QStringLiteral("shown"), m_view->editorPane()->shownID()},
        {QStringLiteral("listed"), m_view->listShowsSelection()},
        {QStringLiteral("rows"), m_view->model()->rowCount()},
        {QStringLiteral("visible"), m_view->isVisible()},
        {QStringLiteral("message"),
         m_view->messageBanner()->isVisible() ? m_view->messageBanner()->text() : QString()},
    };
    qCDebug(lcAppState).noquote() << "state"
                                  << QString::fromUtf8(
                                         QJsonDocument(state).toJson(QJsonDocument::Compact));
}
