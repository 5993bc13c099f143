/*
 * Runs a text editor that mixes typed text with pictures known by their file path. A paste ends in
 * pasteMimeData, which saves a clipboard image as a JPEG file, reduces HTML to text plus local
 * pictures, and takes the rest as plain text. insertImage(path) puts a blank into the document at
 * once and asks PeerImageReader for the pixels; showDecoded later swaps in the scaled picture or
 * takes the blank out. The path ties the document resource, the image format and the decoded
 * result together. getRichTextParts and toRichText read the content back out, and dropped files
 * leave only as a signal.
 */
#include "CHVRichEdit.h"

#include "HVUiHelper.h"
#include "PeerImageReader.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPair>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextFrame>
#include <QUrl>
#include <QUuid>
#include <QVector>

#include <memory>

namespace {

// Side in pixels of the square a picture is fitted into, and of the blank that stands in for it
// before decoding.
constexpr int kImageSide = 120;
// Marks an image whose picture the reader is still decoding.
constexpr int kPendingProperty = QTextFormat::UserProperty + 1;
// QTextDocument stores a soft line break (Shift+Enter) as this character inside one block, not as
// a new block.
const QChar kLineSeparator(0x2028);

// Makes soft breaks look like block breaks in the extracted text, so a part uses '\n' for both.
QString withLineFeeds(QString text)
{
    return text.replace(kLineSeparator, QLatin1Char('\n'));
}

QSize fittedSize(const QSize& size)
{
    return GetImageScaleSize(QSize(kImageSide, kImageSide), size);
}

// Whether the file starts as a picture the reader decodes: a few bytes read.
bool isRasterPicture(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && !PeerImageReader::rasterFormat(&file).isEmpty();
}

// The local file behind an image source of pasted HTML, or an empty string
// when the source is not a local file that loads as an image.
QString localImageFile(const QString& source)
{
    const QUrl url(source);
    QString path;
    if (url.isLocalFile())
        path = url.toLocalFile();
    else if (url.scheme().isEmpty() && QFileInfo(source).isAbsolute())
        path = source;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    return isRasterPicture(path) ? path : QString();
}

} // namespace

CHVRichEdit::CHVRichEdit(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptDrops(true);
    // With this policy QTextEdit's own menu stays away and the request arrives through the signal
    // connected below.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &CHVRichEdit::on_customContextMenuRequested);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Returns an empty string when the folder could not be created, so callers must test for that.
// Paths inside it are good only while the program runs.
QString CHVRichEdit::pasteFolder()
{
    // Created on first use with mode 0700, removed at exit.
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quorvel-paste-XXXXXX"));
        return dir;
    }();
    return folder->isValid() ? folder->path() : QString();
}

// Collects text across blocks in one buffer and flushes it as a part whenever an image comes up,
// so neighbouring lines form a single text part. The blocks "a", "" and "b" give "a\n\nb": one
// line feed from the empty block and one from the start of "b".
QList<HVTextPart> CHVRichEdit::getRichTextParts() const
{
    QList<HVTextPart> parts;
    QString text;
    bool firstText = true;
    for (QTextFrame::iterator it = document()->rootFrame()->begin(); !it.atEnd(); ++it) {
        const QTextBlock block = it.currentBlock();
        // The frame iterator gives an invalid block where a child frame, such as a table, sits;
        // its content is passed over.
        if (!block.isValid())
            continue;
        if (block.begin().atEnd()) {
            // An empty block has no fragments, so the loop below would never record it. With
            // firstText still true, the blocks "" and "b" give "\nb", without a second line feed.
            text += QLatin1Char('\n');
            continue;
        }
        bool blockStart = true;
        for (QTextBlock::iterator fit = block.begin(); !fit.atEnd(); ++fit) {
            const QTextFragment fragment = fit.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() == QTextFormat::NoObject) {
                // A new line starts only with a new block: fragments of one
                // line that differ in format stay on that line.
                if (blockStart && !firstText && !text.isEmpty())
                    text += QLatin1Char('\n');
                text += fragment.text();
                firstText = false;
                blockStart = false;
            } else if (format.isImageFormat()) {
                // Flushing before the image keeps the parts in document order, and the test keeps
                // empty text parts out. As the buffer is then empty, text in the block after an
                // image starts without a line feed.
                if (!text.isEmpty()) {
                    parts << HVTextPart(HVTextPart::Text, withLineFeeds(text));
                    text.clear();
                }
                // Equal images side by side share one fragment.
                const QString name = format.toImageFormat().name();
                for (int i = 0; i < fragment.length(); ++i)
                    parts << HVTextPart(HVTextPart::Image, name);
                blockStart = false;
            }
        }
    }
    if (!text.isEmpty())
        parts << HVTextPart(HVTextPart::Text, withLineFeeds(text));
    return parts;
}

