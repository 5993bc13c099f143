// Image, file and voice bubbles: the preview and its placeholders, copying a
// picture, file sizes and transfer states, the voice clip's length and wave.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontMetrics>
#include <QGraphicsSceneHoverEvent>
#include <QMimeData>
#include <QPainter>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>
#include <QtTest>

#include <memory>

#include "BubbleFixture.h"
#include "CHVChatViewItemAudio.h"
#include "CHVChatViewItemFile.h"
#include "CHVChatViewItemImg.h"
#include "ChatMessage.h"
#include "ChatViewItemFactory.h"
#include "EncodedImage.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVUiHelper.h"
#include "HVUser.h"
#include "IContextService.h"
#include "PeerImageCache.h"
#include "PeerImageReader.h"

namespace {

// The id comes from the type alone, so two messages of one type share it: both voice messages
// below are "a7". The default sender is not the user set in initTestCase, which makes the message
// a received one.
HVMessage makeMessage(unsigned int type, const QString& sender = QStringLiteral("2002"))
{
    HVMessage m;
    m.setID(QStringLiteral("a%1").arg(type));
    m.setType(type);
    m.setSenderId(sender);
    m.setTime(1765600000000ULL);
    m.setIsShow(true);
    return m;
}

// Sends one mouse event and returns the code of the first notification it raised. 0 means that
// none came, so a notification with code 0 could not be told from silence. The item must be laid
// out and painted before.
int raisedBy(QGraphicsScene* scene, CHVChatView* view, QGraphicsItem* item, const QPointF& at,
    QEvent::Type type = QEvent::GraphicsSceneMousePress)
{
    // The spy lives for this one event, so notifications from earlier clicks are not counted.
    QSignalSpy spy(view->getNotify(), &CHVChatViewNotify::itemNotify);
    sendMouse(scene, item, type, at);
    return spy.isEmpty() ? 0 : spy.first().at(0).toInt();
}

bool writePng(const QString& path, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // One solid colour, so that a test can recognise the picture by a single pixel.
    image.fill(Qt::red);
    return image.save(path, "PNG");
}

// A small PNG whose header claims width x height.
bool writePngClaiming(const QString& path, int width, int height)
{
    // Just 8x8 pixels are encoded. The claimed size changes what the header says, so a 9000x9000
    // picture costs neither the memory nor the time of a real one.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QByteArray bytes = pngClaimingSize(encodedImage(image, "png"), QSize(width, height));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file bubble of the message in scene, shown in view, laid out 600 wide.
CHVChatViewItemFile* placedFile(HVMessage* message, QGraphicsScene* scene, BubbleView* view)
{
    // The scene takes ownership of the item in addItem(), so callers must not delete it. They
    // declare the message and the view before the scene, which keeps both alive until the scene
    // has destroyed the item.
    auto* item = new CHVChatViewItemFile(message, new IChatViewTalkItemData(false, true, QString()));
    scene->addItem(item);
    item->setChatView(view);
    ::layout(item, 600);
    return item;
}

void hoverName(QGraphicsScene* scene, CHVChatViewItemFile* item)
{
    QGraphicsSceneHoverEvent hover(QEvent::GraphicsSceneHoverMove);
    // The same point serves as item and scene position, which holds only while the bubble sits
    // untransformed at the scene's origin.
    hover.setPos(item->nameRect().center());
    hover.setScenePos(item->nameRect().center());
    scene->sendEvent(item, &hover);
}

} // namespace

// Qt Test runs the slots in the order declared here, and calls each _data slot before the slot it
// supplies with rows.
class TestAttachmentBubbles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void factoryKinds_data();
    void factoryKinds();
    void formatSize_data();
    void formatSize();
    void fileStates_data();
    void fileStates();
    void fileNameAndLinks();
    void fileNameShownAsItReads_data();
    void fileNameShownAsItReads();
    void imagePlaceholderThenPreview();
    void inputBoxPictureShowsItsSmallPicture();
    void hostilePreviewKeepsThePlaceholder();
    void previewOnlyOfWhatTheViewerShows_data();
    void previewOnlyOfWhatTheViewerShows();
    void viewerAnswerComesOffThePaintingThread();
    void imageReleaseRaisesView();
    void copyImage_data();
    void copyImage();
    void voiceLengthAndSize();
    void voiceAnimation();

private:
    // Shared by the tests and deleted with this object. Each test needs file names of its own: a
    // name left by an earlier one would already exist on disk, and its picture could already be
    // decoded.
    QTemporaryDir m_dir;
};

