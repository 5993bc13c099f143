#include "MaskImages.h"

#include <QImage>
#include <QString>

#include <array>
#include <utility>

namespace {

constexpr std::array<int, 5> kSizes { 30, 50, 60, 88, 100 };
// Sizes with no picture of their own: scaled from the next larger mask.
constexpr std::array<std::pair<int, int>, 3> kScaled { { { 40, 50 }, { 46, 50 }, { 56, 60 } } };

struct Masks
{
    bool loaded = false;
    std::array<QImage, kSizes.size()> images;
    std::array<QImage, kScaled.size()> scaled;
};

Masks& masks()
{
    static Masks instance;
    return instance;
}

} // namespace

void MaskImages::load()
{
    Masks& m = masks();
    if (m.loaded)
        return;
    for (std::size_t i = 0; i < kSizes.size(); ++i)
        m.images[i] = QImage(QStringLiteral(":/Resources/mask%1.png").arg(kSizes[i]));
    m.loaded = true;
    for (std::size_t i = 0; i < kScaled.size(); ++i) {
        const auto [size, from] = kScaled[i];
        m.scaled[i] = mask(from).scaled(size, size, Qt::KeepAspectRatio, Qt::FastTransformation);
    }
}

bool MaskImages::isLoaded()
{
    return masks().loaded;
}

const QImage& MaskImages::mask(int size)
{
    static const QImage none;
    const Masks& m = masks();
    for (std::size_t i = 0; i < kSizes.size(); ++i) {
        if (kSizes[i] == size)
            return m.images[i];
    }
    for (std::size_t i = 0; i < kScaled.size(); ++i) {
        if (kScaled[i].first == size)
            return m.scaled[i];
    }
    return none;
}
