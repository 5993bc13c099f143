/*
 * Lays a find bar over a plain text view and steers both from one event filter and one context
 * menu. The filter sees the key presses of the view and of the keyword field, so the shortcuts
 * work with the focus in either. A search runs from the field through findText to a Highlighter on
 * the view's document, made on the first search and then kept. The constructor leaves the bar
 * hidden, and resizeEvent places it.
 */
#include "TGPlainTextEdit.h"

#include "CHVMessageBox.h"
#include "CInputEdit.h"
#include "Highlighter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>

namespace {

constexpr auto kKeywordStyle
    = "QLineEdit{background:#f9fafc;border:1px solid #d3dce6;padding:0px 4px 0px 4px;color:#222222;font:14px;}"
      "QLineEdit:focus{background:#ffffff;border:1px solid #20a0ff;}"
      "QLineEdit:disabled{background:#f3f5f7;border:1px solid #d3dce6;color:#c9d0d5;}";

constexpr auto kFindButtonStyle
    = "QPushButton{font:14px;color:#ffffff;background:#29a1f7;border:0px;border-radius:2px;}"
      "QPushButton:hover{background:#4ab0fb;}"
      "QPushButton:pressed{background:#2087d3;}"
      "QPushButton:disabled{background:#c9d0d5;}";

// The part after the tab is drawn in the menu's shortcut column and binds no key; the keys
// themselves are handled in eventFilter. On Linux, Copy gives the text, a tab and "Ctrl+C".
QString menuText(const QString& text, QKeySequence::StandardKey key)
{
    return text + QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
}

} // namespace

TGPlainTextEdit::TGPlainTextEdit(QWidget*)
    : QPlainTextEdit(nullptr)
{
    // A child of the view itself, not of its viewport, so the bar stays put while the text scrolls
    // and is deleted with the view. Of its 320 pixels, margins take 30, spacing 8 and the button
    // 40, which leaves 242 for label and field.
    m_findBar = new QWidget(this);
    m_findBar->setStyleSheet(QStringLiteral("QWidget{background: rgba(153,153,153,150);}"));
    m_findBar->resize(320, 50);
    m_findBar->setObjectName(QStringLiteral("findWidget"));
    m_findBar->setWindowTitle(QStringLiteral("字段查询"));
    // Without an explicit hide, Qt would show the child together with the view.
    m_findBar->hide();

    m_label = new QLabel(QStringLiteral("关键字："), m_findBar);
    m_label->setStyleSheet(QStringLiteral("QLabel{background: transparent;border: none;}"));

    m_keyword = new CInputEdit(m_findBar);
    m_keyword->setFixedHeight(28);
    // Leaves a right-click in the field to its parents, so it reaches the view's own menu.
    m_keyword->setContextMenuPolicy(Qt::NoContextMenu);
    m_keyword->setPlaceholderText(QStringLiteral("请输入查询的关键字"));
    m_keyword->setStyleSheet(QString::fromLatin1(kKeywordStyle));

    m_findButton = new QPushButton(QStringLiteral("查找"), m_findBar);
    m_findButton->setFixedSize(40, 28);
    m_findButton->setStyleSheet(QString::fromLatin1(kFindButtonStyle));

    m_barLayout = new QHBoxLayout(m_findBar);
    m_barLayout->addWidget(m_label);
    m_barLayout->addWidget(m_keyword);
    m_barLayout->addWidget(m_findButton);
    m_barLayout->setSpacing(4);
    m_barLayout->setContentsMargins(10, 10, 20, 10);

    connect(m_findButton, &QPushButton::clicked, this, &TGPlainTextEdit::findText);

    // Filters run before an object's own event handling, so the view can filter itself and see a
    // key before QPlainTextEdit does.
    installEventFilter(this);
    m_keyword->installEventFilter(this);
}

