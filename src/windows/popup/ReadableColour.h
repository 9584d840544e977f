#pragma once

class QColor;
class QPalette;

// The popup's notice colour on the face of its box, which a dark desktop makes dark.
namespace ReadableColour
{

// A text colour readable on `background`: `preferred` where it contrasts enough, else the
// palette's link colour, else its text colour for that role.
QColor readableOn(const QColor& background, const QColor& preferred, const QPalette& palette);

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double contrast(const QColor& a, const QColor& b);

} // namespace ReadableColour
