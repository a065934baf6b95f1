// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/NotesView.h"

#include "lang/Lang.h"
#include "lang/Translate.h"
#include "store/NoteStore.h"
#include "ui/Icons.h"
#include "ui/LanguageMenu.h"
#include "ui/NoteList.h"
#include "ui/NoteListModel.h"
#include "ui/NoteRowDelegate.h"
#include "ui/SearchField.h"
#include "ui/Separator.h"
#include "ui/TextStyles.h"
#include "widgets/MessageBanner.h"

#include <QAction>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int viewWidth = 620;
constexpr int viewHeight = 440;
constexpr int listColumnWidth = 220;

} // namespace

NotesView::NotesView(NoteStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_model(new NoteListModel(store, this))
    , m_room(viewWidth, viewHeight)
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Exactly as large as the content: a shown banner adds its height to the 620 × 440, and the
    // view shrinks back when the banner hides.
    root->setSizeConstraint(QLayout::SetFixedSize);
    m_bannerSlot = new QVBoxLayout;
    m_bannerSlot->setContentsMargins(0, 0, 0, 0);
    root->addLayout(m_bannerSlot);
    m_banner = new MessageBanner(this);
    root->addWidget(m_banner, 0, Qt::AlignCenter);

    auto *row = new QWidget(this);
    m_columns = row;
    auto *columns = new QHBoxLayout(row);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    m_listColumn = buildListColumn();
    columns->addWidget(m_listColumn);
    columns->addWidget(Separator::make(QFrame::VLine, row));
    m_pane = new EditorPane(store, row);
    m_pane->setAutoFillBackground(true);
    m_pane->setBackgroundRole(QPalette::Base);
    columns->addWidget(m_pane, 1);
    root->addWidget(row, 0, Qt::AlignCenter);

    setTabOrder(m_search, m_list);
    setTabOrder(m_list, m_pane->editor());
    setTabOrder(m_pane->editor(), m_pane->revealButton());
    setTabOrder(m_pane->revealButton(), m_pane->deleteButton());
    setTabOrder(m_pane->deleteButton(), m_languageMenu);
    setTabOrder(m_languageMenu, m_newNote);
    m_pane->editor()->installEventFilter(this);
    // Controls that take no text: what is typed there goes to the search field (see typedAside).
    for (QWidget *control :
         std::initializer_list<QWidget *>{m_newNote, m_pane->revealButton(), m_pane->deleteButton(),
                                          m_pane->createButton(), m_languageMenu})
        control->installEventFilter(this);
    // The note being typed in went elsewhere: the next keys must not land in another note.
    connect(m_pane, &EditorPane::shownNoteGone, this,
            [this] { focusSearch(Qt::OtherFocusReason); });

    connect(m_model, &NoteListModel::modelAboutToBeReset, this, [this] { m_syncing = true; });
    connect(m_model, &NoteListModel::modelReset, this, &NotesView::listRebuilt);
    // An edit that changes what the search finds adds or removes rows; the selection stays the
    // store's, even when its row goes.
    connect(m_model, &NoteListModel::rowsAboutToChange, this, [this] { m_syncing = true; });
    connect(m_model, &NoteListModel::rowsChanged, this, &NotesView::listRebuilt);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &NotesView::selectionFromList);
    connect(&m_store, &NoteStore::selectedIDChanged, this, &NotesView::selectionFromStore);
    connect(&m_store, &NoteStore::messageChanged, this, &NotesView::showMessageIfAny);
    connect(&m_store, &NoteStore::saveFinished, this, &NotesView::showSaveState);
    connect(&m_store, &NoteStore::notesChanged, this, &NotesView::showSaveState);
    // Only closing writes: the banner never sets a message.
    connect(m_banner, &MessageBanner::dismissed, &m_store, &NoteStore::clearMessage);
    connect(&Lang::shared(), &Lang::choiceChanged, this, &NotesView::retranslate);

    retranslate();
    selectionFromStore();
    updateEmptyState();
    showMessageIfAny();
}

QWidget *NotesView::buildListColumn()
{
    auto *column = new QWidget(this);
    column->setFixedWidth(listColumnWidth);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(10, 10, 10, 10);
    header->setSpacing(6);
    m_search = new SearchField(column);
    m_search->setClearButtonEnabled(true);
    m_search->installEventFilter(this);
    connect(m_search, &SearchField::queryChanged, m_model, &NoteListModel::setQuery);
    header->addWidget(m_search, 1);
    m_newNote = new QToolButton(column);
    Icons::follow(m_newNote, Icons::newNote);
    m_newNote->setIconSize({16, 16});
    m_newNote->setAutoRaise(true);
    connect(m_newNote, &QToolButton::clicked, this, &NotesView::createNote);
    // An action rather than the button's own shortcut, which clicks only after an animation;
    // bound to the view so that it works wherever the focus is inside it.
    auto *shortcut = new QAction(this);
    shortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    shortcut->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QAction::triggered, this, &NotesView::createNote);
    addAction(shortcut);
    auto *find = new QAction(this);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QAction::triggered, this, [this] { focusSearch(Qt::ShortcutFocusReason); });
    addAction(find);
    header->addWidget(m_newNote);
    stack->addLayout(header);

    // The empty-state text lies over the list, centred.
    auto *listArea = new QGridLayout;
    listArea->setContentsMargins(0, 0, 0, 0);
    m_list = new NoteList(column);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new NoteRowDelegate(m_list));
    m_list->setUniformItemSizes(true); // 10,000 rows lay out without measuring each one
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->viewport()->setBackgroundRole(QPalette::Window);
    m_list->installEventFilter(this);
    listArea->addWidget(m_list, 0, 0);
    m_empty = new QLabel(column);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    TextStyles::makeSecondary(m_empty);
    listArea->addWidget(m_empty, 0, 0, Qt::AlignCenter);
    m_empty->raise();
    stack->addLayout(listArea, 1);

    stack->addWidget(Separator::make(QFrame::HLine, column));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(10, 6, 10, 6);
    m_languageMenu = new LanguageMenu(column);
    footer->addWidget(m_languageMenu);
    footer->addStretch(1);
    // Says that some text is only in memory, for as long as that lasts: the message about the
    // failed save may have been closed long ago.
    m_unsaved = new QLabel(column);
    m_unsaved->setFont(TextStyles::caption(m_unsaved->font()));
    TextStyles::makeSecondary(m_unsaved);
    m_unsaved->hide();
    footer->addWidget(m_unsaved);
    stack->addLayout(footer);
    return column;
}

