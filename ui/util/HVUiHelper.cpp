/*
 * Implements file, text and image helpers that keep no state between calls. Copying a folder
 * recurses through its entries, and moving is that copy followed by DelFileOrDir(), which renaming
 * also uses to clear its target. Preview sizes go through fitInto(), while pictures are decoded by
 * PeerImageReader, for the clipboard on a pool thread with the result handed back to the GUI
 * thread. ToChineseSpell() looks up initials in a table indexed by code point.
 */
#include "HVUiHelper.h"

#include <QApplication>
#include <QBitmap>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QMimeData>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>

#include <memory>

#include "PeerImageReader.h"

namespace {

constexpr int kThumbSide = 170;
constexpr ushort kFirstHan = 0x4E00;
constexpr ushort kLastHan = 0x9FA5;

// One upper-case initial per code point kFirstHan..kLastHan; '_' where the
// character has no known reading.
constexpr char kPinyinInitials[] =
#include "PinyinInitials.inc"
    ;
// The table is indexed by code - kFirstHan, so it must hold 0x9FA5 - 0x4E00 + 1 = 20902 letters;
// the - 1 leaves out the closing null.
static_assert(sizeof(kPinyinInitials) - 1 == kLastHan - kFirstHan + 1, "one initial per code point");

QSize fitInto(const QSize& maxSize, const QSize& size)
{
    // A box without a positive width and height sets no limit.
    if (maxSize.width() <= 0 || maxSize.height() <= 0)
        return size;
    const double rw = double(size.width()) / maxSize.width();
    const double rh = double(size.height()) / maxSize.height();
    if (rw <= 1.0 && rh <= 1.0)
        return size;
    // The side that overshoots more decides the scale: 340 x 100 in a 170 x 170 box has rw = 2 and
    // rh = 0.59, giving 170 x 50. Smaller pictures are not enlarged.
    if (rw > rh)
        return QSize(maxSize.width(), int(size.height() / rw));
    return QSize(int(size.width() / rh), maxSize.height());
}

} // namespace

bool CreateDir(const QString& path)
{
    return QDir().mkpath(path);
}

bool CopyToDir(const QString& srcPath, const QString& dstDir, bool overwrite)
{
    const QFileInfo src(srcPath);
    if (!src.exists())
        return false;
    const QFileInfo dst(dstDir);
    if (src.isDir()) {
        // A folder copied into itself would recurse until the disk is full.
        const QString from = QDir::cleanPath(src.absoluteFilePath()) + QLatin1Char('/');
        const QString into = QDir::cleanPath(dst.absoluteFilePath()) + QLatin1Char('/');
        // The closing slashes make this a test of whole folder names: /a/b into /a/b/c is refused,
        // /a/b into /a/bc is not.
        if (into.startsWith(from))
            return false;
    }
    if (!dst.exists() && !QDir().mkpath(dst.absoluteFilePath()))
        return false;

    if (src.isDir()) {
        const QDir dir(srcPath);
        const QString subDir = dstDir + QLatin1Char('/') + src.fileName();
        const auto entries = dir.entryList(
            QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QString& name : entries) {
            // The first failure stops the copy, and what was copied so far stays.
            if (!CopyToDir(srcPath + QLatin1Char('/') + name, subDir, overwrite))
                return false;
        }
        // An empty folder is still recreated.
        return QDir().mkpath(subDir);
    }

    const QString target = QDir(dstDir).filePath(src.fileName());
    // QFile::copy() does not replace an existing file, so without overwrite a name already taken
    // makes the copy fail, and with it the copy of a whole folder.
    if (overwrite && QFileInfo(target).isFile())
        QFile::remove(target);
    return QFile::copy(srcPath, target);
}

bool CutToDir(const QString& srcPath, const QString& dstDir, bool overwrite)
{
    // The source goes only once CopyToDir() has reported success; a false result can therefore
    // also mean a finished copy whose source could not be deleted.
    if (!CopyToDir(srcPath, dstDir, overwrite))
        return false;
    return DelFileOrDir(srcPath);
}

bool DelFileOrDir(const QString& path)
{
    const QFileInfo info(path);
    // A link is removed itself, never what it points at.
    if (info.isSymLink())
        return QFile::remove(path);
    if (!info.exists())
        return false;
    if (info.isDir())
        return QDir(path).removeRecursively();
    return info.dir().remove(info.fileName());
}

bool RenameFileOrDir(const QString& oldPath, const QString& newPath)
{
    if (oldPath == newPath)
        return true;
    const QFileInfo from(oldPath);
    // exists() follows a link, so a dangling link needs isSymLink() to count as present.
    if (!from.exists() && !from.isSymLink())
        return false;
    if (from.isDir() && !from.isSymLink())
        return QDir().rename(oldPath, newPath);

    // Replacing a file is intended; replacing a whole folder by a file is not.
    const QFileInfo to(newPath);
    if (to.isDir() && !to.isSymLink())
        return false;
    // QFile::rename() refuses a name already taken, so what stands there is removed first.
    if (to.exists() || to.isSymLink()) {
        if (!DelFileOrDir(newPath))
            return false;
    }
    return QFile::rename(oldPath, newPath);
}

void PrepareFileDialog(QFileDialog& dialog)
{
    // Qt's own dialog: a native one has no list of ours to widen.
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        constexpr int kDateColumn = 3;
        if (header->count() > kDateColumn)
            header->setSectionResizeMode(kDateColumn, QHeaderView::ResizeToContents);
    }
}

QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    QFileDialog dialog(parent, caption, folder.isEmpty() ? QDir::homePath() : folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    PrepareFileDialog(dialog);
    // Its widgets may only come with the dialog's showing.
    QTimer::singleShot(0, &dialog, [&dialog] { PrepareFileDialog(dialog); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString GetBreakText(const QString& text, int lineLength)
{
    if (lineLength < 1 || text.length() <= lineLength)
        return text;
    // With lineLength 3, "abcdefgh" becomes abc, def and gh on three lines; line breaks already in
    // the text are not taken into account.
    QString result = text.left(lineLength);
    for (int pos = lineLength; pos < text.length(); pos += lineLength) {
        result += QLatin1Char('\n');
        result += text.mid(pos, lineLength);
    }
    return result;
}

QString GetElidedText(const QString& text, QFont font, int width)
{
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) >= width)
        return metrics.elidedText(text, Qt::ElideRight, width);
    return text;
}

QString PlainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void handleCurrencySymbol(QString& text)
{
    const QChar yen(0x00A5);
    // A text that already starts with the sign is left alone, so a second call adds nothing.
    if (!text.isEmpty() && !text.startsWith(yen))
        text.prepend(yen);
}

QString ToChineseSpell(QString text)
{
    if (text.isEmpty())
        return text;
    QString result;
    result.reserve(text.size());
    // Letters and digits stand for themselves, so "Ab-3" gives "AB3". Other characters outside the
    // Han range are dropped, so a text that is not empty can still give an empty result.
    for (const QChar ch : qAsConst(text)) {
        const ushort code = ch.unicode();
        if ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z')) {
            result += ch.toUpper();
        } else if (code >= '0' && code <= '9') {
            result += ch;
        } else if (code >= kFirstHan && code <= kLastHan) {
            const char initial = kPinyinInitials[code - kFirstHan];
            if (initial != '_')
                result += QLatin1Char(initial);
        }
    }
    return result;
}

QSize GetImageScaleSize(QSize& size)
{
    // The caller's size is changed as well as returned.
    size = fitInto(QSize(kThumbSide, kThumbSide), size);
    return size;
}

QSize GetImageScaleSize(QSize maxSize, QSize size)
{
    return fitInto(maxSize, size);
}

QImage GetRoundedRectImage(const QImage& image, int width, int height, double xRadius, double yRadius)
{
    if (image.isNull() || width <= 0 || height <= 0)
        return QImage();

    // In a QBitmap used as a mask, black is opaque and white is transparent. The inner block ends
    // the painter before setMask() reads the bitmap.
    QBitmap mask(width, height);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.fillRect(0, 0, width, height, Qt::white);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(0, 0, width, height, xRadius, yRadius, Qt::AbsoluteSize);
    }
    QPixmap pixmap = QPixmap::fromImage(image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pixmap.setMask(mask);
    return pixmap.toImage();
}

void GetRundedRectImage(const QPixmap& source, QPixmap& output, const QPixmap& mask)
{
    if (source.isNull())
        return;
    QImage result(mask.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    // A new QImage holds undefined pixels. Source mode overwrites them, whereas drawing
    // transparent in SourceOver mode would leave them as they are.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(result.rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawPixmap(0, 0, mask);
    // SourceIn keeps the picture only as far as the pixels already there are opaque, so the mask
    // must be drawn first.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.drawPixmap(0, 0, source.scaled(mask.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
    painter.end();
    output = QPixmap::fromImage(result);
}

QImage grayImage(QImage& image)
{
    QImage gray(image.size(), QImage::Format_RGB32);
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < src.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(gray.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            // The weights 11 + 16 + 5 make 32, which the shift by 5 divides out: white stays 255,
            // and pure red becomes 2805 >> 5 = 87.
            const int value = (qRed(in[x]) * 11 + qGreen(in[x]) * 16 + qBlue(in[x]) * 5) >> 5;
            out[x] = qRgb(value, value, value);
        }
    }
    return gray;
}

QImage ReadImage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << file.error();
        qDebug() << file.errorString();
        return QImage();
    }
    const QImage image = PeerImageReader::read(&file);
    if (image.isNull())
        qDebug() << "image.loadFromData failed";
    return image;
}

QImage ReadScaleImage(const QString& path)
{
    return PeerImageReader::read(path, GetImageThumbBox(), PeerImageReader::kPreviewPixels);
}

void CopyPictureToClipboard(const QString& path, std::function<QMimeData*(const QImage&)> make)
{
    // This object belongs to the GUI thread and is the context of both the clipboard watch and the
    // queued result, so both lambdas run there and overtaken needs no lock.
    auto* pending = new QObject(QCoreApplication::instance());
    auto overtaken = std::make_shared<bool>(false);
    QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, pending, [overtaken] { *overtaken = true; });
    QThreadPool::globalInstance()->start([path, make = std::move(make), pending, overtaken] {
        const QImage image = PeerImageReader::read(path);
        QMetaObject::invokeMethod(
            pending,
            [make, pending, overtaken, image] {
                if (!*overtaken)
                    QApplication::clipboard()->setMimeData(make(image));
                // Deleting pending also ends the clipboard watch set up for this copy.
                pending->deleteLater();
            },
            Qt::QueuedConnection);
    });
}

QSize GetImageThumbBox()
{
    return QSize(kThumbSide, kThumbSide);
}