void TestAttachmentBubbles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The platform comes first, since the next line reaches the context service through it.
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
    // Makes 1001 the user's own id. Messages from 1001 are the user's, those from makeMessage's
    // default sender somebody else's.
    HVPlatform::instance()->getContextService()->GetMySelf()->setID(QStringLiteral("1001"));
}

void TestAttachmentBubbles::factoryKinds_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("kind");
    QTest::newRow("image") << 5 << int(ITEMTYPE_IMAGE);
    QTest::newRow("file") << 6 << int(ITEMTYPE_FILE);
    QTest::newRow("voice") << 7 << int(ITEMTYPE_VOICE);
}

void TestAttachmentBubbles::factoryKinds()
{
    QFETCH(int, type);
    QFETCH(int, kind);
    HVMessage message = makeMessage(uint(type));
    std::unique_ptr<CHVChatViewItem> item(createChatViewItem(&message));
    QVERIFY(item);
    QCOMPARE(int(item->getItemType()), kind);
    // Creating a bubble must not start its timeout timer. The cast is unchecked, so a row added to
    // this table has to be a kind derived from CHVChatViewItemTalk.
    QVERIFY(!static_cast<CHVChatViewItemTalk*>(item.get())->isTimeoutTimerActive());
}

void TestAttachmentBubbles::formatSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0.00 B";
    QTest::newRow("1023") << qint64(1023) << "1023.00 B";
    QTest::newRow("1024") << qint64(1024) << "1.00 KB";
    QTest::newRow("1536") << qint64(1536) << "1.50 KB";
    QTest::newRow("1 MB") << qint64(1048576) << "1.00 MB";
    // The unit is chosen before rounding: 1073741823 is below 1 GB, so it is divided by 1048576,
    // and 1023.999999 then rounds to 1024.00 MB.
    QTest::newRow("just under 1 GB") << qint64(1073741823) << "1024.00 MB";
    // The first factor is already qint64, so the product 3221225472, too large for a 32-bit int,
    // is computed in 64 bits.
    QTest::newRow("3 GB") << qint64(3) * 1073741824 << "3.00 GB";
    // A negative size stays in bytes, whatever the thresholds for larger units.
    QTest::newRow("negative") << qint64(-5) << "-5.00 B";
}

void TestAttachmentBubbles::formatSize()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(formatFileSize(bytes), text);
}

void TestAttachmentBubbles::fileStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("status");
    QTest::newRow("0 nothing local") << 0 << "下载";
    QTest::newRow("1 downloading") << 1 << "正在下载 42%";
    QTest::newRow("2 present") << 2 << "";
    QTest::newRow("3 upload failed") << 3 << "发送失败";
    QTest::newRow("4 uploading") << 4 << "发送中 42%";
    QTest::newRow("5 uploaded") << 5 << "";
    // A state outside the known ones gives no status text, the same as a file that is present or
    // uploaded.
    QTest::newRow("unknown") << 9 << "";
}

void TestAttachmentBubbles::fileStates()
{
    QFETCH(int, state);
    QFETCH(QString, status);

    HVMessage message = makeMessage(6);
    // The wrapper writes through to the message it was built on. The bubble gets a pointer to that
    // same message and so sees the values set here.
    ChatMessage chat(message);
    chat.setName(QStringLiteral("a.pdf"));
    chat.setSize(1536);
    chat.setFileState(state);
    // Set for every row, yet shown just in states 1 and 4. The other rows prove that a leftover
    // progress does not leak into their text.
    chat.setFileProgress(42);
    BubbleView view;
    QGraphicsScene scene;
    CHVChatViewItemFile* item = placedFile(&message, &scene, &view);
    QCOMPARE(item->statusText(), status);
    QCOMPARE(item->sizeText(), QStringLiteral("大小:1.50 KB"));
    // The frame keeps one size whether or not there is a status text.
    QCOMPARE(item->getContentRect().size(), QSizeF(240, 80));
    paintItem(item);
    const QRectF b = item->getContentRect();
    // The status text is clickable only while there is one.
    QCOMPARE(raisedBy(&scene, &view, item, QPointF(b.left() + 8, b.top() + 69)), status.isEmpty() ? 0 : 5);
}

