/*
 * Builds the option strip for the drawing tools and reports what is chosen in it. The constructor
 * lays out groups for font size, line width, blur and colour, and setToolMode shows the ones a
 * tool needs. The widgets themselves hold the state: the line width is read from the checked
 * button's object name and the colour from the preview label's style sheet, so those strings are
 * data as well as decoration. User changes end in the single signal sizeOrColorChanged, which
 * carries no value; receivers ask the getters.
 */
#include "QtPaletteWidget.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

namespace {

constexpr auto kResources = ":/Screenshot/Resources/screenshot/";

QString resource(const char* name)
{
    return QLatin1String(kResources) + QLatin1String(name);
}

// A colour button's cell in the grid and its colour. Column 0 belongs to the preview label, so
// swatches start at column 1.
struct Swatch
{
    int row;
    int column;
    int red;
    int green;
    int blue;
};

// The order matters beyond the layout, since the buttons are numbered in it for their object
// names: toolButton, then toolButton_2 up to toolButton_16.
constexpr Swatch kSwatches[] = {
    { 0, 1, 0, 0, 0 },
    { 0, 2, 128, 128, 128 },
    { 0, 3, 128, 0, 0 },
    { 0, 4, 247, 136, 58 },
    { 0, 5, 48, 132, 48 },
    { 0, 6, 56, 90, 211 },
    { 0, 7, 128, 0, 128 },
    { 0, 8, 0, 153, 153 },
    { 1, 1, 255, 255, 255 },
    { 1, 2, 192, 192, 192 },
    { 1, 3, 251, 56, 56 },
    { 1, 4, 255, 255, 0 },
    { 1, 5, 153, 204, 0 },
    { 1, 6, 56, 148, 228 },
    { 1, 7, 243, 27, 243 },
    { 1, 8, 22, 220, 220 },
};

const char* const kComboStyle = "QComboBox{border:1px solid #d3dce6;border-radius:3px;padding:1px 3px 1px 6px;"
                                "background-color:white;}"
                                "QComboBox:focus,QComboBox:hover,QComboBox:on{border:1px solid #20a0ff;}"
                                "QComboBox::drop-down{border:none;}"
                                "QComboBox::down-arrow{image:url(:/Screenshot/Resources/screenshot/"
                                "arrow_down_normal.gft.png);}"
                                "QComboBox::down-arrow:on{image:url(:/Screenshot/Resources/screenshot/"
                                "arrow_up_normal.gft.png);}"
                                "QComboBox QAbstractItemView{border:1px solid #20a0ff;background-color:white;}"
                                "QComboBox QAbstractItemView::item{height:30px;}"
                                "QComboBox QAbstractItemView::item:selected{background-color:#2087d3;}";

} // namespace

