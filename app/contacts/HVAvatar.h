#pragma once

#include <QLabel>
#include <QStringList>

// The program's avatar label for users, organisations and alliances.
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

    void setAvatar(int kind, const QStringList& ids);
    void setImageSize(int size, int radius);

    int kind() const { return m_kind; }
    QStringList ids() const { return m_ids; }
    int imageSize() const { return m_imageSize; }
    int radius() const { return m_radius; }

private:
    int m_kind = None;
    QStringList m_ids;
    int m_imageSize = 40;
    int m_radius = 3;
};
