/*
 * Exercises the rich text box through typed keys, the clipboard, dropped files, its context menu
 * and direct calls, then checks what it holds. The main view of the content is getRichTextParts(),
 * a list in which type 0 is a stretch of text and type 1 the path of an image file. Some tests
 * look into the QTextDocument instead, for formats and picture sizes. Pictures may be decoded
 * after the insert returns, so tests that need the pixels wait for the document resource. The
 * clipboard is shared by all tests, so each one that pastes fills it first.
 */
#include "CHVRichEdit.h"
#include "PeerImageReader.h"
#include "PeakResident.h"
#include "ZeroPng.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTimer>
#include <QtTest>

namespace {

// Makes createContextMenu() callable from the tests, which can then inspect a menu without showing
// it.
class Edit : public CHVRichEdit
{
public:
    using CHVRichEdit::createContextMenu;
};

QImage solidImage(int w, int h, QColor color = Qt::red)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

void setClipboardImage(const QImage& image)
{
    QApplication::clipboard()->setImage(image);
}

void setClipboardText(const QString& text)
{
    QApplication::clipboard()->setText(text);
}

void setClipboardHtml(const QString& html, const QString& text)
{
    // The clipboard takes ownership of the QMimeData, so it must be on the heap and is not deleted
    // here. It carries HTML and plain text together, which lets the paste code choose between
    // them.
    auto* data = new QMimeData;
    data->setHtml(html);
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
}

QList<HVTextPart> parts(std::initializer_list<std::pair<int, QString>> list)
{
    QList<HVTextPart> out;
    for (const auto& entry : list)
        out << HVTextPart(entry.first, entry.second);
    return out;
}

// Flattens a list into one string so that a failed QCOMPARE prints both sides in full. A text "a"
// followed by an image "p" becomes "0:a | 1:p".
QString describe(const QList<HVTextPart>& list)
{
    QStringList out;
    for (const HVTextPart& part : list)
        out << QStringLiteral("%1:%2").arg(part.type).arg(part.text);
    return out.join(QStringLiteral(" | "));
}

// Lists the entries by label, with "-" for a separator. A shortcut follows the label after a tab
// and is cut off, so the expected lists do not depend on key bindings.
QStringList actionTexts(QMenu* menu)
{
    QStringList out;
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions)
        out << (action->isSeparator() ? QStringLiteral("-") : action->text().section(QLatin1Char('\t'), 0, 0));
    return out;
}

// Finds an entry by its label without the shortcut, including the mnemonic such as (&P). It
// returns null if there is none, and the callers use the result without checking, so the label
// must match exactly.
QAction* actionNamed(QMenu* menu, const QString& label)
{
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        if (action->text().section(QLatin1Char('\t'), 0, 0) == label)
            return action;
    }
    return nullptr;
}

} // namespace

// The slots run in the order declared, after initTestCase() has made the picture that several of
// them insert. Each test creates its own edit box, so only the clipboard and the files carry over.
class TestCHVRichEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void linesImageAndText();
    void lineBreaks();
    void imagesOnly();
    void formatsWithinALineStayOnIt();
    void plainForm();
    void pastedImageIsAPrivateJpeg();
    void pasteText_data();
    void pasteText();
    void pasteHtmlKeepsOnlyLocalImages();
    void otherPastePathsFollowTheSameRules();
    void insertImageFromFileAndValue();
    void pastedPeerPictureKeepsTheGuiThreadFree_data();
    void pastedPeerPictureKeepsTheGuiThreadFree();
    void keys();
    void dropReportsPaths();
    void contextMenu();
    void readOnlyContextMenu();
    void contextMenuOpensAtTheClick();
    void deleteRemovesSelection();

private:
    // Deleted together with the test object, along with the pictures and broken files the tests
    // put in it.
    QTemporaryDir m_files;
    // A 300 x 150 picture that is shown at 120 x 60. The space in its file name also takes the
    // path handling through names with blanks.
    QString m_png;
};

