/*
 * Builds a row from left to right as check button, avatar, name and delete button, with the row
 * type deciding which buttons exist or show. Clicks on either button end in sgUpdateSelectList,
 * which carries the id, the full name and whether to add or remove. The row changes no list
 * itself, so the receiver of the signal has to do that.
 */
#include "CListItemWidget.h"

#include "HVAvatar.h"
#include "HVUiHelper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

CListItemWidget::CListItemWidget(int rowType, const QString& rowId, const QString& rowName, bool isCompact)
    : QWidget(nullptr)
    , type(rowType)
    , id(rowId)
    , name(rowName)
    , compact(isCompact)
{
    setFixedHeight(compact ? 46 : 60);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 3, 3, 3);
    layout->setSpacing(5);

    // An organisation row gets no check button, so pushButtonSel stays null there and later uses
    // must test it.
    if (type == Employee || type == Chosen) {
        pushButtonSel = new QPushButton(this);
        pushButtonSel->setObjectName(QStringLiteral("pushButtonSel"));
        pushButtonSel->setFixedSize(16, 16);
        pushButtonSel->setCheckable(true);
        pushButtonSel->setCursor(Qt::PointingHandCursor);
        pushButtonSel->setStyleSheet(
            QStringLiteral("QPushButton{border:0px;border-image:url(:/Resources/login/opt_nor.png);}"
                           "QPushButton:hover{border-image:url(:/Resources/login/opt_nor_hover.png);}"
                           "QPushButton:checked{border-image:url(:/Resources/login/opt_set.png);}"
                           "QPushButton:checked:hover{border-image:url(:/Resources/login/opt_set_hover.png);}"));
        // A chosen row owns the button but keeps it hidden, and a hidden widget takes no room in
        // the layout.
        pushButtonSel->setVisible(type == Employee);
        layout->addWidget(pushButtonSel);
        connect(pushButtonSel, &QPushButton::clicked, this, &CListItemWidget::onSelClicked);
    }

    const int side = compact ? 30 : 40;
    avatar = new HVAvatar(this);
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setFixedSize(side, side);
    avatar->setAvatar(type == Organisation ? HVAvatar::Organisation : HVAvatar::User, { id });
    avatar->setImageSize(side, 3);
    layout->addWidget(avatar);

    labelName = new QLabel(this);
    labelName->setObjectName(QStringLiteral("labelName"));
    labelName->setTextFormat(Qt::PlainText);
    if (!compact) {
        QFont font = labelName->font();
        font.setPointSize(10);
        labelName->setFont(font);
    }
    // Measured with the label's own font, so the point size above must be set first. Only the
    // label is shortened; the signals and the tooltip use the full name.
    labelName->setText(GetElidedText(name, labelName->font(), compact ? 140 : 120));
    // Inside markup of its own, so a name is never read as markup.
    labelName->setToolTip(QStringLiteral("<span>%1</span>").arg(name.toHtmlEscaped()));
    layout->addWidget(labelName, 1);

    pushButtonDel = new QPushButton(this);
    pushButtonDel->setObjectName(QStringLiteral("pushButtonDel"));
    pushButtonDel->setFixedSize(20, 20);
    pushButtonDel->setCursor(Qt::PointingHandCursor);
    pushButtonDel->setToolTip(QStringLiteral("删除"));
    pushButtonDel->setStyleSheet(
        QStringLiteral("QPushButton{border:0px;border-image:url(:/Resources/friendpage/operator/del1.png);}"
                       "QPushButton:hover,QPushButton:pressed{border-image:url(:/Resources/friendpage/operator/del2.png);}"));
    // Hidden in every row at first; only enterEvent shows it, and only for a chosen row.
    pushButtonDel->hide();
    layout->addWidget(pushButtonDel);
    connect(pushButtonDel, &QPushButton::clicked, this, &CListItemWidget::onDelClicked);
}

// Setting the state from code does not raise clicked, so no sgUpdateSelectList follows and a
// caller can sync the row with its list without a loop. Does nothing on an organisation row.
void CListItemWidget::setChecked(bool checked)
{
    if (pushButtonSel)
        pushButtonSel->setChecked(checked);
}

void CListItemWidget::onDelClicked()
{
    emit sgUpdateSelectList(id, name, false);
}

void CListItemWidget::onSelClicked()
{
    // The button has already toggled when clicked arrives, so isChecked() is the new state:
    // ticking an empty box sends true, clearing it sends false.
    emit sgUpdateSelectList(id, name, pushButtonSel && pushButtonSel->isChecked());
}

void CListItemWidget::enterEvent(QEvent* event)
{
    QWidget::enterEvent(event);
    if (type == Chosen)
        pushButtonDel->show();
}

void CListItemWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    pushButtonDel->hide();
}
