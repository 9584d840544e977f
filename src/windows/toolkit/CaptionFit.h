#pragma once

class QWidget;

// The windows keep their controls' sizes in twips whatever font the desktop uses; where a
// caption would be cut, the window's font is made smaller, down to a readable limit, until
// every caption fits its control.
void fitFontToCaptions(QWidget* window);
