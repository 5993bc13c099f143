/*
 * Builds the screenshot tool bar and turns its buttons into calls on the ScreenshotContext. Tool
 * buttons, palette pages and state ids run in parallel: a tool's position in the tables plus
 * ScreenshotContext::Rectangle is its button id and the state it switches to, and the same
 * position is its palette page. The undo, save, exit and finish buttons reach their slots through
 * object names, which are matched at the end of the constructor. Exit and finish both close the
 * window, but only finish has the context prepare a result first.
 */
#include "QtScreeshotMenus.h"

#include "QtPaletteWidget.h"
#include "QtScreenshot.h"
#include "SaveFileChooser.h"
#include "ScreenshotContext.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString resource(const QString& name)
{
    return QStringLiteral(":/Screenshot/Resources/screenshot/") + name;
}

struct ToolSpec
{
    const char* name;
    const char* icon;
    const char* tip;
};

// The order is significant: it has to follow the tool ids in ScreenshotContext, starting at
// Rectangle, and match kPalettes below. A new tool needs an entry at the same position in both
// tables.
const ToolSpec kTools[] = {
    { "pushButtonRect", "Rectangle.png", "矩形工具" },
    { "pushButtonElipse", "Circle.png", "椭圆工具" },
    { "pushButtonArrow", "Arrow.png", "箭头工具" },
    { "pushButtonBrush", "Brush.png", "画刷工具" },
    { "pushButtonMosaic", "Mosaic.png", "马赛克工具" },
    { "pushButtonText", "Text.png", "文字工具" },
};

const char* const kPalettes[] = { "paletteRect", "patetteElipse", "patetteArrow", "patetteBrush", "paletteMosaic",
    "paletteText" };

// A saved picture is a PNG unless the name asks for another format this
// program can write.
QString withImageSuffix(const QString& path)
{
    // Only the part after the last dot counts, compared in lower case: "a.PNG" is kept, while
    // "shot.v2" becomes "shot.v2.png". The suffix matters because saving picks the format from it.
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (!suffix.isEmpty() && QImageWriter::supportedImageFormats().contains(suffix))
        return path;
    return path + QStringLiteral(".png");
}

} // namespace

