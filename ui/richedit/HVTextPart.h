#pragma once

#include <QMetaType>
#include <QString>

// One part of a composed chat message: a text, or an image by its name (for
// images placed by CHVRichEdit, the image file path).
class HVTextPart
{
public:
    enum Type
    {
        Text = 0,
        Image = 1
    };

    HVTextPart();
    HVTextPart(int type, const QString& text);
    HVTextPart(const HVTextPart& other);
    HVTextPart(HVTextPart&& other) noexcept;
    HVTextPart& operator=(const HVTextPart& other);
    HVTextPart& operator=(HVTextPart&& other) noexcept;
    ~HVTextPart();

    bool operator==(const HVTextPart& other) const { return type == other.type && text == other.text; }

    int type = Text;
    QString text;
};

Q_DECLARE_METATYPE(HVTextPart)
