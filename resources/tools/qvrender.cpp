// qvrender: draws one of the program's pictures or sounds from a recipe.
//
//   qvrender OUT WxH OP...        a .png, .ico or .gif picture
//   qvrender OUT tone=F,F,...:MS  a .wav notification sound
//
// Picture operations, drawn in order on a transparent canvas:
//   fill=#c                  whole canvas          round=#c:R        rounded rectangle
//   circle=#c[:P]            centred disc, P % of the short side
//   ring=#c:W[:P]            centred circle outline of pen width W
//   border=#c:W[:R]          rectangle outline     hgrad=#c1:#c2 / vgrad=#c1:#c2  gradients
//   icon=FILE.svg:#c[:P[:DX:DY]]  an SVG drawn at P % of the short side, recoloured to #c
//   image=FILE[:P]           a picture scaled to P % of the short side
//   text=WORD:#c[:P]         bold centred text, pixel size P % of the height ("~" is a blank)
//   tri=DIR:#c[:P]           triangle pointing up/down/left/right
//   hline=#c:W[:P]           centred horizontal bar W pixels thick, P % wide
//   dots=#c:N:FRAME          N dots on a circle, the one at FRAME the strongest (spinner)
//   disc=#c:X:Y:R            disc of radius R at (X, Y)
//   arc=#c:W:START:SPAN      centred arc of pen width W, angles in degrees
//   opacity=F                opacity of what follows
//   mirror                   flips the finished picture left to right
// Colours are #rgb, #rrggbb or #aarrggbb. A .gif gets 12 frames: every "dots"
// operation is drawn once per frame.
#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// Shared by the frame loop in main and the "dots" operation, so that the spinner makes exactly one
// turn per loop of the animation.
constexpr int kGifFrames = 12;

// Ends the process with status 1, so callers need no error return and go on with valid values.
[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "qvrender: %s\n", qPrintable(what));
    std::exit(1);
}

// A missing argument arrives as an empty string, which is no valid colour and ends the run here.
QColor colour(const QString& text)
{
    QColor c(text);
    if (!c.isValid())
        fail(QStringLiteral("bad colour ") + text);
    return c;
}

// An absent or empty part gives the fallback, so "icon=a.svg:#fff::3" keeps the default size and
// still shifts by 3. Text that is no number gives 0.
double percent(const QStringList& parts, int index, double fallback)
{
    return parts.size() > index && !parts[index].isEmpty() ? parts[index].toDouble() / 100.0 : fallback;
}

// A square measured on the shorter side of the canvas. For 100x40 and a fraction of 0.5 the side
// is 20 and the corner lies at (40, 10).
QRectF centred(const QSize& canvas, double fraction, double dx = 0, double dy = 0)
{
    const double side = std::min(canvas.width(), canvas.height()) * fraction;
    return QRectF((canvas.width() - side) / 2.0 + dx, (canvas.height() - side) / 2.0 + dy, side, side);
}