void TestAttachmentBubbles::fileNameAndLinks()
{
    // 60 letters and ".docx" make 65 characters, too wide for the bubble in the pinned font, so
    // the name has to be shortened.
    const QString longName = QString(60, QLatin1Char('x')) + QStringLiteral(".docx");
    HVMessage message = makeMessage(6);
    ChatMessage chat(message);
    chat.setName(longName);
    chat.setFileState(2);
    BubbleView view;
    QGraphicsScene scene;
    CHVChatViewItemFile* item = placedFile(&message, &scene, &view);
    const QFontMetrics metrics(BubbleView::pinnedFont());
    // U+2026 is the single ellipsis character, not three dots.
    QVERIFY(item->shownName().endsWith(QChar(0x2026)));
    QVERIFY(metrics.horizontalAdvance(item->shownName())
        <= 224 - QImage(QStringLiteral(":/tks/Resources/tks/file.PNG")).width());
    paintItem(item);

    // The two links are placed from the right edge inwards: a margin of 6, the first text, a gap
    // of 4, the second text. With widths of 28 and 42 the centres lie 6 + 14 = 20 and 6 + 28 + 4 +
    // 21 = 59 left of the edge.
    const QRectF b = item->getContentRect();
    const int w1 = metrics.horizontalAdvance(QStringLiteral("查看"));
    const int w2 = metrics.horizontalAdvance(QStringLiteral("另存为"));
    const double y = b.top() + 69;
    QCOMPARE(raisedBy(&scene, &view, item, QPointF(b.right() - 6 - w1 / 2.0, y)), 6);
    QCOMPARE(raisedBy(&scene, &view, item, QPointF(b.right() - 6 - w1 - 4 - w2 / 2.0, y)), 17);

    // Hovering the name shows the whole name.
    hoverName(&scene, item);
    QCOMPARE(item->toolTip(), longName);
}

void TestAttachmentBubbles::fileNameShownAsItReads_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // U+202E makes the text after it read from right to left, so "fdp.exe" would appear as
    // "exe.pdf". Dropping the mark shows the real ending. The escape takes exactly four hex
    // digits, so the f after it belongs to the name.
    QTest::newRow("right-to-left override") << QStringLiteral("报价单\u202efdp.exe") << QStringLiteral("报价单fdp.exe");
    // Line breaks and tabs are removed, not replaced by spaces, so the name closes up on one line.
    QTest::newRow("line breaks and tabs") << QStringLiteral("报价\n单\t.pdf") << QStringLiteral("报价单.pdf");
    // U+E0100 lies beyond 16 bits and is stored as two QChars. A filter that looks at single
    // QChars has to drop both halves.
    QTest::newRow("invisible marks and fillers")
        << QStringLiteral("报\u034f价\u3164单\U000e0100.pdf") << QStringLiteral("报价单.pdf");
}

void TestAttachmentBubbles::fileNameShownAsItReads()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    HVMessage message = makeMessage(6);
    ChatMessage chat(message);
    chat.setName(name);
    chat.setFileState(2);
    BubbleView view;
    QGraphicsScene scene;
    CHVChatViewItemFile* item = placedFile(&message, &scene, &view);
    QCOMPARE(item->shownName(), shown);
    paintItem(item);
    hoverName(&scene, item);
    // The tooltip gets the cleaned name as well, not the stored one.
    QCOMPARE(item->toolTip(), shown);
    // Cleaning is for display alone: the message still holds the name as it was received.
    QCOMPARE(ChatMessage(message).getName(), name);
}

