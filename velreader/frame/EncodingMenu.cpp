/*
 * Offers detection and six fixed encodings as checkable entries, and refreshes their marks from
 * the open book each time the menu is about to show. Picking an entry runs choose(), which records
 * the encoding's name in the store under the book's key and path and then has the view reopen the
 * book. choiceFor() turns such a stored name back into a choice, with an empty name standing for
 * detection in both directions.
 */
#include "velreader/frame/EncodingMenu.h"

#include <QActionGroup>

#include "velreader/rack/BookFile.h"
#include "velreader/rack/EncodingStore.h"
#include "velreader/view/CVelReaderView.h"

namespace {

// What an entry stands for: the encoding's name, empty for detection.
QByteArray nameOf(const EncodingChoice& choice) {
    return choice ? choice->name() : QByteArray();
}

}  // namespace

EncodingMenu::EncodingMenu(CVelReaderView& view, EncodingStore& store, QWidget* parent)
    : QMenu(parent), m_view(view), m_store(store), m_pEntries(new QActionGroup(this)) {
    setObjectName(QStringLiteral("EncodingMenu"));
    addEntry(tr("自动检测"), std::nullopt);
    m_pDetect = actions().constLast();
    addSeparator();
    for (const TextEncoding::Kind kind :
         {TextEncoding::Utf8, TextEncoding::Gb18030, TextEncoding::Big5, TextEncoding::Big5Hkscs,
          TextEncoding::Utf16Le, TextEncoding::Utf16Be}) {
        addEntry(TextEncoding(kind).label(), TextEncoding(kind));
    }
    connect(this, &QMenu::aboutToShow, this, &EncodingMenu::showState);
}

void EncodingMenu::addEntry(const QString& text, const EncodingChoice& choice) {
    QAction* entry = addAction(text);
    entry->setCheckable(true);
    // The name kept here is what showState() compares with the book's current choice.
    entry->setData(nameOf(choice));
    m_pEntries->addAction(entry);
    connect(entry, &QAction::triggered, this, [this, choice] { this->choose(choice); });
}

void EncodingMenu::showState() {
    const bool open = m_view.book() != nullptr;
    const QByteArray current = open ? nameOf(m_view.bookDocument().encodingChoice()) : QByteArray();
    m_pDetect->setText(
        open ? tr("自动检测（%1）").arg(m_view.bookDocument().text().detectedEncoding().label())
             : tr("自动检测"));
    for (QAction* entry : m_pEntries->actions()) {
        entry->setEnabled(open);
        // Without a book `current` is empty, just like the detection entry's name, so `open` is
        // tested as well to leave that entry unmarked.
        entry->setChecked(open && entry->data().toByteArray() == current);
    }
}

EncodingChoice EncodingMenu::choiceFor(const QString& path) const {
    const QByteArray name = m_store.encodingFor(bookKeyOfFile(path), path);
    return name.isEmpty() ? EncodingChoice() : EncodingChoice(TextEncoding::fromName(name));
}

void EncodingMenu::choose(const EncodingChoice& choice) {
    const FileData* book = m_view.book();
    // Picking the encoding already in effect neither writes the store nor reloads the book.
    if (!book || m_view.bookDocument().encodingChoice() == choice) {
        return;
    }
    const QString path = book->path();
    m_store.setEncoding(bookKeyOfFile(path), path, nameOf(choice));
    // A failed save is reported but does not stop the change: the book is still reopened.
    if (const velmora::platform::WriteResult saved = m_store.save(); !saved) {
        emit noticeRequested(tr("编码设置保存失败，下次打开时不会使用：\n") + saved.error);
    }
    m_view.ReopenBook();
}
