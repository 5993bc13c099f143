#pragma once

#include <QPlainTextEdit>

class CInputEdit;
class Highlighter;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;

// A view for long plain texts with a find bar in its top-right corner
// (Ctrl+F opens it, Ctrl+F4 closes it), Ctrl+C copy, Ctrl+Delete clear, and
// its own context menu. Found keywords are marked in the text.
class TGPlainTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    // The owner places the view in a layout; parent is not used.
    explicit TGPlainTextEdit(QWidget* parent = nullptr);

    QWidget* findBar() const { return m_findBar; }
    CInputEdit* keywordEdit() const { return m_keyword; }
    QPushButton* findButton() const { return m_findButton; }
    Highlighter* highlighter() const { return m_highlighter; }
    // The context menu for the view's state right now; the caller deletes it.
    QMenu* buildContextMenu();

public slots:
    void findText();
    void findDlgShow();
    void closeFindDlg();
    void clearClipBoard();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QWidget* m_findBar = nullptr;
    QLabel* m_label = nullptr;
    CInputEdit* m_keyword = nullptr;
    QPushButton* m_findButton = nullptr;
    QHBoxLayout* m_barLayout = nullptr;
    Highlighter* m_highlighter = nullptr;
};