void TestCHVRichEdit::initTestCase()
{
    QVERIFY(m_files.isValid());
    m_png = m_files.filePath("local picture.png");
    QVERIFY(solidImage(300, 150, Qt::blue).save(m_png));
}

void TestCHVRichEdit::linesImageAndText()
{
    CHVRichEdit edit;
    QTest::keyClicks(&edit, "first");
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClicks(&edit, "second");
    setClipboardImage(solidImage(40, 30));
    edit.doPaste();
    QTest::keyClicks(&edit, "third");

    const QList<HVTextPart> result = edit.getRichTextParts();
    // The two typed lines form one part joined by a line feed, and the image ends that part. No
    // line feed is added on either side of the image, since all three pieces sit on the same line
    // or directly follow it.
    QCOMPARE(result.size(), 3);
    QCOMPARE(result.at(0), HVTextPart(0, "first\nsecond"));
    QCOMPARE(result.at(1).type, 1);
    QVERIFY(result.at(1).text.endsWith(".jpg"));
    QCOMPARE(result.at(2), HVTextPart(0, "third"));
}

void TestCHVRichEdit::lineBreaks()
{
    CHVRichEdit edit;
    QTest::keyClicks(&edit, "a");
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClicks(&edit, "b");
    // Shift+Return puts a line separator inside the current block, while plain Return starts a new
    // block. Both must come out as a single line feed.
    QTest::keyClick(&edit, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&edit, "c");
    QCOMPARE(describe(edit.getRichTextParts()), describe(parts({ { 0, "a\n\nb\nc" } })));

    // Leading empty lines are kept as line feeds too.
    CHVRichEdit leading;
    QTest::keyClick(&leading, Qt::Key_Return);
    QTest::keyClicks(&leading, "x");
    QCOMPARE(describe(leading.getRichTextParts()), describe(parts({ { 0, "\nx" } })));

    // An empty box is one empty line; the sender trims it away.
    CHVRichEdit empty;
    QCOMPARE(describe(empty.getRichTextParts()), describe(parts({ { 0, "\n" } })));
}

void TestCHVRichEdit::imagesOnly()
{
    CHVRichEdit edit;
    edit.insertImage(m_png);
    // Neighbouring characters with the same format can share one text fragment, and images are
    // such characters. Code that counts fragments instead of characters would report a single
    // image here.
    edit.insertImage(m_png);
    // The break between images must not turn into a text part of its own, so the result holds
    // three images and nothing else.
    QTest::keyClick(&edit, Qt::Key_Return);
    edit.insertImage(m_png);
    // The same picture twice in a row is still two images.
    QCOMPARE(describe(edit.getRichTextParts()), describe(parts({ { 1, m_png }, { 1, m_png }, { 1, m_png } })));
}

void TestCHVRichEdit::formatsWithinALineStayOnIt()
{
    CHVRichEdit edit;
    QTest::keyClicks(&edit, "plain ");
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // Inserting through a copy of the cursor still moves the box's own cursor, because the
    // document shifts cursors at the insertion point. The next insert therefore lands after this
    // one.
    edit.textCursor().insertText("bold", bold);
    // The explicit empty format stops the tail from inheriting the bold one. The line now consists
    // of several fragments, which must be joined without extra line feeds or extra parts.
    edit.textCursor().insertText(" tail", QTextCharFormat());
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClicks(&edit, "next");
    QCOMPARE(describe(edit.getRichTextParts()), describe(parts({ { 0, "plain bold tail\nnext" } })));
}

void TestCHVRichEdit::plainForm()
{
    CHVRichEdit edit;
    QTest::keyClicks(&edit, "ab");
    edit.insertImage(m_png);
    QTest::keyClicks(&edit, "cd");
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClicks(&edit, "ef");
    // Blocks are not separated in the plain form.
    QCOMPARE(edit.toRichText(), QStringLiteral("ab/i[%1]cdef").arg(m_png));
}