// Renders an SVG into its box and keeps only its shape, filled with one colour.
QImage recolouredSvg(const QString& file, const QColor& c, const QSize& box)
{
    QSvgRenderer svg(file);
    if (!svg.isValid())
        fail(QStringLiteral("cannot read ") + file);
    QImage shape(box, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is drawn over
    // it.
    shape.fill(Qt::transparent);
    QPainter p(&shape);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing is stretched to the box; an SVG that is not square loses its proportions.
    svg.render(&p, QRectF(QPointF(0, 0), QSizeF(box)));
    // SourceIn takes the new colour but multiplies it by the alpha already there, so smoothed
    // edges stay smooth.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(shape.rect(), c);
    return shape;
}

// Cuts at the first "=" and then at each ":", so a file name or a word cannot contain a colon.
// Missing arguments read as empty strings, which turn into 0 as a number and into an error as a
// colour.
void drawOp(QPainter& p, const QSize& canvas, const QString& op, int frame)
{
    const int eq = op.indexOf(QLatin1Char('='));
    if (eq < 0)
        fail(QStringLiteral("bad operation ") + op);
    const QString name = op.left(eq);
    const QStringList a = op.mid(eq + 1).split(QLatin1Char(':'));
    const QRectF all(QPointF(0, 0), QSizeF(canvas));
    // Pen and brush start afresh for each operation. The opacity is left alone, which is how it
    // carries over to the operations that follow.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::NoBrush);

    if (name == QLatin1String("fill")) {
        p.fillRect(all, colour(a.value(0)));
    } else if (name == QLatin1String("round")) {
        p.setBrush(colour(a.value(0)));
        const double r = a.value(1).toDouble();
        p.drawRoundedRect(all, r, r);
    } else if (name == QLatin1String("circle")) {
        p.setBrush(colour(a.value(0)));
        p.drawEllipse(centred(canvas, percent(a, 1, 1.0)));
    } else if (name == QLatin1String("ring")) {
        const double w = a.value(1).toDouble();
        p.setPen(QPen(colour(a.value(0)), w));
        // A pen is centred on its path, so the box shrinks by half the pen width on each side to
        // keep the outline inside: a width of 4 in a box of 100 draws along one of 96.
        p.drawEllipse(centred(canvas, percent(a, 2, 1.0)).adjusted(w / 2, w / 2, -w / 2, -w / 2));
    } else if (name == QLatin1String("border")) {
        const double w = a.value(1).toDouble();
        const double r = a.value(2).toDouble();
        p.setPen(QPen(colour(a.value(0)), w));
        p.drawRoundedRect(all.adjusted(w / 2, w / 2, -w / 2, -w / 2), r, r);
    } else if (name == QLatin1String("hgrad") || name == QLatin1String("vgrad")) {
        // The end point moves along one axis only, so hgrad on 64x32 runs from (0, 0) to (64, 0).
        QLinearGradient g(0, 0, name == QLatin1String("hgrad") ? canvas.width() : 0,
                          name == QLatin1String("vgrad") ? canvas.height() : 0);
        g.setColorAt(0, colour(a.value(0)));
        g.setColorAt(1, colour(a.value(1)));
        p.fillRect(all, g);
    } else if (name == QLatin1String("icon")) {
        const QRectF box = centred(canvas, percent(a, 2, 0.6), a.value(3).toDouble(), a.value(4).toDouble());
        // Whole pixels for size and position let the rendered shape be copied without resampling.
        // On a 32x32 canvas the default 60 % gives 19.2 at 6.4, drawn as 19 pixels at 6.
        const QSize pixels(qRound(box.width()), qRound(box.height()));
        p.drawImage(QPointF(std::round(box.x()), std::round(box.y())),
                    recolouredSvg(a.value(0), colour(a.value(1)), pixels));
    } else if (name == QLatin1String("image")) {
        QImage img(a.value(0));
        if (img.isNull())
            fail(QStringLiteral("cannot read ") + a.value(0));
        const QRectF box = centred(canvas, percent(a, 1, 1.0));
        // The proportions are kept, so one direction may fall short of the box and the rest is
        // split evenly: 200x100 in a box of 50 becomes 50x25, placed 12.5 below the top.
        const QImage scaled
            = img.scaled(box.size().toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawImage(QPointF(box.x() + (box.width() - scaled.width()) / 2.0,
                            box.y() + (box.height() - scaled.height()) / 2.0),
                    scaled);
    } else if (name == QLatin1String("text")) {
        QFont f(QStringLiteral("WenQuanYi Micro Hei"));
        f.setBold(true);
        // Six pixels is the floor: a canvas 10 high at 50 % would ask for 5 and gets 6.
        f.setPixelSize(std::max(6, qRound(canvas.height() * percent(a, 2, 0.5))));
        p.setFont(f);
        p.setPen(colour(a.value(1)));
        p.drawText(all, Qt::AlignCenter, a.value(0).replace(QLatin1Char('~'), QLatin1Char(' ')));
    } else if (name == QLatin1String("tri")) {
        const QRectF b = centred(canvas, percent(a, 2, 0.5));
        QPolygonF t;
        // The shape spans the box across its direction and 60 % of it along the direction: "up" in
        // a box of 50 has its tip at 10 and its base at 40. A word other than up, down or left
        // points right.
        const QString dir = a.value(0);
        if (dir == QLatin1String("up"))
            t << QPointF(b.center().x(), b.top() + b.height() * 0.2) << b.bottomRight() - QPointF(0, b.height() * 0.2)
              << b.bottomLeft() - QPointF(0, b.height() * 0.2);
        else if (dir == QLatin1String("down"))
            t << QPointF(b.center().x(), b.bottom() - b.height() * 0.2) << b.topLeft() + QPointF(0, b.height() * 0.2)
              << b.topRight() + QPointF(0, b.height() * 0.2);
        else if (dir == QLatin1String("left"))
            t << QPointF(b.left() + b.width() * 0.2, b.center().y()) << b.topRight() - QPointF(b.width() * 0.2, 0)
              << b.bottomRight() - QPointF(b.width() * 0.2, 0);
        else
            t << QPointF(b.right() - b.width() * 0.2, b.center().y()) << b.topLeft() + QPointF(b.width() * 0.2, 0)
              << b.bottomLeft() + QPointF(b.width() * 0.2, 0);
        p.setBrush(colour(a.value(1)));
        p.drawPolygon(t);
    } else if (name == QLatin1String("hline")) {
        const double w = a.value(1).toDouble();
        // A share of the canvas width, not of the short side: at the default 80 % a canvas 200
        // wide gets a bar of 160 starting at 20.
        const double len = canvas.width() * percent(a, 2, 0.8);
        p.fillRect(QRectF((canvas.width() - len) / 2.0, (canvas.height() - w) / 2.0, len, w), colour(a.value(0)));
    } else if (name == QLatin1String("dots")) {
        const QColor c = colour(a.value(0));
        // At least one dot, since n is a divisor below.
        const int n = std::max(1, a.value(1).toInt());
        const QRectF b = centred(canvas, 0.7);
        const double dot = b.width() * 0.16;
        for (int i = 0; i < n; ++i) {
            // The quarter turn back puts dot 0 at the top; as y grows downwards, the dots follow
            // clockwise.
            const double angle = 2 * M_PI * i / n - M_PI / 2;
            // Steps since the bright spot passed dot i. With 8 dots, frame 3 has the spot at 3 * 8
            // / 12 = 2, so dot 2 has age 0, dot 1 age 1 and dot 3 age 7. Adding n keeps the
            // remainder from turning negative.
            const int age = ((frame * n / kGifFrames) - i + n) % n;
            QColor shade = c;
            // Falls from 1.0 at the bright dot to 0.3 for the oldest of 8; black at 0.3 becomes a
            // grey of 0.7 once blended.
            shade.setAlphaF(1.0 - 0.8 * age / n);
            // GIF keeps one transparent colour only: blend onto white instead of fading out.
            const QColor solid = QColor::fromRgbF(1 - (1 - c.redF()) * shade.alphaF(), 1 - (1 - c.greenF()) * shade.alphaF(),
                                                  1 - (1 - c.blueF()) * shade.alphaF());
            p.setBrush(solid);
            // The circle of centres is half a dot smaller than the box, so the dots touch its edge
            // without crossing it.
            const QPointF centre = b.center() + QPointF(std::cos(angle), std::sin(angle)) * (b.width() - dot) / 2.0;
            p.drawEllipse(centre, dot / 2, dot / 2);
        }
    } else if (name == QLatin1String("disc")) {
        p.setBrush(colour(a.value(0)));
        // Position and radius are canvas pixels here, not percentages.
        p.drawEllipse(QPointF(a.value(1).toDouble(), a.value(2).toDouble()), a.value(3).toDouble(),
                      a.value(3).toDouble());
    } else if (name == QLatin1String("arc")) {
        const double w = a.value(1).toDouble();
        QPen pen(colour(a.value(0)), w);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // QPainter counts in sixteenths of a degree, anticlockwise from three o'clock: a start of
        // 90 and a span of 180 become 1440 and 2880 and draw the left half.
        p.drawArc(centred(canvas, 1.0).adjusted(w / 2, w / 2, -w / 2, -w / 2), a.value(2).toInt() * 16,
                  a.value(3).toInt() * 16);
    } else if (name == QLatin1String("opacity")) {
        p.setOpacity(a.value(0).toDouble());
    } else {
        fail(QStringLiteral("unknown operation ") + name);
    }
}

QImage drawPicture(const QSize& size, const QStringList& ops, int frame, bool antialias)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // Smoothing is off for GIF frames because each blended edge shade would take a place in their
    // small palette.
    p.setRenderHint(QPainter::Antialiasing, antialias);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing, antialias);
    bool mirrored = false;
    for (const QString& op : ops) {
        // Its place in the list does not matter, and giving it twice does not flip the picture
        // back.
        if (op == QLatin1String("mirror"))
            mirrored = true;
        else
            drawOp(p, size, op, frame);
    }
    // The painter has to let go of the image before it is converted.
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32).mirrored(mirrored, false);
}

