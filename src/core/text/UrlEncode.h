#pragma once

#include <QString>

// Encodes a query value form-style over the Windows-1252 code: letters and digits stay, a blank
// becomes "+", every other code "%XX" (upper case); a character outside the code page counts
// as "?" and so becomes "%3F". No punctuation is kept, not even "-", "_", "." or "~".
QString UrlEncode(const QString& text);

// The reverse: "+" becomes a blank and "%XX" the Windows-1252 character; anything else stays.
QString UrlDecode(const QString& encoded);