void TestAttachmentBubbles::imagePlaceholderThenPreview()
{
    const QString thumb = m_dir.filePath(QStringLiteral("late@800w_800h.png"));
    HVMessage message = makeMessage(5);
    ChatMessage chat(message);
    // The path is known before the file exists, as when a preview is still to be fetched.
    chat.setThumb1000LocalPath(thumb);
    chat.setFileState(0);
    BubbleView view;
    CHVChatViewItemImg item(&message, new IChatViewTalkItemData(false, true, QString()));
    item.setChatView(&view);
    ::layout(&item, 600);
    QCOMPARE(item.shownPath(), QString::fromLatin1(CHVChatViewItemImg::kPlaceholder));
    const QSize placeholder = QImage(QString::fromLatin1(CHVChatViewItemImg::kPlaceholder)).size();
    QVERIFY(!placeholder.isEmpty());
    // The content rectangle is the picture plus 6 on each side, hence 12 in both directions.
    QCOMPARE(item.getContentRect().size(), QSizeF(placeholder + QSize(12, 12)));

    chat.setFileState(1);
    // Painting makes the bubble look at the message again. Without it the new state would not yet
    // show in shownPath().
    paintItem(&item);
    QCOMPARE(item.shownPath(), QString::fromLatin1(CHVChatViewItemImg::kDownloading));

    // The preview appears once its file exists and has been decoded off the
    // GUI thread; it is fitted to 170.
    QVERIFY(writePng(thumb, 400, 200));
    paintItem(&item);
    // The comma expression paints on every poll and then reads the path, because it is in painting
    // that the bubble picks up a finished preview.
    QTRY_COMPARE_WITH_TIMEOUT((paintItem(&item), item.shownPath()), thumb, 10000);
    // 400x200 is scaled by 170 / 400 = 0.425, which gives 170x85.
    QCOMPARE(item.imageSize(), QSize(170, 85));
    ::layout(&item, 600);
    // The rectangle follows the new picture only after the layout just above; until then it was
    // the placeholder's.
    QCOMPARE(item.getContentRect().size(), QSizeF(170 + 12, 85 + 12));
}

void TestAttachmentBubbles::inputBoxPictureShowsItsSmallPicture()
{
    // As the panel sends a pasted screenshot: the picture and its small copy, no preview.
    const QString picture = m_dir.filePath(QStringLiteral("screenshot.png"));
    const QString small = m_dir.filePath(QStringLiteral("screenshot@170w_170h.png"));
    QVERIFY(writePng(picture, 340, 170));
    QVERIFY(writePng(small, 170, 85));
    // Sent by the user's own id, to match the bubble data below, whose first argument marks it as
    // the user's.
    HVMessage message = makeMessage(5, QStringLiteral("1001"));
    ChatMessage chat(message);
    chat.setLocalPath(picture);
    // The larger preview path is left unset, so the bubble has to fall back on this small copy.
    chat.setThumbLocalPath(small);
    BubbleView view;
    CHVChatViewItemImg item(&message, new IChatViewTalkItemData(true, true, QString()));
    item.setChatView(&view);
    ::layout(&item, 600);
    // Decoded off the GUI thread, like every preview.
    QTRY_COMPARE_WITH_TIMEOUT((paintItem(&item), item.shownPath()), small, 10000);
    ::layout(&item, 600);
    QCOMPARE(item.getContentRect().size(), QSizeF(170 + 12, 85 + 12));

    // The bubble shows the picture, not an empty frame.
    QImage canvas(600, int(item.rect().bottom()) + 10, QImage::Format_RGB32);
    // White, so that a bubble which paints no picture cannot pass for the red one.
    canvas.fill(Qt::white);
    {
        // The painter has its own block so that it is finished before the canvas is read.
        QPainter painter(&canvas);
        item.paint(&painter, nullptr, nullptr);
    }
    QCOMPARE(QColor(canvas.pixel(item.getContentRect().center().toPoint())), QColor(Qt::red));
}

