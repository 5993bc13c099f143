#include "CategoryWidgetItem.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QString buttonStyle(const char* image)
{
    return QStringLiteral("QPushButton{border:0px;background:transparent;border-image:url(:/Resources/login/%1-normal.png);}"
                          "QPushButton:hover{background:#E1EDF7;border-image:url(:/Resources/login/%1-hover.png);}"
                          "QPushButton:pressed{background:#C7E4F9;border-image:url(:/Resources/login/%1-press.png);}")
        .arg(QLatin1String(image));
}

} // namespace

CategoryWidgetItem::CategoryWidgetItem(const QString& name, int id, int childNum, int kind, QWidget*)
    : QWidget(nullptr)
    , m_name(name)
    , m_id(id)
    , m_childNum(childNum)
    , m_kind(kind)
{
    setObjectName(QStringLiteral("CategoryWidgetItem"));
    setFixedSize(172, 30);
    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    contentFrame = new QFrame(this);
    contentFrame->setObjectName(QStringLiteral("contentFrame"));
    contentFrame->setFixedHeight(30);
    contentFrame->setFrameShape(QFrame::StyledPanel);
    contentFrame->setStyleSheet(QStringLiteral(".QFrame{background:transparent;border:0px;}"));
    outer->addWidget(contentFrame);
    auto* frameLayout = new QHBoxLayout(contentFrame);
    frameLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    frameLayout->setSpacing(0);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 2, 0);
    produceNameLabel = new QLabel(name, contentFrame);
    produceNameLabel->setObjectName(QStringLiteral("produceNameLabel"));
    produceNameLabel->setTextFormat(Qt::PlainText);
    produceNameLabel->setStyleSheet(QStringLiteral("QLabel{font:14px;color:#282828;margin-left:4px;}"));
    productPushButton = new QPushButton(contentFrame);
    productPushButton->setObjectName(QStringLiteral("productPushButton"));
    productPushButton->setFixedSize(20, 20);
    productPushButton->setIconSize(QSize(20, 20));
    productPushButton->setCursor(Qt::PointingHandCursor);
    row->addWidget(produceNameLabel);
    row->addStretch();
    row->addWidget(productPushButton);
    frameLayout->addLayout(row);

    switch (kind) {
    case Add:
        productPushButton->setStyleSheet(buttonStyle("add"));
        productPushButton->setToolTip(QStringLiteral("添加"));
        break;
    case Expand:
        productPushButton->setStyleSheet(buttonStyle("expand"));
        productPushButton->setToolTip(QStringLiteral("展开"));
        break;
    default:
        productPushButton->setStyleSheet(buttonStyle("del"));
        productPushButton->setToolTip(QStringLiteral("删除"));
        break;
    }
    connect(productPushButton, &QPushButton::clicked, this, &CategoryWidgetItem::on_productPushButton_clicked);
}

void CategoryWidgetItem::on_productPushButton_clicked()
{
    emit dealWithBtnOperation(m_name, m_id, m_childNum, this);
}
