// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/NoteListModel.h"

#include "lang/Lang.h"
#include "lang/Translate.h"
#include "store/NoteNames.h"
#include "store/NoteStore.h"
#include "ui/RowDate.h"

#include <algorithm>
#include <utility>

NoteListModel::NoteListModel(NoteStore &store, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
{
    connect(&m_store, &NoteStore::notesChanged, this, &NoteListModel::notesChanged);
    connect(&m_store, &NoteStore::noteChanged, this, &NoteListModel::noteChanged);
    connect(&m_store, &NoteStore::noteMoved, this, &NoteListModel::noteMoved);
    connect(&m_store, &NoteStore::selectedIDChanged, this, &NoteListModel::rememberSelected);
    connect(&m_store, &NoteStore::searchFinished, this, &NoteListModel::searchAnswered);
    connect(&m_store, &NoteStore::searchFirstRows, this, &NoteListModel::firstRowsAnswered);
    connect(&Lang::shared(), &Lang::choiceChanged, this, &NoteListModel::languageChanged);
    rebuild();
}

void NoteListModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    m_store.requestSearch(query);
}

void NoteListModel::searchAnswered(const QString &query, const QList<int> &rows,
                                   const QStringList &paths)
{
    if (query != m_query)
        return;
    // The first rows shown stay, and nothing moves under the selection: the rest comes after.
    if (m_firstRowsOnly && m_shownQuery == query && paths.size() >= m_paths.size() &&
        std::equal(m_paths.cbegin(), m_paths.cend(), paths.cbegin())) {
        m_firstRowsOnly = false;
        appendRows(rows, paths);
        return;
    }
    showRows(query, rows, paths);
}

void NoteListModel::firstRowsAnswered(const QString &query, const QList<int> &rows,
                                      const QStringList &paths)
{
    if (query != m_query)
        return;
    showRows(query, rows, paths);
    m_firstRowsOnly = true;
}

void NoteListModel::appendRows(const QList<int> &rows, const QStringList &paths)
{
    const qsizetype shown = m_rows.size();
    if (rows.size() == shown) {
        m_rows = rows;
        return;
    }
    emit rowsAboutToChange();
    beginInsertRows({}, int(shown), int(rows.size() - 1));
    m_rows = rows;
    m_paths = paths;
    endInsertRows();
    emit rowsChanged();
}

int NoteListModel::rowOf(const QString &id) const
{
    // The rows are ascending like the store's order: the note's place in the store finds its
    // row, which its path confirms. Between a change of the store's list and notesChanged,
    // positions may name other notes: the paths say where it is then. No index of the paths is
    // kept, which would cost every answer of a search a pass over all of its rows.
    const int row = rowAtPlace(m_store.indexOf(id), id);
    return row >= 0 ? row : int(m_paths.indexOf(id));
}

int NoteListModel::rowAtPlace(int at, const QString &id) const
{
    const auto found = std::lower_bound(m_rows.cbegin(), m_rows.cend(), at);
    const qsizetype row = found - m_rows.cbegin();
    if (at >= 0 && found != m_rows.cend() && *found == at && m_paths.at(row) == id)
        return int(row);
    return -1;
}

QString NoteListModel::idAt(int row) const
{
    const std::optional<NoteStore::Row> shown = rowAt(row);
    return shown ? shown->path : QString();
}

QList<int> NoteListModel::wantedRows() const
{
    return m_store.filteredRows(m_shownQuery);
}

void NoteListModel::rebuild()
{
    const QList<int> rows = wantedRows();
    QStringList paths;
    paths.reserve(rows.size());
    const QList<Note> &notes = m_store.notes();
    for (const int at : rows)
        paths.append(notes.at(at).path);
    showRows(m_shownQuery, rows, paths);
}

void NoteListModel::showRows(const QString &query, const QList<int> &rows, const QStringList &paths)
{
    beginResetModel();
    m_firstRowsOnly = false;
    m_shownQuery = query;
    m_rows = rows;
    m_paths = paths;
    endResetModel();
    rememberSelected();
}

