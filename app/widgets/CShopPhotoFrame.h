#pragma once

#include <QFrame>
#include <QList>
#include <QStringList>

class CPushButtonLicense;
class QGridLayout;

// A one-row strip of up to three shop photos followed by an upload button
// while fewer than three are shown. It only asks: its owner uploads and
// deletes, then reports the outcome through deletePhoto and onUploadFinished.
class CShopPhotoFrame : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kMaxPhotos = 3;

    explicit CShopPhotoFrame(QWidget* parent = nullptr);

    void setPhotos(const QStringList& paths);
    CPushButtonLicense* addButton();
    void removeButton(CPushButtonLicense* button);
    void adjustFrameSize();

    // The owner's report on a delete request for the button at index.
    void deletePhoto(bool ok, int index);
    // The owner's report on an upload; path is the local picture file.
    void onUploadFinished(bool ok, const QString& path);
    // Text and enabled state of the last button while an upload runs.
    void setUploadButton(bool enabled, const QString& text);
    void setFrameEnabled(bool enabled);

    QList<CPushButtonLicense*> buttons() const { return m_buttons; }

signals:
    void sg_frameHeight(int nHeight);
    void sg_uploadingshopphoto();
    void sg_delshopphoto(int index);

public slots:
    void on_uploading();

private:
    QList<CPushButtonLicense*> m_buttons;
    QGridLayout* m_layout = nullptr;
    bool m_enabled = true;
};