// Walks the document as getRichTextParts does but writes a flat string: "hi" followed by two
// copies of image p becomes "hi/i[p]/i[p]". Blocks follow each other directly, with nothing
// written between them.
QString CHVRichEdit::toRichText() const
{
    QString out;
    for (QTextFrame::iterator it = document()->rootFrame()->begin(); !it.atEnd(); ++it) {
        const QTextBlock block = it.currentBlock();
        if (!block.isValid())
            continue;
        for (QTextBlock::iterator fit = block.begin(); !fit.atEnd(); ++fit) {
            const QTextFragment fragment = fit.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                const QString name = format.toImageFormat().name();
                for (int i = 0; i < fragment.length(); ++i)
                    out += QStringLiteral("/i[") + name + QLatin1Char(']');
            } else if (format.objectType() == QTextFormat::NoObject) {
                out += fragment.text();
            }
        }
    }
    return out;
}

void CHVRichEdit::insertImage(const QString& path)
{
    // A path refused here leaves the document untouched. The check reads only the file's start, so
    // a picture that passes can still be refused by the reader later on.
    if (path.isEmpty() || !QFileInfo(path).isFile() || !isRasterPicture(path))
        return;
    // Pasted pictures are often a peer's: the reader decodes them, within its
    // limits and off the GUI thread. A blank holds the place meanwhile; the
    // document never loads the file itself.
    // (Asking the document for a resource it lacks reads the file.)
    QImage blank(kImageSide, kImageSide, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so it has to be cleared before it is shown.
    blank.fill(Qt::transparent);
    // Has to come before the image is inserted, so that the layout finds this entry when it asks
    // for the name. Inserting the same path again puts the blank back under that name until the
    // new decode arrives.
    document()->addResource(QTextDocument::ImageResource, QUrl(path), blank);
    QTextImageFormat format;
    format.setName(path);
    format.setWidth(kImageSide);
    format.setHeight(kImageSide);
    // Lets showDecoded tell the images still waiting from those already shown under the same path.
    format.setProperty(kPendingProperty, true);
    textCursor().insertImage(format);
    // The editor may be destroyed while the reader works. The queued call therefore goes to the
    // application object, and the pointer is tested there, on the GUI thread, where widgets are
    // destroyed. Queuing also means showDecoded runs only after the current caller is done, for
    // instance after pasteHtml has closed its edit block.
    QPointer<CHVRichEdit> self(this);
    PeerImageReader::readLater(path, QSize(kImageSide, kImageSide), PeerImageReader::kViewerPixels,
        [self, path](const QImage& image) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, path, image] {
                    if (self)
                        self->showDecoded(path, image);
                },
                Qt::QueuedConnection);
        });
}

// Runs once per insertImage(path) call, but settles every waiting image of that path at once. If a
// file was inserted twice, the first result handles both places and the second finds none left. A
// null image means the reader gave no picture, and the placeholders are removed.
void CHVRichEdit::showDecoded(const QString& path, const QImage& image)
{
    QImage shown;
    if (!image.isNull()) {
        shown = image.scaled(fittedSize(image.size()), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        document()->addResource(QTextDocument::ImageResource, QUrl(path), shown);
    }
    // The images of this file still waiting, last first so that removing one
    // leaves the others' places as they are.
    QVector<QPair<int, int>> waiting;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat() && format.boolProperty(kPendingProperty)
                && format.toImageFormat().name() == path)
                waiting.prepend({ fragment.position(), fragment.length() });
        }
    }
    // With images at positions 3 and 8 the list holds 8, then 3, so removing the one at 8 leaves 3
    // valid.
    for (const auto& place : waiting) {
        QTextCursor cursor(document());
        cursor.setPosition(place.first);
        cursor.setPosition(place.first + place.second, QTextCursor::KeepAnchor);
        if (shown.isNull()) {
            // Refused by the reader: not a picture that can be sent.
            cursor.removeSelectedText();
            continue;
        }
        // charFormat() describes the character before the cursor's position. The selection was
        // made forwards, so the position is its end and this is the image's own format.
        QTextImageFormat format = cursor.charFormat().toImageFormat();
        format.clearProperty(kPendingProperty);
        format.setName(path);
        format.setWidth(shown.width());
        format.setHeight(shown.height());
        // Replaces the whole format. Merging would leave the pending property in place, since a
        // merge adds or changes properties but does not remove any.
        cursor.setCharFormat(format);
    }
}

