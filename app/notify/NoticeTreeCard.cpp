#include "NoticeTreeCard.h"

#include "HVAvatar.h"
#include "HVUiHelper.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr auto kFrameStyle = ".QGroupBox{ border: 1px solid rgb(215, 215, 215); border-radius: 5px; "
                             "background-color: rgb(240, 240, 240); }";
constexpr auto kHoverStyle = ".QGroupBox{ border: 1px solid rgb(1, 156, 254); border-radius: 5px; "
                             "background-color: rgb(240, 240, 240); }";
constexpr auto kCloseStyle = "QPushButton{background-color:transparent;border-image:url(:/Resources/msgpage/sysbtn1.png);}"
                             "QPushButton:hover{background-color:transparent;border-image:url(:/Resources/msgpage/sysbtn2.png);}"
                             "QPushButton:pressed{background-color:transparent;border-image:url(:/Resources/msgpage/sysbtn3.png);}";
constexpr int kCollapsedHeight = 60;
// Far more than a collapsed line or a title holds; an expanded card is
// 200 px high at most.
constexpr int kElidedPrefix = 1000;
constexpr int kTitleChars = 200;
constexpr int kContentChars = 4000;
constexpr int kExpandedHeight = 200;

} // namespace

NoticeTreeCard::NoticeTreeCard(const PushMessage& msg, int avatarKind, QWidget* parent)
    : QWidget(parent)
    , m_push(msg)
    , m_avatarKind(avatarKind)
{
    resize(528, 60);
    setMaximumHeight(kCollapsedHeight);
    gridLayout_2 = new QGridLayout(this);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(0);
    gridLayout_2->setContentsMargins(0, 6, 10, 0);

    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setMinimumSize(518, 54);
    groupBox->setStyleSheet(QString::fromLatin1(kFrameStyle));
    gridLayout_2->addWidget(groupBox, 0, 0);

    gridLayout = new QGridLayout(groupBox);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setVerticalSpacing(0);
    gridLayout->setContentsMargins(8, 6, 8, 6);

    int column = 0;
    if (avatarKind != 0) {
        auto* iconColumn = new QVBoxLayout;
        iconColumn->setObjectName(QStringLiteral("verticalLayout"));
        iconColumn->setSpacing(0);
        labelIcon = new HVAvatar(groupBox);
        labelIcon->setObjectName(QStringLiteral("labelIcon"));
        labelIcon->setFixedSize(42, 42);
        labelIcon->setAlignment(Qt::AlignCenter);
        iconColumn->addWidget(labelIcon, 0, Qt::AlignHCenter);
        iconColumn->addItem(new QSpacerItem(20, 13, QSizePolicy::Minimum, QSizePolicy::Expanding));
        gridLayout->addLayout(iconColumn, 0, 0, 2, 1);
        column = 1;
    }

    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    labelTitle = new QLabel(QStringLiteral("消息标题"), groupBox);
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    labelTitle->setTextFormat(Qt::PlainText);
    labelTitle->setStyleSheet(QStringLiteral("QLabel{color:#454545;font:bold 14px;}"));
    horizontalLayout->addWidget(labelTitle);
    horizontalLayout->addItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    labelTime = new QLabel(QStringLiteral("时间"), groupBox);
    labelTime->setObjectName(QStringLiteral("labelTime"));
    labelTime->setTextFormat(Qt::PlainText);
    labelTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labelTime->setStyleSheet(QStringLiteral("font: 14px \"微软雅黑\";\ncolor: #666666;"));
    horizontalLayout->addWidget(labelTime);
    pushButtonClose = new QPushButton(groupBox);
    pushButtonClose->setObjectName(QStringLiteral("pushButtonClose"));
    pushButtonClose->setFixedSize(14, 14);
    pushButtonClose->setCursor(Qt::PointingHandCursor);
    pushButtonClose->setToolTip(QStringLiteral("删除"));
    pushButtonClose->setStyleSheet(QString::fromLatin1(kCloseStyle));
    pushButtonClose->hide();
    horizontalLayout->addWidget(pushButtonClose);
    gridLayout->addLayout(horizontalLayout, 0, column);

    m_contentRow = new QHBoxLayout;
    m_contentRow->setSpacing(6);
    labelContent = new QLabel(QStringLiteral("消息内容"), groupBox);
    labelContent->setObjectName(QStringLiteral("labelContent"));
    labelContent->setTextFormat(Qt::PlainText);
    QFont contentFont(QStringLiteral("微软雅黑"));
    contentFont.setBold(false);
    labelContent->setFont(contentFont);
    labelContent->setStyleSheet(QStringLiteral("font: 14px \"微软雅黑\"; color: #666666;"));
    labelContent->setScaledContents(true);
    labelContent->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labelContent->setWordWrap(true);
    m_contentRow->addWidget(labelContent);
    gridLayout->addLayout(m_contentRow, 1, column);

    connect(pushButtonClose, &QPushButton::clicked, this, &NoticeTreeCard::OnPushButtonCloseClicked);
}

