/*
 * Checks free helper functions in three areas: text (line breaking, eliding, currency sign,
 * Chinese initials), images (scaling, graying, rounding, reading) and files (copying, moving,
 * deleting, renaming, the open dialog). init() gives each test function and data row an empty
 * temporary folder, and path() turns short names into paths inside it, so file tests cannot see
 * each other's leftovers. The file tests check the return value and also what is left on disk,
 * above all after a refused operation.
 */
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include "HVUiHelper.h"

namespace {

// Creates missing parent folders first, so tests can name deep paths directly. An existing file is
// replaced, and a short write counts as failure.
bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A missing file and an empty one look the same here, so the tests compare with contents that are
// not empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestUiHelper : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void breakText_data();
    void breakText();
    void elidedText();
    void currencySymbol_data();
    void currencySymbol();
    void chineseSpell_data();
    void chineseSpell();

    void scaleSize_data();
    void scaleSize();
    void scaleSizeToMaximum_data();
    void scaleSizeToMaximum();
    void grayImage_data();
    void grayImage();
    void roundedRectImage();
    void roundedRectImageWithMask();
    void readImage();

    void copyFolderIntoFolder();
    void copyMissingSourceCreatesNothing();
    void copyFileOverwrite_data();
    void copyFileOverwrite();
    void copyFolderIntoItselfFails();
    void cutMovesAndKeepsSourceOnFailure();
    void deleteFileOrFolder();
    void renameFile_data();
    void renameFile();
    void renameFolder();
    void createDir();
    void openFileDialogStartsHomeWithWholeDates();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString& relative) const { return m_dir->filePath(relative); }
};

// QtTest calls this before every test function and every data row. Assigning the new folder
// destroys the old QTemporaryDir, which removes its contents.
void TestUiHelper::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestUiHelper::breakText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("lines");

    const QString a30(30, QLatin1Char('a'));
    const QString b30(30, QLatin1Char('b'));
    // Full lines of 30 come first and the last line takes the remaining 5.
    QTest::newRow("65 by 30") << a30 + b30 + "ccccc" << 30 << QStringList { a30, b30, "ccccc" };
    // An exact multiple must not end in an empty line.
    QTest::newRow("60 by 30") << a30 + b30 << 30 << QStringList { a30, b30 };
    QTest::newRow("exactly n") << a30 << 30 << QStringList { a30 };
    QTest::newRow("shorter") << "abc" << 30 << QStringList { "abc" };
    // Characters are counted, not bytes or display width.
    QTest::newRow("chinese by 2") << "汽车配件" << 2 << QStringList { "汽车", "配件" };
    QTest::newRow("n of 1") << "abc" << 1 << QStringList { "a", "b", "c" };
    // A length below 1 cannot split anything, so the text comes back whole.
    QTest::newRow("n below 1 keeps text") << "abc" << 0 << QStringList { "abc" };
    QTest::newRow("empty") << "" << 5 << QStringList { "" };
}

void TestUiHelper::breakText()
{
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QStringList, lines);
    // Joining puts breaks only between lines, so a break at the end of the result would fail.
    QCOMPARE(GetBreakText(text, n), lines.join(QLatin1Char('\n')));
}

void TestUiHelper::elidedText()
{
    QFont font;
    // A size in pixels does not depend on the screen's resolution.
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    const QString text = QStringLiteral("东风汽车配件有限公司 Parts Co., Ltd.");
    const int full = metrics.horizontalAdvance(text);

    // One pixel more than needed: the text has to come back unchanged.
    QCOMPARE(GetElidedText(text, font, full + 1), text);
    const QString elided = GetElidedText(text, font, full / 2);
    QVERIFY(elided != text);
    // U+2026 is the single ellipsis character, not three dots.
    QVERIFY(elided.endsWith(QChar(0x2026)));
    QVERIFY(metrics.horizontalAdvance(elided) <= full / 2);
    // At exactly the text's width the text is elided by the metrics, which keep it whole.
    QCOMPARE(GetElidedText(text, font, full), metrics.elidedText(text, Qt::ElideRight, full));
}