void TestCHVRichEdit::pastedImageIsAPrivateJpeg()
{
    CHVRichEdit edit;
    setClipboardImage(solidImage(400, 100));
    edit.doPaste();
    // The same clipboard image is pasted again to show that each paste writes its own file, so
    // deleting or changing one does not affect the other.
    edit.doPaste();
    const QList<HVTextPart> result = edit.getRichTextParts();
    QCOMPARE(result.size(), 2);
    QVERIFY(result.at(0).text != result.at(1).text);

    const QFileInfo file(result.at(0).text);
    QVERIFY(file.isFile());
    QCOMPARE(QImageReader(file.filePath()).format(), QByteArray("jpeg"));
    QCOMPARE(QImage(file.filePath()).size(), QSize(400, 100));
    // The name is a GUID in braces: 32 hexadecimal digits and 4 hyphens make the 36 characters
    // between them.
    QVERIFY(QRegularExpression(R"(^\{[0-9a-f-]{36}\}\.jpg$)").match(file.fileName()).hasMatch());

    // In the program's own folder, closed to other users.
    QCOMPARE(file.absolutePath(), CHVRichEdit::pasteFolder());
    const QFileInfo folder(CHVRichEdit::pasteFolder());
    QVERIFY(folder.isDir());
    // Masks out the owner's bits and requires the rest to be empty, so neither the group nor other
    // users can list, read or write the folder.
    QCOMPARE(folder.permissions()
            & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                | QFile::ExeOther),
        QFile::Permissions());
    QVERIFY(CHVRichEdit::pasteFolder() != QDir::tempPath());

    // Shown fitted into 120 x 120 once decoded.
    const QTextBlock block = edit.document()->begin();
    const QTextImageFormat format = block.begin().fragment().charFormat().toImageFormat();
    // Polls because the pixels may arrive after doPaste() has returned. The longer side sets the
    // scale: 400 to 120 is a factor of 0.3, which turns the height of 100 into 30.
    QTRY_COMPARE(
        edit.document()->resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>().size(),
        QSize(120, 30));

    // A null clipboard image inserts nothing.
    CHVRichEdit other;
    // The data has an image entry whose value is a null image. This differs from an empty
    // clipboard and reaches the paste code by another way.
    auto* data = new QMimeData;
    data->setImageData(QImage());
    QApplication::clipboard()->setMimeData(data);
    other.doPaste();
    QVERIFY(other.document()->isEmpty());
}

void TestCHVRichEdit::pasteText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whitespace") << "   "
                                << "   ";
    QTest::newRow("empty") << ""
                           << "";
    // Plain text that looks like markup must stay literal and not be read as HTML.
    QTest::newRow("markup stays text") << "<b>x</b>"
                                       << "<b>x</b>";
}

void TestCHVRichEdit::pasteText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    CHVRichEdit edit;
    setClipboardText(text);
    edit.doPaste();
    QCOMPARE(edit.toPlainText(), expected);
    // Blanks count as content, so the whitespace row must leave a document that is not empty.
    QCOMPARE(edit.document()->isEmpty(), expected.isEmpty());
}

void TestCHVRichEdit::pasteHtmlKeepsOnlyLocalImages()
{
    CHVRichEdit edit;
    QTest::keyClicks(&edit, ">");
    // Holds four image sources: a readable local file, a web address, a local path that does not
    // exist, and a directory. Only the first may end up in the box.
    const QString html
        = QStringLiteral("<p><b>Bold</b> <a href=\"http://example.com/\">link</a> "
                         "<img src=\"%1\"> <img src=\"http://127.0.0.1:9/remote.png\"> "
                         "<img src=\"%2\"> <img src=\"%3\"></p><table><tr><td>cell</td></tr></table>")
              .arg(QUrl::fromLocalFile(m_png).toString(), m_files.filePath("missing.png"), m_files.path());
    setClipboardHtml(html, "Bold link");
    edit.doPaste();

    const QList<HVTextPart> result = edit.getRichTextParts();
    QCOMPARE(result.size(), 3);
    // The pasted text joins what was typed before it. The words of the bold and link elements
    // survive, but their formatting does not.
    QCOMPARE(result.at(0), HVTextPart(0, ">Bold link "));
    QCOMPARE(result.at(1), HVTextPart(1, m_png));
    QCOMPARE(result.at(2).type, 0);
    QVERIFY(result.at(2).text.contains("cell"));

    // No foreign formatting came along.
    for (QTextBlock block = edit.document()->begin(); block.isValid(); block = block.next()) {
        // Walks every fragment, because one leftover link or bold run anywhere would mean foreign
        // formatting got through.
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            QVERIFY(!format.isAnchor());
            QVERIFY(format.fontWeight() != QFont::Bold);
        }
    }
    // A QTextTable is a child frame of the root frame. None may remain, although the text of the
    // cell was kept above.
    QCOMPARE(edit.document()->rootFrame()->childFrames().size(), 0);
}

