#pragma once

#include <QString>

struct LoadError;

// What the log is told of a failed check, and the password kept out of it.
namespace ErrorReport
{

// The status URL's last key: everything after it is the password.
constexpr const char* kPasswordKey = "&PWD=";
// What stands in the error report for the password.
constexpr const char* kPasswordMask = "********";
// The most of the answer's failing line that the error report quotes.
constexpr int kMaxSrcText = 200;

// The ten CRLF-ended lines logged for a failed check.
QString compose(const LoadError& error, const QString& url, const QString& xml);
// The URL with everything after "&PWD=" masked.
QString maskPassword(const QString& url);
// The text with the URL's password masked wherever it stands: as sent, decoded, escaped for
// markup, or percent-encoded as UTF-8; letter case aside.
QString maskSecret(const QString& text, const QString& url);

} // namespace ErrorReport