void TestUiHelper::currencySymbol_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // U+00A5 is the yen sign. It is put in front once; a text that already starts with it stays as
    // it is, and an empty text stays empty.
    QTest::newRow("number") << "12.50" << QString(QChar(0x00A5)) + "12.50";
    QTest::newRow("already") << QString(QChar(0x00A5)) + "3" << QString(QChar(0x00A5)) + "3";
    QTest::newRow("empty") << ""
                           << "";
}

void TestUiHelper::currencySymbol()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Changes its argument in place; QFETCH made a local variable, so the table row is not
    // touched.
    handleCurrencySymbol(text);
    QCOMPARE(text, expected);
}

void TestUiHelper::chineseSpell_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Letters become upper case, digits stay, spaces go, and each Chinese character gives the
    // first letter of its reading: Z, G, Q, P.
    QTest::newRow("mixed") << "ab 12 中国汽配"
                           << "AB12ZGQP";
    QTest::newRow("upper kept") << "BMW x5"
                                << "BMWX5";
    // U+4E00 and U+9FA5 are the two ends of the covered range, where an index off by one would
    // show.
    QTest::newRow("first and last table entries") << QString(QChar(0x4E00)) + QChar(0x4E01) + QChar(0x9FA5) << "YDY";
    // The full-width letter is dropped and not turned into a plain A.
    QTest::newRow("punctuation and full-width dropped") << "配件，Ａ!?"
                                                        << "PJ";
    // U+9FA6 comes right after the last covered character and U+3400 lies before the first; the k
    // behind them must still get through.
    QTest::newRow("outside the table dropped") << QString(QChar(0x3400)) + QChar(0x9FA6) + "k"
                                               << "K";
    QTest::newRow("empty") << ""
                           << "";
}

void TestUiHelper::chineseSpell()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ToChineseSpell(text), expected);
}

void TestUiHelper::scaleSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("expected");
    // The limit is 170 in both directions: halving the width to 170 halves the height to 85.
    QTest::newRow("wide") << QSize(340, 170) << QSize(170, 85);
    QTest::newRow("small stays") << QSize(100, 100) << QSize(100, 100);
    QTest::newRow("square fits height") << QSize(340, 340) << QSize(170, 170);
    // The height decides: 100 * 170 / 400 = 42.5, cut to 42.
    QTest::newRow("tall") << QSize(100, 400) << QSize(42, 170);
    QTest::newRow("exactly 170") << QSize(170, 170) << QSize(170, 170);
    // 333 * 170 / 1000 = 56.61, cut to 56 and not rounded to 57.
    QTest::newRow("truncated") << QSize(1000, 333) << QSize(170, 56);
}

void TestUiHelper::scaleSize()
{
    QFETCH(QSize, size);
    QFETCH(QSize, expected);
    QSize inOut = size;
    // This overload returns the new size and also writes it back into its argument.
    QCOMPARE(GetImageScaleSize(inOut), expected);
    QCOMPARE(inOut, expected);
}

void TestUiHelper::scaleSizeToMaximum_data()
{
    QTest::addColumn<QSize>("maximum");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("expected");
    // The width is the tighter limit: 800 to 200 is a quarter, so 200 becomes 50. In the next row
    // the height is tighter, and 300 by 300 becomes 100 by 100.
    QTest::newRow("wide into 200x100") << QSize(200, 100) << QSize(800, 200) << QSize(200, 50);
    QTest::newRow("tall into 200x100") << QSize(200, 100) << QSize(300, 300) << QSize(100, 100);
    // Sizes that fit are not enlarged.
    QTest::newRow("fits") << QSize(200, 100) << QSize(150, 90) << QSize(150, 90);
}

