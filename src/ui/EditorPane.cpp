// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/EditorPane.h"

#include "lang/Lang.h"
#include "lang/Translate.h"
#include "store/NoteStore.h"
#include "ui/Icons.h"
#include "ui/OutsideChange.h"
#include "ui/Separator.h"
#include "ui/TextStyles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

#include <utility>

namespace {

QToolButton *iconButton(const char *symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    Icons::follow(button, symbol);
    button->setAutoRaise(true);
    button->setIconSize({16, 16});
    return button;
}

} // namespace

EditorPane::EditorPane(NoteStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
{
    m_stack = new QStackedLayout(this);
    m_editorForm = buildEditorForm();
    m_placeholder = buildPlaceholder();
    m_stack->addWidget(m_editorForm);
    m_stack->addWidget(m_placeholder);

    connect(&m_store, &NoteStore::notesChanged, this, &EditorPane::refresh);
    connect(&m_store, &NoteStore::selectedIDChanged, this, &EditorPane::refresh);
    connect(&m_store, &NoteStore::noteChanged, this, &EditorPane::storeNoteChanged);
    connect(&Lang::shared(), &Lang::choiceChanged, this, &EditorPane::retranslate);
    retranslate();
    refresh();
}

QWidget *EditorPane::buildEditorForm()
{
    auto *form = new QWidget(this);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_editor = new QPlainTextEdit(form);
    QFont font = m_editor->font();
    font.setPointSizeF(14);
    m_editor->setFont(font);
    m_editor->setFrameShape(QFrame::NoFrame);
    // No background of its own: the pane shows through.
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_editor->setPalette(palette);
    connect(m_editor->document(), &QTextDocument::contentsChange, this,
            &EditorPane::documentChanged);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &EditorPane::editorTextChanged);
    m_tooLarge = new QLabel(form);
    m_tooLarge->setWordWrap(true);
    m_tooLarge->setTextFormat(Qt::PlainText);
    m_tooLarge->setContentsMargins(12, 8, 12, 0);
    m_tooLarge->hide();
    column->addWidget(m_tooLarge);
    auto *editorBox = new QVBoxLayout;
    editorBox->setContentsMargins(8, 8, 8, 8);
    editorBox->addWidget(m_editor);
    column->addLayout(editorBox, 1);

    column->addWidget(Separator::make(QFrame::HLine, form));

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    m_wordCount = new QLabel(form);
    m_wordCount->setFont(TextStyles::caption(m_wordCount->font()));
    TextStyles::makeSecondary(m_wordCount);
    bar->addWidget(m_wordCount);
    bar->addStretch(1);
    m_reveal = iconButton(Icons::folder, form);
    connect(m_reveal, &QToolButton::clicked, this, [this] {
        if (!m_shownID.isEmpty() && m_revealer)
            m_revealer(m_shownID);
    });
    bar->addWidget(m_reveal);
    m_history = iconButton(Icons::history, form);
    connect(m_history, &QToolButton::clicked, this, &EditorPane::historyRequested);
    m_history->hide(); // until the view has a history to show
    bar->addWidget(m_history);
    m_delete = iconButton(Icons::trash, form);
    connect(m_delete, &QToolButton::clicked, this, &EditorPane::confirmDeletion);
    bar->addWidget(m_delete);
    column->addLayout(bar);
    return form;
}

QWidget *EditorPane::buildPlaceholder()
{
    auto *placeholder = new QWidget(this);
    auto *column = new QVBoxLayout(placeholder);
    column->setSpacing(10);
    column->addStretch(1);
    auto *symbol = new QLabel(placeholder);
    Icons::follow(symbol, Icons::note, 40);
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    m_create = new QPushButton(placeholder);
    connect(m_create, &QPushButton::clicked, this, &EditorPane::createNote);
    column->addWidget(m_create, 0, Qt::AlignHCenter);
    // A new note could not be written while the folder is away (a drive not mounted): say so
    // instead of offering a button that always fails.
    m_folderMissing = new QLabel(placeholder);
    m_folderMissing->setWordWrap(true);
    m_folderMissing->setAlignment(Qt::AlignCenter);
    m_folderMissing->setContentsMargins(20, 0, 20, 0);
    TextStyles::makeSecondary(m_folderMissing);
    column->addWidget(m_folderMissing);
    column->addStretch(1);
    return placeholder;
}

bool EditorPane::showsEditor() const
{
    return m_stack->currentWidget() == m_editorForm;
}

