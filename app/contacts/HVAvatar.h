#pragma once

#include <QImage>
#include <QLabel>
#include <QStringList>

class QPainter;

// The program's avatar label for users, organisations and alliances. Paints
// cached pictures only; never downloads anything itself.
class HVAvatar : public QLabel
{
    Q_OBJECT

public:
    enum Kind
    {
        None = 0,
        User = 1,
        Organisation = 2,
        Alliance = 3
    };

    explicit HVAvatar(QWidget* parent = nullptr);
    HVAvatar(int kind, const QStringList& ids, QWidget* parent = nullptr);

    void setAvatar(int kind, const QStringList& ids);
    void setImageSize(int size, int radius);

    int kind() const { return m_kind; }
    QStringList ids() const { return m_ids; }
    int imageSize() const { return m_imageSize; }
    int radius() const { return m_radius; }

signals:
    void clicked();

public slots:
    void UpdateUI(QString id);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void paintImageFile(QPainter& painter);
    void paintUser(QPainter& painter);
    void paintUserPair(QPainter& painter);
    void paintLogo(QPainter& painter);

    int m_kind = None;
    QStringList m_ids;
    QImage m_image;
    int m_imageSize = 40;
    int m_radius = 3;
};