void TestUiHelper::scaleSizeToMaximum()
{
    QFETCH(QSize, maximum);
    QFETCH(QSize, size);
    QFETCH(QSize, expected);
    const QSize before = size;
    QCOMPARE(GetImageScaleSize(maximum, size), expected);
    // Unlike the overload with one argument, this one leaves the given size alone.
    QCOMPARE(size, before);
}

void TestUiHelper::grayImage_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<int>("gray");
    // The values match Qt's qGray, (11 * r + 16 * g + 5 * b) / 32: red gives 255 * 11 / 32 =
    // 87.66, so 87; green 127.5, so 127; blue 39.8, so 39.
    QTest::newRow("red") << QColor(255, 0, 0) << 87;
    QTest::newRow("green") << QColor(0, 255, 0) << 127;
    QTest::newRow("blue") << QColor(0, 0, 255) << 39;
    QTest::newRow("white") << QColor(255, 255, 255) << 255;
    // Transparency gets lost: the result has an opaque format, so this becomes plain black.
    QTest::newRow("transparent black") << QColor(0, 0, 0, 0) << 0;
}

void TestUiHelper::grayImage()
{
    QFETCH(QColor, color);
    QFETCH(int, gray);
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(color);
    const QImage before = image;
    // The leading :: is needed, as the slot of the same name hides the helper inside this class.
    const QImage result = ::grayImage(image);
    QCOMPARE(result.size(), QSize(3, 2));
    QCOMPARE(result.format(), QImage::Format_RGB32);
    // The last pixel of the 3 by 2 image, which a loop that stops too early would miss.
    QCOMPARE(result.pixel(2, 1), qRgba(gray, gray, gray, 255));
    QCOMPARE(image, before);
}

void TestUiHelper::roundedRectImage()
{
    // A null image gives a null image, whatever size is asked for.
    QCOMPARE(GetRoundedRectImage(QImage(), 10, 10, 3, 3), QImage());

    QImage source(20, 40, QImage::Format_RGB32);
    source.fill(Qt::red);
    // The result has the requested 40 by 30, not the shape of the 20 by 40 source.
    const QImage result = GetRoundedRectImage(source, 40, 30, 8, 8);
    QCOMPARE(result.size(), QSize(40, 30));
    QCOMPARE(qAlpha(result.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(result.pixel(39, 29)), 0);
    QCOMPARE(result.pixel(20, 15), qRgb(255, 0, 0));
    // The middle of the top edge stays opaque: only the corners are cut away.
    QCOMPARE(qAlpha(result.pixel(20, 0)), 255);
}

void TestUiHelper::roundedRectImageWithMask()
{
    // The left half of the mask is transparent and the right half opaque, so one pixel from each
    // half shows whether the mask is applied.
    QImage maskImage(20, 10, QImage::Format_ARGB32);
    maskImage.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is used; a painter must not stay
        // active on an image that is read or converted.
        QPainter painter(&maskImage);
        painter.fillRect(10, 0, 10, 10, Qt::black);
    }
    QPixmap source(5, 5);
    source.fill(Qt::blue);

    QPixmap output(1, 1);
    GetRundedRectImage(QPixmap(), output, QPixmap::fromImage(maskImage));
    // Without a source the output keeps its old size.
    QCOMPARE(output.size(), QSize(1, 1));

    GetRundedRectImage(source, output, QPixmap::fromImage(maskImage));
    const QImage result = output.toImage().convertToFormat(QImage::Format_ARGB32);
    // The output takes the size of the mask, not that of the 5 by 5 source.
    QCOMPARE(result.size(), QSize(20, 10));
    QCOMPARE(qAlpha(result.pixel(2, 5)), 0);
    QCOMPARE(result.pixel(15, 5), qRgb(0, 0, 255));
}

