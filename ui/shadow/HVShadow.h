#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QWidget>

class HVShadowParentFilter;
class QEvent;

// A soft drop shadow around a top-level window: a second, translucent,
// click-through window that never takes the focus, owned by the window that
// casts it and following its moves, resizes, showing and hiding. Shadows are
// only made where a compositor can blend translucent windows.
class HVShadow
{
public:
    // Answers whether translucent top-level windows are composited.
    using CompositorCheck = bool (*)();

    HVShadow();
    HVShadow(const HVShadow& other) = default;
    HVShadow& operator=(const HVShadow& other) = default;
    virtual ~HVShadow();

    // Once per process, before any window exists. Without a check the
    // platform's own (a running X11 compositing manager) is used when a
    // shadow is created. False when called before.
    static bool Initialize(CompositorCheck check = nullptr);

    void Create(QWidget* parent);

    bool SetDarkness(unsigned darkness);
    bool SetSharpness(unsigned sharpness);
    bool SetSize(int size);
    bool SetPosition(int x, int y);
    bool SetColor(const QColor& color);
    bool SetImage(const QString& image, QRect sourceRect, QRect edgeRect);

    void Update();

    QWidget* GetHWND() const { return m_window.data(); }
    operator QWidget*() const { return m_window.data(); }

    unsigned char darkness() const { return m_darkness; }
    unsigned char sharpness() const { return m_sharpness; }
    signed char size() const { return m_size; }
    signed char xOffset() const { return m_xOffset; }
    signed char yOffset() const { return m_yOffset; }
    QColor color() const { return m_color; }

protected:
    enum StatusFlag : unsigned char
    {
        Enabled = 1,
        Visible = 2,
        ParentVisible = 4
    };

    void Update(QWidget* parent);
    // The shadow picture for a window of windowSize with the given shape
    // (the whole rectangle when empty), in premultiplied ARGB.
    QImage MakeShadow(const QSize& windowSize, const QRegion& shape = QRegion()) const;
    static QRgb PreMultiply(const QColor& color, unsigned char alpha);

    static HVShadow* FindShadowWindow(QWidget* parent);
    static int GetShadowWindowIndex(QWidget* parent);
    static bool ParentProc(QWidget* parent, QEvent* event);

    unsigned char status() const { return m_status; }

private:
    friend class HVShadowParentFilter;

    void onParentEvent(QWidget* parent, QEvent* event);
    void placeWindow(QWidget* parent);

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_parent;
    unsigned char m_status = 0;
    unsigned char m_darkness = 150;
    unsigned char m_sharpness = 5;
    signed char m_size = 0;
    signed char m_xOffset = 5;
    signed char m_yOffset = 5;
    QSize m_lastParentSize;
    bool m_updatePending = false;
    QColor m_color = Qt::black;
};
