#pragma once

// Free helpers shared by the widgets of hv_ui and of the main program: file and
// folder operations, label text shaping, image fitting and masking, and the
// pinyin initials used by quick search.

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <functional>

class QMimeData;

// File operations; all return true on success.
bool CopyToDir(const QString& srcPath, const QString& dstDir, bool overwrite);
bool CutToDir(const QString& srcPath, const QString& dstDir, bool overwrite);
bool DelFileOrDir(const QString& path);
bool RenameFileOrDir(const QString& oldPath, const QString& newPath);
bool CreateDir(const QString& path);

// Open-file dialogs: an empty start folder is the user's home (not the
// program's working folder), and the list's date column is as wide as its
// dates (PrepareFileDialog, for Qt's own dialog once its list exists).
class QFileDialog;
class QWidget;
void PrepareFileDialog(QFileDialog& dialog);
QString AskOpenFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);

// Text.
QString GetBreakText(const QString& text, int lineLength);
QString GetElidedText(const QString& text, QFont font, int width);
// A tool tip that shows `text` as it stands. Qt takes a tip that looks like
// markup for rich text (and would load its images), so such a text comes back
// escaped in a paragraph of its own; any other text comes back unchanged.
QString PlainToolTip(const QString& text);
void handleCurrencySymbol(QString& text);
QString ToChineseSpell(QString text);

// Images.
QSize GetImageScaleSize(QSize& size);
QSize GetImageScaleSize(QSize maxSize, QSize size);
QImage GetRoundedRectImage(const QImage& image, int width, int height, double xRadius, double yRadius);
void GetRundedRectImage(const QPixmap& source, QPixmap& output, const QPixmap& mask);
QImage grayImage(QImage& image);
// Pictures from outside, bounded (see PeerImageReader); the scaled one fits
// the chat preview box.
QImage ReadImage(const QString& path);
QImage ReadScaleImage(const QString& path);
QSize GetImageThumbBox();
// Puts what make gives for the picture at path (null when refused) on the
// clipboard once the picture is decoded off the GUI thread; any change of the
// clipboard in between, a later copy above all, wins. GUI thread only.
void CopyPictureToClipboard(const QString& path, std::function<QMimeData*(const QImage&)> make);