void TestUiHelper::readImage()
{
    // The test runner switches debug output off; these lines are part of the contract.
    static QLoggingCategory::CategoryFilter previous = nullptr;
    previous = QLoggingCategory::installFilter([](QLoggingCategory* category) {
        // Installing a filter runs it at once for the existing categories, before previous is
        // assigned, so it can still be null here.
        if (previous)
            previous(category);
        // Comes after the call of the former filter, which could otherwise switch the output off
        // again.
        if (qstrcmp(category->categoryName(), "default") == 0)
            category->setEnabled(QtDebugMsg, true);
    });
    // The file error code, then its text.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\d+$"));
    // An expected message that does not arrive fails the test, so both lines have to be printed.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(".+"));
    QVERIFY(ReadImage(path("missing.png")).isNull());

    // The file can be read but not decoded, which gives a different message than a missing file.
    QVERIFY(writeFile(path("garbage.png"), "not an image"));
    QTest::ignoreMessage(QtDebugMsg, "image.loadFromData failed");
    QVERIFY(ReadImage(path("garbage.png")).isNull());

    // The format comes from the content, not from the name.
    QImage wide(340, 170, QImage::Format_RGB32);
    wide.fill(Qt::green);
    QVERIFY(wide.save(path("wide.jpg.txt"), "PNG"));
    QCOMPARE(ReadImage(path("wide.jpg.txt")).size(), QSize(340, 170));
    // Reading with scaling applies the 170 limit of scaleSize_data: 340 by 170 becomes 170 by 85,
    // and the smaller image below keeps its size.
    QCOMPARE(ReadScaleImage(path("wide.jpg.txt")).size(), QSize(170, 85));

    QImage small(60, 40, QImage::Format_RGB32);
    small.fill(Qt::green);
    QVERIFY(small.save(path("small.png")));
    QCOMPARE(ReadScaleImage(path("small.png")).size(), QSize(60, 40));
    // Later tests get the former filter back.
    QLoggingCategory::installFilter(previous);
}

void TestUiHelper::copyFolderIntoFolder()
{
    QVERIFY(writeFile(path("A/one.txt"), "1"));
    QVERIFY(writeFile(path("A/sub/two.txt"), "2"));
    // A hidden file and, below, an empty folder are easily left out when a folder is walked; both
    // have to be copied.
    QVERIFY(writeFile(path("A/.hidden"), "h"));
    QVERIFY(QDir().mkpath(path("A/empty")));

    // The target folders do not exist yet and have to be created. The source folder itself is
    // placed inside them, as B/deep/A, not just its contents.
    QVERIFY(CopyToDir(path("A"), path("B/deep"), false));
    QCOMPARE(readFile(path("B/deep/A/one.txt")), QByteArray("1"));
    QCOMPARE(readFile(path("B/deep/A/sub/two.txt")), QByteArray("2"));
    QCOMPARE(readFile(path("B/deep/A/.hidden")), QByteArray("h"));
    QVERIFY(QFileInfo(path("B/deep/A/empty")).isDir());
    QVERIFY(QFileInfo::exists(path("A/one.txt")));
}

void TestUiHelper::copyMissingSourceCreatesNothing()
{
    // The source has to be checked before the target is created, or an empty B would be left
    // behind.
    QVERIFY(!CopyToDir(path("nothing"), path("B"), true));
    QVERIFY(!QFileInfo::exists(path("B")));
    QVERIFY(!CutToDir(path("nothing"), path("B"), true));
    QVERIFY(!QFileInfo::exists(path("B")));
}

void TestUiHelper::copyFileOverwrite_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("overwrite") << true << true << QByteArray("new");
    // Refusing to overwrite is reported as failure, and the old content stays.
    QTest::newRow("keep") << false << false << QByteArray("old");
}

void TestUiHelper::copyFileOverwrite()
{
    QFETCH(bool, overwrite);
    QFETCH(bool, result);
    QFETCH(QByteArray, content);
    QVERIFY(writeFile(path("src/f.txt"), "new"));
    QVERIFY(writeFile(path("dst/f.txt"), "old"));
    QCOMPARE(CopyToDir(path("src/f.txt"), path("dst"), overwrite), result);
    QCOMPARE(readFile(path("dst/f.txt")), content);
}