void NotesView::setTopBanner(QWidget *banner, Qt::Alignment alignment)
{
    m_bannerSlot->addWidget(banner, 0, alignment);
}

void NotesView::setRevealer(EditorPane::Revealer revealer)
{
    m_pane->setRevealer(std::move(revealer));
}

void NotesView::fitInto(QSize available)
{
    const int banner = m_bannerSlot->sizeHint().height();
    const QSize room(available.width(), available.height() - banner);
    // Below this the list and editor would be unusable anyway: let the screen cut the rest.
    const QSize smallest(listColumnWidth + 100, 200);
    m_room = QSize(viewWidth, viewHeight).boundedTo(room).expandedTo(smallest);
    layOutColumns();
}

void NotesView::layOutColumns()
{
    int banner = 0;
    if (m_store.message()) {
        // Room for a few lines of text at most, and never all of the room.
        banner = qMin(m_banner->heightAt(m_room.width()), m_room.height() / 2);
        m_banner->setFixedSize(m_room.width(), banner);
    }
    m_columns->setFixedSize(m_room.width(), m_room.height() - banner);
}

void NotesView::retranslate()
{
    setLocale(Lang::shared().locale());
    const QString prompt = L(QStringLiteral("Tìm ghi chú"));
    m_search->setPlaceholderText(prompt);
    m_search->setAccessibleName(prompt);
    const QString newNote = L(QStringLiteral("Ghi chú mới (Ctrl+N)"));
    m_newNote->setToolTip(newNote);
    m_newNote->setAccessibleName(newNote);
    m_list->setAccessibleName(L(QStringLiteral("Ghi chú")));
    m_banner->setCloseText(L(QStringLiteral("Đóng")));
    updateEmptyState();
    showSaveState();
}

void NotesView::showSaveState()
{
    const std::optional<QString> failure = m_store.saveFailure();
    m_unsaved->setText(L(QStringLiteral("Chưa lưu")));
    m_unsaved->setToolTip(failure ? L(QStringLiteral("Không lưu được ghi chú: %@"), *failure)
                                  : QString());
    m_unsaved->setVisible(failure.has_value());
}

void NotesView::createNote()
{
    m_pane->createNote();
    m_search->clearSearch();
}

void NotesView::updateEmptyState()
{
    // Chosen on whether anything at all was typed: a query of spaces finds "nothing". A missing
    // folder is said here too, as its message may have been closed or never shown.
    if (m_store.folderMissing())
        m_empty->setText(L(QStringLiteral("Không tìm thấy thư mục ghi chú")));
    else
        m_empty->setText(m_model->query().isEmpty() ? L(QStringLiteral("Chưa có ghi chú"))
                                                    : L(QStringLiteral("Không tìm thấy")));
    m_empty->setVisible(m_model->rowCount() == 0);
}

void NotesView::listRebuilt()
{
    m_syncing = false;
    selectionFromStore();
    updateEmptyState();
}

void NotesView::selectionFromStore()
{
    const std::optional<QString> &id = m_store.selectedID();
    const int row = id ? m_model->rowOf(*id) : -1;
    m_syncing = true;
    if (row >= 0) {
        const QModelIndex index = m_model->index(row);
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_scrollWhenShown = !isVisible();
        if (!m_scrollWhenShown)
            m_list->scrollTo(index);
    } else {
        // The search hides the selected note (or there is none): no highlight, selection kept.
        m_list->selectionModel()->clear();
    }
    m_syncing = false;
}

void NotesView::selectionFromList()
{
    if (m_syncing)
        return;
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    if (rows.isEmpty())
        m_store.setSelectedID(std::nullopt);
    else
        m_store.setSelectedID(m_model->idAt(rows.first().row()));
}

void NotesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (std::exchange(m_scrollWhenShown, false) && m_list->currentIndex().isValid())
        m_list->scrollTo(m_list->currentIndex());
}

void NotesView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The popup closed: a pending delete confirmation goes with it and counts as cancelled. The
    // message banner stays until the message is read.
    m_pane->cancelConfirmation();
    closeHistory(false); // the next opening shows the list again
    // A new note left empty goes with the popup.
    m_store.dropUntouchedNew();
}

void NotesView::showMessageIfAny()
{
    // Shown whether or not the view is: the message is there at the next opening too.
    const std::optional<QString> &message = m_store.message();
    if (message)
        m_banner->setText(*message);
    // Sized before it shows, which lays the view out at once: the view keeps its size, without
    // a moment at the banner's unfixed size. Showing a child moves no focus.
    layOutColumns();
    m_banner->setVisible(message.has_value());
}
