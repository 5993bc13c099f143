#include "CComboBoxLogin.h"

#include "CLineEdit.h"
#include "ComboItemWidget.h"

#include <QBrush>
#include <QColor>
#include <QLabel>
#include <QListWidget>

namespace {

constexpr auto kListStyle
    = "QListWidget{border:1px solid #20a0ff;font-size:16px;background-color:#ffffff;color:#222222;outline:0px;}"
      "QListWidget::item{height:46px;padding:0px;background:transparent;}"
      "QListWidget::item:hover{background-color:#c8e5fb;}"
      "QScrollBar:vertical{max-width:7px;background:transparent;border:0px;}"
      "QScrollBar::handle:vertical{background:#dddddd;border-radius:3px;}"
      "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"
      "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}";

constexpr auto kFieldStyle = ".CLineEdit{background:transparent;border:0px;color:#222222;font-size:16px;}"
                             ".CLineEdit:focus{background-color:#ffffff;}"
                             ".CLineEdit:disabled{background-color:#f3f5f7;color:#c9d0d5;}";

} // namespace

CComboBoxLogin::CComboBoxLogin(QWidget* parent)
    : CComboBoxCommon(parent)
{
    listWidget()->setStyleSheet(QString::fromLatin1(kListStyle));

    m_field = new CLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("请输入帐号/手机号"));
    m_field->setStyleSheet(QString::fromLatin1(kFieldStyle));
    setLineEdit(m_field);

    m_phoneIcon = new QLabel(this);
    m_phoneIcon->setGeometry(10, 11, 24, 24);
    m_phoneIcon->setStyleSheet(
        QStringLiteral("QLabel{border:0px;border-image: url(:/Resources/login/phone_normal.png);}"));
}

void CComboBoxLogin::insertAccount(int row, const QString& account)
{
    auto* item = new QListWidgetItem;
    item->setBackground(QBrush(QColor(QStringLiteral("#666666"))));
    listWidget()->insertItem(row, item);

    auto* widget = new ComboItemWidget(account, this);
    connect(widget, &ComboItemWidget::sgDeleteItem, this, &CComboBoxLogin::onDeleteItem);
    connect(widget, &ComboItemWidget::sgSelectItem, this, &CComboBoxLogin::onSelectItem);
    listWidget()->setItemWidget(item, widget);
}

void CComboBoxLogin::onSelectItem(const QString& data)
{
    setCurrentText(data);
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    emit currentIndexChanged(data);
    QT_WARNING_POP
    hidePopup();
}

void CComboBoxLogin::onDeleteItem(const QString& data)
{
    QListWidget* list = listWidget();
    for (int row = 0; row < list->count(); ++row) {
        auto* widget = qobject_cast<ComboItemWidget*>(list->itemWidget(list->item(row)));
        if (widget && widget->text() == data) {
            removeItem(row);
            emit sgDeleteItem(data);
            return;
        }
    }
}
