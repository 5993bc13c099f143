#pragma once

#include <QPixmap>
#include <QString>

#include <functional>

class QObject;

// The two faces of an icon button, as it is and under the pointer, made by
// LoadMenuIcon. A face from a file from outside is empty until its decode
// ends; then both are made again and `changed` is called.
class MenuIconFaces final
{
public:
    // context owns this object and outlives every call of changed.
    void set(const QString& normal, const QString& hover, int size, QObject* context, std::function<void()> changed);
    const QPixmap& face(bool hover) const { return hover ? m_hover : m_normal; }

private:
    void load();

    QString m_normalPath;
    QString m_hoverPath;
    int m_size = 0;
    QObject* m_context = nullptr;
    std::function<void()> m_changed;
    QPixmap m_normal;
    QPixmap m_hover;
};
