/*
 * Gives a small value type its constructors, assignments and destructor, all memberwise except the
 * constructor that takes a type and a text.
 */
#include "HVTextPart.h"

HVTextPart::HVTextPart() = default;

HVTextPart::HVTextPart(int type, const QString& text)
    : type(type)
    , text(text)
{
}

HVTextPart::HVTextPart(const HVTextPart& other) = default;
HVTextPart::HVTextPart(HVTextPart&& other) noexcept = default;
HVTextPart& HVTextPart::operator=(const HVTextPart& other) = default;
HVTextPart& HVTextPart::operator=(HVTextPart&& other) noexcept = default;
HVTextPart::~HVTextPart() = default;
