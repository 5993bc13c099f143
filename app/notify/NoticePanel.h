#pragma once

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QString;
class QVBoxLayout;
class QWidget;

// The frame of a notice page: a grey main frame filling its owner, a title
// bar of 36 pixels whose title stands 10 pixels from the left edge, and the
// column under it to which the page adds its list, indented by listIndent.
struct NoticePanel
{
    QGridLayout* grid = nullptr;
    QFrame* main = nullptr;
    QVBoxLayout* column = nullptr;
    QFrame* titleBar = nullptr;
    QHBoxLayout* titleRow = nullptr;
    QLabel* title = nullptr;

    static NoticePanel build(QWidget* owner, const QString& title, int listIndent);
    // The style of a page's list (view is its style class): transparent rows
    // of grey text, itemHeight the rows' height rule, and a thin scroll bar.
    static QString listStyle(const char* view, const char* itemHeight);
};