QtPaletteWidget::QtPaletteWidget(QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("QtPaletteWidget"));
    resize(525, 36);
    setMinimumSize(247, 36);
    // Minimum and maximum share the height 36, so only the width can vary, between 247 and 847.
    setMaximumSize(847, 36);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // The leading dot limits the background rule to plain QWidget objects such as the group
    // containers. Without it the rule would also reach subclasses, among them the buttons and the
    // slider.
    setStyleSheet(QStringLiteral(".QWidget{background-color: rgb(233, 237, 245);}\nQPushButton {border: none;}\n"
                                 "QPushButton:hover{border:1px solid #6c6c6c;}\n"
                                 "QPushButton:checked{border:1px solid #6c6c6c;}"));
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(2, 0, 0, 0);

    m_fontSize = new QWidget(this);
    m_fontSize->setObjectName(QStringLiteral("widgetFontSize"));
    m_fontSize->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_fontSize->setMaximumWidth(80);
    auto* fontLayout = new QHBoxLayout(m_fontSize);
    fontLayout->setSpacing(3);
    fontLayout->setContentsMargins(2, 0, 2, 0);
    auto* fontIcon = new QLabel(m_fontSize);
    fontIcon->setMinimumSize(18, 18);
    fontIcon->setMaximumWidth(18);
    fontIcon->setPixmap(QPixmap(resource("Text.png")));
    fontIcon->setScaledContents(true);
    m_comboBox = new QComboBox(m_fontSize);
    m_comboBox->setObjectName(QStringLiteral("comboBox"));
    m_comboBox->setFont(QFont(QStringLiteral("微软雅黑")));
    // Choosing a size must not take the keyboard focus from the widget that has it.
    m_comboBox->setFocusPolicy(Qt::NoFocus);
    // These are the only sizes setFontSize can select, because it looks for an exact text match.
    // Each entry has to be a plain number, as fontSize converts the text back.
    m_comboBox->addItems({ QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"),
        QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"), QStringLiteral("20"),
        QStringLiteral("22") });
    m_comboBox->setCurrentText(QStringLiteral("12"));
    m_comboBox->setStyleSheet(QLatin1String(kComboStyle));
    fontLayout->addWidget(fontIcon);
    fontLayout->addWidget(m_comboBox);
    layout->addWidget(m_fontSize);

    m_lineWidth = new QWidget(this);
    m_lineWidth->setObjectName(QStringLiteral("widgetLineWidth"));
    m_lineWidth->setFixedSize(80, 36);
    auto* widthLayout = new QHBoxLayout(m_lineWidth);
    widthLayout->setSpacing(3);
    widthLayout->setContentsMargins(3, 0, 3, 0);
    m_widths = new QButtonGroup(this);
    m_widths->setExclusive(true);
    // lineWidth reads the last character of the object name, so a width here must be a single
    // digit; 10 would come back as 0. The exclusive group keeps one button checked, at first the
    // one for 3.
    for (int width : { 2, 3, 5 }) {
        auto* button = new QPushButton(m_lineWidth);
        button->setObjectName(QStringLiteral("pushButtonLine%1").arg(width));
        button->setFixedSize(22, 22);
        button->setIconSize(QSize(18, 18));
        button->setCheckable(true);
        button->setChecked(width == 3);
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid while resource copies the name into a string.
        button->setIcon(QIcon(resource(QStringLiteral("line_weight_%1.png").arg(width).toLatin1().constData())));
        widthLayout->addWidget(button);
        m_widths->addButton(button);
    }
    layout->addWidget(m_lineWidth);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedSize(1, 28);
    line->setStyleSheet(QStringLiteral("border:none;\nbackground-color: rgb(189, 189, 189);"));
    layout->addWidget(line);

    m_blur = new QWidget(this);
    m_blur->setObjectName(QStringLiteral("widgetBlur"));
    m_blur->setFixedWidth(160);
    auto* blurLayout = new QHBoxLayout(m_blur);
    blurLayout->setSpacing(6);
    // Only the top and bottom margins are cleared, to fit the low strip; left and right keep what
    // the layout already had.
    blurLayout->setContentsMargins(blurLayout->contentsMargins().left(), 0, blurLayout->contentsMargins().right(), 0);
    auto* blurLabel = new QLabel(QStringLiteral("模糊度"), m_blur);
    blurLabel->setMaximumWidth(50);
    blurLabel->setFont(QFont(QStringLiteral("微软雅黑")));
    m_slider = new QSlider(Qt::Horizontal, m_blur);
    m_slider->setObjectName(QStringLiteral("horizontalSlider"));
    m_slider->setMaximumWidth(150);
    // The range matches the input that mosaicBlockSize is written for, so the ends of the slider
    // give blocks of 4 and 20 pixels.
    m_slider->setRange(0, 99);
    m_slider->setSingleStep(5);
    m_slider->setValue(50);
    blurLayout->addWidget(blurLabel);
    blurLayout->addWidget(m_slider);
    layout->addWidget(m_blur);

    m_colors = new QWidget(this);
    m_colors->setObjectName(QStringLiteral("widgetColor"));
    auto* grid = new QGridLayout(m_colors);
    grid->setSpacing(3);
    grid->setContentsMargins(3, 4, 3, 4);
    m_labelColor = new QLabel(m_colors);
    m_labelColor->setObjectName(QStringLiteral("labelColor"));
    m_labelColor->setFixedSize(28, 28);
    m_labelColor->setFrameShape(QFrame::NoFrame);
    m_labelColor->setMargin(0);
    // This style sheet is where the current colour is stored, and currentColor parses it. The
    // starting value equals the swatch in row 1, column 3.
    m_labelColor->setStyleSheet(QStringLiteral("background-color:  rgb(251, 56, 56);"));
    // Spans both swatch rows, so the preview stands to the left of the whole grid.
    grid->addWidget(m_labelColor, 0, 0, 2, 1);
    int number = 1;
    for (const Swatch& swatch : kSwatches) {
        auto* button = new QToolButton(m_colors);
        button->setObjectName(number == 1 ? QStringLiteral("toolButton") : QStringLiteral("toolButton_%1").arg(number));
        button->setFixedSize(12, 12);
        // A click copies this text to the preview label as it is, so it must keep the form rgb(r,
        // g, b) and hold no earlier parentheses, or currentColor could not read it.
        button->setStyleSheet(QStringLiteral("background-color: rgb(%1, %2, %3);")
                                  .arg(swatch.red)
                                  .arg(swatch.green)
                                  .arg(swatch.blue));
        if (number == 1)
            button->setText(QStringLiteral("..."));
        grid->addWidget(button, swatch.row, swatch.column);
        connect(button, &QToolButton::clicked, this, &QtPaletteWidget::onColorButtonClicked);
        ++number;
    }
    layout->addWidget(m_colors);

    // Starts with line width and colours. The connections follow last, so setting the initial font
    // size and slider value above emits no sizeOrColorChanged.
    setToolMode(0);
    // The three signals carry an id, a text and a value. The slot takes no arguments, so Qt drops
    // them and one slot can serve all three.
    connect(m_widths, &QButtonGroup::idClicked, this, &QtPaletteWidget::onSizeChanged);
    connect(m_comboBox, &QComboBox::currentTextChanged, this, &QtPaletteWidget::onSizeChanged);
    connect(m_slider, &QSlider::valueChanged, this, &QtPaletteWidget::onSizeChanged);
}