void TestAttachmentBubbles::hostilePreviewKeepsThePlaceholder()
{
    // A picture that draws a local file, under a picture's name.
    const QString thumb = m_dir.filePath(QStringLiteral("drawing@800w_800h.png"));
    QFile file(thumb);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // SVG markup under a .png name: only the content, not the name, tells that this is no PNG.
    file.write("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='300' "
               "height='300'><image xlink:href='/etc/hosts' width='300' height='300'/></svg>");
    file.close();
    HVMessage message = makeMessage(5);
    ChatMessage chat(message);
    chat.setThumb1000LocalPath(thumb);
    chat.setFileState(0);
    BubbleView view;
    CHVChatViewItemImg item(&message, new IChatViewTalkItemData(false, true, QString()));
    item.setChatView(&view);
    ::layout(&item, 600);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    paintItem(&item);
    QCOMPARE(item.shownPath(), QString::fromLatin1(CHVChatViewItemImg::kPlaceholder));
    // The size is checked too, so that a drawing of 300x300 cannot have replaced the placeholder
    // under its path.
    QCOMPARE(item.imageSize(), QImage(QString::fromLatin1(CHVChatViewItemImg::kPlaceholder)).size());
}

void TestAttachmentBubbles::previewOnlyOfWhatTheViewerShows_data()
{
    QTest::addColumn<QSize>("picture");
    // True when the preview is a separate, smaller file; false when the preview path names the
    // whole picture itself.
    QTest::addColumn<bool>("ownCopy");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("shown");
    const int present = ChatMessage::FilePresent;
    const int uploading = ChatMessage::FileUploading;
    QTest::newRow("a photo") << QSize(4000, 3000) << true << present << true;
    // 9000x9000 is 81 million pixels against the 12 million of the photo above. The rows with this
    // size differ in whether a copy exists and in the transfer state, and only the copy decides
    // the outcome.
    QTest::newRow("too large, its copy beside it") << QSize(9000, 9000) << true << present << true;
    QTest::newRow("too large, sent by me") << QSize(9000, 9000) << true << uploading << true;
    QTest::newRow("too large, its own preview") << QSize(9000, 9000) << false << present << false;
    QTest::newRow("too large, sent by me, its own preview") << QSize(9000, 9000) << false << uploading << false;
}

// The bubble and the viewer agree: a whole picture the viewer refuses as too
// large is shown by its smaller copy, the sender's as a receiver's, whatever
// its transfer's state; where there is no copy but the whole itself, by the
// placeholder.
void TestAttachmentBubbles::previewOnlyOfWhatTheViewerShows()
{
    QFETCH(QSize, picture);
    QFETCH(bool, ownCopy);
    QFETCH(int, state);
    QFETCH(bool, shown);
    // The row's tag is part of both names, so no row meets a file, or a decoded picture, of
    // another row.
    const QString whole = m_dir.filePath(QStringLiteral("whole%1.png").arg(QTest::currentDataTag()));
    const QString copy = m_dir.filePath(QStringLiteral("whole%1@800w_800h.png").arg(QTest::currentDataTag()));
    QVERIFY(writePngClaiming(whole, picture.width(), picture.height()));
    // Checks the test's own file first: if the header did not claim this size, the rows about
    // large pictures would prove nothing.
    QCOMPARE(PeerImageReader::claimedSize(whole), picture);
    QVERIFY(writePng(copy, 400, 200));
    const QString preview = ownCopy ? copy : whole;

    HVMessage message = makeMessage(5);
    ChatMessage chat(message);
    chat.setLocalPath(whole);
    chat.setThumb1000LocalPath(preview);
    chat.setFileState(state);
    BubbleView view;
    CHVChatViewItemImg item(&message, new IChatViewTalkItemData(false, true, QString()));
    item.setChatView(&view);
    ::layout(&item, 600);
    if (shown) {
        QTRY_COMPARE_WITH_TIMEOUT((paintItem(&item), item.shownPath()), preview, 10000);
        // The viewer's look refreshes the state; the bubble keeps its picture.
        ChatMessage::updateFileState(&message);
        // The order matters: the readers finish, the event loop delivers what they posted, and
        // then a paint shows the result. Checked sooner, the bubble might keep its picture merely
        // because no new answer had arrived.
        PeerImageReader::waitForDone(10000);
        QCoreApplication::processEvents();
        paintItem(&item);
        QCOMPARE(item.shownPath(), preview);
        QVERIFY(item.imageSize().width() > 32);
        return;
    }
    // There is no change to poll for here. Waiting until the readers are done shows that the
    // placeholder is the final answer and not just the state before decoding.
    PeerImageReader::waitForDone(10000);
    QCoreApplication::processEvents();
    paintItem(&item);
    QCOMPARE(item.shownPath(), QString::fromLatin1(CHVChatViewItemImg::kPlaceholder));
    const QImage placeholder(QString::fromLatin1(CHVChatViewItemImg::kPlaceholder));
    QCOMPARE(item.imageSize(), placeholder.size());
    ::layout(&item, 600);
    QCOMPARE(item.getContentRect().size(), QSizeF(placeholder.size() + QSize(12, 12)));
}

