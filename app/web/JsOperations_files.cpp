#include "JsOperations.h"

#include "ChatMessage.h"
#include "ExcelHelper.h"
#include "HVFileInfo.h"
#include "HVOssInterface.h"
#include "HVConfiger.h"
#include "HVUtils.h"
#include "HvPaths.h"
#include "JsLiteral.h"
#include "JsOperationsParts.h"
#include "UserFiles.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

using namespace JsOperationsParts;

namespace {

constexpr qint64 kMaxSpreadsheetBytes = 10485760;

// The local file a clipboard candidate names: a file URL or a plain path.
QString clipboardFilePath(const QString& candidate)
{
    const QString text = candidate.trimmed();
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(text).toLocalFile();
    return text;
}

// Suffixes of files the desktop runs when opened.
const QStringList& runnableSuffixes()
{
    static const QStringList suffixes { "desktop", "sh", "bash", "zsh", "csh", "ksh", "fish", "command", "run", "bin",
        "appimage", "py", "pl", "rb", "php", "jar", "exe", "com", "bat", "cmd", "scr", "pif", "msi", "vbs", "vbe",
        "js", "jse", "wsf", "wsh", "ps1", "lnk", "url", "service", "so" };
    return suffixes;
}

// A free name in the folder: "name (1).ext", "name (2).ext" ... for a taken
// one, as file managers do; created empty at once, so that no other writer
// takes it between the check and the write.
QString claimFreeName(const QDir& folder, const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    for (int n = 0; n < 1000; ++n) {
        const QString candidate = n == 0 ? name : QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix);
        QFile file(folder.filePath(candidate));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.fileName();
        if (!file.exists())
            return QString();
    }
    return QString();
}

bool writeText(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = text.toLocal8Bit();
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    return written;
}

bool downloadTo(const QString& key, const QString& target)
{
    HVFileInfo info;
    info.url = key;
    info.local_path = target;
    return HVOssInterface::GetInstance()->DownloadFile(info, OssConfigInfo()) && QFileInfo(target).isFile();
}

// A folder an edition keeps its data in, though this process may not know
// it: another edition started with a base folder of its own (the launcher's
// home beside the program's) holds its configuration or its store there.
bool holdsEditionData(const QString& folder)
{
    const QDir dir(folder);
    return QFileInfo(dir.filePath(QString::fromLatin1(HVConfiger::kConfigFile))).exists()
        || QFileInfo(dir.filePath(QStringLiteral("localdb"))).isDir();
}

} // namespace

QString JsOperations::safeFileName(const QString& name)
{
    QString base = name;
    const int cut = std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        base = base.mid(cut + 1);
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..") || base.contains(QChar(0)))
        return QString();
    return base;
}

QString JsOperations::safeDocumentName(const QString& name)
{
    const QString base = safeFileName(name);
    if (base.isEmpty() || base.startsWith(QLatin1Char('.')) || base.trimmed() != base)
        return QString();
    for (const QChar c : base) {
        // Control characters, and the format ones that reorder or hide text
        // (right-to-left overrides, isolates, zero-width marks).
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return QString();
    }
    const QString suffix = QFileInfo(base).suffix().toLower();
    if (runnableSuffixes().contains(suffix))
        return QString();
    return base;
}

bool JsOperations::isStoreKey(const QString& key)
{
    if (key.trimmed().isEmpty() || !ChatMessage::isSafeObjectKey(key))
        return false;
    for (const QString& text : { key, QUrl::fromPercentEncoding(key.toUtf8()) }) {
        const QString trimmed = text.trimmed();
        if (trimmed.startsWith(QLatin1String("//")) || trimmed.contains(QLatin1String("://"))
            || !QUrl(trimmed, QUrl::TolerantMode).scheme().isEmpty())
            return false;
    }
    return true;
}

bool JsOperations::isUploadable(const QString& path)
{
    return openUploadable(path) != nullptr;
}