// GIF89a writer: one shared palette with index 0 transparent, LZW with a clear
// code often enough that the code width stays 9 bits (simple and always valid).
class GifWriter
{
public:
    void addFrame(const QImage& frame) { m_frames << frame; }

    // Needs at least one frame, and frames of one size, since width and height come from the
    // first. Pixels are indexed for the whole animation before anything is written, because the
    // shared colour table stands ahead of the frames. delayCs counts hundredths of a second.
    QByteArray encode(int delayCs)
    {
        std::map<QRgb, int> palette;
        palette[0] = 0;
        std::vector<std::vector<uint8_t>> indexed;
        for (const QImage& f : m_frames) {
            std::vector<uint8_t> idx;
            for (int y = 0; y < f.height(); ++y) {
                for (int x = 0; x < f.width(); ++x) {
                    QRgb px = f.pixel(x, y);
                    // Alpha becomes all or nothing: below 128 a pixel maps to key 0, the
                    // transparent entry, otherwise it is made opaque. Opaque black is 0xff000000
                    // and so stays apart from that key.
                    px = qAlpha(px) < 128 ? 0 : (px | 0xff000000u);
                    auto it = palette.find(px);
                    if (it == palette.end()) {
                        // An index has to fit in one byte, and one of the 256 places belongs to
                        // transparency.
                        if (palette.size() >= 256)
                            fail(QStringLiteral("more than 255 colours in a GIF"));
                        it = palette.emplace(px, int(palette.size())).first;
                    }
                    idx.push_back(uint8_t(it->second));
                }
            }
            indexed.push_back(std::move(idx));
        }
        const int w = m_frames.first().width();
        const int h = m_frames.first().height();
        QByteArray out("GIF89a");
        put16(out, w);
        put16(out, h);
        out += char(0xf7); // global table of 256 entries
        // Background index 0, then no pixel aspect ratio given.
        out += char(0);
        out += char(0);
        // The header announces 256 entries, so unused ones are written too, as black.
        std::vector<QRgb> table(256, 0);
        for (const auto& [rgb, i] : palette)
            table[size_t(i)] = rgb;
        for (QRgb rgb : table) {
            out += char(qRed(rgb));
            out += char(qGreen(rgb));
            out += char(qBlue(rgb));
        }
        out += QByteArray::fromHex("21ff0b4e45545343415045322e300301000000"); // loop for ever
        for (const auto& idx : indexed) {
            out += QByteArray::fromHex("21f904");
            // Disposal method 2 sits at bit 2 and the transparency flag at bit 0, which makes 9.
            // Without the disposal, earlier frames would show through transparent pixels.
            out += char(0x09); // restore to background, transparent index given
            put16(out, delayCs);
            // Transparent index 0, followed by the zero that closes the block.
            out += char(0);
            out += char(0);
            out += char(0x2c);
            put16(out, 0);
            put16(out, 0);
            put16(out, w);
            put16(out, h);
            // No colour table of its own and no interlacing: the frame uses the global table.
            out += char(0);
            out += char(8); // minimum code size
            const QByteArray data = lzw(idx);
            // The length is a single byte, so data goes out in blocks of up to 255: 600 bytes
            // become 255, 255 and 90. The zero after the loop ends the sequence.
            for (int i = 0; i < data.size(); i += 255) {
                const QByteArray block = data.mid(i, 255);
                out += char(block.size());
                out += block;
            }
            out += char(0);
        }
        out += char(0x3b);
        return out;
    }

private:
    static void put16(QByteArray& out, int v)
    {
        out += char(v & 0xff);
        out += char((v >> 8) & 0xff);
    }

