/*
 * Builds the message box's content, places it over its owner and records which button ended it.
 * The constructor fills the content widget of the dialog base from a table of buttons, then
 * settles the focus, which needs the buttons to exist. On show the box is centred on the owner's
 * window and kept inside the screen. A click runs the handler named in the table, and finish()
 * stores the code before closing, so that it is ready when exec() returns to the caller.
 */
#include "CHVMessageBoxPri.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>

// Pointers into the content, without ownership: the widgets are children of the content widget and
// go with it. The check box and the buttons stay null unless the caller asked for them.
struct CHVMessageBoxPri::Body
{
    QVBoxLayout* layout = nullptr;
    QHBoxLayout* textRow = nullptr;
    QLabel* icon = nullptr;
    QLabel* text = nullptr;
    QHBoxLayout* buttonRow = nullptr;
    QCheckBox* check = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnYes = nullptr;
    QPushButton* btnNo = nullptr;
    QPushButton* btnHangupQuit = nullptr;
    QPushButton* btnOfflineQuit = nullptr;
};

namespace {

// The value of the icon's msgBox_type property, by which a style sheet can tell the types apart.
// Null means there is no such value, and the property is then left unset.
const char* typeName(CHVMessageBox::MessageType type)
{
    switch (type) {
    case CHVMessageBox::Information:
        return "Information";
    case CHVMessageBox::Question:
        return "Question";
    case CHVMessageBox::Warning:
        return "Warning";
    case CHVMessageBox::Error:
        return "Error";
    case CHVMessageBox::Success:
        return "Success";
    default:
        return nullptr;
    }
}

} // namespace

CHVMessageBoxPri::CHVMessageBoxPri(QWidget* parent, CHVMessageBox::MessageType type, const QString& title,
    const QString& text, int buttons, CHVMessageBox::StandardButton defaultButton, bool showClose, bool showCheck)
    : CHVDialogBase(parent)
    , m_body(std::make_unique<Body>())
{
    // Has to come before the focus code below, whose findChildren() finds only buttons already
    // made.
    buildBody(type, text, buttons, showCheck);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setTitle(title);
    if (!showClose)
        getClose()->hide();
    if (defaultButton == CHVMessageBox::NoButton) {
        if (showClose) {
            getClose()->setFocus(Qt::OtherFocusReason);
        } else {
            // No button takes a key: a Return or a space meant for the
            // window below cannot answer the box, only a click does.
            for (QPushButton* button : findChildren<QPushButton*>()) {
                button->setAutoDefault(false);
                button->setFocusPolicy(Qt::NoFocus);
            }
        }
    }
    // What the caller gets when no answer button closes the box; it equals NoButton.
    m_result = 0;
}

// Defined here, where Body is complete: the unique_ptr that holds it cannot delete an incomplete
// type.
CHVMessageBoxPri::~CHVMessageBoxPri() = default;

QCheckBox* CHVMessageBoxPri::checkBox() const
{
    return m_body->check;
}