void NoteListModel::insertShownRow(int row, int at)
{
    beginInsertRows({}, row, row);
    m_rows.insert(row, at);
    m_paths.insert(row, m_store.notes().at(at).path);
    endInsertRows();
}

void NoteListModel::removeShownRow(int row)
{
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    m_paths.removeAt(row);
    endRemoveRows();
}

void NoteListModel::notesChanged()
{
    if (std::exchange(m_movedAlready, false))
        return;
    rememberSelected(); // a reload may have changed any row
    const QList<int> wanted = wantedRows();
    // The rows' notes by path, at their places in the store's new list (-1: gone).
    QList<int> kept(m_rows.size(), -1);
    for (qsizetype row = 0; row < m_paths.size(); ++row)
        kept[row] = m_store.indexOf(m_paths.at(row));
    const qsizetype firstDifference =
        std::mismatch(kept.cbegin(), kept.cend(), wanted.cbegin(), wanted.cend()).first -
        kept.cbegin();
    const auto sameAfter = [&](qsizetype keptFrom, qsizetype wantedFrom) {
        return std::equal(kept.cbegin() + keptFrom, kept.cend(), wanted.cbegin() + wantedFrom,
                          wanted.cend());
    };
    const int row = int(firstDifference);
    // One note more or one less (a new note, a deletion): one row in or out, so that views keep
    // their scrolling. Anything else, a reload among them, rebuilds the rows.
    if (wanted.size() == kept.size() + 1 && sameAfter(row, row + 1)) {
        emit rowsAboutToChange();
        m_rows = kept;
        insertShownRow(row, wanted.at(row));
    } else if (kept.size() == wanted.size() + 1 && sameAfter(row + 1, row)) {
        emit rowsAboutToChange();
        m_rows = kept;
        removeShownRow(row);
    } else {
        rebuild();
        return;
    }
    // A reload may have changed the text of the other notes too.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
    emit rowsChanged();
}

void NoteListModel::noteMoved(const QString &path, int from, int to)
{
    // The rows still name the store's places before the move: a shown note's row holds `from`.
    const int row = rowAtPlace(from, path);
    const bool wanted = m_shownQuery.isEmpty() || m_store.matches(to, m_shownQuery);
    if (isSearching() || (row >= 0) != wanted)
        return; // notesChanged puts every row right
    m_movedAlready = true;
    // The notes between the two places moved one position towards `from`.
    const auto [low, high] = std::minmax(from, to);
    const int shift = from < to ? -1 : 1;
    const auto first = std::lower_bound(m_rows.begin(), m_rows.end(), low);
    for (auto at = first; at != m_rows.end() && *at <= high; ++at)
        *at = *at == from ? to : *at + shift;
    rememberSelected();
    if (row < 0)
        return;
    // The moved row's place among the others, which are still ascending.
    const auto begin = m_rows.cbegin();
    const auto below = [&](int at) { return at < to; };
    const auto above = std::partition_point(begin, begin + row, below);
    const int target =
        above != begin + row
            ? int(above - begin)
            : int(std::partition_point(begin + row + 1, m_rows.cend(), below) - begin) - 1;
    emit rowsAboutToChange();
    moveShownRow(row, target);
    const QModelIndex moved = index(target);
    emit dataChanged(moved, moved);
    emit rowsChanged();
}

void NoteListModel::moveShownRow(int row, int to)
{
    if (row != to) {
        beginMoveRows({}, row, row, {}, to > row ? to + 1 : to);
        m_rows.move(row, to);
        m_paths.move(row, to);
        endMoveRows();
    }
}

