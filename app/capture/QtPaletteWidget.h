#pragma once

#include <QColor>
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

// The drawing options under the screenshot tool bar: colour swatches with
// the current colour, three line widths, a font size and a blur slider.
// Which sections show depends on the tool. Values live in the widgets.
class QtPaletteWidget final : public QWidget
{
    Q_OBJECT

public:
    // Modes: 0 shapes and brush (widths, colours), 1 text (font size,
    // colours), 2 mosaic (widths, blur).
    explicit QtPaletteWidget(QWidget* parent = nullptr);

    void setToolMode(int mode);
    QColor currentColor() const;
    void setCurrentColor(const QColor& color);
    int lineWidth() const;
    int mosaicRadius() const { return 3 * lineWidth(); }
    int fontSize() const;
    // A size not in the list changes nothing.
    void setFontSize(int size);
    int blurValue() const;

    QWidget* fontSizeSection() const { return m_fontSize; }
    QWidget* lineWidthSection() const { return m_lineWidth; }
    QWidget* colorSection() const { return m_colors; }
    QWidget* blurSection() const { return m_blur; }

signals:
    void sizeOrColorChanged();

public slots:
    void onColorButtonClicked();
    void onSizeChanged();

private:
    QWidget* m_fontSize = nullptr;
    QWidget* m_lineWidth = nullptr;
    QWidget* m_colors = nullptr;
    QWidget* m_blur = nullptr;
    QComboBox* m_comboBox = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_labelColor = nullptr;
    QButtonGroup* m_widths = nullptr;
};