void TestUiHelper::copyFolderIntoItselfFails()
{
    QVERIFY(writeFile(path("A/one.txt"), "1"));
    // A copy into its own subfolder would find its own output again and again. It has to be
    // refused before inner is created.
    QVERIFY(!CopyToDir(path("A"), path("A/inner"), false));
    QVERIFY(!QFileInfo::exists(path("A/inner")));
    // Moving a folder into itself must not cost the source either.
    QVERIFY(!CutToDir(path("A"), path("A"), false));
    QCOMPARE(readFile(path("A/one.txt")), QByteArray("1"));
}

void TestUiHelper::cutMovesAndKeepsSourceOnFailure()
{
    QVERIFY(writeFile(path("A/one.txt"), "1"));
    // As with copying, the folder goes under the target: B/A.
    QVERIFY(CutToDir(path("A"), path("B"), false));
    QCOMPARE(readFile(path("B/A/one.txt")), QByteArray("1"));
    QVERIFY(!QFileInfo::exists(path("A")));

    QVERIFY(writeFile(path("f.txt"), "new"));
    QVERIFY(writeFile(path("C/f.txt"), "old"));
    // The target exists and overwriting is off. A move that removed the source anyway would lose
    // the new content, so both files are read back.
    QVERIFY(!CutToDir(path("f.txt"), path("C"), false));
    QCOMPARE(readFile(path("f.txt")), QByteArray("new"));
    QCOMPARE(readFile(path("C/f.txt")), QByteArray("old"));
}

void TestUiHelper::deleteFileOrFolder()
{
    // Deleting something that does not exist counts as failure.
    QVERIFY(!DelFileOrDir(path("missing")));
    QVERIFY(writeFile(path("f.txt"), "x"));
    QVERIFY(DelFileOrDir(path("f.txt")));
    QVERIFY(!QFileInfo::exists(path("f.txt")));

    QVERIFY(writeFile(path("A/sub/two.txt"), "2"));
    QVERIFY(DelFileOrDir(path("A")));
    QVERIFY(!QFileInfo::exists(path("A")));

    // A link to a folder goes, the folder it points at stays whole.
    QVERIFY(writeFile(path("kept/two.txt"), "2"));
    // Following the link while deleting would empty the real folder, so the file behind it is read
    // afterwards.
    QVERIFY(QFile::link(path("kept"), path("link")));
    QVERIFY(DelFileOrDir(path("link")));
    // Asks about the link itself, not about the folder it points at.
    QVERIFY(!QFileInfo(path("link")).isSymLink());
    QCOMPARE(readFile(path("kept/two.txt")), QByteArray("2"));
}

void TestUiHelper::renameFile_data()
{
    QTest::addColumn<QString>("target");
    // Says what stands at the target beforehand: nothing, a file or a folder.
    QTest::addColumn<QString>("existing");
    QTest::addColumn<bool>("result");
    QTest::newRow("to a free name") << "g.txt"
                                    << "" << true;
    // Renaming replaces an existing file without being asked to, unlike copying and moving with
    // overwrite off.
    QTest::newRow("replaces a file") << "g.txt"
                                     << "file" << true;
    QTest::newRow("into another folder") << "sub/g.txt"
                                         << "" << true;
    QTest::newRow("never replaces a folder") << "g.txt"
                                             << "folder" << false;
}

