#include "CCarSeriesLogoLabel.h"

#include "HVUiHelper.h"

#include <QDebug>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>

CCarSeriesLogoLabel::CCarSeriesLogoLabel(QWidget* parent)
    : QLabel(parent)
{
}

void CCarSeriesLogoLabel::gridFor(int width, int count, int* columns, int* rows, int* height)
{
    const int c = width < kCell ? 0 : (width + kGap) / (kCell + kGap);
    const int r = c > 0 ? (count + c - 1) / c : 0;
    *columns = c;
    *rows = r;
    *height = r == 0 ? 40 : kCell * r + kGap * (r - 1);
}

void CCarSeriesLogoLabel::setLogos(const QList<QStringList>& logos, const QStringList& tips)
{
    m_logos = logos;
    m_tips = tips;
    m_cells.clear();
    repaint();
}

void CCarSeriesLogoLabel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    int columns = 0;
    int rows = 0;
    int gridHeight = 0;
    gridFor(width(), m_logos.size(), &columns, &rows, &gridHeight);
    if (columns * rows < m_logos.size())
        return;
    if (m_announceHeight && height() != gridHeight) {
        emit sg_frameHeight(gridHeight);
        return;
    }

    m_cells.clear();
    for (int i = 0; i < m_logos.size(); ++i) {
        const QString path = m_logos.at(i).value(0);
        QImage image;
        if (!image.load(path)) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || !image.loadFromData(file.readAll()))
                qDebug() << "logo not loaded:" << file.error() << file.errorString();
        }
        const QRect cell((i % columns) * (kCell + kGap), (i / columns) * (kCell + kGap), kCell, kCell);
        m_cells.append(cell);
        if (!image.isNull()) {
            const QImage scaled = image.scaled(cell.size(), Qt::KeepAspectRatio, Qt::FastTransformation);
            painter.drawImage(cell.topLeft(), scaled);
        }
    }
    painter.end();
    QLabel::paintEvent(event);
}

bool CCarSeriesLogoLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_cells.size() == m_logos.size()) {
        const QPoint pos = static_cast<QHelpEvent*>(event)->pos();
        QString tip;
        for (int i = 0; i < m_cells.size(); ++i) {
            // Edges included; a missing tip is an empty one.
            if (m_cells.at(i).contains(pos, false)) {
                tip = m_tips.value(i);
                break;
            }
        }
        setToolTip(PlainToolTip(tip));
    }
    return QLabel::event(event);
}

void CCarSeriesLogoLabel::resizeEvent(QResizeEvent* event)
{
    if (event->size().width() != event->oldSize().width())
        update();
    QLabel::resizeEvent(event);
}