QString NoticeTreeCard::linkButtonStyle()
{
    return QStringLiteral("QPushButton{font: 14px \"微软雅黑\"; border:0px; color:#20a0ff;}"
                          "QPushButton:hover{text-decoration:underline;}");
}

QString NoticeTreeCard::elide(const QString& content, int width)
{
    QFont font;
    font.setPixelSize(14);
    QString shown = GetElidedText(content.left(kElidedPrefix), font, width);
    // A prefix that fits (zero-width characters) still shows the cut.
    if (content.size() > kElidedPrefix && !isElided(shown))
        shown = boundedText(shown, shown.size() - 1);
    return shown;
}

QString NoticeTreeCard::boundedText(const QString& text, int limit)
{
    if (text.size() <= limit)
        return text;
    return text.left(std::max(limit, 0)) + QChar(0x2026);
}

QString NoticeTreeCard::shownTitle(const QString& title)
{
    return boundedText(title, kTitleChars);
}

QString NoticeTreeCard::shownContent(const QString& content)
{
    return boundedText(content, kContentChars);
}

QString NoticeTreeCard::contentToolTip(const QString& content)
{
    return PlainToolTip(boundedText(content, kContentChars));
}

bool NoticeTreeCard::isElided(const QString& text)
{
    return text.endsWith(QChar(0x2026));
}

QPushButton* NoticeTreeCard::makeLinkButton(const char* name, const QString& text)
{
    auto* button = new QPushButton(text, groupBox);
    button->setObjectName(QString::fromLatin1(name));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(linkButtonStyle());
    button->hide();
    return button;
}

QString NoticeTreeCard::timeText() const
{
    return m_push.serverTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
}

void NoticeTreeCard::setDisplayTexts(const QStringList& texts)
{
    const bool icon = m_avatarKind != 0;
    if (texts.size() < (icon ? 4 : 3))
        return;
    int i = 0;
    labelTime->setText(texts.at(i++).right(5));
    if (icon) {
        labelIcon->setAvatar(m_avatarKind, { texts.at(i++) });
        labelIcon->setImageSize(42, 3);
    }
    labelTitle->setText(shownTitle(texts.at(i++)));
    labelContent->setText(shownContent(texts.at(i++)));
    if (icon) {
        labelContent->adjustSize();
        groupBox->adjustSize();
        adjustSize();
    }
}

QString NoticeTreeCard::collapsedContent(const QString& content, bool withDetail, QPushButton* expand)
{
    QString shown;
    if (withDetail) {
        shown = elide(content, 380);
        if (isElided(shown))
            shown = elide(content, 320);
        labelContent->setToolTip(contentToolTip(content));
    } else {
        shown = elide(content, 400);
    }
    if (isElided(shown))
        expand->show();
    return shown;
}

void NoticeTreeCard::expandContent(QPushButton* button, bool checked, int collapsedWidth)
{
    if (checked) {
        button->setText(QStringLiteral("收起<"));
        labelContent->setText(shownContent(m_push.content));
        labelContent->adjustSize();
        groupBox->adjustSize();
        setMaximumHeight(kExpandedHeight);
    } else {
        button->setText(QStringLiteral("展开>"));
        labelContent->setText(elide(m_push.content, collapsedWidth));
        setMaximumHeight(kCollapsedHeight);
        labelContent->adjustSize();
        groupBox->adjustSize();
    }
    adjustSize();
    emit sgResize(this);
}

void NoticeTreeCard::OnPushButtonCloseClicked()
{
    close();
    emit sgClose(this, m_push.seq);
}

void NoticeTreeCard::enterEvent(QEvent* event)
{
    labelTime->hide();
    pushButtonClose->show();
    groupBox->setStyleSheet(QString::fromLatin1(kHoverStyle));
    QWidget::enterEvent(event);
}

void NoticeTreeCard::leaveEvent(QEvent* event)
{
    labelTime->show();
    pushButtonClose->hide();
    groupBox->setStyleSheet(QString::fromLatin1(kFrameStyle));
    QWidget::leaveEvent(event);
}
