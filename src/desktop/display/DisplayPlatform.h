#pragma once

// Wayland lets no client place its own windows, but the popup and the tray menu must land where
// the program puts them: under a Wayland session the program runs through XWayland instead.
// Call before the QApplication is created; a platform the user chose is left alone.
void preferXcbUnderWayland();
