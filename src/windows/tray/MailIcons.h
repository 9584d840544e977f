#pragma once

#include "core/check/CheckHost.h"

#include <QIcon>

// The three tray pictures, painted at each size a tray or a HiDPI screen asks for, so they stay
// crisp: an envelope; with a gold star for new mail; with a red cross for a failed check.
namespace MailIcons
{
// The same icon, painted once, every time: its cacheKey() tells the pictures apart.
QIcon icon(TrayPicture picture);
QPixmap pixmap(TrayPicture picture, int size);
} // namespace MailIcons
