#pragma once

#include "HVTextPart.h"

#include <QList>
#include <QTextEdit>

class QMenu;
class QMimeData;

// The message composer: text with images. Pasted images are saved as JPEG
// files and shown in the text; picture files (a peer's, pasted from the chat
// view) are decoded by the reader of pictures from outside; dropped files are only reported (signal
// dropEvent) so the owner can send them as file messages.
class CHVRichEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit CHVRichEdit(QWidget* parent = nullptr);

    // The content in order: text parts and image parts, no text part empty.
    QList<HVTextPart> getRichTextParts() const;
    // The content as one string, images written as "/i[name]".
    QString toRichText() const;

    // A picture file: shown once the reader has decoded it off the GUI
    // thread, taken out again when the reader refuses it.
    void insertImage(const QString& path);
    void insertImage(const QImage& image);
    void doPaste();
    bool canPaste() const;
    void insertRichText(const QString& text);

    // The program's private folder (mode 0700) for pasted images; removed
    // when the program ends.
    static QString pasteFolder();

signals:
    void dropEvent(const QStringList& paths);

public slots:
    void on_customContextMenuRequested(const QPoint& pos);
    void on_paste();
    void on_delete();

protected:
    // Builds the context menu that on_customContextMenuRequested shows.
    QMenu* createContextMenu();

    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void pasteMimeData(const QMimeData* source);
    void pasteHtml(const QString& html);
    void showDecoded(const QString& path, const QImage& image);
};
