/*
 * Builds a placeholder with a picture on the left and two lines of text on the right, kept in the
 * middle of the widget. The constructor creates a Form and has it build the whole child tree, so
 * the label accessors return usable pointers as soon as construction ends. Form only remembers the
 * labels; Qt's parent-child ownership frees them.
 */
#include "CWithoutDataEmptyWnd.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// The leading dot limits the rule to plain QFrame objects. Without it the rule would also reach
// subclasses, and QLabel is one.
constexpr auto kFrameStyle = ".QFrame{border:0px;background:transparent;}";

} // namespace

struct CWithoutDataEmptyWnd::Form
{
    QLabel* picture = nullptr;
    QLabel* title = nullptr;
    QLabel* text = nullptr;

    void setupUi(QWidget* widget)
    {
        auto* outer = new QFrame(widget);
        outer->setObjectName(QStringLiteral("frameEmpty"));
        outer->setFixedHeight(110);
        outer->setStyleSheet(QString::fromLatin1(kFrameStyle));
        auto* row = new QHBoxLayout(outer);
        row->setSpacing(10);
        row->setContentsMargins(0, 0, 0, 0);

        picture = new QLabel(outer);
        picture->setObjectName(QStringLiteral("labelPicture"));
        picture->setFixedSize(110, 110);
        // A border image is stretched over the label's full 110 by 110, whatever the size of the
        // picture file.
        picture->setStyleSheet(QStringLiteral(".QLabel{border-image: url(:/Resources/msgpage/dataempty.png);}"));
        row->addWidget(picture);

        auto* inner = new QFrame(outer);
        inner->setObjectName(QStringLiteral("frameText"));
        inner->setStyleSheet(QString::fromLatin1(kFrameStyle));
        auto* column = new QVBoxLayout(inner);
        column->setSpacing(0);
        column->setContentsMargins(0, 10, 0, 10);
        title = new QLabel(QStringLiteral("很遗憾"), inner);
        title->setObjectName(QStringLiteral("labelTitle"));
        title->setFixedHeight(55);
        title->setStyleSheet(
            QStringLiteral(".QLabel{border:0px;background:transparent;font:bold 24px;color:#a3c9f6;}"));
        column->addWidget(title);
        text = new QLabel(QStringLiteral("暂时没有数据"), inner);
        text->setObjectName(QStringLiteral("labelText"));
        text->setFixedHeight(55);
        text->setStyleSheet(QStringLiteral(".QLabel{border:0px;background:transparent;font:18px;color:#222222;}"));
        column->addWidget(text);
        row->addWidget(inner);

        // Spacers on the four sides of a 3 by 3 grid share the spare room equally, so the block in
        // cell (1, 1) stays centred as the widget grows.
        auto* grid = new QGridLayout(widget);
        grid->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);
        grid->addItem(new QSpacerItem(20, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
        grid->addWidget(outer, 1, 1);
        grid->addItem(new QSpacerItem(20, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
        grid->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 1);
    }
};

CWithoutDataEmptyWnd::CWithoutDataEmptyWnd(QWidget* parent)
    : CWithoutDataWnd(parent)
    , m_form(std::make_unique<Form>())
{
    m_form->setupUi(this);
    setStyleSheet(QStringLiteral("CWithoutDataEmptyWnd{border:1px solid;background:transparent;}"));
}

// Defaulted here, where Form is complete: unique_ptr cannot delete a type that is only
// forward-declared, as it is in the header.
CWithoutDataEmptyWnd::~CWithoutDataEmptyWnd() = default;

QLabel* CWithoutDataEmptyWnd::pictureLabel() const
{
    return m_form->picture;
}

QLabel* CWithoutDataEmptyWnd::titleLabel() const
{
    return m_form->title;
}

QLabel* CWithoutDataEmptyWnd::textLabel() const
{
    return m_form->text;
}