void EditorPane::retranslate()
{
    m_editor->setAccessibleName(L(QStringLiteral("Nội dung ghi chú")));
    const QString reveal = L(QStringLiteral("Hiện file trong trình quản lý file"));
    m_reveal->setToolTip(reveal);
    m_reveal->setAccessibleName(reveal);
    const QString remove = L(QStringLiteral("Xoá ghi chú"));
    const QString history = L(QStringLiteral("Lịch sử ghi chú (Ctrl+Shift+H)"));
    m_history->setToolTip(history);
    m_history->setAccessibleName(history);
    m_delete->setToolTip(remove);
    m_delete->setAccessibleName(remove);
    m_create->setText(L(QStringLiteral("Tạo ghi chú mới")));
    m_folderMissing->setText(L(QStringLiteral(
        "Không tìm thấy thư mục ghi chú nên chưa tạo được ghi chú mới. Hãy gắn lại ổ đĩa hoặc "
        "chọn thư mục khác bằng “Đổi thư mục lưu ghi chú…”.")));
    m_wordCount->setText(LN(QStringLiteral("%d từ"), m_words));
    showTooLargeText();
}

void EditorPane::showTooLargeText()
{
    m_tooLarge->setText(L(QStringLiteral(
        "Ghi chú này quá lớn để sửa trong Quillon. Ở đây chỉ hiện phần đầu để đọc, và Quillon "
        "không ghi gì vào file. Hãy mở file bằng một trình soạn thảo khác để sửa.")));
}

const Note *EditorPane::selectedNote() const
{
    const std::optional<QString> &id = m_store.selectedID();
    if (!id)
        return nullptr;
    // All notes, not only those the search shows: a hidden selection stays in the editor.
    return m_store.note(*id);
}

void EditorPane::setEditLimit(qsizetype characters)
{
    m_editLimit = characters;
    refresh();
}

void EditorPane::refresh()
{
    present(selectedNote());
}

void EditorPane::present(const Note *note)
{
    // Where typing goes: the focus widget of the window, also while it is hidden (it gets the
    // keyboard again when the window opens).
    const QWidget *focus = window()->focusWidget();
    const bool hadKeyboard = focus && (focus == m_editorForm || m_editorForm->isAncestorOf(focus));
    // The shown note is gone from the store (deleted or renamed elsewhere, or dropped): the
    // keyboard must not carry on into whatever shows next, unless that is the conflict copy
    // holding the very text the user was typing.
    const bool shownGone = !m_shownID.isEmpty() && m_store.indexOf(m_shownID) < 0 &&
                           !(note && m_store.isConflictCopyOf(note->id(), m_shownID));
    showNote(note);
    if (hadKeyboard && shownGone)
        emit shownNoteGone();
}

void EditorPane::showNote(const Note *note)
{
    if (!note) {
        m_shownID.clear();
        const bool missing = m_store.folderMissing();
        m_create->setVisible(!missing);
        m_folderMissing->setVisible(missing);
        m_stack->setCurrentWidget(m_placeholder);
        return;
    }
    if (note->text.size() > m_editLimit) {
        presentReadOnly(note);
        return;
    }
    const bool wasReadOnly = std::exchange(m_readOnly, false);
    if (wasReadOnly) {
        m_readOnlyText.clear();
        m_editor->setReadOnly(false);
        m_tooLarge->hide();
        m_wordCount->show();
    }
    // The same document (cursor, undo) only for the same note with the same text, or for the
    // conflict copy just made from the shown note, which holds exactly what the editor shows:
    // the user keeps typing where they were. Any other note, even one with the same text,
    // starts a fresh undo history, so that undoing never reaches into another note.
    const bool sameNote = note->id() == m_shownID;
    const bool sameText = m_source.size() == note->text.size() && m_source.text() == note->text;
    const bool keep =
        !wasReadOnly && sameText && (sameNote || m_store.isConflictCopyOf(note->id(), m_shownID));
    if (!keep && sameNote && !wasReadOnly) {
        followOutsideChange(note->text);
    } else if (!keep) {
        m_loading = true;
        m_editor->setPlainText(note->text);
        m_source.reset(note->text);
        m_loading = false;
    }
    m_shownID = note->id();
    showWordCount();
    m_stack->setCurrentWidget(m_editorForm);
}

