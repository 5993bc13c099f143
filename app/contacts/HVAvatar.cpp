/*
 * Paints a picture chosen by kind: an image file, one user, two users side by side, or an
 * organisation or alliance logo. Setters only store values and schedule a repaint; paths and users
 * are looked up afresh in each paint, so changed data shows without being pushed in. Pictures come
 * through a cache that decodes in the background and triggers another repaint when ready. Users
 * without a picture get a coloured tile with the last character of their nick, while logos fall
 * back to a default image.
 */
#include "HVAvatar.h"

#include "CFriendsImpl.h"
#include "EventUpdateUI.h"
#include "HVPlatform.h"
#include "HVUiHelper.h"
#include "HVUser.h"
#include "IContextService.h"
#include "PeerImageCache.h"

#include <QFileInfo>
#include <QPainter>

namespace {

// Also serves as the mark for "no picture of their own": userPicture() turns this path into a null
// image, so a letter tile is drawn in its place.
const QString kDefaultPerson = QStringLiteral(":/Resources/person_smalldefaultavater.png");
const QString kDefaultOrganisation = QStringLiteral(":/Resources/organization_bigdefaultavater.png");
const QString kDefaultAlliance = QStringLiteral(":/Resources/alliance_bigdefaultavater.png");
const QColor kTileColour(0x32, 0x96, 0xFA);
const QColor kPairBackground(QStringLiteral("#A0B5CC"));

// Null when there is no context service or no such user, so callers must test it. The user is
// borrowed, not owned.
HVUser* findUser(const QString& id)
{
    IContextService* context = HVPlatform::instance()->getContextService();
    return context ? context->GetUser(id) : nullptr;
}

// The fraction is cut off, not rounded: 12.8 gives 12 points.
QFont tileFont(float pointSize)
{
    QFont font(QStringLiteral("微软雅黑"));
    // Below 1 point Qt warns and ignores the size.
    font.setPointSize(qMax(1, static_cast<int>(pointSize)));
    return font;
}

// A picture at the size it is shown, decoded off the GUI thread: the widget
// repaints when it is ready and shows its tile (or nothing) until then.
QImage avatarPicture(QWidget* widget, const QString& path, const QSize& size)
{
    bool decoding = false;
    const QImage image = PeerImageCache::instance()->image(path, size, &decoding);
    if (decoding)
        PeerImageCache::instance()->whenDecoded(path, widget, [widget] { widget->update(); });
    return image;
}

// A user's own picture, or a null image when there is none to show.
QImage userPicture(QWidget* widget, const QString& path, const QSize& size)
{
    if (path.isEmpty() || path == kDefaultPerson)
        return QImage();
    return avatarPicture(widget, path, size);
}

// Pen and brush share one colour, so the outline does not show. The letter uses the font already
// set on the painter, which callers must choose first. Without a letter the tile stays plain.
void drawTile(QPainter& painter, const QRect& rect, int radius, const QString& letter)
{
    painter.setPen(kTileColour);
    painter.setBrush(QBrush(kTileColour, Qt::SolidPattern));
    painter.drawRoundedRect(rect, radius, radius);
    if (letter.isEmpty())
        return;
    painter.setPen(Qt::white);
    painter.drawText(rect, Qt::AlignCenter, letter);
}

// The letter for a tile: "Tom" gives "m". An emoji outside the basic plane takes two QChars, and
// taking one alone would draw a broken character.
QString lastCharacter(const QString& text)
{
    if (text.isEmpty())
        return QString();
    // Keep a surrogate pair whole.
    const int size
        = text.size() >= 2 && text.at(text.size() - 1).isLowSurrogate() && text.at(text.size() - 2).isHighSurrogate()
        ? 2
        : 1;
    return text.right(size);
}

} // namespace

HVAvatar::HVAvatar(QWidget* parent)
    : HVAvatar(None, QStringList(), parent)
{
}

HVAvatar::HVAvatar(int kind, const QStringList& ids, QWidget* parent)
    : QLabel(parent)
    , m_kind(kind)
    , m_ids(ids)
{
    setStyleSheet(QStringLiteral("border-radius:2px;"));
    // Qt drops the connection when the widget is destroyed, so the shared sender does not call a
    // dead avatar.
    connect(EventUpdateUI::instance(), &EventUpdateUI::UpdateUI, this, &HVAvatar::UpdateUI);
}

// What the ids mean depends on the kind: a file path for None, user ids for User, a single
// organisation or alliance id for the logos.
void HVAvatar::setAvatar(int kind, const QStringList& ids)
{
    m_kind = kind;
    m_ids = ids;
    update();
}