std::shared_ptr<QFile> JsOperations::openUploadable(const QString& path)
{
    // Checked on what was opened, not on the path: a link moved after the
    // check does not change what is read.
    QString real;
    std::shared_ptr<QFile> file = openRegularFile(path, &real);
    if (!file || real.isEmpty())
        return nullptr;
    const QString written = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Every folder on the way and the file itself, as written and as resolved.
    for (const QString& candidate : { written, real }) {
        const QStringList parts = candidate.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (const QString& part : parts) {
            if (part.startsWith(QLatin1Char('.')))
                return nullptr;
        }
    }
    // The user's own files only: system files stay out even for root.
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    if (home.isEmpty() || home == QLatin1String("/") || !real.startsWith(home + QLatin1Char('/')))
        return nullptr;
    // The data folders of every edition: this process's base folder, the
    // program's folder, and the launcher's folder beside a "bin" or the
    // program's "bin" beside the launcher, whichever this one is.
    const QString program = QDir::cleanPath(QCoreApplication::applicationDirPath());
    QStringList bases { HvPaths::baseDir(), program, program + QStringLiteral("/bin") };
    if (QFileInfo(program).fileName() == QLatin1String("bin"))
        bases << QFileInfo(program).absolutePath();
    static const char* const dataFolders[] = { "config", "localdb", "rec", "dmp", "checkpoint", "static", "logs" };
    for (const QString& base : qAsConst(bases)) {
        for (const char* folder : dataFolders) {
            const QFileInfo data(QDir(base).filePath(QLatin1String(folder)));
            for (const QString& root : { QDir::cleanPath(data.absoluteFilePath()), data.canonicalFilePath() }) {
                if (root.isEmpty())
                    continue;
                const QString inside = root + QLatin1Char('/');
                if (real.startsWith(inside) || written.startsWith(inside))
                    return nullptr;
            }
        }
    }
    // And those of any other edition: a data folder on the way whose parent
    // holds an edition's data.
    for (const QString& candidate : { written, real }) {
        const QStringList parts = candidate.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QString folder;
        for (int i = 0; i + 1 < parts.size(); ++i) {
            const QString& part = parts.at(i);
            const bool dataFolder = std::any_of(std::begin(dataFolders), std::end(dataFolders),
                [&part](const char* name) { return part == QLatin1String(name); });
            if (dataFolder && holdsEditionData(folder.isEmpty() ? QStringLiteral("/") : folder))
                return nullptr;
            folder += QLatin1Char('/') + part;
        }
    }
    return file;
}

// Files and the clipboard --------------------------------------------------------

void JsOperations::readClipboard(const QVariantMap& params, PageSink* page)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    QString answer;
    if (mime) {
        if (params.value(QStringLiteral("contentType")).toString().toUpper() == QLatin1String("IMG")) {
            if (mime->hasImage()) {
                const QImage image = clipboard->image();
                QByteArray bytes;
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "PNG", 20);
                answer = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
            }
        } else {
            answer = mime->text();
        }
    }
    // The clipboard is the user's: reading it leaves it as it was.
    answerNow(page, jsCallScript(params.value(QStringLiteral("callback")).toString(), { answer }));
}

void JsOperations::readExcel(const QVariantMap& params, PageSink* page)
{
    const Desktop d = desktop();
    const QString path = d.chooseOpenFile ? d.chooseOpenFile(parentOf(page), QStringLiteral("导入数据"),
                             d.desktopFolder ? d.desktopFolder() : QString(), QStringLiteral("表格(*.xls *.xlsx)"))
                                          : QString();
    if (path.isEmpty())
        return;
    if (QFileInfo(path).size() > kMaxSpreadsheetBytes) {
        inform(nullptr, QStringLiteral("您的文件过大(超过10M)，建议您分批处理或者删除多余的列！"));
        return;
    }
    const QString callback = params.value(QStringLiteral("callback")).toString();
    QPointer<PageSink> guard(page);
    // Read by the bounded readers (.xls in a child process), off the GUI thread.
    startTask([path, callback, guard] {
        QList<QList<QVariant>> rows;
        QString error;
        if (!ExcelHelper::readFirstSheet(path, rows, &error)) {
            qCWarning(lcJsOps) << "readExcel failed:" << error;
            postToGui([guard] {
                if (guard)
                    inform(nullptr, QStringLiteral("读取文件出错！"));
            });
            return;
        }
        QJsonArray sheet;
        for (const QList<QVariant>& row : rows)
            sheet.append(QJsonArray::fromVariantList(row));
        answerOnGuiThread(guard, jsCallScript(callback, { compactJson(QJsonDocument(sheet)), path }));
    });
}