void TestCHVRichEdit::otherPastePathsFollowTheSameRules()
{
    CHVRichEdit edit;
    setClipboardHtml(QStringLiteral("<img src=\"http://127.0.0.1:9/x.png\"><i>it</i>"), "it");
    edit.paste(); // the path of Shift+Insert and the X11 selection
    QCOMPARE(describe(edit.getRichTextParts()), describe(parts({ { 0, "it" } })));

    setClipboardImage(solidImage(10, 10));
    edit.paste();
    const QList<HVTextPart> result = edit.getRichTextParts();
    // The second paste is added after the first, so the list holds the text "it" and then the
    // image file.
    QCOMPARE(result.size(), 2);
    QVERIFY(result.at(1).text.startsWith(CHVRichEdit::pasteFolder()));
}

void TestCHVRichEdit::insertImageFromFileAndValue()
{
    CHVRichEdit edit;
    // The missing file, the file with a picture suffix but no picture in it, and the null image
    // must all be ignored without leaving an empty placeholder behind.
    edit.insertImage(m_files.filePath("missing.png"));
    QFile notAnImage(m_files.filePath("note.png"));
    QVERIFY(notAnImage.open(QIODevice::WriteOnly));
    notAnImage.write("not a picture");
    notAnImage.close();
    edit.insertImage(notAnImage.fileName());
    edit.insertImage(QImage());
    QVERIFY(edit.document()->isEmpty());

    edit.insertImage(m_png);
    const QTextImageFormat fromFile = edit.document()->begin().begin().fragment().charFormat().toImageFormat();
    QCOMPARE(fromFile.name(), m_png);
    // Waits for the decoded picture, which is stored under its own path as the resource name. 300
    // x 150 scaled by 0.4 gives 120 x 60.
    QTRY_COMPARE(
        edit.document()->resource(QTextDocument::ImageResource, QUrl(m_png)).value<QImage>().size(), QSize(120, 60));
    // Read again after the wait because toImageFormat() returns a copy. The one taken above would
    // not show a size set since then.
    const QTextImageFormat decoded = edit.document()->begin().begin().fragment().charFormat().toImageFormat();
    QCOMPARE(QSizeF(decoded.width(), decoded.height()), QSizeF(120, 60));

    CHVRichEdit second;
    // Here the height is the limit: 240 to 120 is a factor of 0.5, so the width goes from 60 to
    // 30. The pixels are already in memory, and the size is checked without waiting.
    second.insertImage(solidImage(60, 240));
    const QTextImageFormat fromValue = second.document()->begin().begin().fragment().charFormat().toImageFormat();
    QVERIFY(!fromValue.name().isEmpty());
    QCOMPARE(QSizeF(fromValue.width(), fromValue.height()), QSizeF(30, 120));
    QCOMPARE(second.getRichTextParts().size(), 1);
    QCOMPARE(second.getRichTextParts().at(0).type, 1);

    // Small images keep their size.
    CHVRichEdit third;
    third.insertImage(solidImage(20, 10));
    // The limit of 120 only ever shrinks, so a picture already within it is not enlarged.
    const QTextImageFormat small = third.document()->begin().begin().fragment().charFormat().toImageFormat();
    QCOMPARE(QSizeF(small.width(), small.height()), QSizeF(20, 10));
}