// Whether the viewer takes a whole picture shown as its own preview is read
// from its header on the reader's threads: with every one of them busy, a
// bubble lays out and paints what it shows for a preview not decoded yet, and
// takes the answer when it comes. A picture asked about before is answered at
// once.
void TestAttachmentBubbles::viewerAnswerComesOffThePaintingThread()
{
    const QString seen = m_dir.filePath(QStringLiteral("seen.png"));
    const QString whole = m_dir.filePath(QStringLiteral("answered.png"));
    QVERIFY(writePng(seen, 800, 400));
    QVERIFY(writePng(whole, 800, 400));
    HVMessage message = makeMessage(5);
    ChatMessage chat(message);
    // The whole picture and its preview are one file, so the bubble needs the viewer's answer
    // before it may show it.
    chat.setLocalPath(seen);
    chat.setThumb1000LocalPath(seen);
    chat.setFileState(ChatMessage::FilePresent);
    BubbleView view;
    // A first bubble leaves the preview decoded: a later one has it at once.
    {
        CHVChatViewItemImg first(&message, new IChatViewTalkItemData(false, true, QString()));
        first.setChatView(&view);
        ::layout(&first, 600);
        // Once this succeeds, both the preview and the viewer's answer for the first picture are
        // known.
        QTRY_COMPARE_WITH_TIMEOUT((paintItem(&first), first.shownPath()), seen, 10000);
    }

    // The second picture's preview is decoded already: what waits is its answer.
    QTRY_VERIFY_WITH_TIMEOUT(!PeerImageCache::instance()->image(whole, GetImageThumbBox()).isNull(), 10000);

    QThreadPool* readers = PeerImageReader::threads();
    // One blocking job for each thread the pool may run, so a job queued later cannot start until
    // the gate opens.
    const int busy = readers->maxThreadCount();
    // Each job holds a share of the semaphore, so it stays valid even if this function returns
    // while jobs still wait on it.
    auto gate = std::make_shared<QSemaphore>();
    // A failed check returns from the function at once. The guard then frees the readers, which
    // would otherwise stay blocked for the rest of the run.
    auto open = qScopeGuard([gate, busy] { gate->release(busy); });
    for (int i = 0; i < busy; ++i)
        readers->start([gate] { gate->acquire(); });

    CHVChatViewItemImg again(&message, new IChatViewTalkItemData(false, true, QString()));
    again.setChatView(&view);
    ::layout(&again, 600);
    // No reader can run now, so this path can only come from an answer remembered earlier, and it
    // is there straight after the layout, without a paint.
    QCOMPARE(again.shownPath(), seen);

    // The message is reused, so these lines also change what the bubble above would read. That one
    // has to be checked before this point.
    chat.setLocalPath(whole);
    chat.setThumb1000LocalPath(whole);
    CHVChatViewItemImg item(&message, new IChatViewTalkItemData(false, true, QString()));
    item.setChatView(&view);
    ::layout(&item, 600);
    // Gives an answer every chance to arrive. The bubble must still show the placeholder, although
    // the preview itself is already decoded.
    QCoreApplication::processEvents();
    paintItem(&item);
    QCOMPARE(item.shownPath(), QString::fromLatin1(CHVChatViewItemImg::kPlaceholder));

    // The permits are released by hand on the next line, so the guard must not add a second set at
    // the end.
    open.dismiss();
    gate->release(busy);
    // The bubble updates itself once the answer is in, unpainted.
    QTRY_COMPARE_WITH_TIMEOUT(item.shownPath(), whole, 10000);
    // 800x400 fitted to 170 is 170x85.
    QCOMPARE(item.imageSize(), QSize(170, 85));
    // Leaves the readers idle, so that no job from here runs into the next test.
    QVERIFY(PeerImageReader::waitForDone(10000));
}