void JsOperations::downloadDoc(const QVariantMap& params, PageSink* page)
{
    const QVariantList files = params.value(QStringLiteral("files")).toList();
    if (files.isEmpty()) {
        inform(nullptr, QStringLiteral("php 下载文档缺少参数files"));
        return;
    }
    const Desktop d = desktop();
    const QString start = d.desktopFolder ? d.desktopFolder() : QString();
    QString savePath;
    QString folder;
    if (files.size() == 1) {
        // The user names the file in the chooser, which asks before replacing one.
        const QString name = safeDocumentName(files.first().toMap().value(QStringLiteral("fileName")).toString());
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        const QString filter = dot > 0 ? QStringLiteral("*") + name.mid(dot) : QString();
        savePath = d.chooseSaveFile
            ? d.chooseSaveFile(parentOf(page), QStringLiteral("另存为"), start + QLatin1Char('/') + name, filter)
            : QString();
        if (savePath.isEmpty())
            return;
    } else {
        folder = d.chooseFolder ? d.chooseFolder(parentOf(page), QStringLiteral("选择存储位置"), start) : QString();
        if (folder.isEmpty())
            return;
    }

    QPointer<PageSink> guard(page);
    startTask([files, savePath, folder, guard] {
        QStringList failed;
        int written = 0;
        for (const QVariant& entry : files) {
            const QVariantMap file = entry.toMap();
            const QString name = file.value(QStringLiteral("fileName")).toString();
            const QString url = file.value(QStringLiteral("fileUrl")).toString();
            const QString content = file.value(QStringLiteral("fileContent")).toString();
            if (name.isEmpty() || (url.isEmpty() && content.isEmpty()))
                continue;
            QString target = savePath;
            if (target.isEmpty()) {
                // Every file stays inside the chosen folder, under a name the
                // desktop will not run, next to what is there already.
                const QString base = safeDocumentName(name);
                if (!base.isEmpty())
                    target = claimFreeName(QDir(folder), base);
                if (target.isEmpty()) {
                    failed << name;
                    continue;
                }
            }
            const bool ok = !url.isEmpty() ? downloadTo(url, target) : writeText(target, content);
            if (ok) {
                ++written;
            } else {
                failed << name;
                if (savePath.isEmpty())
                    QFile::remove(target);
            }
        }
        QString text = QStringLiteral("文档导出完成");
        if (!failed.isEmpty())
            text = QStringLiteral("文档导出失败：") + failed.join(QStringLiteral("、"));
        else if (written == 0)
            text = QStringLiteral("文档导出失败");
        postToGui([guard, text] {
            if (guard)
                guard->showInfoDialog(QString(), text);
        });
    });
}