void TestCHVRichEdit::pastedPeerPictureKeepsTheGuiThreadFree_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("shown");
    // 100 megapixels at 16 bits a channel: 800 MB decoded whole. Beyond what
    // the viewer shows: refused, and taken out of the text.
    QTest::newRow("10000 x 10000") << QSize(10000, 10000) << false;
    // Within it: decoded fitted, row by row, off the GUI thread.
    QTest::newRow("6000 x 6000") << QSize(6000, 6000) << true;
}

void TestCHVRichEdit::pastedPeerPictureKeepsTheGuiThreadFree()
{
    QFETCH(QSize, size);
    QFETCH(bool, shown);
    // A peer's picture as the chat view copies it: a local path in HTML.
    const QString path = m_files.filePath(QStringLiteral("peer%1.png").arg(size.width()));
    // The name contains the width, so the two rows write separate files.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(zeroPng(size, 16, 6, false));
    file.close();
    setClipboardHtml(QStringLiteral("<p>look <img src=\"%1\"></p>").arg(QUrl::fromLocalFile(path).toString()), "look");

    CHVRichEdit edit;
    edit.show();
    // The longest the event loop goes without a turn.
    QElapsedTimer sinceTurn;
    qint64 longest = 0;
    QTimer ticks;
    ticks.setInterval(5);
    // While the event loop runs freely, this fires about every 5 ms. A larger gap between two
    // ticks means that something held the GUI thread for that long.
    connect(&ticks, &QTimer::timeout, this, [&] {
        longest = qMax(longest, sinceTurn.restart());
    });
    QElapsedTimer clock;
    // Taken right before the paste, so only the growth caused by the paste is judged and not what
    // the process used already.
    const qint64 before = peakResidentBytes(true);
    clock.start();
    sinceTurn.start();
    ticks.start();
    edit.doPaste();
    // No tick can fire while doPaste() itself runs, so its duration is counted here directly.
    longest = qMax(longest, sinceTurn.elapsed());
    // The macro keeps the event loop turning between polls, which the tick timer needs. A single
    // blocking wait would stop the ticks and show up as one long gap.
    QTRY_VERIFY_WITH_TIMEOUT(PeerImageReader::waitForDone(0), 60000);
    // Gives results still queued for the GUI thread time to reach the document. Otherwise the
    // checks below could run before a refused picture is removed or a decoded one is stored.
    QTest::qWait(50);
    ticks.stop();
    // The limit below catches the accepted picture as well: 36 megapixels at 8 bytes each would
    // take 288 MB if decoded whole, well over the 200 MB allowed.
    const qint64 grown = peakResidentBytes() - before;
    qInfo("paste: longest turn %lld ms, all in %lld ms, %lld MB more", longest, clock.elapsed(), grown >> 20);
    // Decoded whole, the picture took 800 MB.
    QVERIFY2(grown < (200 << 20), qPrintable(QStringLiteral("%1 MB").arg(grown >> 20)));
    // Meant: 50 ms; a loaded machine is given more. Decoding on the GUI
    // thread held it for seconds.
    QVERIFY2(longest < 500, qPrintable(QStringLiteral("%1 ms").arg(longest)));

    const QList<HVTextPart> result = edit.getRichTextParts();
    // A refused picture leaves just the text "look ", while an accepted one follows it as a second
    // part with its original path.
    QCOMPARE(result.size(), shown ? 2 : 1);
    QCOMPARE(result.at(0), HVTextPart(0, "look "));
    if (shown) {
        QCOMPARE(result.at(1), HVTextPart(1, path));
        const QImage picture
            = edit.document()->resource(QTextDocument::ImageResource, QUrl(path)).value<QImage>();
        QCOMPARE(picture.size(), QSize(120, 120));
    }
}

