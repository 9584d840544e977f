#include "core/check/ErrorReport.h"

#include "core/status/StatusDocument.h"
#include "core/text/Unescaped.h"
#include "core/text/UrlEncode.h"

#include <QStringList>

#include <algorithm>

namespace
{

// How many times over the error report's texts are unescaped to find the password (an answer
// may escape an escaped text again: "&amp;#x27;").
constexpr int kUnescapeSteps = 3;

} // namespace

namespace ErrorReport
{

QString maskPassword(const QString& url)
{
    // The encoded values hold no "&", so the last key is the password's.
    const qsizetype at = url.lastIndexOf(QLatin1String(kPasswordKey));
    if (at < 0)
        return url;
    return url.left(at + qsizetype(qstrlen(kPasswordKey))) + QLatin1String(kPasswordMask);
}

QString maskSecret(const QString& text, const QString& url)
{
    const qsizetype at = url.lastIndexOf(QLatin1String(kPasswordKey));
    if (at < 0)
        return text;
    const QString encoded = url.mid(at + qsizetype(qstrlen(kPasswordKey)));
    const QString plain = UrlDecode(encoded);
    if (plain.isEmpty())
        return text;
    // An answer may echo the request as sent, or the password escaped any way markup, URLs or
    // script text escape it (character references, percent or backslash escapes, mixed or
    // escaped twice): the text is unescaped step by step, each character remembering the part
    // of the original it came from, and every part that reads as the password is masked.
    QString plus = plain;
    plus.replace(QLatin1Char(' '), QLatin1Char('+'));
    const QStringList forms{plain, plus};
    Unescaped level = Unescaped::of(text);
    QList<std::pair<qsizetype, qsizetype>> spans;
    const auto find = [&spans, &level](const QString& form) {
        for (qsizetype from = level.text.indexOf(form, 0, Qt::CaseInsensitive); from >= 0;
             from = level.text.indexOf(form, from + 1, Qt::CaseInsensitive))
            spans.append({level.start[from], level.end[from + form.size() - 1]});
    };
    find(encoded);
    for (int step = 0; step <= kUnescapeSteps; ++step) {
        for (const QString& form : forms)
            find(form);
        Unescaped next = level.unescaped();
        if (next.text == level.text)
            break;
        level = std::move(next);
    }
    std::sort(spans.begin(), spans.end());
    QString masked;
    qsizetype done = 0;
    for (const auto& [start, end] : std::as_const(spans)) {
        if (start < done) { // overlaps the last mask: it covers this one too
            done = std::max(done, end);
            continue;
        }
        masked += QStringView(text).mid(done, start - done);
        masked += QLatin1String(kPasswordMask);
        done = end;
    }
    masked += QStringView(text).mid(done);
    return masked;
}

QString compose(const LoadError& error, const QString& url, const QString& xml)
{
    const QString crlf = QStringLiteral("\r\n");
    // An answer that echoes the request (captive portals, proxies, error pages) may hold the
    // password in any field.
    const auto mask = [&url](const QString& text) {
        return maskSecret(text, url);
    };
    const QString reason = mask(error.reason);
    const QString srcText = mask(error.srcText).left(kMaxSrcText);
    return QStringLiteral("XML Error...") + crlf + QStringLiteral("reason:") + reason + crlf +
           QStringLiteral("errorCode:") + QString::number(error.errorCode) + crlf +
           QStringLiteral("filepos:") + QString::number(error.filepos) + crlf +
           QStringLiteral("line:") + QString::number(error.line) + crlf +
           QStringLiteral("linepos:") + QString::number(error.linepos) + crlf +
           QStringLiteral("reason:") + reason + crlf + QStringLiteral("srcText:") + srcText + crlf +
           QStringLiteral("url:") + maskPassword(url) + crlf + mask(xml) + crlf;
}

} // namespace ErrorReport