QtScreeshotMenus::QtScreeshotMenus(ScreenshotContext* context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
{
    setWindowTitle(QStringLiteral("QtScreeshotMenus"));
    setFixedSize(300, 60);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("background-color: transparent;"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("widgetToolButtons"));
    buttons->setFixedSize(300, 22);
    // The leading dot in .QWidget limits the background to plain QWidget objects, so the buttons,
    // being subclasses, do not get it.
    buttons->setStyleSheet(QStringLiteral("QToolButton {border: none;}\nQToolButton:hover{border:1px solid #6c6c6c;}\n\n"
                                          "QPushButton {border: none;}\nQPushButton:hover{border:1px solid #6c6c6c;}\n"
                                          "QPushButton:checked{border:1px solid #6c6c6c;}\n\n"
                                          ".QWidget{background-color: rgb(233, 237, 245);}\n\n"
                                          "QToolTip{background: rgb(255, 255, 255);color: rgb(0, 0, 0);}\n\n"));
    auto* row = new QHBoxLayout(buttons);
    row->setSpacing(3);
    row->setContentsMargins(0, 0, 0, 0);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // Ids count up from Rectangle, so a button's id can be passed straight to switchState().
    int id = ScreenshotContext::Rectangle;
    for (const ToolSpec& tool : kTools) {
        auto* button = new QPushButton(buttons);
        button->setObjectName(QLatin1String(tool.name));
        button->setFixedSize(20, 20);
        button->setIcon(QIcon(resource(QLatin1String(tool.icon))));
        button->setIconSize(QSize(18, 18));
        button->setCheckable(true);
        button->setToolTip(QString::fromUtf8(tool.tip));
        row->addWidget(button);
        m_group->addButton(button, id++);
    }
    auto* line = new QFrame(buttons);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedSize(1, 16);
    line->setStyleSheet(QStringLiteral("border:none;\nbackground-color: rgb(189, 189, 189);"));
    row->addWidget(line);
    const auto addToolButton = [&](const char* name, const char* icon, const QString& tip) {
        auto* button = new QToolButton(buttons);
        // The name is functional: connectSlotsByName() links a button called toolButtonUndo to
        // on_toolButtonUndo_clicked. Renaming one without the other breaks the button.
        button->setObjectName(QLatin1String(name));
        button->setIcon(QIcon(resource(QLatin1String(icon))));
        button->setIconSize(QSize(18, 18));
        button->setToolTip(tip);
        row->addWidget(button);
        return button;
    };
    QToolButton* undo = addToolButton("toolButtonUndo", "Undo.png", QStringLiteral("撤销编辑 Ctrl+Z"));
    undo->setFixedSize(20, 20);
    // The shortcut acts as a click on the button, so it takes the same path through the slot.
    undo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    QToolButton* save = addToolButton("toolButtonSave", "Save.png", QStringLiteral("保存 Ctrl+S"));
    save->setFixedSize(20, 20);
    save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    QToolButton* exit = addToolButton("toolButtonExit", "Exit.png", QStringLiteral("退出截图"));
    exit->setFixedSize(20, 20);
    QToolButton* finish = addToolButton("toolButtonFinish", "Finish.png", QStringLiteral("完成截图"));
    finish->setText(QStringLiteral("完成"));
    finish->setFont(QFont(QStringLiteral("微软雅黑")));
    finish->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(buttons);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* palettes = new QHBoxLayout;
    palettes->setSpacing(0);
    m_stacked = new QStackedWidget(this);
    m_stacked->setObjectName(QStringLiteral("stackedWidget"));
    m_stacked->setFixedSize(260, 36);
    m_stacked->setStyleSheet(QStringLiteral("QWidget{background-color: rgb(233, 237, 245);}"));
    for (const char* name : kPalettes) {
        auto* page = new QWidget(m_stacked);
        auto* grid = new QGridLayout(page);
        grid->setSpacing(0);
        grid->setContentsMargins(0, 0, 0, 0);
        auto* palette = new QtPaletteWidget(page);
        palette->setObjectName(QLatin1String(name));
        grid->addWidget(palette, 0, 0);
        m_stacked->addWidget(page);
    }
    // Page 5 is the text palette, but the stack stays hidden until a tool is chosen, and that
    // choice sets the page.
    m_stacked->setCurrentIndex(5);
    palettes->addWidget(m_stacked);
    palettes->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(palettes);
    m_stacked->hide();

    // Found by tool id, so the pages must already be in the stack. Mosaic and text get their own
    // mode; the other palettes keep the one they start with.
    QtPaletteWidget* mosaic = paletteForTool(ScreenshotContext::Mosaic);
    mosaic->setToolMode(2);
    // Repaints the window when the mosaic palette's values change. The context may have no window,
    // hence the test.
    if (QtScreenshot* window = m_context->window())
        connect(mosaic, &QtPaletteWidget::sizeOrColorChanged, window, &QtScreenshot::update);
    paletteForTool(ScreenshotContext::Text)->setToolMode(1);
    // buttonClicked is overloaded in Qt 5, so the variant that passes the button has to be picked
    // explicitly.
    connect(m_group, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this, &QtScreeshotMenus::onDrawButtonClicked);
    // Without a cursor of its own the bar would inherit the drawing cursor of the screenshot
    // window.
    setCursor(Qt::ArrowCursor);
    // Has to come after the buttons are created and named, since it searches the existing
    // children.
    QMetaObject::connectSlotsByName(this);
}

QtPaletteWidget* QtScreeshotMenus::paletteForTool(int id) const
{
    // With the text tool at Rectangle + 5 this is page 5. An id outside the tools has no page, and
    // the result is null.
    QWidget* page = m_stacked->widget(id - ScreenshotContext::Rectangle);
    return page ? page->findChild<QtPaletteWidget*>() : nullptr;
}

QAbstractButton* QtScreeshotMenus::toolButton(int id) const
{
    return m_group->button(id);
}

void QtScreeshotMenus::onDrawButtonClicked(QAbstractButton* button)
{
    if (button->isChecked()) {
        const int id = m_group->checkedId();
        m_stacked->show();
        m_stacked->setCurrentIndex(id - ScreenshotContext::Rectangle);
        // The palette is set before the switch, so it is already in place when the new state takes
        // over.
        m_context->setPalette(paletteForTool(id));
        m_context->switchState(id);
    } else {
        m_stacked->hide();
        m_context->setPalette(nullptr);
        // Goes back to moving the selection only while nothing has been drawn; once there are
        // layers the state stays as it is.
        if (m_context->layers()->isEmpty())
            m_context->switchState(ScreenshotContext::MoveRect);
    }
}

void QtScreeshotMenus::on_toolButtonUndo_clicked(bool)
{
    m_context->undo();
    if (QAbstractButton* checked = m_group->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for a moment. setChecked() emits no click, so onDrawButtonClicked() does not run
        // and the palette is not touched here.
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
}

void QtScreeshotMenus::on_toolButtonSave_clicked(bool)
{
    QWidget* window = parentWidget();
    // The suggested name is the time to the second, with hyphens because Windows file names cannot
    // contain colons. It has no suffix, so withImageSuffix() adds .png if the user keeps it.
    const QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QStringLiteral("/截图")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss"));
    const QString caption = QStringLiteral("另存为");
    const QString filter = QStringLiteral("PNG (*.png)");
    const QString chosen = chooseSaveFile(window, caption, start, filter);
    // An empty name means the dialog was cancelled. Saving never closes the window, so the user
    // can go on editing afterwards.
    if (chosen.isEmpty())
        return;
    const QString path = withImageSuffix(chosen);
    if (m_context->compose().save(path))
        return;
    // The picture is still open: say so rather than lose it quietly.
    showSaveFailure(window, caption, path);
}

void QtScreeshotMenus::on_toolButtonExit_clicked(bool)
{
    // Closes without calling finish(), which is what makes this a cancel.
    if (QtScreenshot* window = m_context->window())
        window->close();
}

void QtScreeshotMenus::on_toolButtonFinish_clicked(bool)
{
    // Must come before close(): closing emits quit(), and capture() reads the context's result at
    // that moment.
    m_context->finish();
    if (QtScreenshot* window = m_context->window())
        window->close();
}
