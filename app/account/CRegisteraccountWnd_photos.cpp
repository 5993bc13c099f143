#include "CRegisteraccountWnd_wfn.h"

#include "CFriendsImpl.h"
#include "DesktopTools.h"
#include "HVOssInterface.h"
#include "HVUiHelper.h"
#include "ImgWidget.h"
#include "OrganPictureKey.h"

#include <QFileInfo>
#include <QPushButton>

namespace {

// Upper- and lower-case extensions: files from cameras and phones carry either.
const char* const kPictureFilter = "图片(*.bmp *.jpg *.png *.jpeg *.BMP *.JPG *.PNG *.JPEG)";

CRegisteraccountWnd_wfn::FileChooser& fileChooser()
{
    static CRegisteraccountWnd_wfn::FileChooser chooser
        = [](QWidget* parent, const QString& title, const QString& filter) {
              return AskOpenFileName(parent, title, QString(), filter);
          };
    return chooser;
}

} // namespace

void CRegisteraccountWnd_wfn::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

void CRegisteraccountWnd_wfn::openImage(QString imgName)
{
    const int index = photoPaths.lastIndexOf(imgName);
    showImageFiles(photoPaths, index < 0 ? 0 : index);
}

// ---- Photos ---------------------------------------------------------------

QString CRegisteraccountWnd_wfn::photoCachePath(const QString& organId, const QString& key) const
{
    const QString cached = CFriendsImpl::instance()->getLocalImagePath(CFriendsImpl::OrganPicture, organId, key);
    if (!cached.isEmpty() && !cached.endsWith(QLatin1Char('/')))
        return cached;
    // Nobody is logged in yet: a private folder of this window, named after
    // the key's last part, which must not leave it.
    const QString name = key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('\\')))
        return QString();
    if (!m_pictureDir) {
        auto& dir = const_cast<std::unique_ptr<QTemporaryDir>&>(m_pictureDir);
        dir = std::make_unique<QTemporaryDir>();
    }
    return m_pictureDir->isValid() ? m_pictureDir->filePath(name) : QString();
}

void CRegisteraccountWnd_wfn::onAddImageClicked()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (button != pushButtonAddLicense && button != pushButtonAddImg)
        return;
    const bool licence = button == pushButtonAddLicense;
    const QString file = fileChooser()(
        this, licence ? QStringLiteral("营业执照") : QStringLiteral("门店照片"), QString::fromUtf8(kPictureFilter));
    const QFileInfo info(file);
    if (file.isEmpty() || !info.isFile() || info.size() == 0)
        return;
    HVFileInfo upload;
    upload.setFile(file);
    upload.url = organPictureKey(QString::number(offlineOrgan.id), info.suffix());
    if (licence)
        licencePath = file;
    else
        photoPaths.append(file);
    m_uploads.insert(upload.url, button);
    HVOssInterface::GetInstance()->AddTask(upload, TaskUpload, TaskPriorNormal);
    button->setText(QStringLiteral("正在上传…"));
    button->setEnabled(false);
}

void CRegisteraccountWnd_wfn::OnUploadedImageFinished(const HVFileInfo& file, uint ret)
{
    // Every upload of the program is reported here: only ours count.
    QPushButton* button = m_uploads.take(file.url);
    if (!button)
        return;
    const bool licence = button == pushButtonAddLicense && file.local_path == licencePath;
    if (ret != 200) {
        // The picture was not stored: nothing is sent for it and it can be tried again.
        if (licence)
            licencePath.clear();
        else
            photoPaths.removeOne(file.local_path);
        button->setText(QStringLiteral("新增"));
        button->setEnabled(true);
        return;
    }
    QString shown = photoCachePath(QString::number(offlineOrgan.id), file.url);
    if (shown.isEmpty() || (QFileInfo::exists(shown) && !QFile::remove(shown)) || !QFile::copy(file.local_path, shown))
        shown = file.local_path;
    pushButtonAddImg->setText(QStringLiteral("新增"));
    pushButtonAddImg->setEnabled(true);
    OrganPhotoInfo record;
    record.organID = offlineOrgan.id;
    record.path = file.url;
    record.photoType = 2;
    if (licence) {
        record.photoType = 1;
        pushButtonAddLicense->setEnabled(true);
        pushButtonAddLicense->hide();
        pushButtonAddLicense->setText(QStringLiteral("新增"));
        licencePath = shown;
        licenceUploaded = true;
    } else {
        const int at = photoPaths.indexOf(file.local_path);
        if (at >= 0)
            photoPaths.removeAt(at);
        photoPaths.append(shown);
        if (photoPaths.size() > 2)
            pushButtonAddImg->hide();
    }
    m_shownKeys.insert(shown, file.url);
    if (licence) {
        // The licence the user sees is the one sent: a known organisation's goes.
        for (int i = photoRecords.size() - 1; i >= 0; --i) {
            if (photoRecords.at(i).photoType == 1)
                photoRecords.removeAt(i);
        }
    }
    photoRecords.append(record);
    showPhotos();
}