void TGPlainTextEdit::findText()
{
    const QString keyword = m_keyword->text().trimmed();
    QTextDocument* doc = document();
    if (!doc)
        return;
    if (!m_highlighter)
        m_highlighter = new Highlighter(doc);
    // The old keyword is dropped before the checks below, so a blank or unknown keyword also ends
    // the previous search.
    m_highlighter->setKeyword(QString());
    m_highlighter->rehighlight();
    if (keyword.isEmpty())
        return;
    if (!doc->toPlainText().contains(keyword, Qt::CaseSensitive)) {
        CHVMessageBox::warning(this, QStringLiteral("查询失败"), QStringLiteral("未找到该关键字"), CHVMessageBox::Ok,
            CHVMessageBox::NoButton, true);
        return;
    }
    m_highlighter->setHighlightFormat();
    m_highlighter->setKeyword(keyword);
    m_highlighter->rehighlight();
}

void TGPlainTextEdit::findDlgShow()
{
    m_findBar->show();
}

void TGPlainTextEdit::closeFindDlg()
{
    m_keyword->clear();
    m_findBar->hide();
}

void TGPlainTextEdit::clearClipBoard()
{
    QApplication::clipboard()->clear();
}

bool TGPlainTextEdit::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == this || watched == m_keyword) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Return in the field searches; taken here, because the field passes
        // it on and the view would insert a line break into the text.
        if (watched == m_keyword && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            findText();
            return true;
        }
        // An exact match, so Ctrl+Shift+F is not taken. These keys are not consumed: after the
        // action the event goes on to the widget it was meant for.
        if (key->modifiers() == Qt::ControlModifier) {
            switch (key->key()) {
            case Qt::Key_F:
                findDlgShow();
                break;
            case Qt::Key_F4:
                closeFindDlg();
                break;
            case Qt::Key_C:
                copy();
                break;
            case Qt::Key_Delete:
                clear();
                break;
            default:
                break;
            }
        }
    }
    return QPlainTextEdit::eventFilter(watched, event);
}

void TGPlainTextEdit::resizeEvent(QResizeEvent* event)
{
    // Keeps the bar at the right edge: a view 500 wide puts it at x = 180, one 300 wide at -20,
    // where its left end is cut off.
    m_findBar->move(width() - m_findBar->width(), 0);
    QPlainTextEdit::resizeEvent(event);
}

// Uses the standard menu only as an empty shell for its own entries. Their enabled states are read
// once, here, so the menu has to be built anew each time it is shown.
QMenu* TGPlainTextEdit::buildContextMenu()
{
    QMenu* menu = createStandardContextMenu();
    menu->clear();

    QAction* copyAction = menu->addAction(menuText(QStringLiteral("复制(&C)"), QKeySequence::Copy));
    connect(copyAction, &QAction::triggered, this, &QPlainTextEdit::copy);
    copyAction->setEnabled(textCursor().hasSelection());

    QAction* openAction = menu->addAction(menuText(QStringLiteral("打开查找(&F)"), QKeySequence::Find));
    connect(openAction, &QAction::triggered, this, &TGPlainTextEdit::findDlgShow);
    openAction->setEnabled(m_findBar->isHidden());

    QAction* closeAction = menu->addAction(menuText(QStringLiteral("关闭查找(&F4)"), QKeySequence::Close));
    connect(closeAction, &QAction::triggered, this, &TGPlainTextEdit::closeFindDlg);
    closeAction->setEnabled(!m_findBar->isHidden());

    QAction* clipboardAction = menu->addAction(QStringLiteral("清空剪贴板"));
    connect(clipboardAction, &QAction::triggered, this, &TGPlainTextEdit::clearClipBoard);
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    clipboardAction->setEnabled(clip && clip->hasText());

    QAction* clearAction = menu->addAction(menuText(QStringLiteral("清空(&Del)"), QKeySequence::Delete));
    connect(clearAction, &QAction::triggered, this, &QPlainTextEdit::clear);
    return menu;
}

void TGPlainTextEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = buildContextMenu();
    // Blocks until the menu closes, so a chosen action has run before the menu is deleted.
    menu->exec(event->globalPos());
    delete menu;
}