// Sets the side of the square picture, not of the widget. Letter tiles ignore it and fill the
// widget.
void HVAvatar::setImageSize(int size, int radius)
{
    m_imageSize = size;
    m_radius = radius;
    update();
}

void HVAvatar::UpdateUI(QString id)
{
    // Only the widgets showing this id repaint, not a whole list.
    if (m_ids.contains(id, Qt::CaseSensitive))
        update();
}

// Signals on the press itself, for any mouse button, without waiting for the release.
void HVAvatar::mousePressEvent(QMouseEvent*)
{
    emit clicked();
}

// QLabel's own painting is not called, so a text or pixmap set on the label would not appear. A
// user avatar without ids paints nothing.
void HVAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (m_kind) {
    case None:
        paintImageFile(painter);
        break;
    case User:
        if (m_ids.size() == 1)
            paintUser(painter);
        else if (m_ids.size() >= 2)
            paintUserPair(painter);
        break;
    case Organisation:
    case Alliance:
        paintLogo(painter);
        break;
    default:
        break;
    }
    painter.restore();
}

void HVAvatar::paintImageFile(QPainter& painter)
{
    if (m_ids.isEmpty())
        return;
    m_image = avatarPicture(this, m_ids.first(), QSize(m_imageSize, m_imageSize));
    if (m_image.isNull())
        return;
    painter.drawImage(0, 0, GetRoundedRectImage(m_image, m_imageSize, m_imageSize, m_radius, m_radius));
}

// The letter is sized at 40% of the widget's height: 20 points at a height of 50. An unknown user
// keeps the default path and an empty nick, which ends in a tile without a letter.
void HVAvatar::paintUser(QPainter& painter)
{
    painter.setFont(tileFont(height() * 0.4f));
    QString path = kDefaultPerson;
    QString nick;
    if (HVUser* user = findUser(m_ids.first())) {
        path = user->getAvatar();
        nick = user->getNick();
    }
    const QImage picture = userPicture(this, path, QSize(m_imageSize, m_imageSize));
    if (!picture.isNull()) {
        painter.drawImage(0, 0, GetRoundedRectImage(picture, m_imageSize, m_imageSize, m_radius, m_radius));
        return;
    }
    drawTile(painter, QRect(0, 0, width(), height()), m_radius, lastCharacter(nick));
}

// Shows the first two ids and ignores the rest. The caller has checked that there are two.
void HVAvatar::paintUserPair(QPainter& painter)
{
    painter.setFont(tileFont(height() * 0.4f * 0.5f));
    painter.setPen(kPairBackground);
    painter.setBrush(QBrush(kPairBackground, Qt::SolidPattern));
    painter.drawRoundedRect(QRect(0, 0, width(), height()), m_radius, m_radius);

    // At 40 by 40 each half is 20 by 20 and starts at y 10, so the pair is centred vertically, at
    // x 0 and x 20. Integer division leaves a spare column of background on the right for odd
    // widths.
    const int halfWidth = width() / 2;
    const int halfHeight = height() / 2;
    const int top = height() / 4;
    for (int i = 0; i < 2; ++i) {
        const int x = i * halfWidth;
        QString path;
        QString letter;
        if (HVUser* user = findUser(m_ids.at(i))) {
            path = user->getAvatar();
            letter = lastCharacter(user->getNick());
        }
        const QImage picture = userPicture(this, path, QSize(halfWidth, halfHeight));
        if (!picture.isNull())
            painter.drawImage(x, top, GetRoundedRectImage(picture, halfWidth, halfHeight, m_radius, m_radius));
        else
            drawTile(painter, QRect(x, top, halfWidth, halfHeight), m_radius, letter);
    }
}

// Uses the first id's locally stored logo, or the default image of the kind when there is no id.
void HVAvatar::paintLogo(QPainter& painter)
{
    const bool organisation = m_kind == Organisation;
    QString path;
    if (!m_ids.isEmpty()) {
        path = CFriendsImpl::instance()->getLocalImagePath(
            organisation ? CFriendsImpl::OrganLogo : CFriendsImpl::UnionLogo, m_ids.first(), QString());
    }
    // A missing or zero-length file also gets the default. The test runs in each paint, so a logo
    // stored later appears with the next repaint.
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile() || file.size() == 0)
        path = organisation ? kDefaultOrganisation : kDefaultAlliance;
    m_image = avatarPicture(this, path, QSize(m_imageSize, m_imageSize));
    // Still being decoded or unreadable: nothing is drawn, as logos have no letter tile.
    if (m_image.isNull())
        return;
    painter.drawImage(0, 0, GetRoundedRectImage(m_image, m_imageSize, m_imageSize, m_radius, m_radius));
}