void CHVMessageBoxPri::buildBody(CHVMessageBox::MessageType type, const QString& text, int buttons, bool showCheck)
{
    Body& b = *m_body;
    QWidget* content = getParent();
    b.layout = new QVBoxLayout(content);
    b.layout->setContentsMargins(0, 0, 0, 0);
    b.layout->setSpacing(0);

    b.textRow = new QHBoxLayout;
    b.textRow->setSpacing(0);
    b.textRow->setContentsMargins(0, 0, 0, 0);

    b.icon = new QLabel(content);
    b.icon->setObjectName(QStringLiteral("msgBox_icon"));
    // The property is set before showMsgBox() applies the style sheet, so rules that select on it
    // match at once, with no repolish.
    if (type == CHVMessageBox::NoIcon)
        b.icon->hide();
    else if (const char* name = typeName(type))
        b.icon->setProperty("msgBox_type", QString::fromLatin1(name));

    b.text = new QLabel(content);
    b.text->setObjectName(QStringLiteral("msgBox_text"));
    b.text->setWordWrap(true);
    // Texts come from server replies, pushes and pages: never markup.
    b.text->setTextFormat(Qt::PlainText);
    b.text->setText(text);
    b.textRow->addWidget(b.icon);
    // The stretch of 1 gives the text all the width the icon leaves, and word wrap makes use of
    // it.
    b.textRow->addWidget(b.text, 1);

    b.buttonRow = new QHBoxLayout;
    b.buttonRow->setContentsMargins(10, 10, 10, 10);
    b.buttonRow->setSpacing(10);
    if (showCheck) {
        b.check = new QCheckBox(QStringLiteral("以后不再提醒"), content);
        b.check->setObjectName(QStringLiteral("msgChcekBox_question"));
        b.buttonRow->addWidget(b.check);
    }
    // Takes up the spare width: the check box stays at the left edge and the buttons gather at the
    // right.
    b.buttonRow->addStretch();

    b.layout->addLayout(b.textRow, 1);
    b.layout->addLayout(b.buttonRow);

    struct ButtonInfo
    {
        int bit;
        const char* text;
        const char* name;
        const char* property;
        // Pointer to the member of Body that will hold the button, so that one loop can fill
        // different fields.
        QPushButton* Body::*slot;
        void (CHVMessageBoxPri::*handler)();
    };
    // In the order the buttons appear, left to right.
    static const ButtonInfo buttonInfos[] = {
        { CHVMessageBox::HangupQuit, "挂起后退出", "msgBox_btnHangupQuit", "msgBox_btnFun", &Body::btnHangupQuit,
            &CHVMessageBoxPri::on_msgBox_btnHangupQuit_clicked },
        { CHVMessageBox::OfflineQuit, "离线后退出", "msgBox_btnOfflineQuit", "msgBox_btnFun", &Body::btnOfflineQuit,
            &CHVMessageBoxPri::on_msgBox_btnOfflineQuit_clicked },
        { CHVMessageBox::No, "否", "msgBox_btnNo", "msgBox_btnFun", &Body::btnNo,
            &CHVMessageBoxPri::on_msgBox_btnNo_clicked },
        { CHVMessageBox::Cancel, "取消", "msgBox_btnCancel", "msgBox_btnFun", &Body::btnCancel,
            &CHVMessageBoxPri::on_msgBox_btnCancel_clicked },
        { CHVMessageBox::Yes, "确定", "msgBox_btnYes", "msgBox_btnPositive", &Body::btnYes,
            &CHVMessageBoxPri::on_msgBox_btnYes_clicked },
        // The close button shares the cancel button's name and result.
        { CHVMessageBox::Close, "关闭", "msgBox_btnCancel", "msgBox_btnFun", &Body::btnCancel,
            &CHVMessageBoxPri::on_msgBox_btnCancel_clicked },
        { CHVMessageBox::Ok, "是", "msgBox_btnOk", "msgBox_btnPositive", &Body::btnOk,
            &CHVMessageBoxPri::on_msgBox_btnOk_clicked },
    };
    // The table sets the order, not the caller: Yes | Cancel is 0x0A, which matches Cancel (0x08)
    // first and Yes (0x02) after it, so Cancel stands to the left. A mask of 0 makes no button at
    // all.
    for (const ButtonInfo& info : buttonInfos) {
        if (!(buttons & info.bit))
            continue;
        // The table's texts are not ASCII and must be decoded as UTF-8; the names below are plain
        // ASCII, for which Latin-1 is enough.
        auto* button = new QPushButton(QString::fromUtf8(info.text), content);
        button->setObjectName(QString::fromLatin1(info.name));
        button->setCursor(Qt::PointingHandCursor);
        button->setProperty(info.property, QStringLiteral("function"));
        b.buttonRow->addWidget(button);
        b.*(info.slot) = button;
        // The handlers take no argument; connect() drops the checked state that clicked() carries.
        connect(button, &QPushButton::clicked, this, info.handler);
    }
}

void CHVMessageBoxPri::showEvent(QShowEvent* event)
{
    // Goes first, since QDialog does its own placing here and would otherwise undo the one below.
    CHVDialogBase::showEvent(event);
    // QDialog leaves room for a window frame this box does not have, and
    // so puts it up and to the left: over the middle of the owner's window
    // instead, inside its screen.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    // A spontaneous show comes from the window system, as when a minimised window is restored: the
    // box then stays where the user left it. Without a visible owner there is nothing to centre
    // on, and the base's placing stands.
    if (event->spontaneous() || !owner || !owner->isVisible())
        return;
    // Its own geometry: before the box is on screen its frame is still a
    // guess.
    QRect placed(QPoint(), size());
    // The size is final by now, because showMsgBox() fixes it before exec().
    placed.moveCenter(owner->frameGeometry().center());
    if (QScreen* screen = owner->screen()) {
        const QRect area = screen->availableGeometry();
        // right() is the last pixel inside, hence the + 1: on an area from 0 to 1919, a box 400
        // wide may start at 1520 at most, so 1700 becomes 1520 and -50 becomes 0. The max stands
        // outermost for a box wider than the area: at 2000 wide the limit is -80, and the left
        // edge still lands on 0.
        placed.moveLeft(std::max(area.left(), std::min(placed.left(), area.right() + 1 - placed.width())));
        placed.moveTop(std::max(area.top(), std::min(placed.top(), area.bottom() + 1 - placed.height())));
    }
    setGeometry(placed);
}

void CHVMessageBoxPri::finish(int result)
{
    // Stored before close(), which ends the event loop that exec() runs; the code is read right
    // after that.
    m_result = result;
    close();
}

void CHVMessageBoxPri::on_msgBox_btnYes_clicked()
{
    finish(CHVMessageBox::Yes);
}

void CHVMessageBoxPri::on_msgBox_btnOk_clicked()
{
    finish(CHVMessageBox::Ok);
}

void CHVMessageBoxPri::on_msgBox_btnNo_clicked()
{
    finish(CHVMessageBox::No);
}

void CHVMessageBoxPri::on_msgBox_btnCancel_clicked()
{
    // Serves the Close button as well, so callers that offer Close have to test for Cancel.
    finish(CHVMessageBox::Cancel);
}

void CHVMessageBoxPri::on_msgBox_btnHangupQuit_clicked()
{
    finish(CHVMessageBox::HangupQuit);
}

void CHVMessageBoxPri::on_msgBox_btnOfflineQuit_clicked()
{
    // Like the other handlers, it only reports the choice; acting on it is left to the caller.
    finish(CHVMessageBox::OfflineQuit);
}
