/*
 * Fills a frameless popup with a grid of picture buttons, one for each entry of
 * ChatExpressionCodes, and sizes itself to fit. The list index ties everything together: it is the
 * button's id in the group, the key in m_pictures and the source of the grid position. The popup
 * handles no click itself; users of buttonGroup() turn the id back into a code.
 */
#include "CMsgExpression.h"

#include "AppConstants.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QPushButton>

namespace {

constexpr int kColumns = 6;
constexpr int kButtonSide = 60;
constexpr int kRowHeight = 70;

} // namespace

CMsgExpression::CMsgExpression(QWidget* parent)
    : QFrame(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("\tQToolTip {\t\theight:30px;\t\tborder:1px solid #20a0ff;\t\tborder-radius: 2px;"
                                 "\t\tbackground-color:white;\t\tfont:12px;\t}"));
    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QFrame(this);
    inner->setStyleSheet(QStringLiteral(".QFrame{background-color:#ffffff;border:1px solid #d3dce6;}"));
    outer->addWidget(inner);
    auto* grid = new QGridLayout(inner);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setSpacing(10);

    m_group = new QButtonGroup(this);
    const int count = ChatExpressionCodes.size();
    for (int index = 0; index < count; ++index) {
        QString name = ChatExpressionCodes.at(index);
        // Drops the first and last character of the code, so a five-character "[abc]" becomes
        // "abc", which is both the picture's file name and the tool tip.
        name = name.mid(1, name.size() - 2);
        const QString picture = QStringLiteral(":/Resources/msgpage/expression/%1.png").arg(name);
        m_pictures.insert(index, picture);
        auto* button = new QPushButton(inner);
        button->setFixedSize(kButtonSide, kButtonSide);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(name);
        button->setStyleSheet(
            QStringLiteral("\t\t\t\t.QPushButton{border:0px;background-color:transparent;border-image:url(%1)}"
                           "\t\t\t\t.QPushButton:hover{background-color:#e8e8e8;border-image:url(%1)}")
                .arg(picture));
        grid->addWidget(button, index / kColumns, index % kColumns);
        m_group->addButton(button, index);
    }
    // 80 covers one row of 60 and the margins of 10 above and below. With 13 codes, 70 * 2 + 80 =
    // 220 fits three rows; with 12 the division already counts the full last row, so 70 comes off
    // and 150 fits two.
    int height = kRowHeight * (count / kColumns) + 80;
    if (count % kColumns == 0)
        height -= kRowHeight;
    setFixedSize(430, height);
}

bool CMsgExpression::event(QEvent* event)
{
    // The shadow needs the native window, which exists from here on.
    if (event->type() == QEvent::WinIdChange && !m_shadow.GetHWND()) {
        // WinIdChange can arrive again when the native window is recreated; the handle test lets
        // Create() run only while the shadow has no window.
        m_shadow.Create(this);
        m_shadow.SetDarkness(50);
        m_shadow.SetSharpness(20);
        m_shadow.SetSize(11);
        m_shadow.SetPosition(0, 2);
    }
    return QFrame::event(event);
}