void JsOperations::openDoc(const QVariantMap& params, PageSink* page)
{
    const QString dir = getUserFileDir(QStringLiteral("doc"));
    if (dir.isEmpty()) {
        qCWarning(lcJsOps) << "openDoc without a user folder";
        return;
    }
    const QString url = params.value(QStringLiteral("fileUrl")).toString();
    const QString content = params.value(QStringLiteral("fileContent")).toString();
    if (!url.isEmpty()) {
        const QString name = safeFileName(url);
        if (name.isEmpty()) {
            qCWarning(lcJsOps) << "openDoc refused a file name";
            return;
        }
        const QString path = dir + name;
        QPointer<PageSink> guard(page);
        // Downloaded off the GUI thread, then handed to the desktop.
        startTask([url, path, guard] {
            // An older file of that name is no answer to this request.
            if (!downloadTo(url, path)) {
                qCWarning(lcJsOps) << "openDoc download failed";
                return;
            }
            postToGui([path, guard] {
                if (!guard)
                    return;
                const Desktop d = desktop();
                if (d.openDocument)
                    d.openDocument(path);
            });
        });
        return;
    }
    if (content.isEmpty())
        return;
    const QString path = dir + HVUtils::createObjGuid() + QStringLiteral(".txt");
    if (!writeText(path, content))
        return;
    const Desktop d = desktop();
    if (d.openDocument)
        d.openDocument(path);
}

void JsOperations::uploadFile(const QVariantMap& params, PageSink* page)
{
    QString localPath = params.value(QStringLiteral("localPath")).toString();
    QString key = params.value(QStringLiteral("url")).toString();
    const QString callback = params.value(QStringLiteral("callback")).toString();
    const auto answerEmpty = [&] { answerNow(page, jsCallScript(callback, { QString() })); };

    if (!isStoreKey(key)) {
        inform(nullptr, QStringLiteral("php 上传文件url:") + key);
        answerEmpty();
        return;
    }

    const bool fromClipboard = localPath.toLower() == QLatin1String("clipboard");
    if (fromClipboard) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
        QString found;
        if (mime) {
            // An image copied from a chat names its object: nothing to upload.
            const QString text = mime->text();
            if (text.startsWith(QLatin1String("OSS_OBJ:"))) {
                answerNow(page, jsCallScript(callback, { text.mid(8) }));
                return;
            }
            QString candidate = mime->hasHtml() ? mime->html() : text;
            if (mime->hasHtml()) {
                const int at = candidate.indexOf(QLatin1String("file:///"));
                if (at > 0) {
                    const int quote = candidate.indexOf(QLatin1Char('"'), at);
                    candidate = candidate.mid(at, quote < 0 ? -1 : quote - at);
                }
            }
            const QString path = clipboardFilePath(candidate);
            if (!path.isEmpty() && QFileInfo(path).isFile())
                found = path;
        }
        if (found.isEmpty()) {
            inform(nullptr, QStringLiteral("剪贴板中没有文件") + key);
            answerEmpty();
            return;
        }
        localPath = found;
    } else if (!QFileInfo(localPath).isFile()) {
        inform(nullptr, QStringLiteral("php 上传文件localPath:") + localPath);
        answerEmpty();
        return;
    }
    // A page, or whatever a page put on the clipboard, may propose a file;
    // only the user hands it out.
    const Desktop d = desktop();
    localPath = d.chooseOpenFile ? d.chooseOpenFile(parentOf(page), QStringLiteral("选择上传文件"), localPath, QString())
                                 : QString();
    if (localPath.isEmpty()) {
        answerEmpty();
        return;
    }
    if (fromClipboard) {
        const QString suffix = QFileInfo(localPath).suffix();
        if (!suffix.isEmpty())
            key += QLatin1Char('.') + suffix;
    }
    const std::shared_ptr<QFile> source = openUploadable(localPath);
    if (!source) {
        qCWarning(lcJsOps) << "uploadFile refused a private file";
        inform(nullptr, QStringLiteral("php 上传文件localPath:") + localPath);
        answerEmpty();
        return;
    }

    QPointer<PageSink> guard(page);
    // The task reads the file that was checked, through its handle.
    startTask([source, key, callback, guard] {
        HVFileInfo info;
        info.setFile(openedFilePath(*source));
        info.url = key;
        const bool ok = HVOssInterface::GetInstance()->UploadFile(info);
        answerOnGuiThread(guard, jsCallScript(callback, { ok ? key : QString() }));
    });
}