void TestUiHelper::renameFile()
{
    QFETCH(QString, target);
    QFETCH(QString, existing);
    QFETCH(bool, result);
    QVERIFY(writeFile(path("f.txt"), "moved"));
    // Made for every row, though only one needs it: the rename is not expected to create folders.
    QVERIFY(QDir().mkpath(path("sub")));
    if (existing == "file")
        QVERIFY(writeFile(path(target), "old"));
    // The folder gets a file, so damage to it would show in keep.txt.
    if (existing == "folder")
        QVERIFY(writeFile(path(target + "/keep.txt"), "keep"));

    QCOMPARE(RenameFileOrDir(path("f.txt"), path(target)), result);
    if (result) {
        QCOMPARE(readFile(path(target)), QByteArray("moved"));
        QVERIFY(!QFileInfo::exists(path("f.txt")));
    } else {
        // After a refusal both sides have to be as they were.
        QCOMPARE(readFile(path(target + "/keep.txt")), QByteArray("keep"));
        QCOMPARE(readFile(path("f.txt")), QByteArray("moved"));
    }
}

void TestUiHelper::renameFolder()
{
    // Renaming to the same name succeeds although nothing of that name exists, so the names have
    // to be compared before the source is looked for.
    QVERIFY(RenameFileOrDir(path("same"), path("same")));
    QVERIFY(!RenameFileOrDir(path("missing"), path("other")));

    QVERIFY(writeFile(path("A/one.txt"), "1"));
    QVERIFY(RenameFileOrDir(path("A"), path("B")));
    QCOMPARE(readFile(path("B/one.txt")), QByteArray("1"));
    QVERIFY(!QFileInfo::exists(path("A")));
}

void TestUiHelper::createDir()
{
    QVERIFY(CreateDir(path("x/y/z")));
    QVERIFY(QFileInfo(path("x/y/z")).isDir());
    // A folder that is already there counts as success, so callers need not check first.
    QVERIFY(CreateDir(path("x/y/z")));
}

void TestUiHelper::openFileDialogStartsHomeWithWholeDates()
{
    // The user's home, here the test's folder, with a file to list.
    const QByteArray oldHome = qgetenv("HOME");
    // Runs on every way out, also when a failed check returns early, so the changed HOME does not
    // reach other tests.
    auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });
    qputenv("HOME", m_dir->path().toUtf8());
    QVERIFY(writeFile(path(QStringLiteral("报价单.xlsx")), "x"));

    QString shownFolder;
    // The -1 stays if the dialog never lists a file, and the check of dateNeeds at the end then
    // fails.
    int dateWidth = -1;
    int dateNeeds = -1;
    int turns = 0;
    QTimer poll;
    poll.setInterval(50);
    // AskOpenFileName does not return until its dialog closes, so the dialog is inspected from a
    // timer that runs in the dialog's own event loop. It has to be started before the call.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The dialog is not up yet; the next tick looks again.
        if (!dialog)
            return;
        auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        // The list fills in the background, so rows have to be there before anything is measured.
        const bool listed = list && list->model() && list->model()->rowCount(list->rootIndex()) > 0;
        if (listed) {
            // Column 3 of Qt's file list is the modification date; its width is compared with what
            // the text of the first row needs.
            dateWidth = list->header()->sectionSize(3);
            const QString date = list->model()->index(0, 3, list->rootIndex()).data().toString();
            dateNeeds = list->fontMetrics().horizontalAdvance(date);
        }
        // Listing and layout come later; a dialog that never gets there
        // ends the wait too.
        if ((!listed || dateWidth < dateNeeds) && ++turns < 400)
            return;
        shownFolder = dialog->directory().absolutePath();
        // Closes the dialog, which lets AskOpenFileName return; a cancelled dialog gives an empty
        // name.
        dialog->reject();
    });
    poll.start();
    QCOMPARE(AskOpenFileName(nullptr, QStringLiteral("文件"), QString(), QStringLiteral("文件(*.*)")), QString());
    QCOMPARE(shownFolder, QDir(m_dir->path()).absolutePath());
    QVERIFY(dateNeeds > 0);
    QVERIFY2(dateWidth >= dateNeeds, qPrintable(QStringLiteral("%1 < %2").arg(dateWidth).arg(dateNeeds)));
}

QTEST_MAIN(TestUiHelper)
#include "tst_uihelper.moc"
