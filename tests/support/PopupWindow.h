#pragma once

#include <QString>

class ProgramUnderTest;

// The new-mail popup of the program under test, as the test desktop's window system sees it.
namespace PopupWindow
{

// Its height once it has slid all the way out, in the screen's pixels: the form's design height
// in twips at this desktop's resolution and scale.
int fullHeight();

// The program's popup window (titled as the form is) once it has slid all the way out; empty
// while there is none.
QString fullyOut(const ProgramUnderTest& program);

} // namespace PopupWindow
