#include "NoticePanel.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kTitleIndent = 10;
constexpr auto kPanelFrameStyle = ".QFrame{background-color:#f9fafc;border:0px;}";
constexpr auto kPanelTitleStyle = ".QLabel{border:0px;background:transparent;color:#454545;font:bold 16px; }";

QFrame* panelFrame(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setStyleSheet(QString::fromLatin1(kPanelFrameStyle));
    return frame;
}

} // namespace

QString NoticePanel::listStyle(const char* view, const char* itemHeight)
{
    return QStringLiteral("%1{ background-color:transparent; border:0px; font:12px; }\n"
                          "%1::item{ background-color:transparent; color:#666666; border:0px; %2; }\n"
                          "%1::item:selected{ background-color:transparent; color:#666666; border:0px; }\n"
                          "%1 QScrollBar:vertical{ max-width:7px; border:0px; background-color:transparent; }\n"
                          "%1 QScrollBar::handle:vertical{ background-color:#dddddd; border-radius:3px; }\n"
                          "%1 QScrollBar::add-line:vertical{ border:0px; height:0px; }\n"
                          "%1 QScrollBar::sub-line:vertical{ border:0px; height:0px; }")
        .arg(QLatin1String(view), QLatin1String(itemHeight));
}

NoticePanel NoticePanel::build(QWidget* owner, const QString& title, int listIndent)
{
    NoticePanel panel;
    panel.grid = new QGridLayout(owner);
    panel.grid->setObjectName(QStringLiteral("gridLayout"));
    panel.grid->setSpacing(0);
    panel.grid->setContentsMargins(0, 0, 0, 0);
    panel.main = panelFrame(owner, "frameMain");
    panel.grid->addWidget(panel.main, 0, 0);
    panel.column = new QVBoxLayout(panel.main);
    panel.column->setObjectName(QStringLiteral("verticalLayout"));
    panel.column->setSpacing(0);
    panel.column->setContentsMargins(listIndent, 0, 0, 0);

    panel.titleBar = panelFrame(panel.main, "frameTitle");
    panel.titleBar->setFixedHeight(36);
    panel.titleRow = new QHBoxLayout(panel.titleBar);
    panel.titleRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    panel.titleRow->setSpacing(0);
    // The title keeps its place whatever the column's indent.
    panel.titleRow->setContentsMargins(qMax(0, kTitleIndent - listIndent), 8, 10, 6);
    panel.title = new QLabel(title, panel.titleBar);
    panel.title->setObjectName(QStringLiteral("labelTitle"));
    panel.title->setStyleSheet(QString::fromLatin1(kPanelTitleStyle));
    panel.titleRow->addWidget(panel.title);
    panel.column->addWidget(panel.titleBar);
    return panel;
}
