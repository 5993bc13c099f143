/*
 * Keeps the normal and hover pixmaps of an icon button ready: set() stores the request, and load()
 * makes both faces, running again whenever a pending decode ends.
 */
#include "MenuIconFaces.h"

#include "MenuIconImage.h"

void MenuIconFaces::set(
    const QString& normal, const QString& hover, int size, QObject* context, std::function<void()> changed)
{
    m_normalPath = normal;
    m_hoverPath = hover;
    m_size = size;
    m_context = context;
    m_changed = std::move(changed);
    load();
}

void MenuIconFaces::load()
{
    // Asks again for both paths: a newer set() may have replaced either.
    const auto reload = [this] {
        load();
        if (m_changed)
            m_changed();
    };
    m_normal = LoadMenuIcon(m_normalPath, m_size, m_context, reload);
    // Equal paths share one pixmap and one request.
    m_hover = m_hoverPath == m_normalPath ? m_normal : LoadMenuIcon(m_hoverPath, m_size, m_context, reload);
}
