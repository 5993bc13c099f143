/*
 * Builds a three by three grid in which four image frames of fixed thickness surround a content
 * frame. Only the middle row and column stretch, so a resize goes to the content while the edges
 * keep their thickness.
 */
#include "CShadowFrame.h"

#include <QGridLayout>

CShadowFrame::CShadowFrame(QWidget* parent)
    : QFrame(parent)
{
    // Without a selector this sheet also reaches the child widgets; a child's own sheet wins where
    // both set the same property.
    setStyleSheet(QStringLiteral("border:0px;background:transparent;"));
    auto* layout = new QGridLayout(this);
    // These margins add to the edge frames: at 300 by 200 the content gets 300 - 16 = 284 by 200 -
    // 20 - 16 = 164.
    layout->setContentsMargins(0, 5, 0, 15);
    layout->setSpacing(0);

    auto* left = new QFrame(this);
    left->setObjectName(QStringLiteral("frameLeft"));
    left->setStyleSheet(QStringLiteral("border-image: url(:/Resources/friendpage/left.png);"));
    left->setFixedWidth(8);
    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("frameTop"));
    top->setStyleSheet(QStringLiteral("border-image: url(:/Resources/friendpage/top.png);"));
    top->setFixedHeight(5);
    m_content = new QFrame(this);
    m_content->setObjectName(QStringLiteral("frameContent"));
    m_content->setStyleSheet(QStringLiteral("border:0px;background:#fffff;"));
    auto* bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("frameBottom"));
    bottom->setStyleSheet(QStringLiteral("border-image: url(:/Resources/friendpage/bottom.png);"));
    bottom->setFixedHeight(11);
    auto* right = new QFrame(this);
    right->setObjectName(QStringLiteral("frameRight"));
    right->setStyleSheet(QStringLiteral("border-image: url(:/Resources/friendpage/right.png);"));
    right->setFixedWidth(8);

    // Left and right span all three rows, so the corners belong to them and not to top and bottom.
    layout->addWidget(left, 0, 0, 3, 1);
    layout->addWidget(top, 0, 1);
    layout->addWidget(m_content, 1, 1);
    layout->addWidget(bottom, 2, 1);
    layout->addWidget(right, 0, 2, 3, 1);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(1, 1);
}
