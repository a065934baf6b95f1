#include "ui/NoteListModel.h"

#include "lang/Lang.h"
#include "store/NoteStore.h"
#include "ui/RowDate.h"

NoteListModel::NoteListModel(NoteStore &store, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
{
    connect(&m_store, &NoteStore::notesChanged, this, &NoteListModel::rebuild);
    connect(&m_store, &NoteStore::noteChanged, this, &NoteListModel::noteChanged);
    connect(&Lang::shared(), &Lang::choiceChanged, this, &NoteListModel::languageChanged);
    rebuild();
}

void NoteListModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    rebuild();
}

QString NoteListModel::idAt(int row) const
{
    const Note *note = noteAt(row);
    return note ? note->path : QString();
}

void NoteListModel::rebuild()
{
    const QList<Note> shown = m_store.filtered(m_query);
    beginResetModel();
    m_rows.clear();
    m_rowOf.clear();
    m_rows.reserve(shown.size());
    m_rowOf.reserve(shown.size());
    for (const Note &note : shown) {
        const int at = m_store.indexOf(note.path);
        if (at < 0)
            continue;
        m_rowOf.insert(note.path, int(m_rows.size()));
        m_rows.append(at);
    }
    endResetModel();
}

void NoteListModel::noteChanged(const QString &path)
{
    // With a search, an edit may take the note out of the list or bring it in.
    if (!m_query.isEmpty())
        refilter();
    const int row = rowOf(path);
    if (row < 0)
        return;
    const QModelIndex at = index(row);
    emit dataChanged(at, at);
}

void NoteListModel::refilter()
{
    QList<int> wanted;
    for (const Note &note : m_store.filtered(m_query)) {
        const int at = m_store.indexOf(note.path);
        if (at >= 0)
            wanted.append(at);
    }
    if (wanted == m_rows)
        return;
    // Both lists follow the store's order: walk them together, removing the rows that went and
    // inserting those that came, so that views keep their selection and scrolling.
    emit rowsAboutToChange();
    int row = 0;
    qsizetype next = 0;
    while (row < m_rows.size() || next < wanted.size()) {
        if (next < wanted.size() && row < m_rows.size() && m_rows.at(row) == wanted.at(next)) {
            ++row;
            ++next;
        } else if (next >= wanted.size() || (row < m_rows.size() && m_rows.at(row) < wanted.at(next))) {
            beginRemoveRows({}, row, row);
            m_rows.removeAt(row);
            reindex();
            endRemoveRows();
        } else {
            beginInsertRows({}, row, row);
            m_rows.insert(row, wanted.at(next));
            reindex();
            endInsertRows();
            ++row;
            ++next;
        }
    }
    emit rowsChanged();
}

void NoteListModel::reindex()
{
    m_rowOf.clear();
    const QList<Note> &notes = m_store.notes();
    for (int row = 0; row < m_rows.size(); ++row)
        m_rowOf.insert(notes.at(m_rows.at(row)).path, row);
}

void NoteListModel::languageChanged()
{
    // Dates and the fallback title are worded in the interface language.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

const Note *NoteListModel::noteAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    const int at = m_rows.at(row);
    const QList<Note> &notes = m_store.notes();
    return at < notes.size() ? &notes.at(at) : nullptr;
}

int NoteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant NoteListModel::data(const QModelIndex &index, int role) const
{
    const Note *note = noteAt(index.row());
    if (!note || index.parent().isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case TitleRole:
        return note->title();
    case Qt::AccessibleDescriptionRole: {
        const QString date = RowDate::format(note->modified, Lang::shared().locale());
        const QString preview = note->preview();
        return preview.isEmpty() ? date : date + QStringLiteral("  ") + preview;
    }
    case Qt::ToolTipRole:
        // Always rich text with the title escaped: a title that looks like markup shows as written.
        return QStringLiteral("<p>%1</p>").arg(note->title().toHtmlEscaped());
    case IdRole:
        return note->path;
    case PreviewRole:
        return note->preview();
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
    return names;
}
