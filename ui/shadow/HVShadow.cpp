/*
 * Draws a drop shadow for a window in a second, click-through window that follows it. Initialize
 * has to run first; Create then enters the window in s_shadowArray and hangs an event filter on
 * it. The filter passes each event through ParentProc to onParentEvent, which moves, redraws,
 * shows or hides the shadow by the status bits Enabled, ParentVisible and Visible. Setters store a
 * value and redraw only while the shadow is visible. Update computes the picture with MakeShadow
 * and places it around the frame.
 */
#include "HVShadow.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVector>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

bool hvShadowCompositorRunning();

namespace {

bool s_initialized = false;
// Set together with s_initialized and never null after that, so Create can call it once it has
// tested the flag.
HVShadow::CompositorCheck s_compositorCheck = nullptr;
// Shadowed windows and their shadows; used from the GUI thread only.
QVector<std::pair<QWidget*, HVShadow*>> s_shadowArray;

// In these states a window gets no shadow, even though it may count as shown.
constexpr Qt::WindowStates kHiddenStates = Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;

// Holds the finished picture and paints it unchanged. As a child of the shadowed window it is
// destroyed with it, and its flags keep it from taking focus, clicks or activation.
class ShadowWindow final : public QWidget
{
public:
    explicit ShadowWindow(QWidget* owner)
        : QWidget(owner,
            Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus
                | Qt::NoDropShadowWindowHint)
    {
        setObjectName(QStringLiteral("HVShadowWnd"));
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    void setPicture(const QImage& picture)
    {
        m_picture = picture;
        update();
    }
    const QImage& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Source mode writes transparent pixels over the old ones. With normal blending the
        // transparent fill would change nothing and the previous shadow would show through.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        if (!m_picture.isNull())
            painter.drawImage(0, 0, m_picture);
    }

private:
    QImage m_picture;
};

} // namespace

// Routes the events of every shadowed window to its shadow.
class HVShadowParentFilter final : public QObject
{
public:
    // One filter object serves all windows and is kept until the process ends.
    static HVShadowParentFilter* instance()
    {
        static HVShadowParentFilter* filter = new HVShadowParentFilter;
        return filter;
    }