void QtPaletteWidget::setToolMode(int mode)
{
    // An unknown mode leaves the strip as it was. Mode 0 shows line width and colours, mode 1 font
    // size and colours, mode 2 line width and blur.
    if (mode < 0 || mode > 2)
        return;
    m_fontSize->setVisible(mode == 1);
    m_lineWidth->setVisible(mode != 1);
    m_colors->setVisible(mode != 2);
    m_blur->setVisible(mode == 2);
}

QColor QtPaletteWidget::currentColor() const
{
    // Takes the text between the first pair of parentheses. From "background-color:  rgb(251, 56,
    // 56);" it gets "251, 56, 56", which splits into three parts that are trimmed and converted.
    // Without parentheses or with fewer than three parts the result is an invalid QColor.
    const QString style = m_labelColor->styleSheet();
    const int open = style.indexOf(QLatin1Char('('));
    const int close = style.indexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return QColor();
    const QStringList parts = style.mid(open + 1, close - open - 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.size() < 3)
        return QColor();
    return QColor(parts.at(0).trimmed().toInt(), parts.at(1).trimmed().toInt(), parts.at(2).trimmed().toInt());
}

void QtPaletteWidget::setCurrentColor(const QColor& color)
{
    // Writes the same form that currentColor reads. No signal is sent, so a caller can load a
    // colour into the strip without being told of its own change; alpha is not kept.
    m_labelColor->setStyleSheet(
        QStringLiteral("background-color:  rgb(%1, %2, %3);").arg(color.red()).arg(color.green()).arg(color.blue()));
}

int QtPaletteWidget::lineWidth() const
{
    const QAbstractButton* checked = m_widths->checkedButton();
    // The name pushButtonLine5 yields 5. With no button checked the result is 3, the same as the
    // initial choice.
    return checked ? checked->objectName().right(1).toInt() : 3;
}

int QtPaletteWidget::fontSize() const
{
    return m_comboBox->currentText().toInt();
}

void QtPaletteWidget::setFontSize(int size)
{
    // A size that is not in the list, such as 13, is ignored and the old choice stays. A real
    // change of index does emit sizeOrColorChanged, through the combo box's text signal, unlike
    // setCurrentColor.
    const int index = m_comboBox->findText(QString::number(size));
    if (index >= 0)
        m_comboBox->setCurrentIndex(index);
}

int QtPaletteWidget::blurValue() const
{
    return m_slider->value();
}

void QtPaletteWidget::onColorButtonClicked()
{
    // sender() is set only while a signal is being delivered. On a direct call it is null, the
    // colour stays as it was and the signal below still goes out.
    if (auto* button = qobject_cast<QToolButton*>(sender()))
        m_labelColor->setStyleSheet(button->styleSheet());
    emit sizeOrColorChanged();
}

void QtPaletteWidget::onSizeChanged()
{
    emit sizeOrColorChanged();
}