void TestAttachmentBubbles::imageReleaseRaisesView()
{
    // The message has no paths, so the placeholder is what gets clicked.
    HVMessage message = makeMessage(5);
    BubbleView view;
    QGraphicsScene scene;
    auto* item = new CHVChatViewItemImg(&message, new IChatViewTalkItemData(false, true, QString()));
    scene.addItem(item);
    item->setChatView(&view);
    ::layout(item, 600);
    paintItem(item);
    const QPointF centre = item->getContentRect().center();
    // Pressing alone raises nothing. The picture opens on release, which gives the code 7 on the
    // next line.
    QCOMPARE(raisedBy(&scene, &view, item, centre), 0);
    QCOMPARE(raisedBy(&scene, &view, item, centre, QEvent::GraphicsSceneMouseRelease), 7);
}

void TestAttachmentBubbles::copyImage_data()
{
    QTest::addColumn<bool>("local");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("expectedFile"); // empty: no image data
    // The rows go down the order of choice: the local file, then the larger preview, then no
    // picture at all, just the text.
    QTest::newRow("local file") << true << true << "local pic \"1\".png";
    QTest::newRow("local file gone") << false << true << "preview.png";
    QTest::newRow("nothing on disk") << false << false << "";
}

void TestAttachmentBubbles::copyImage()
{
    QFETCH(bool, local);
    QFETCH(bool, preview);
    QFETCH(QString, expectedFile);

    // A new directory for each row, so a file meant to be missing cannot be left over from the row
    // before.
    QTemporaryDir dir;
    const QString localPath = dir.filePath(QStringLiteral("local pic \"1\".png"));
    const QString previewPath = dir.filePath(QStringLiteral("preview.png"));
    // 10x10 here and 20x20 for the preview: the size found on the clipboard tells which file was
    // used.
    if (local)
        QVERIFY(writePng(localPath, 10, 10));
    if (preview)
        QVERIFY(writePng(previewPath, 20, 20));
    HVMessage message = makeMessage(5);
    ChatMessage chat(message);
    chat.setLocalPath(localPath);
    chat.setThumb1000LocalPath(previewPath);
    // This file is never written, so the last row has a path for it but nothing to read.
    chat.setThumbLocalPath(dir.filePath(QStringLiteral("small.png")));
    chat.setUrl(QStringLiteral("message/1001_1_2345.png"));
    CHVChatViewItemImg item(&message, new IChatViewTalkItemData(true, true, QString()));
    // The wait below ends at the first non-empty text, so the text of the previous row must be
    // gone before copying.
    QApplication::clipboard()->clear();
    item.copyToClipboard();

    // A picture is decoded off the GUI thread and put there once ready.
    QTRY_VERIFY(QApplication::clipboard()->mimeData() && !QApplication::clipboard()->mimeData()->text().isEmpty());
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // The text is the message's url behind a fixed prefix, and it is there even when no picture
    // could be read.
    QCOMPARE(data->text(), QStringLiteral("OSS_OBJ:message/1001_1_2345.png"));
    if (expectedFile.isEmpty()) {
        QVERIFY(!data->hasImage());
        QVERIFY(!data->hasHtml());
        return;
    }
    QVERIFY(data->hasImage());
    const QString file = dir.filePath(expectedFile);
    QCOMPARE(qvariant_cast<QImage>(data->imageData()).size(), QImage(file).size());
    // Full encoding turns the space into %20 and the quote into %22, so the name fits inside the
    // quoted src attribute.
    const QString url = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    QCOMPARE(data->html(), QStringLiteral("<html><body><DIV><IMG src=\"%1\"></DIV></body></html>").arg(url));
    // The quote in the file name cannot end the attribute.
    QVERIFY(!url.contains(QLatin1Char('"')));
    // Decoding the address gives back the exact path, so the encoding loses nothing of the name.
    QCOMPARE(QUrl(url).toLocalFile(), file);
}