    // Called when a window has no entry yet, which can happen again after its shadow was
    // destroyed. That does no harm: Qt keeps an event filter only once per object, and a second
    // destroyed handler finds nothing left to erase.
    void watch(QWidget* parent)
    {
        parent->installEventFilter(this);
        // When destroyed is emitted the widget part is already gone, so the pointer is only
        // compared, not used. Dropping the entry also keeps a later widget at the same address
        // from inheriting this shadow.
        connect(parent, &QObject::destroyed, this, [parent] {
            s_shadowArray.erase(std::remove_if(s_shadowArray.begin(), s_shadowArray.end(),
                                    [parent](const auto& entry) { return entry.first == parent; }),
                s_shadowArray.end());
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched->isWidgetType())
            HVShadow::ParentProc(static_cast<QWidget*>(watched), event);
        // False lets the window go on to handle the event itself; the shadow only listens.
        return false;
    }
};

HVShadow::HVShadow() = default;

// Takes the entry out so that events no longer reach this object. The filter stays on the window,
// where ParentProc then finds no shadow.
HVShadow::~HVShadow()
{
    s_shadowArray.erase(std::remove_if(s_shadowArray.begin(), s_shadowArray.end(),
                            [this](const auto& entry) { return entry.second == this; }),
        s_shadowArray.end());
    if (m_window)
        m_window->deleteLater();
}

// Only the first call counts: later ones return false and keep the first check. A null check
// selects hvShadowCompositorRunning.
bool HVShadow::Initialize(CompositorCheck check)
{
    if (s_initialized)
        return false;
    s_initialized = true;
    s_compositorCheck = check ? check : &hvShadowCompositorRunning;
    return true;
}

// Does nothing before Initialize, without a parent, or when the compositor check fails. A window
// has one entry, so a second shadow created for it takes that entry over and receives the events
// from then on.
void HVShadow::Create(QWidget* parent)
{
    if (!s_initialized || !parent || !s_compositorCheck())
        return;

    const int index = GetShadowWindowIndex(parent);
    if (index < 0) {
        s_shadowArray.append({ parent, this });
        HVShadowParentFilter::instance()->watch(parent);
    } else {
        s_shadowArray[index].second = this;
    }

    // A repeated call for the same parent keeps the existing shadow window.
    if (!m_window || m_window->parentWidget() != parent) {
        if (m_window)
            m_window->deleteLater();
        m_window = new ShadowWindow(parent);
    }
    m_parent = parent;

    // The status starts from the window's present state. A hidden window waits for its Show event;
    // a maximized, minimized or full-screen one has ParentVisible without Visible, which lets a
    // later Resize or WindowStateChange bring the shadow up.
    if (!parent->isVisible()) {
        m_status = Enabled;
    } else if (parent->windowState() & kHiddenStates) {
        m_status = Enabled | ParentVisible;
    } else {
        m_status = Enabled | Visible | ParentVisible;
        m_window->show();
        Update(parent);
    }
}

// Takes 0 to 255, the alpha of the solid part; a larger value is refused and the old one stays.
// While hidden nothing is redrawn, as showing the shadow leads to a fresh picture anyway.
bool HVShadow::SetDarkness(unsigned darkness)
{
    if (darkness > 255)
        return false;
    m_darkness = static_cast<unsigned char>(darkness);
    if (m_status & Visible)
        Update();
    return true;
}

// Takes 0 to 20, the width in pixels of the fading rim: the larger the value, the softer the edge.
bool HVShadow::SetSharpness(unsigned sharpness)
{
    if (sharpness > 20)
        return false;
    m_sharpness = static_cast<unsigned char>(sharpness);
    if (m_status & Visible)
        Update();
    return true;
}

// Keeps the low byte and reads it as signed: 5 stays 5, while 251 becomes -5 and makes the shadow
// smaller than the window.
bool HVShadow::SetSize(int size)
{
    m_size = static_cast<signed char>(size & 0xff);
    if (m_status & Visible)
        Update();
    return true;
}

// Each offset must lie within -20 to 20; if either does not, neither is changed.
bool HVShadow::SetPosition(int x, int y)
{
    if (x < -20 || x > 20 || y < -20 || y > 20)
        return false;
    m_xOffset = static_cast<signed char>(x);
    m_yOffset = static_cast<signed char>(y);
    if (m_status & Visible)
        Update();
    return true;
}

bool HVShadow::SetColor(const QColor& color)
{
    m_color = color;
    if (m_status & Visible)
        Update();
    return true;
}

bool HVShadow::SetImage(const QString&, QRect, QRect)
{
    return true;
}

void HVShadow::Update()
{
    if (m_window)
        Update(m_parent);
}

void HVShadow::Update(QWidget* parent)
{
    auto* window = static_cast<ShadowWindow*>(m_window.data());
    if (!window || !parent)
        return;
    const QRect frame = parent->frameGeometry();
    const QImage picture = MakeShadow(frame.size(), parent->mask());
    // The picture is larger than the frame by m_size on each side. A 300x200 frame at (100, 100)
    // with size 5 and offset (2, 3) gives a 310x210 window at (97, 98). placeWindow uses the same
    // formula, and the two must stay equal or the shadow would jump on a move.
    window->setGeometry(frame.left() + m_xOffset - m_size, frame.top() + m_yOffset - m_size,
        std::max(picture.width(), 0), std::max(picture.height(), 0));
    window->setPicture(picture);
}

void HVShadow::placeWindow(QWidget* parent)
{
    if (!m_window)
        return;
    const QRect frame = parent->frameGeometry();
    m_window->move(frame.left() + m_xOffset - m_size, frame.top() + m_yOffset - m_size);
}

// Scales each channel by alpha, as the premultiplied image format requires: pure red at alpha 128
// gives red 255 * 128 / 255 = 128. Alpha sits in the top byte, which the comparison in
// MakeShadow's stamp relies on.
QRgb HVShadow::PreMultiply(const QColor& color, unsigned char alpha)
{
    const unsigned a = alpha;
    return (a << 24) | ((unsigned(color.red()) * a / 255) << 16) | ((unsigned(color.green()) * a / 255) << 8)
        | (unsigned(color.blue()) * a / 255);
}

HVShadow* HVShadow::FindShadowWindow(QWidget* parent)
{
    const int index = GetShadowWindowIndex(parent);
    return index < 0 ? nullptr : s_shadowArray.at(index).second;
}

int HVShadow::GetShadowWindowIndex(QWidget* parent)
{
    for (int i = 0; i < s_shadowArray.size(); ++i) {
        if (s_shadowArray.at(i).first == parent)
            return i;
    }
    return -1;
}

bool HVShadow::ParentProc(QWidget* parent, QEvent* event)
{
    if (HVShadow* shadow = FindShadowWindow(parent))
        shadow->onParentEvent(parent, event);
    return false;
}

// Visible means the shadow is shown, ParentVisible that the window is. They differ while the
// window is maximized, minimized or full screen. Resize and WindowStateChange can both bring the
// shadow back; the test of Visible makes the second one leave the showing alone.
void HVShadow::onParentEvent(QWidget* parent, QEvent* event)
{
    if (!m_window)
        return;
    switch (event->type()) {
    // A move keeps the shape, so the picture is not computed again.
    case QEvent::Move:
        if (m_status & Visible)
            placeWindow(parent);
        break;
    case QEvent::Resize:
        if (m_status & Enabled) {
            const QSize size = static_cast<QResizeEvent*>(event)->size();
            if (parent->windowState() & kHiddenStates) {
                m_window->hide();
                m_status &= ~Visible;
            } else if (m_status & ParentVisible) {
                // A larger window must paint its new area before the shadow
                // takes its shape; a smaller one is redrawn at once.
                if (size.width() > m_lastParentSize.width() || size.height() > m_lastParentSize.height())
                    m_updatePending = true;
                else
                    Update(parent);
                if (!(m_status & Visible)) {
                    m_window->show();
                    m_status |= Visible;
                }
            }
            // Remembered even while the shadow is hidden, so the next resize compares with the
            // true last size. Growth in one direction is enough to wait: from 300x200 to 320x180
            // the redraw is left to the next paint.
            m_lastParentSize = size;
        }
        break;
    case QEvent::WindowStateChange:
        if (m_status & Enabled) {
            if (parent->windowState() & kHiddenStates) {
                m_window->hide();
                m_status &= ~Visible;
            } else if ((m_status & ParentVisible) && !(m_status & Visible)) {
                // Draws now with the geometry at hand and once more at the next paint, in case the
                // new geometry arrives after the state change.
                m_updatePending = true;
                m_window->show();
                m_status |= Visible;
                Update(parent);
            }
        }
        break;
    case QEvent::Paint:
        if (m_updatePending) {
            // Cleared first, so each request leads to one redraw and ordinary paints cost nothing.
            m_updatePending = false;
            Update(parent);
        }
        break;
    // Acts only on the change from hidden to shown. The picture is left to the window's first
    // paint.
    case QEvent::Show:
        if ((m_status & Enabled) && !(m_status & ParentVisible)) {
            m_status |= ParentVisible;
            if (!(parent->windowState() & kHiddenStates)) {
                m_updatePending = true;
                m_window->show();
                m_status |= Visible;
            }
        }
        break;
    // Clearing both bits makes the next Show event start over.
    case QEvent::Hide:
        if (m_status & Enabled) {
            m_window->hide();
            m_status &= ~(Visible | ParentVisible);
        }
        break;
    default:
        break;
    }
}

// Returns the shadow of a window as an image larger by m_size on each side, or a null image when
// either would have no area. The outline is kept as one span per row. A round kernel is stamped
// along its edge to make the soft rim, and the inside is then filled with plain writes, which is
// far cheaper than stamping every pixel.
QImage HVShadow::MakeShadow(const QSize& windowSize, const QRegion& shape) const
{
    const int W = windowSize.width();
    const int H = windowSize.height();
    const int d = m_darkness;
    const int p = m_sharpness;
    const int s = m_size;
    const int xo = m_xOffset;
    const int yo = m_yOffset;
    const int SW = W + 2 * s;
    const int SH = H + 2 * s;
    if (W <= 0 || H <= 0 || SW <= 0 || SH <= 0)
        return QImage();

    QImage image(SW, SH, QImage::Format_ARGB32_Premultiplied);
    // Needed because a new QImage is uninitialised and stamp compares with what is already there.
    image.fill(0);
    const QRegion region = shape.isEmpty() ? QRegion(0, 0, W, H) : shape;

    // Spans [left, right) per shadow row, with one guard row on each side
    // (index r + 1 holds row r). Empty spans are left = W, right = 0.
    std::vector<int> left(SH + 2, W);
    std::vector<int> right(SH + 2, 0);
    // The window's own span per window row, in window columns.
    std::vector<int> ownLeft(H, W);
    std::vector<int> ownRight(H, 0);
    // Rectangles that share a row merge into one span: [10, 20) and [40, 50) become [10, 50), so
    // gaps inside a row count as window. QRect::right() is inclusive, hence the r + 1.
    for (const QRect& rect : region) {
        const int top = std::max(rect.top(), 0);
        const int bottom = std::min(rect.bottom(), H - 1);
        const int l = std::max(rect.left(), 0);
        const int r = std::min(rect.right(), W - 1);
        if (l > r)
            continue;
        for (int y = top; y <= bottom; ++y) {
            if (ownLeft[y] >= ownRight[y]) {
                ownLeft[y] = l;
                ownRight[y] = r + 1;
            } else {
                ownLeft[y] = std::min(ownLeft[y], l);
                ownRight[y] = std::max(ownRight[y], r + 1);
            }
        }
    }
    for (int y = 0; y < H; ++y) {
        // Moves window rows and columns into the shadow image. With s = 5 and W = 300, window row
        // 0 becomes row 5 and its span [5, 305). A negative s pushes the outer rows off the image;
        // these are skipped.
        const int row = y + s;
        if (row < 0 || row >= SH || ownLeft[y] >= ownRight[y])
            continue;
        left[row + 1] = ownLeft[y] + s;
        right[row + 1] = ownRight[y] + s;
    }

    // Shrink the outline until only the fading rim lies outside it.
    if (p > s) {
        // Each pass takes a pixel off both ends and, through the neighbouring rows, a row off top
        // and bottom. With p = 8 and s = 5 three passes turn [5, 305) into [8, 302), so a kernel
        // of radius 8 centred on column 8 just reaches column 0. Results go to separate arrays
        // because each row needs its neighbours' old values.
        std::vector<int> newLeft(left);
        std::vector<int> newRight(right);
        for (int pass = 0; pass < p - s; ++pass) {
            for (int i = 1; i <= SH; ++i) {
                newLeft[i] = 1 + std::max({ left[i - 1], left[i], left[i + 1] });
                newRight[i] = std::min({ right[i - 1], right[i], right[i + 1] }) - 1;
            }
            left.swap(newLeft);
            right.swap(newRight);
            left[0] = left[SH + 1] = W;
            right[0] = right[SH + 1] = 0;
        }
    }

    // The kernel: solid up to C, then fading linearly to d / (p + 1) at K.
    const int K = std::max(s, p);
    // Example with s = 10, p = 3, d = 160: K is 10 and C is 7. Alpha is 160 up to distance 7, then
    // 120, 80 and 40 at 8, 9 and 10, and 0 beyond.
    const int C = s > p ? s - p : 0;
    const int side = 2 * K + 1;
    std::vector<QRgb> kernel(size_t(side) * size_t(side), 0);
    const QRgb solid = PreMultiply(m_color, static_cast<unsigned char>(d));
    for (int i = -K; i <= K; ++i) {
        for (int j = -K; j <= K; ++j) {
            const double dist = std::sqrt(double(i) * i + double(j) * j);
            QRgb value = 0;
            if (dist < C) {
                value = solid;
            } else if (dist <= K) {
                const auto alpha = static_cast<unsigned>((1.0 - (dist - C) / (p + 1)) * d);
                value = PreMultiply(m_color, static_cast<unsigned char>(std::min(alpha, 255u)));
            }
            kernel[size_t(i + K) * side + size_t(j + K)] = value;
        }
    }

    // Lays the kernel centred on column c, row r, clipped to the image. The larger pixel wins;
    // with one colour throughout and alpha in the top byte that is the darker one, so overlapping
    // stamps do not add up.
    auto stamp = [&](int c, int r) {
        for (int i = -K; i <= K; ++i) {
            const int y = r + i;
            if (y < 0 || y >= SH)
                continue;
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            const QRgb* cells = &kernel[size_t(i + K) * side];
            const int jFrom = std::max(-K, -c);
            const int jTo = std::min(K, SW - 1 - c);
            for (int j = jFrom; j <= jTo; ++j) {
                if (cells[j + K] > line[c + j])
                    line[c + j] = cells[j + K];
            }
        }
    };

    // Stamp the outline columns of every row only.
    for (int r = K; r <= SH - K - 1; ++r) {
        const int L = left[r + 1];
        const int R = right[r + 1];
        if (L >= R)
            continue;
        // Columns from A up to B also have outline above and below and need no stamp. With equal
        // rows spanning [10, 310), A is 11 and B is 309, so only columns 10 and 309 are stamped.
        // Next to an empty row the whole span is stamped. c runs on from the first loop, so no
        // column is done twice.
        const int A = 1 + std::max(left[r], left[r + 2]);
        const int B = std::min(right[r], right[r + 2]) - 1;
        int c = L;
        for (; c < std::min(R, A); ++c)
            stamp(c, r);
        for (c = std::max(c, B); c < R; ++c)
            stamp(c, r);
    }

    // Fill the interior; what lies under the window itself stays clear.
    const int y0 = std::max(0, std::min(K, std::max(0, s - yo)));
    // The rows cover the solid middle and those under the window. With H = 200, s = 10, yo = 3 and
    // K = 10, the window starts at shadow row 7, so the range is 7 to 210.
    const int y1 = std::min(SH, std::max(SH - K, std::min(SH, s - yo + H)));
    for (int r = y0; r < y1; ++r) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(r));
        const int L = std::max(left[r + 1], 0);
        const int R = std::min(right[r + 1], SW);
        const int py = r + yo - s;
        // Shadow rows above or below the window have nothing to keep clear.
        if (py < 0 || py >= H) {
            for (int c = L; c < R; ++c)
                line[c] = solid;
            continue;
        }
        // The window's span in shadow columns: with s = 10 and xo = 2, [0, 300) becomes [8, 308).
        // The loops fill left of it, erase inside it, including rim pixels stamped there, and fill
        // right of it. A row without window has left = W and right = 0, so nothing is erased and
        // the two fills together cover the span.
        const int movedLeft = ownLeft[py] - xo + s;
        const int movedRight = ownRight[py] - xo + s;
        for (int c = L; c < std::min(R, movedLeft); ++c)
            line[c] = solid;
        for (int c = std::max(0, movedLeft); c < std::min(SW, movedRight); ++c)
            line[c] = 0;
        for (int c = std::max(L, movedRight); c < R; ++c)
            line[c] = solid;
    }
    return image;
}