void CRegisteraccountWnd_wfn::showPhotos()
{
    if (!licencePath.isEmpty() && licenceUploaded)
        imgLicense->setImage(licencePath);
    QStringList shop = photoPaths;
    if (!licencePath.isEmpty())
        shop.removeOne(licencePath);
    const QList<ImgWidget*> thumbnails { imgWidget01, imgWidget02, imgWidget03 };
    for (int i = 0; i < thumbnails.size(); ++i) {
        if (i < shop.size())
            thumbnails.at(i)->setImage(shop.at(i));
        else
            thumbnails.at(i)->hide();
    }
}

void CRegisteraccountWnd_wfn::onUpdateImage()
{
    auto* image = qobject_cast<ImgWidget*>(sender());
    if (!image)
        return;
    const QString path = image->imagePath();
    photoPaths.removeOne(path);
    if (!licencePath.isEmpty() && path == licencePath) {
        licenceUploaded = false;
        licencePath.clear();
        pushButtonAddLicense->setEnabled(true);
        pushButtonAddLicense->show();
        for (int i = 0; i < photoRecords.size(); ++i) {
            if (photoRecords.at(i).photoType == 1) {
                photoRecords.removeAt(i);
                break;
            }
        }
    } else {
        const QString key = m_shownKeys.value(path);
        for (int i = 0; i < photoRecords.size(); ++i) {
            const OrganPhotoInfo& record = photoRecords.at(i);
            if (record.photoType != 1 && record.path == key) {
                photoRecords.removeAt(i);
                break;
            }
        }
    }
    m_shownKeys.remove(path);
    pushButtonAddImg->show();
    showPhotos();
}

void CRegisteraccountWnd_wfn::replaceKnownOrganPhotos(const QList<OrganPhotoInfo>& known)
{
    // Nothing of the organisation shown before may be sent for another one.
    for (int i = photoRecords.size() - 1; i >= 0; --i) {
        if (m_knownPhotoKeys.contains(photoRecords.at(i).path))
            photoRecords.removeAt(i);
    }
    for (auto it = m_shownKeys.begin(); it != m_shownKeys.end();) {
        if (m_knownPhotoKeys.contains(it.value())) {
            photoPaths.removeAll(it.key());
            it = m_shownKeys.erase(it);
        } else {
            ++it;
        }
    }
    m_knownPhotoKeys.clear();

    // The user's uploads now belong to the organisation being registered.
    int shop = 0;
    bool ownLicence = false;
    for (OrganPhotoInfo& own : photoRecords) {
        own.organID = offlineOrgan.id;
        if (own.photoType == 1)
            ownLicence = true;
        else
            ++shop;
    }
    // A licence the user uploaded wins; the shop photos fill the three places.
    for (const OrganPhotoInfo& record : known) {
        if (record.photoType == 1 ? ownLicence : shop >= 3)
            continue;
        if (record.photoType != 1)
            ++shop;
        photoRecords.append(record);
        m_knownPhotoKeys.insert(record.path);
    }
    pushButtonAddImg->setVisible(shop < 3);
    showPhotos();
}

void CRegisteraccountWnd_wfn::downloadShopPhotos()
{
    for (const OrganPhotoInfo& record : qAsConst(photoRecords)) {
        if (record.photoType == 1 || !m_knownPhotoKeys.contains(record.path))
            continue;
        const QString cache = photoCachePath(QString::number(record.organID), record.path);
        if (cache.isEmpty())
            continue;
        photoPaths.append(cache);
        m_shownKeys.insert(cache, record.path);
        if (QFileInfo::exists(cache)) {
            showPhotos();
        } else {
            HVFileInfo info;
            info.setFile(cache);
            info.url = record.path;
            HVOssInterface::GetInstance()->AddTask(info, TaskDownload, TaskPriorNormal);
        }
    }
}

void CRegisteraccountWnd_wfn::OnDownloadedImageFinished(const HVFileInfo& file, uint ret)
{
    if (ret == 200 && photoPaths.contains(file.local_path))
        showPhotos();
}