void TestAttachmentBubbles::voiceLengthAndSize()
{
    HVMessage message = makeMessage(7);
    // The wrapper is a temporary, but the value stays in the message. The length is given as text
    // here and as a number in voiceAnimation; both are read.
    ChatMessage(message).setContentParam(QStringLiteral("audioLength"), QStringLiteral("3.7"));
    BubbleView view;
    CHVChatViewItemAudio item(&message, new IChatViewTalkItemData(false, true, QString()));
    item.setChatView(&view);
    ::layout(&item, 600);
    // 3.7 is cut to 3, not rounded to 4.
    QCOMPARE(item.duration(), 3);
    QCOMPARE(item.durationText(), QStringLiteral("3\""));
    QCOMPARE(item.getContentRect().size(), QSizeF(73, 32));
    // A voice clip has no text to select, so it adds nothing to a selection.
    QCOMPARE(item.getSelectedText(), QString());

    BubbleView history(1);
    // The same item moves to a view of another mode and is laid out again; its size must not
    // depend on the mode.
    item.setChatView(&history);
    ::layout(&item, 600);
    QCOMPARE(item.getContentRect().size(), QSizeF(73, 32));

    HVMessage silent = makeMessage(7);
    CHVChatViewItemAudio empty(&silent, new IChatViewTalkItemData(false, true, QString()));
    // Without a stored length there is no text at all, not a zero.
    QCOMPARE(empty.durationText(), QString());
}

void TestAttachmentBubbles::voiceAnimation()
{
    HVMessage message = makeMessage(7);
    ChatMessage chat(message);
    chat.setContentParam(QStringLiteral("audioLength"), 2);
    chat.setAudioState(0);
    BubbleView view;
    QGraphicsScene scene;
    auto* item = new CHVChatViewItemAudio(&message, new IChatViewTalkItemData(false, true, QString()));
    scene.addItem(item);
    item->setChatView(&view);
    ::layout(item, 600);
    paintItem(item);
    QVERIFY(!item->isAnimating());
    // -1 means that the clip has not played yet, as opposed to frame 0, the first of the
    // animation.
    QCOMPARE(item->animationFrame(), -1);
    // The whole inner area plays the clip.
    QCOMPARE(raisedBy(&scene, &view, item, item->getContentRect().center()), 8);

    chat.setAudioState(2);
    // Painting reads the state and starts the animation; setting the state alone does not.
    paintItem(item);
    QVERIFY(item->isAnimating());
    QCOMPARE(item->animationFrame(), 0);
    QCOMPARE(item->iconPath(), QStringLiteral(":/tks/Resources/tks/AudioONLeft0.png"));
    // Two ticks a second for the clip's two seconds, then it rests on frame 2.
    for (int i = 0; i < 3; ++i)
        item->on_playingAudio();
    // The frames go 0, 1, 2 and back to 0, so three ticks end on 0 with one still to go. No event
    // loop runs between these calls, so a timer cannot add ticks of its own.
    QVERIFY(item->isAnimating());
    QCOMPARE(item->animationFrame(), 0);
    // The fourth tick, 2 ticks times 2 seconds, is the last. It stops the animation on frame 2 and
    // does not go on to frame 1.
    item->on_playingAudio();
    QVERIFY(!item->isAnimating());
    QCOMPARE(item->animationFrame(), 2);

    // Playing again, then stopped by the view.
    chat.setAudioState(1);
    // The state was still 2 after the clip ended. This paint lets the bubble see it leave 2, so
    // that the return to 2 counts as a new start.
    paintItem(item);
    chat.setAudioState(2);
    paintItem(item);
    QVERIFY(item->isAnimating());
    chat.setAudioState(1);
    paintItem(item);
    QVERIFY(!item->isAnimating());
    // A stop in the middle rests on the same frame as a clip played to its end.
    QCOMPARE(item->animationFrame(), 2);
}

QTEST_MAIN(TestAttachmentBubbles)
#include "tst_attachmentbubbles.moc"