// For an image without a file: the pixels live only in the document's resources under a unique
// made-up name, and that name is what getRichTextParts reports. Nothing is decoded, so no pending
// mark is set. The full-size image is kept and only its displayed size is reduced.
void CHVRichEdit::insertImage(const QImage& image)
{
    if (image.isNull())
        return;
    const QString name = QStringLiteral("hvimage:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat format;
    format.setName(name);
    const QSize size = fittedSize(image.size());
    format.setWidth(size.width());
    format.setHeight(size.height());
    textCursor().insertImage(format);
}

// Used for Ctrl+V and the menu. Other paste routes reach pasteMimeData through insertFromMimeData
// and do not jump to the end of the text.
void CHVRichEdit::doPaste()
{
    pasteMimeData(QApplication::clipboard()->mimeData());
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void CHVRichEdit::on_paste()
{
    doPaste();
}

// QTextEdit::canPaste is not virtual, so this version counts only for calls made through
// CHVRichEdit, such as the one in createContextMenu.
bool CHVRichEdit::canPaste() const
{
    if (QTextEdit::canPaste())
        return true;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasImage();
}

void CHVRichEdit::on_delete()
{
    if (!(textInteractionFlags() & Qt::TextEditable))
        return;
    // textCursor() returns a copy, so the collapsed cursor has to be set back for the editor to
    // take it over.
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        cursor.removeSelectedText();
        setTextCursor(cursor);
    }
}

void CHVRichEdit::insertRichText(const QString&)
{
}

// Adds images to what the base accepts; without it QTextEdit would turn away a clipboard that
// holds only a picture.
bool CHVRichEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return source && (source->hasImage() || QTextEdit::canInsertFromMimeData(source));
}

void CHVRichEdit::insertFromMimeData(const QMimeData* source)
{
    // Every paste (keys, menu, X11 selection) follows the same rules.
    pasteMimeData(source);
}

// The order decides when several forms are offered: image first, then HTML, then text. A picture
// copied together with its markup is pasted as the picture. Each branch is final, so an image that
// cannot be read or saved pastes nothing and does not fall back to the text.
void CHVRichEdit::pasteMimeData(const QMimeData* source)
{
    if (!source)
        return;
    if (source->hasImage()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        const QString folder = pasteFolder();
        if (image.isNull() || folder.isEmpty())
            return;
        // A fresh name per paste gives each picture its own resource, so one decode result cannot
        // touch another pasted picture.
        const QString target
            = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithBraces) + QStringLiteral(".jpg");
        // The format follows from the ".jpg" suffix. Once written, the file takes the same way
        // through the reader as any other picture file.
        if (image.save(target))
            insertImage(target);
        return;
    }
    if (source->hasHtml()) {
        pasteHtml(source->html());
        return;
    }
    const QString text = source->text();
    if (!text.isEmpty())
        textCursor().insertFragment(QTextDocumentFragment::fromPlainText(text));
}

// Parses the markup in a scratch document and copies over only characters and accepted images, so
// foreign fonts, colours and links are lost. Two paragraphs "a" and "b" arrive as "a\nb"; the
// first one continues the line the cursor is on.
void CHVRichEdit::pasteHtml(const QString& html)
{
    // Foreign markup comes in as text; of its images only local files that
    // load as images are kept.
    QTextDocument foreign;
    foreign.setHtml(html);
    // Pasted text takes the format at the cursor. Right after an image that is the image's format,
    // which would turn the text into image objects, so a blank format is used there.
    QTextCharFormat plain = textCursor().charFormat();
    if (plain.objectType() != QTextFormat::NoObject)
        plain = QTextCharFormat();
    plain.clearProperty(QTextFormat::ImageName);

    QTextCursor cursor = textCursor();
    // Makes the whole paste a single undo step. The block is counted by the document, so it stays
    // open when the cursor variable is reassigned below.
    cursor.beginEditBlock();
    bool firstBlock = true;
    for (QTextBlock block = foreign.begin(); block.isValid(); block = block.next()) {
        if (!firstBlock)
            cursor.insertText(QStringLiteral("\n"), plain);
        firstBlock = false;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                const QString path = localImageFile(format.toImageFormat().name());
                if (path.isEmpty())
                    continue;
                // insertImage works on the editor's own cursor: hand over the local position
                // first, then take the moved one back, or the following text would land in front
                // of the image.
                setTextCursor(cursor);
                for (int i = 0; i < fragment.length(); ++i)
                    insertImage(path);
                cursor = textCursor();
            } else if (format.objectType() == QTextFormat::NoObject) {
                cursor.insertText(fragment.text(), plain);
            }
        }
    }
    cursor.endEditBlock();
    setTextCursor(cursor);
}