void EditorPane::followOutsideChange(const QString &text)
{
    // Only the span that differs is replaced, as one step of the undo history: the cursor (and
    // a selection) keeps its place in the text around it, the end when it was at the end, and
    // the user's own steps can still be undone.
    NoteText incoming;
    incoming.reset(text);
    const OutsideChange change = OutsideChange::between(m_source.raw(), incoming.raw());
    QTextDocument *document = m_editor->document();
    // A word the input method is still composing lives in the layout of the cursor's block,
    // not in the text: it is put back where the cursor is afterwards.
    const QTextBlock composing = m_editor->textCursor().block();
    const QString preedit = composing.layout() ? composing.layout()->preeditAreaText() : QString();

    const QTextCursor before = m_editor->textCursor();
    const int anchor = int(change.map(before.anchor()));
    const int position = int(change.map(before.position()));

    m_loading = true;
    QTextCursor edit(document);
    edit.beginEditBlock();
    edit.setPosition(int(change.from));
    edit.setPosition(int(change.from + change.removed), QTextCursor::KeepAnchor);
    edit.insertText(incoming.raw().mid(change.from, change.added));
    edit.endEditBlock();
    m_source = std::move(incoming);
    if (m_editor->textCursor().anchor() != anchor ||
        m_editor->textCursor().position() != position) {
        QTextCursor mapped = m_editor->textCursor();
        mapped.setPosition(anchor);
        mapped.setPosition(position, QTextCursor::KeepAnchor);
        m_editor->setTextCursor(mapped);
    }
    if (!preedit.isEmpty()) {
        const QTextCursor cursor = m_editor->textCursor();
        const QTextBlock block = cursor.block();
        block.layout()->setPreeditArea(cursor.position() - block.position(), preedit);
        document->markContentsDirty(block.position(), block.length());
    }
    m_loading = false;
}

void EditorPane::presentReadOnly(const Note *note)
{
    const QString &text = note->text;
    const bool same = m_readOnly && note->id() == m_shownID &&
                      (m_readOnlyText.constData() == text.constData() || m_readOnlyText == text);
    if (!same) {
        // Whole lines up to the limit, never half a surrogate pair.
        qsizetype shown = qMax<qsizetype>(m_editLimit, 1);
        const qsizetype lineEnd = text.lastIndexOf(u'\n', shown - 1);
        if (lineEnd > 0)
            shown = lineEnd + 1;
        else if (text.at(shown - 1).isHighSurrogate())
            --shown;
        m_loading = true;
        m_editor->setReadOnly(true);
        m_editor->setPlainText(text.left(shown));
        m_source.reset({});
        m_loading = false;
    }
    m_readOnly = true;
    m_readOnlyText = text;
    m_shownID = note->id();
    // Counting the words of the whole note would freeze the window as long as laying it out.
    m_wordCount->hide();
    m_tooLarge->show();
    m_stack->setCurrentWidget(m_editorForm);
}

void EditorPane::documentChanged(int position, int removed, int added)
{
    if (m_loading || m_readOnly)
        return;
    m_source.apply(position, removed, added, *m_editor->document());
}

void EditorPane::editorTextChanged()
{
    if (m_loading || m_readOnly)
        return;
    // A change of format alone, or an edit that undid itself inside one change: nothing to save.
    if (!m_source.takeChanged() || m_shownID.isEmpty())
        return;
    m_updating = true;
    // The text stays here until the store needs it (m_source is not reset before the store took
    // it: every switch of note goes through the store, which takes it first), so that a
    // keystroke in a long note neither copies the note nor moves the text after the cursor.
    m_store.typed(m_shownID, m_source);
    m_updating = false;
    showWordCount();
}

void EditorPane::storeNoteChanged(const QString &path)
{
    // The change came from this editor: its text is already the note's, and setting it again
    // would lose the cursor, the selection and the undo history.
    if (m_updating || path != m_shownID)
        return;
    present(selectedNote());
}

EditorPane::~EditorPane()
{
    m_store.takeTyped();
}

void EditorPane::showWordCount()
{
    m_words = m_source.words();
    m_wordCount->setText(LN(QStringLiteral("%d từ"), m_words));
}

void EditorPane::createNote()
{
    // Left empty, it goes again: new notes made and never used do not pile up.
    m_store.create({}, NoteStore::Keep::OnceTyped);
    if (showsEditor())
        m_editor->setFocus(Qt::OtherFocusReason);
}

void EditorPane::cancelConfirmation()
{
    if (m_confirmation)
        m_confirmation->reject();
}

void EditorPane::confirmDeletion()
{
    const Note *note = selectedNote();
    if (!note || m_confirmation)
        return;
    const QString path = note->id();
    const QString question = L(QStringLiteral("Xoá ghi chú “%@”?"), note->title());
    auto *box =
        new QMessageBox(QMessageBox::Warning, question, question, QMessageBox::NoButton, this);
    box->setTextFormat(Qt::PlainText); // a title is the user's text, never markup
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *trash =
        box->addButton(L(QStringLiteral("Chuyển vào Thùng rác")), QMessageBox::DestructiveRole);
    QPushButton *cancel = box->addButton(L(QStringLiteral("Huỷ")), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    m_confirmation = box;
    connect(box, &QMessageBox::finished, this, [this, box, trash, path] {
        const bool confirmed = box->clickedButton() == trash;
        m_confirmation = nullptr;
        if (confirmed)
            m_store.deleteNote(path);
    });
    box->open();
}
