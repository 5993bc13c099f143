#pragma once

#include <QString>

// One web link found in a message text.
class CHVLink
{
public:
    CHVLink();
    CHVLink(int pos, const QString& text);
    CHVLink(const CHVLink&) = default;
    CHVLink(CHVLink&&) = default;
    CHVLink& operator=(const CHVLink&) = default;
    CHVLink& operator=(CHVLink&&) = default;
    ~CHVLink();

    int getPos() const { return m_nPos; }
    const QString& getText() const { return m_strText; }

    // Drawing state kept for a painter that lays out the link; unused here.
    int getLine() const { return m_nLine; }
    void setLine(int line) { m_nLine = line; }
    int getX() const { return m_nX; }
    void setX(int x) { m_nX = x; }
    int getWidth() const { return m_nWidth; }
    void setWidth(int width) { m_nWidth = width; }

private:
    int m_nPos = 0;
    QString m_strText;
    int m_nLine = -1;
    int m_nX = 0;
    int m_nWidth = 0;
};
