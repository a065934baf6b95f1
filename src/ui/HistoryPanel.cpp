// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/HistoryPanel.h"

#include "lang/Lang.h"
#include "lang/Translate.h"
#include "ui/RowDate.h"
#include "ui/TextStyles.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Fills a list with a note's stored versions and then the folder's deleted notes, previews the
// current row's text, and emits that text when it is to be restored. Each row carries its
// version's file and time and a deleted flag as item data, and the text is read from the history
// whenever a row is previewed or restored. Message and heading rows carry no file, which is how
// the preview and restore steps tell them from real versions. Showing a note rebuilds the list
// before a row is chosen.
enum Role { FileRole = Qt::UserRole, TimeRole, DeletedRole };

// Below 1024 the count itself is worded; from there on it is divided by 1024 with one decimal in
// the interface locale, so 1536 gives 1.5 KB.
QString sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return LN(QStringLiteral("%d byte"), bytes);
    return L(QStringLiteral("%@ KB"),
             Lang::shared().locale().toString(double(bytes) / 1024, 'f', 1));
}

// Rebuilds only the file and the time, which is what a row stores; size and first line stay unset,
// so the result serves for reading the text and not for addRow.
NoteHistory::Version versionOf(const QListWidgetItem &item)
{
    NoteHistory::Version version;
    version.file = item.data(FileRole).toString();
    version.time = item.data(TimeRole).toDateTime();
    return version;
}

} // namespace

HistoryPanel::HistoryPanel(std::shared_ptr<NoteHistory> history, QWidget *parent)
    : QWidget(parent)
    , m_history(std::move(history))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    m_title = new QLabel(this);
    m_title->setFont(TextStyles::caption(m_title->font()));
    TextStyles::makeSecondary(m_title);
    column->addWidget(m_title);
    m_list = new QListWidget(this);
    m_list->setWordWrap(false);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The focused child gets key presses before the panel does, so Return and Escape are caught
    // here and on the preview ahead of their own key handling.
    m_list->installEventFilter(this);
    column->addWidget(m_list, 2);
    m_preview = new QPlainTextEdit(this);
    m_preview->setReadOnly(true);
    m_preview->installEventFilter(this);
    column->addWidget(m_preview, 3);
    auto *buttons = new QHBoxLayout;
    m_close = new QPushButton(this);
    m_restore = new QPushButton(this);
    m_restore->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    buttons->addWidget(m_restore);
    column->addLayout(buttons);

    connect(m_list, &QListWidget::currentRowChanged, this, &HistoryPanel::chosen);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &HistoryPanel::restoreChosen);
    connect(m_restore, &QPushButton::clicked, this, &HistoryPanel::restoreChosen);
    connect(m_close, &QPushButton::clicked, this, &HistoryPanel::closeRequested);
    connect(&Lang::shared(), &Lang::choiceChanged, this, &HistoryPanel::retranslate);
    retranslate();
}

void HistoryPanel::retranslate()
{
    m_title->setText(L(QStringLiteral("Lịch sử ghi chú")));
    m_list->setAccessibleName(L(QStringLiteral("Các bản trước của ghi chú")));
    m_preview->setAccessibleName(L(QStringLiteral("Bản đã chọn")));
    m_restore->setText(L(QStringLiteral("Khôi phục")));
    m_close->setText(L(QStringLiteral("Đóng")));
    // Dates, sizes and message rows were worded when the rows were made, so a visible list has to
    // be built again; this also puts the choice back on its starting row. During construction the
    // panel is not yet visible and nothing is listed.
    if (isVisible())
        showFor(m_path, m_folder);
}

// The deleted flag does not change how the row looks; it decides which signal restoreChosen emits.
void HistoryPanel::addRow(const NoteHistory::Version &version, bool deleted)
{
    const QString line =
        version.firstLine.isEmpty() ? L(QStringLiteral("(không có chữ)")) : version.firstLine;
    // Two lines, as in the note list: when and how large, then how it begins.
    auto *item =
        new QListWidgetItem(RowDate::format(version.time.toLocalTime(), Lang::shared().locale()) +
                            QStringLiteral(" · ") + sizeText(version.size) + u'\n' + line);
    item->setData(FileRole, version.file);
    item->setData(TimeRole, version.time);
    item->setData(DeletedRole, deleted);
    m_list->addItem(item);
}

void HistoryPanel::showFor(const QString &path, const QString &folder)
{
    m_path = path;
    m_folder = folder;
    m_list->clear();
    const QList<NoteHistory::Version> versions =
        path.isEmpty() ? QList<NoteHistory::Version>() : m_history->versions(path);
    for (const NoteHistory::Version &version : versions)
        addRow(version, false);
    if (versions.isEmpty()) {
        auto *none = new QListWidgetItem(L(QStringLiteral("Chưa có bản trước nào")));
        // Without flags the row can be neither selected nor enabled.
        none->setFlags(Qt::NoItemFlags);
        m_list->addItem(none);
    }
    const QList<NoteHistory::Deleted> deleted = m_history->recentlyDeleted(folder);
    if (!deleted.isEmpty()) {
        auto *header = new QListWidgetItem(L(QStringLiteral("Đã xoá gần đây")));
        header->setFlags(Qt::NoItemFlags);
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
        m_list->addItem(header);
        for (const NoteHistory::Deleted &note : deleted)
            addRow(note.last, true);
    }
    // With no versions but some deleted notes, row 0 is the message and row 1 the heading, so the
    // first deleted note is row 2. Otherwise row 0 is the first version, or the message alone,
    // which leaves Restore disabled.
    m_list->setCurrentRow(versions.isEmpty() && !deleted.isEmpty() ? 2 : 0);
    chosen();
}

void HistoryPanel::chosen()
{
    const QListWidgetItem *item = m_list->currentItem();
    const bool real = item && !item->data(FileRole).toString().isEmpty();
    m_restore->setEnabled(real);
    if (!real) {
        m_preview->clear();
        return;
    }
    m_preview->setPlainText(
        NoteHistory::read(versionOf(*item)).value_or(L(QStringLiteral("Không đọc được bản này."))));
}

void HistoryPanel::restoreChosen()
{
    const QListWidgetItem *item = m_list->currentItem();
    // Return reaches this method without going through the button, so its disabled state does not
    // keep message rows out.
    if (!item || item->data(FileRole).toString().isEmpty())
        return;
    // Read again instead of taken from the preview, which may be showing the could-not-read
    // message; a failed read emits nothing.
    const std::optional<QString> text = NoteHistory::read(versionOf(*item));
    if (!text)
        return;
    if (item->data(DeletedRole).toBool())
        emit bringBack(*text);
    else
        emit restoreVersion(*text);
}

void HistoryPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        emit closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool HistoryPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad arrives with the keypad modifier; combinations with Ctrl, Shift
        // or Alt pass through to the child.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Escape) {
                emit closeRequested();
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                restoreChosen();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