    // Writes each pixel as a literal code and never refers to a dictionary entry, so the data is
    // valid LZW but does not shrink.
    static QByteArray lzw(const std::vector<uint8_t>& idx)
    {
        QByteArray out;
        uint32_t acc = 0;
        int bits = 0;
        // Packs 9-bit codes lowest bit first and keeps the remainder for the next code: the
        // opening 256 gives a zero byte and leaves one set bit behind.
        auto putCode = [&](int code) {
            acc |= uint32_t(code) << bits;
            bits += 9;
            while (bits >= 8) {
                out += char(acc & 0xff);
                acc >>= 8;
                bits -= 8;
            }
        };
        constexpr int kClear = 256;
        constexpr int kEnd = 257;
        int sinceClear = 0;
        putCode(kClear);
        for (uint8_t v : idx) {
            // The decoder still adds an entry for each code after the first, from 258 up, and
            // would move to 10 bits at 512. After 250 pixels it has reached 506, so clearing here
            // keeps both sides at 9 bits.
            if (sinceClear == 250) {
                putCode(kClear);
                sinceClear = 0;
            }
            putCode(v);
            ++sinceClear;
        }
        putCode(kEnd);
        // The last partial byte is filled up with zero bits.
        if (bits > 0)
            out += char(acc & 0xff);
        return out;
    }

    QList<QImage> m_frames;
};

