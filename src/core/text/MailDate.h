#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

// Reads the date of the newest mail as servers of this kind write it, trying in turn:
//  1. ISO 8601: "2026-12-15T15:04:05" with optional fraction and "Z" or offset, the same with
//     a blank for the "T", or the date alone;
//  2. the locale's own forms of a date and time, a date, and a time: its short, long and narrow
//     forms, the short date also with a four-digit year, and every time with and without seconds
//     ("15/12/2026 15:04:05" in Britain or France, "15.12.2026 15:04:05" in Germany);
//  3. US, as a fallback: "12/15/2026 3:04:05 PM", without seconds, in 24-hour form, the date
//     alone ("12/15/2026") or the time alone ("3:04:05 PM", "15:04").
// Two-digit years fall in 1930..2029. A time alone falls on the zero date, 30 December 1899.
// Times without an offset are local times.
std::optional<QDateTime> readMailDate(const QString& text,
                                      const QLocale& locale = QLocale::system());

// The origin of the date scale: 30 December 1899, midnight.
QDateTime dateOrigin();