// The menu has no parent and deletes itself once closed, so a caller must show it and not keep the
// pointer. The enabled states are taken now, at build time.
QMenu* CHVRichEdit::createContextMenu()
{
    auto* menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const Qt::TextInteractionFlags flags = textInteractionFlags();
    const bool editable = flags & Qt::TextEditable;
    const bool selectable = flags & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable);
    const bool hasSelection = textCursor().hasSelection();

    // QMenu draws the text after the tab in the shortcut column; it is a label only and binds no
    // key.
    auto label = [](const char* text, QKeySequence::StandardKey key) {
        return QString::fromUtf8(text) + QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::PortableText);
    };

    if (editable) {
        QAction* undoAction = menu->addAction(label("撤消(&U)", QKeySequence::Undo), this, &QTextEdit::undo);
        undoAction->setEnabled(document()->isUndoAvailable());
        QAction* redoAction = menu->addAction(label("恢复(&R)", QKeySequence::Redo), this, &QTextEdit::redo);
        redoAction->setEnabled(document()->isRedoAvailable());
        menu->addSeparator();
        QAction* cutAction = menu->addAction(label("剪切(&T)", QKeySequence::Cut), this, &QTextEdit::cut);
        cutAction->setEnabled(hasSelection);
    }
    if (selectable) {
        QAction* copyAction = menu->addAction(label("复制(&C)", QKeySequence::Copy), this, &QTextEdit::copy);
        copyAction->setEnabled(hasSelection);
    }
    if (editable) {
        QAction* pasteAction = menu->addAction(label("粘贴(&P)", QKeySequence::Paste), this, &CHVRichEdit::on_paste);
        pasteAction->setEnabled(canPaste());
        QAction* deleteAction = menu->addAction(QStringLiteral("删除"), this, &CHVRichEdit::on_delete);
        deleteAction->setEnabled(hasSelection);
    }
    if (selectable) {
        menu->addSeparator();
        QAction* selectAllAction = menu->addAction(QStringLiteral("选择全部") + QLatin1Char('\t')
                + QKeySequence(QKeySequence::SelectAll).toString(QKeySequence::PortableText),
            this, &QTextEdit::selectAll);
        selectAllAction->setEnabled(!document()->isEmpty());
    }
    return menu;
}

void CHVRichEdit::on_customContextMenuRequested(const QPoint& pos)
{
    QMenu* menu = createContextMenu();
    // A scroll area reports the request in its viewport's coordinates.
    menu->exec(viewport()->mapToGlobal(pos));
}

// The keypad flag is masked out so that it does not hide a match. Ctrl+V is caught here to get the
// scrolling in doPaste.
void CHVRichEdit::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_V) {
        doPaste();
        return;
    }
    // Keys with Alt alone are accepted and dropped: they neither type anything nor travel on to
    // the parent widget.
    if (modifiers == Qt::AltModifier) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

// Only drags that carry URLs are let in; dragged text is refused, unlike in a plain QTextEdit.
void CHVRichEdit::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CHVRichEdit::dragMoveEvent(QDragMoveEvent* event)
{
    event->setDropAction(Qt::MoveAction);
    if (event->mimeData()->hasUrls())
        event->accept();
    else
        event->ignore();
}

// The base class is not called, so a drop leaves the text unchanged.
void CHVRichEdit::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    QStringList paths;
    const QList<QUrl> urls = event->mimeData()->urls();
    // One entry per URL, in order. toLocalFile() gives an empty string for a URL that is not a
    // local file, so receivers must expect empty entries.
    for (const QUrl& url : urls)
        paths << url.toLocalFile();
    event->acceptProposedAction();
    // The argument type selects the signal of this name, not the event handler, so this does not
    // recurse.
    emit dropEvent(paths);
}