void NoteListModel::noteChanged(const QString &path)
{
    // With a search, an edit may take the note out of the list or bring it in.
    if (!m_shownQuery.isEmpty())
        placeEdited(path);
    // Kept up to date also while the search hides the row, which shows the note afresh when the
    // search lets it back in.
    const bool changed = shownChanged(path);
    const int row = rowOf(path);
    if (row < 0 || !changed)
        return;
    const QModelIndex at = index(row);
    emit dataChanged(at, at);
}

std::optional<NoteListModel::Shown> NoteListModel::shownOf(const QString &path) const
{
    const int at = m_store.indexOf(path);
    if (at < 0)
        return std::nullopt;
    NoteStore::Row row = m_store.row(at);
    const qint64 ms = row.modified.toMSecsSinceEpoch();
    // Floor division, so that times before 1970 fall into their own minute too.
    const qint64 minute = ms / 60000 - (ms % 60000 < 0 ? 1 : 0);
    return Shown{path, std::move(row.title), std::move(row.preview), minute};
}

void NoteListModel::rememberSelected()
{
    // Typing happens in the selected note: what its row shows now is what an edit changes.
    const std::optional<QString> &id = m_store.selectedID();
    m_shown = id ? shownOf(*id) : std::nullopt;
}

bool NoteListModel::shownChanged(const QString &path)
{
    std::optional<Shown> now = shownOf(path);
    const bool same = now && m_shown && m_shown->path == now->path &&
                      m_shown->title == now->title && m_shown->preview == now->preview &&
                      m_shown->minute == now->minute;
    m_shown = std::move(now);
    return !same;
}

void NoteListModel::placeEdited(const QString &path)
{
    // Only this note's text changed: no other row can come or go.
    const int at = m_store.indexOf(path);
    const int row = rowOf(path);
    const bool wanted = at >= 0 && m_store.matches(at, m_shownQuery);
    if (wanted == (row >= 0))
        return;
    emit rowsAboutToChange();
    if (wanted) {
        // Rows follow the store's order.
        const int place =
            int(std::lower_bound(m_rows.cbegin(), m_rows.cend(), at) - m_rows.cbegin());
        insertShownRow(place, at);
    } else {
        removeShownRow(row);
    }
    emit rowsChanged();
}

void NoteListModel::languageChanged()
{
    rememberSelected();
    // Dates and the fallback title are worded in the interface language.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

std::optional<NoteStore::Row> NoteListModel::rowAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    const int at = m_rows.at(row);
    if (at < 0 || at >= m_store.count())
        return std::nullopt;
    return m_store.row(at);
}

int NoteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant NoteListModel::data(const QModelIndex &index, int role) const
{
    const std::optional<NoteStore::Row> note = rowAt(index.row());
    if (!note || index.parent().isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // A conflict copy holds the same title as its note: the row says which one it is.
        return NoteNames::isConflictCopy(note->path)
                   ? note->title + u' ' + L(QStringLiteral("(xung đột)"))
                   : note->title;
    case TitleRole:
        return note->title;
    case ConflictRole:
        return NoteNames::isConflictCopy(note->path);
    case Qt::AccessibleDescriptionRole: {
        const QString date = RowDate::format(note->modified, Lang::shared().locale());
        const QString preview = note->preview;
        return preview.isEmpty() ? date : date + QStringLiteral("  ") + preview;
    }
    case Qt::ToolTipRole:
        // Always rich text with the title escaped: a title that looks like markup shows as written.
        return QStringLiteral("<p>%1</p>").arg(note->title.toHtmlEscaped());
    case IdRole:
        return note->path;
    case PreviewRole:
        return note->preview;
    case DateTextRole:
        return RowDate::format(note->modified, Lang::shared().locale());
    case ModifiedRole:
        return note->modified;
    default:
        return {};
    }
}

QHash<int, QByteArray> NoteListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(TitleRole, "title");
    names.insert(PreviewRole, "preview");
    names.insert(DateTextRole, "date");
    names.insert(ModifiedRole, "modified");
    names.insert(ConflictRole, "conflict");
    return names;
}
