#pragma once

#include <QSize>

class QWidget;

// Controls keep the sizes they were drawn with wherever their text fits. Where the desktop's
// font or scale needs more room, a control grows to what its text measures in its own font,
// and the controls beside or below it, and the windows that hold it, make way.
namespace TextFit
{

// The size the control needs to show its whole text; an empty size for a control without
// text. A word-wrapped label needs its height at its present width.
QSize neededSize(const QWidget* control);

// True when the control's whole text shows inside its rectangle.
bool fits(const QWidget* control);

// Which edge of a control stays where it was drawn when it grows.
enum class Keep { Left, Right };

// Grows the control, when its text needs more room, to its needed size. Controls to its right
// (or below it) move along, a control it lay inside grows with it, and its containers grow up
// to the window, which keeps a fixed size only as large as the controls need. Hidden controls
// move along but push nothing: call this again when one is shown.
void growToFit(QWidget* control, Keep keep = Keep::Left);

// Grows a control that holds others to at least `size`; the controls in its way make room and
// its containers grow, as for a control whose text needs more.
void growTo(QWidget* container, const QSize& size);

// Every control with text in the window, in the order they were made.
void growAllToFit(QWidget* window);

} // namespace TextFit
