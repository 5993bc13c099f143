/*
 * Builds a narrow popup from groups of records and reports a click by the number of its row. The
 * constructor lays out the strips, the title and an empty list; setMenus then fills the list and
 * can be called again to replace it. It hands the groups one by one to addGroup, which puts the
 * new widgets into both the layout and the button group and returns the pixels they take, from
 * which the popup's height follows. Clicks run from the button group through on_menuchange to
 * sg_menuchange.
 */
#include "CTKSWebNavigationMenu.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 104;
constexpr int kHeadingHeight = 28;
constexpr int kEntryHeight = 32;
// Title, strips and lines around the list.
constexpr int kFrameHeight = 41;

const char kHeadingStyle[]
    = "\t\t\tQPushButton{font:12px;color:#222222;background-color:transparent;"
      "\t\t\tborder-bottom:1px solid #d3dce6;border-top:1px solid #d3dce6;border-left:0px;border-right:0px;}";

QString entryStyle(const QString& icon)
{
    // Without a picture the box would show an empty square where the icon
    // goes and take the text's room: no indicator at all.
    if (icon.isEmpty()) {
        return QStringLiteral("QCheckBox{font:12px;color:#666666;text-align:left;spacing:0px;padding-left:4px;"
                              "padding-right:4px;background-color:#ffffff;}"
                              "QCheckBox:hover{background-color:#C7E4FA;}"
                              "QCheckBox:checked,QCheckBox:unchecked{color:#666666;}"
                              "QCheckBox::indicator{width:0px;height:0px;image:none;border:0px;}");
    }
    // Checked and unchecked look alike, because the boxes serve as clickable rows and their state
    // carries no meaning. Both %1 markers receive the same picture path.
    return QStringLiteral("QCheckBox{font:12px;color:#666666;text-align:left;spacing:4px;padding-left:4px;"
                          "padding-right:4px;background-color:#ffffff;}"
                          "QCheckBox:hover{background-color:#C7E4FA;}"
                          "QCheckBox:checked,QCheckBox:unchecked{color:#666666;}"
                          "QCheckBox::indicator{width:20px;height:20px;border-image:url(%1);}"
                          "QCheckBox::indicator:checked,QCheckBox::indicator:unchecked{border-image:url(%1);}")
        .arg(icon);
}

QFrame* strip(QWidget* parent, const char* name, const char* style)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setStyleSheet(QString::fromLatin1(style));
    return frame;
}

} // namespace

CTKSWebNavigationMenu::CTKSWebNavigationMenu(QWidget* parent)
    : QFrame(parent)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(kWidth);

    auto* outerLayout = new QHBoxLayout(this);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    outerLayout->setSpacing(0);
    auto* outer = new QFrame(this);
    outer->setObjectName(QStringLiteral("frameOuter"));
    outer->setStyleSheet(QStringLiteral(".QFrame{border:0px;background:transparent;}"));
    outerLayout->addWidget(outer);

    auto* grid = new QGridLayout(outer);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    QFrame* top = strip(outer, "frameTop", "background-image: url(:/Resources/mainmenu/top.png);");
    top->setFixedHeight(10);
    auto* content = strip(outer, "frameContent", ".QFrame{background-color:#e8e8e8;border:0px;}");
    QFrame* bottom = strip(outer, "frameBottom", "background-image: url(:/Resources/mainmenu/bottom.png);");
    bottom->setFixedHeight(10);
    QFrame* right = strip(outer, "frameRight", "border-image: url(:/Resources/mainmenu/right.png);");
    right->setFixedWidth(10);
    grid->addWidget(top, 0, 0);
    grid->addWidget(content, 1, 0);
    grid->addWidget(bottom, 2, 0);
    grid->addWidget(right, 0, 1, 3, 1);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);

    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("应用"), content);
    title->setObjectName(QStringLiteral("labelTitle"));
    title->setFixedHeight(20);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color:#ffffff;background-color:#324057;border:0px;font:12px;"));
    contentLayout->addWidget(title);
    QFrame* listFrame = strip(content, "frameList",
        ".QFrame{background-color:#e8e8e8;border:0px;border-bottom:1px solid #d3dce6;"
        "border-right:1px solid #d3dce6;}");
    contentLayout->addWidget(listFrame);
    m_list = new QVBoxLayout(listFrame);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);

    m_buttons = new QButtonGroup(this);
    // Clicks are reported, not changes of state, so picking the same row twice reports it twice.
    connect(m_buttons, &QButtonGroup::idClicked, this, &CTKSWebNavigationMenu::on_menuchange);
}

// Must not be called directly from a receiver of sg_menuchange: the clicked row is still emitting
// at that point, and this deletes it.
void CTKSWebNavigationMenu::setMenus(const QList<QList<NavigationMenuEntry*>>& groups)
{
    const QList<QAbstractButton*> old = m_buttons->buttons();
    // The loop runs over a copy of the group's list, so removing buttons does not disturb it.
    // Deleting a widget also takes it out of m_list.
    for (QAbstractButton* button : old) {
        m_buttons->removeButton(button);
        delete button;
    }
    int height = 0;
    for (const QList<NavigationMenuEntry*>& group : groups)
        height += addGroup(group);
    // A group with two entries takes 28 + 2 * 32 = 92 and one with a single entry 60, so together
    // they give 92 + 60 + 41 = 193.
    setFixedSize(kWidth, height + kFrameHeight);
}

// The first record is the heading, the others are entries. A group that is empty or begins with
// null adds nothing; a null further down is skipped and adds no height.
int CTKSWebNavigationMenu::addGroup(const QList<NavigationMenuEntry*>& group)
{
    if (group.isEmpty() || !group.first())
        return 0;
    const NavigationMenuEntry* heading = group.first();
    // Made without a parent: adding it to m_list hands it to the list frame, which owns it until
    // setMenus deletes it.
    auto* head = new QPushButton(heading->text);
    head->setEnabled(false);
    head->setFixedHeight(kHeadingHeight);
    head->setStyleSheet(QString::fromLatin1(kHeadingStyle));
    if (!heading->icon.isEmpty()) {
        QIcon icon;
        // The heading is disabled, so its picture is registered for that mode; otherwise Qt would
        // derive a greyed version.
        icon.addFile(heading->icon, QSize(12, 12), QIcon::Disabled);
        head->setIcon(icon);
    }
    // Several headings may share an id, since the group looks the id up by button, and a disabled
    // button reports no click.
    m_buttons->addButton(head, heading->id);
    m_list->addWidget(head);
    int height = kHeadingHeight;

    for (int i = 1; i < group.size(); ++i) {
        const NavigationMenuEntry* entry = group.at(i);
        if (!entry)
            continue;
        auto* box = new QCheckBox(entry->text);
        box->setCursor(Qt::PointingHandCursor);
        box->setFixedHeight(kEntryHeight);
        box->setStyleSheet(entryStyle(entry->icon));
        // An entry id of -1 would not come back, because QButtonGroup replaces it with one of its
        // own.
        m_buttons->addButton(box, entry->id);
        m_list->addWidget(box);
        height += kEntryHeight;
    }
    return height;
}

void CTKSWebNavigationMenu::on_menuchange(int imenutype)
{
    emit sg_menuchange(imenutype);
}
