#pragma once

#include <QString>

// A mainland mobile number: exactly eleven digits, the first one "1". The text
// is taken as it stands (callers trim where the form trims).
bool isMobileNumber(const QString& text);
