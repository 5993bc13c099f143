#include "SaveFileChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace {

SaveFileChooser& installedChooser()
{
    static SaveFileChooser chooser;
    return chooser;
}

} // namespace

void setSaveFileChooser(SaveFileChooser chooser)
{
    installedChooser() = std::move(chooser);
}

QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter)
{
    if (const SaveFileChooser& chooser = installedChooser())
        return chooser(parent, caption, start, filter);
    return QFileDialog::getSaveFileName(parent, caption, start, filter);
}

void showSaveFailure(QWidget* parent, const QString& caption, const QString& path)
{
    auto* box = new QMessageBox(QMessageBox::Warning, caption,
        QStringLiteral("图片保存失败：%1").arg(QDir::toNativeSeparators(path)), QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("saveFailure"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlags(box->windowFlags() | Qt::WindowStaysOnTopHint);
    box->open();
}
