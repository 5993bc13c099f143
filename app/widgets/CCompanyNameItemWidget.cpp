/*
 * Builds one fixed-height row from a list of three strings. The constructor lays out the labels in
 * a grid. setCompanyInfo fills them later: it reads the image file, passes it with a mask through
 * GetRundedRectImage and sets the result and the two texts.
 */
#include "CCompanyNameItemWidget.h"

#include "HVUiHelper.h"
#include "MaskImages.h"

#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace {

constexpr auto kDefaultLogo = ":/Resources/organization_smalldefaultavater.png";

} // namespace

CCompanyNameItemWidget::CCompanyNameItemWidget(QWidget* parent)
    : QFrame(parent)
{
    setFixedHeight(50);
    m_logo = new QLabel(this);
    m_logo->setFixedSize(30, 30);
    m_name = new QLabel(this);
    m_name->setTextFormat(Qt::PlainText);
    m_secondLine = new QLabel(this);
    m_secondLine->setTextFormat(Qt::PlainText);

    auto* grid = new QGridLayout(this);
    grid->setColumnStretch(1, 1);
    // The logo spans both text rows, and column 1 takes the spare width.
    grid->addWidget(m_logo, 0, 0, 2, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(m_name, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(m_secondLine, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
}

void CCompanyNameItemWidget::setCompanyInfo(const QStringList& row)
{
    // Columns 0 to 2 are read below, so three strings are the least that will do; further ones are
    // ignored.
    if (row.size() <= 2)
        return;
    const QString path = row.at(0).isEmpty() ? QString::fromLatin1(kDefaultLogo) : row.at(0);
    QImage image;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        image.loadFromData(file.readAll());

    QPixmap logo;
    GetRundedRectImage(QPixmap::fromImage(image), logo, QPixmap::fromImage(MaskImages::mask30()));
    m_logo->setPixmap(logo);
    m_name->setText(row.at(1));
    m_secondLine->setText(row.at(2));
}
