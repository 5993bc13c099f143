/*
 * Builds a small dialog with one line edit and hands the entered text back through m_theme. The
 * constructor lays out the form in code and installs a validator that filters typing. Ok copies
 * the edit into m_theme and closes the dialog only if the text is not empty; Cancel closes it at
 * once. A caller may prefill the text and relabel the Ok button beforehand, and should use theme()
 * only after the dialog was accepted.
 */
#include "ChatThemeDlg.h"

#include "CHVMessageBox.h"
#include "RoomDialogStyles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Up to 30 CJK ideographs (U+4E00..U+9FA5), ASCII letters, digits, "_", "-", ".".
constexpr auto kThemePattern = "^[\\x{4E00}-\\x{9FA5}_a-zA-Z_0-9\\-\\.]{30}$";

constexpr auto kThemeEditStyle = "QLineEdit{border:1px solid #d3dce6;color:#222222;font:14px;}"
                                 "QLineEdit:focus{border:1px solid #20a0ff;}"
                                 "QLineEdit:disabled{color:#c9d0d5;}";

} // namespace

ChatThemeDlg::ChatThemeDlg(QWidget* parent)
    : CTKSDialogTemplate<qss_dialog_universal>(parent)
{
    setObjectName(QStringLiteral("ChatThemeDlg"));
    // The controls are children of the widget returned by getParent(), not of the dialog itself,
    // and the layout is installed on that widget.
    QWidget* content = getParent();
    verticalLayout = new QVBoxLayout(content);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(6);
    labelTheme = new QLabel(QStringLiteral("聊天主题："), content);
    labelTheme->setObjectName(QStringLiteral("labelTheme"));
    labelTheme->setMinimumHeight(30);
    labelTheme->setStyleSheet(QString::fromLatin1(qss_room_dialog_caption));
    lineEditTheme = new QLineEdit(content);
    lineEditTheme->setObjectName(QStringLiteral("lineEditTheme"));
    lineEditTheme->setMinimumHeight(30);
    lineEditTheme->setPlaceholderText(QStringLiteral("例如：一汽大众 polo"));
    lineEditTheme->setStyleSheet(QString::fromLatin1(kThemeEditStyle));
    horizontalLayout_2->addWidget(labelTheme);
    horizontalLayout_2->addWidget(lineEditTheme);
    verticalLayout->addLayout(horizontalLayout_2);
    // With the equal spacer above the row, this keeps the input vertically centred.
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    line = new QFrame(content);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout->addWidget(line);

    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    const QString style = QString::fromLatin1(qss_room_dialog_button);
    pushButtonOk = new QPushButton(QStringLiteral("发起聊天"), content);
    pushButtonOk->setObjectName(QStringLiteral("pushButtonOk"));
    pushButtonOk->setMinimumSize(70, 30);
    pushButtonOk->setFixedHeight(30);
    // A button without focus leaves the caret in the edit when it is clicked.
    pushButtonOk->setFocusPolicy(Qt::NoFocus);
    pushButtonOk->setStyleSheet(style);
    pushButtonCancel = new QPushButton(QStringLiteral("取消"), content);
    pushButtonCancel->setObjectName(QStringLiteral("pushButtonCancel"));
    pushButtonCancel->setMinimumSize(60, 30);
    pushButtonCancel->setFixedHeight(30);
    pushButtonCancel->setFocusPolicy(Qt::NoFocus);
    pushButtonCancel->setStyleSheet(style);
    horizontalLayout->addWidget(pushButtonOk);
    horizontalLayout->addWidget(pushButtonCancel);
    verticalLayout->addLayout(horizontalLayout);

    ShowMinAndMaxButton(false);
    setTitle(QStringLiteral("发起主题聊天"));
    setSize(300, 200);
    lineEditTheme->setFocus();

    // The validator refuses a keystroke only when the text could no longer grow into a match: five
    // allowed characters are a partial match of the 30 and stay, a 31st character is refused. The
    // edit owns the validator.
    lineEditTheme->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(kThemePattern)), lineEditTheme));

    connect(pushButtonOk, &QPushButton::clicked, this, &ChatThemeDlg::OnPushButtonOkClicked);
    connect(pushButtonCancel, &QPushButton::clicked, this, &ChatThemeDlg::OnPushButtonCancelClicked);
}

// Fills m_theme as well as the edit, so theme() returns this text even before Ok is pressed.
void ChatThemeDlg::setTheme(const QString& text)
{
    m_theme = text;
    lineEditTheme->setText(text);
}

void ChatThemeDlg::setOkButtonText(const QString& text)
{
    pushButtonOk->setText(text);
}

void ChatThemeDlg::OnPushButtonOkClicked()
{
    // Overwritten before the check: after a refused Ok, theme() is empty until the next Ok or
    // setTheme().
    m_theme = lineEditTheme->text();
    if (m_theme.isEmpty()) {
        CHVMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("聊天主题不能为空！"), 1);
        return;
    }
    accept();
}

// Leaves m_theme as it is, so the dialog result, not theme(), tells whether the user confirmed.
void ChatThemeDlg::OnPushButtonCancelClicked()
{
    reject();
}