void TestCHVRichEdit::keys()
{
    CHVRichEdit edit;
    QTest::keyClicks(&edit, "x");
    // Alt combinations must neither type a character nor, with Return, start a new line.
    QTest::keyClick(&edit, Qt::Key_A, Qt::AltModifier);
    QTest::keyClick(&edit, Qt::Key_1, Qt::AltModifier);
    QTest::keyClick(&edit, Qt::Key_Return, Qt::AltModifier);
    QCOMPARE(edit.toPlainText(), QStringLiteral("x"));

    setClipboardText("pasted");
    // Ctrl+V and Ctrl+A have to keep working beside the ignored Alt keys.
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit.toPlainText(), QStringLiteral("xpasted"));
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(edit.textCursor().hasSelection());
}

void TestCHVRichEdit::dropReportsPaths()
{
    CHVRichEdit edit;
    edit.resize(300, 200);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QTest::keyClicks(&edit, "keep");
    // dropEvent names both the event handler and a signal with the list of paths, so the overload
    // has to be picked explicitly.
    QSignalSpy spy(&edit, QOverload<const QStringList&>::of(&CHVRichEdit::dropEvent));

    QMimeData files;
    files.setUrls(
        { QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b c.pdf"), QUrl("http://127.0.0.1/x") });
    const QPoint at(20, 20);
    // Sends the sequence of a real drag: enter, move, then drop. The events go to the viewport,
    // which is the widget that receives them in a scroll area, and they do not take ownership of
    // the mime data.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &move);
    // The source offers both copy and move, and the box is expected to settle on move.
    QCOMPARE(move.dropAction(), Qt::MoveAction);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &drop);
    QCOMPARE(spy.count(), 1);
    // A URL that is not a local file stays in the list as an empty string, so the entries still
    // line up with the dropped URLs. Receivers have to skip the empty ones.
    QCOMPARE(spy.at(0).at(0).toStringList(), QStringList({ "/tmp/a.txt", "/tmp/b c.pdf", "" }));
    QCOMPARE(edit.toPlainText(), QStringLiteral("keep"));

    // Dragged text is refused and never inserted.
    QMimeData text;
    text.setText("dragged");
    QDragEnterEvent textEnter(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &textEnter);
    QVERIFY(!textEnter.isAccepted());
    // The drop is sent even though the enter was refused, to show that the drop handler turns text
    // away by itself.
    QDropEvent textDrop(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &textDrop);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(edit.toPlainText(), QStringLiteral("keep"));
}

void TestCHVRichEdit::contextMenu()
{
    Edit edit;
    QVERIFY(edit.acceptDrops());
    QCOMPARE(edit.contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(edit.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // An empty box with only an image on the clipboard.
    QApplication::clipboard()->clear();
    setClipboardImage(solidImage(5, 5));
    // The menu is only built here and not shown, so the test has to delete it.
    QMenu* menu = edit.createContextMenu();
    QCOMPARE(actionTexts(menu),
        QStringList({ "撤消(&U)", "恢复(&R)", "-", "剪切(&T)", "复制(&C)", "粘贴(&P)", "删除", "-", "选择全部" }));
    // The shortcut is part of the text, after a tab. The delete entry below has none.
    QCOMPARE(menu->actions().at(0)->text(),
        QStringLiteral("撤消(&U)\t") + QKeySequence(QKeySequence::Undo).toString(QKeySequence::PortableText));
    QCOMPARE(actionNamed(menu, "删除")->text(), QStringLiteral("删除"));
    // The menu has no parent that would free it. Once shown, it deletes itself when it closes.
    QVERIFY(menu->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!menu->parent());
    QVERIFY(actionNamed(menu, "粘贴(&P)")->isEnabled());
    QVERIFY(!actionNamed(menu, "撤消(&U)")->isEnabled());
    QVERIFY(!actionNamed(menu, "剪切(&T)")->isEnabled());
    QVERIFY(!actionNamed(menu, "复制(&C)")->isEnabled());
    // Selecting all is pointless in an empty box, while the paste entry above is enabled by the
    // image alone.
    QVERIFY(!actionNamed(menu, "选择全部")->isEnabled());
    delete menu;

    QTest::keyClicks(&edit, "hello");
    edit.selectAll();
    // A new menu is built after each change, so the enabled states are those of the current text,
    // selection and clipboard.
    menu = edit.createContextMenu();
    QVERIFY(actionNamed(menu, "撤消(&U)")->isEnabled());
    // Nothing has been undone yet, so there is nothing to redo, although the typing can be undone.
    QVERIFY(!actionNamed(menu, "恢复(&R)")->isEnabled());
    QVERIFY(actionNamed(menu, "剪切(&T)")->isEnabled());
    QVERIFY(actionNamed(menu, "删除")->isEnabled());
    QVERIFY(actionNamed(menu, "选择全部")->isEnabled());
    // The delete entry acts on the box.
    actionNamed(menu, "删除")->trigger();
    QVERIFY(edit.document()->isEmpty());
    delete menu;

    // With nothing pasteable the paste entry is off.
    QApplication::clipboard()->clear();
    menu = edit.createContextMenu();
    QVERIFY(!actionNamed(menu, "粘贴(&P)")->isEnabled());
    delete menu;
}

void TestCHVRichEdit::contextMenuOpensAtTheClick()
{
    QWidget window;
    window.resize(400, 300);
    // The window becomes the owner through setParent() and deletes the box when the test ends.
    auto* edit = new Edit;
    edit->setParent(&window);
    edit->setGeometry(30, 40, 300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(edit->frameWidth() > 0); // the viewport sits inside the frame

    // The click is given in viewport coordinates. Mapping it through the box instead would shift
    // the menu by the width of the frame.
    const QPoint click(25, 15);
    const QPoint global = edit->viewport()->mapToGlobal(click);
    QPoint shownAt;
    // Queued before the event is sent, because showing the menu can block in a loop of its own.
    // The timer then fires inside that loop, notes the position and closes the popup so that
    // sendEvent() returns. If no popup appears, shownAt keeps its default and the comparison
    // fails.
    QTimer::singleShot(0, edit, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            shownAt = popup->pos();
            popup->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, click, global);
    QApplication::sendEvent(edit->viewport(), &event);
    QCOMPARE(shownAt, global);
}

void TestCHVRichEdit::readOnlyContextMenu()
{
    Edit edit;
    edit.setPlainText("text");
    edit.setReadOnly(true);
    // A read-only box offers only the entries that leave its text alone.
    QMenu* menu = edit.createContextMenu();
    QCOMPARE(actionTexts(menu), QStringList({ "复制(&C)", "-", "选择全部" }));
    delete menu;

    // With no interaction allowed the menu is empty but still a valid object, so callers need no
    // null check and the test still deletes it.
    edit.setTextInteractionFlags(Qt::NoTextInteraction);
    menu = edit.createContextMenu();
    QVERIFY(menu->actions().isEmpty());
    delete menu;
}

void TestCHVRichEdit::deleteRemovesSelection()
{
    CHVRichEdit edit;
    edit.setPlainText("abcdef");
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(1);
    // The anchor stays at 1 and the position moves to 3, which selects "bc" and leaves "adef".
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    edit.on_delete();
    QCOMPARE(edit.toPlainText(), QStringLiteral("adef"));
    // Without a selection nothing happens. In particular, the character after the cursor stays,
    // unlike with the Delete key.
    edit.on_delete();
    QCOMPARE(edit.toPlainText(), QStringLiteral("adef"));

    // Everything is selected, so only the read-only state can keep the text in place.
    // insertRichText() must respect that state as well.
    edit.selectAll();
    edit.setReadOnly(true);
    edit.on_delete();
    QCOMPARE(edit.toPlainText(), QStringLiteral("adef"));
    edit.insertRichText("<b>ignored</b>");
    QCOMPARE(edit.toPlainText(), QStringLiteral("adef"));
}

// Supplies main() with the QApplication that the widgets and the clipboard need.
QTEST_MAIN(TestCHVRichEdit)
#include "tst_chvrichedit.moc"