// A chime: each frequency in turn, a decaying sine with an octave overtone.
QByteArray wavTone(const QList<double>& freqs, int noteMs)
{
    constexpr int kRate = 22050;
    const int noteSamples = kRate * noteMs / 1000;
    // A quarter of a second, 5512 samples, in which a note rings on over the next one and the last
    // note dies away.
    const int tail = kRate / 4;
    // Two notes of 150 ms take 2 * 3307 + 5512 = 12126 samples; the last note ends exactly at that
    // bound.
    const int total = noteSamples * freqs.size() + tail;
    std::vector<double> mix(size_t(total), 0.0);
    for (int n = 0; n < freqs.size(); ++n) {
        for (int i = 0; i < noteSamples + tail; ++i) {
            const double t = double(i) / kRate;
            // The ramp over the first 60 samples, just under 3 ms, avoids a click at the start;
            // the exponential then makes the note fade.
            const double env = std::exp(-t * 7.0) * std::min(1.0, i / 60.0);
            // Added rather than assigned, because the tail of the previous note lies under this
            // one.
            mix[size_t(n * noteSamples + i)]
                += env * (std::sin(2 * M_PI * freqs[n] * t) + 0.3 * std::sin(4 * M_PI * freqs[n] * t));
        }
    }
    QByteArray pcm;
    for (double s : mix) {
        // One note peaks at 1.3 at most, or 0.585 after scaling. Overlapping notes may add up to
        // more, and the clamp keeps them from overflowing 16 bits.
        const qint16 v = qint16(std::clamp(s * 0.45, -1.0, 1.0) * 32767);
        char le[2];
        qToLittleEndian(v, le);
        pcm.append(le, 2);
    }
    QByteArray out;
    auto put32 = [&](quint32 v) {
        char le[4];
        qToLittleEndian(v, le);
        out.append(le, 4);
    };
    auto put16 = [&](quint16 v) {
        char le[2];
        qToLittleEndian(v, le);
        out.append(le, 2);
    };
    out += "RIFF";
    // The size counts what follows this field: 36 bytes of headers and the samples.
    put32(quint32(36 + pcm.size()));
    out += "WAVEfmt ";
    // Sixteen bytes of format follow: PCM, one channel, sample rate, bytes per second, bytes per
    // sample and bits per sample. A change of sample width touches the last three together.
    put32(16);
    put16(1);
    put16(1);
    put32(kRate);
    put32(kRate * 2);
    put16(2);
    put16(16);
    out += "data";
    put32(quint32(pcm.size()));
    out += pcm;
    return out;
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // Opening for writing empties an existing file, and a short write counts as a failure.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        fail(QStringLiteral("cannot write ") + path);
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the application object, which loads the platform plugin; offscreen lets
    // the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        fail(QStringLiteral("usage: qvrender OUT WxH OP... | qvrender OUT tone=F,F:MS"));
    const QString out = args[0];
    const QString suffix = QFileInfo(out).suffix().toLower();

    if (suffix == QLatin1String("wav")) {
        // "tone=880,1320:150" gives two notes of 150 ms. The word before "=" is not looked at, and
        // without "=" the whole argument is the recipe.
        const QString spec = args[1].mid(args[1].indexOf(QLatin1Char('=')) + 1);
        QList<double> freqs;
        for (const QString& f : spec.section(QLatin1Char(':'), 0, 0).split(QLatin1Char(',')))
            freqs << f.toDouble();
        writeFile(out, wavTone(freqs, spec.section(QLatin1Char(':'), 1, 1).toInt()));
        return 0;
    }

    const QStringList wh = args[1].split(QLatin1Char('x'));
    // Missing or unreadable numbers become 0, so "64" or "64xa" fails the check below, as negative
    // sizes do.
    const QSize size(wh.value(0).toInt(), wh.value(1).toInt());
    if (size.isEmpty())
        fail(QStringLiteral("bad size ") + args[1]);
    const QStringList ops = args.mid(2);

    if (suffix == QLatin1String("gif")) {
        GifWriter gif;
        for (int frame = 0; frame < kGifFrames; ++frame)
            gif.addFrame(drawPicture(size, ops, frame, false));
        // Eight hundredths of a second for each of 12 frames: one loop takes 0.96 s.
        writeFile(out, gif.encode(8));
        return 0;
    }
    const QImage img = drawPicture(size, ops, 0, true);
    // A suffix other than wav, gif or ico ends up as PNG data, whatever the file is called.
    QImageWriter writer(out, suffix == QLatin1String("ico") ? QByteArray("ico") : QByteArray("png"));
    if (!writer.write(img))
        fail(QStringLiteral("cannot write ") + out + QStringLiteral(": ") + writer.errorString());
    return 0;
}
