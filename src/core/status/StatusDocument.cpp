#include "core/status/StatusDocument.h"

#include "core/status/HttpGetter.h"

#include <QCoreApplication>
#include <QXmlStreamReader>

#include <optional>

namespace
{

struct Refusal {
    QString reason;
    qsizetype at = 0; // byte offset of the markup that was refused
};

bool startsWith(const QByteArray& body, qsizetype at, const char* text)
{
    return QByteArrayView(body).sliced(at).startsWith(QByteArrayView(text));
}

// One linear pass over the bytes that finds the shapes no status answer has: a document type
// with declarations of its own, nesting deeper than the limit, or too many attributes on one
// element. It reads markup just as far as needed to count; whatever it lets through, the XML reader
// still checks in full, and anything it misreads is malformed to that reader as well.
std::optional<Refusal> refusedShape(const QByteArray& body)
{
    const qsizetype size = body.size();
    int depth = 0;
    qsizetype at = 0;
    auto skipPast = [&](const char* end) {
        const qsizetype found = body.indexOf(end, at);
        at = found < 0 ? size : found + qsizetype(qstrlen(end));
    };
    while (at < size) {
        at = body.indexOf('<', at);
        if (at < 0)
            break;
        const qsizetype open = at;
        if (startsWith(body, at, "<!--")) {
            at += 4;
            skipPast("-->");
        } else if (startsWith(body, at, "<![CDATA[")) {
            at += 9;
            skipPast("]]>");
        } else if (startsWith(body, at, "<?")) {
            at += 2;
            skipPast("?>");
        } else if (startsWith(body, at, "<!DOCTYPE")) {
            // A bare document type ("<!DOCTYPE root>", with or without an external id, which
            // is never fetched) declares nothing; an internal subset may declare entities.
            char quote = 0;
            for (at += 9; at < size; ++at) {
                const char c = body.at(at);
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '[') {
                    return Refusal{QCoreApplication::translate(
                                       "StatusDocument",
                                       "The answer declares a document type with declarations "
                                       "of its own, which a status answer never holds"),
                                   open};
                } else if (c == '>' || c == '<') {
                    break; // a '<' is malformed; the XML reader says where
                }
            }
        } else if (startsWith(body, at, "<!")) {
            // Markup that only a document type's declarations may hold.
            return Refusal{QCoreApplication::translate("StatusDocument",
                                                       "The answer holds a declaration, which a "
                                                       "status answer never holds"),
                           open};
        } else if (startsWith(body, at, "</")) {
            --depth;
            skipPast(">");
        } else {
            // A start tag: count its attributes by their "=" outside quoted values.
            int attributes = 0;
            char quote = 0;
            bool empty = false;
            for (++at; at < size; ++at) {
                const char c = body.at(at);
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    if (++attributes > StatusDocument::kMaxAttributes)
                        return Refusal{QCoreApplication::translate(
                                           "StatusDocument",
                                           "An element of the answer has more than %1 attributes")
                                           .arg(StatusDocument::kMaxAttributes),
                                       open};
                } else if (c == '>') {
                    empty = body.at(at - 1) == '/';
                    ++at;
                    break;
                } else if (c == '<') {
                    break; // malformed; the XML reader says where
                }
            }
            if (!empty && ++depth > StatusDocument::kMaxDepth)
                return Refusal{QCoreApplication::translate(
                                   "StatusDocument", "The answer nests elements more than %1 deep")
                                   .arg(StatusDocument::kMaxDepth),
                               open};
        }
    }
    return std::nullopt;
}

} // namespace

void StatusDocument::loadXml(const QByteArray& body)
{
    m_document.clear();
    m_error = LoadError();

    if (body.size() > HttpGetter::kMaxAnswerBytes) {
        fail(kTooLarge,
             QCoreApplication::translate("StatusDocument", "The answer is larger than %1 bytes")
                 .arg(HttpGetter::kMaxAnswerBytes),
             body, -1);
        return;
    }
    if (const std::optional<Refusal> refusal = refusedShape(body)) {
        fail(kSyntaxError, refusal->reason, body, refusal->at);
        return;
    }

    QXmlStreamReader reader(body);
    reader.setEntityExpansionLimit(kEntityExpansionLimit);
    QString message;
    int line = 0;
    int column = 0;
    if (m_document.setContent(&reader, false, &message, &line, &column))
        return;
    fail(message, body, line, column);
}

void StatusDocument::fail(qint32 code, const QString& reason, const QByteArray& body, qsizetype at)
{
    m_document.clear();
    m_error.errorCode = code;
    m_error.reason = reason;
    if (at < 0)
        return;
    // The place as the XML reader would give it: line from 1, characters of UTF-8 after the
    // line's start.
    const QByteArrayView before = QByteArrayView(body).first(at);
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    const int line = int(before.count('\n')) + 1;
    const int column = int(QString::fromUtf8(before.sliced(lineStart)).size());
    m_error.line = line;
    m_error.linepos = column;
    m_error.filepos = qint32(QString::fromUtf8(before.first(lineStart)).size() + column);
    qsizetype lineEnd = body.indexOf('\n', at);
    if (lineEnd < 0)
        lineEnd = body.size();
    m_error.srcText =
        QString::fromUtf8(QByteArrayView(body).sliced(lineStart, lineEnd - lineStart));
    if (m_error.srcText.endsWith(QLatin1Char('\r')))
        m_error.srcText.chop(1);
}

void StatusDocument::fail(const QString& message, const QByteArray& body, int line, int column)
{
    m_document.clear();
    m_error.errorCode = kSyntaxError;
    m_error.reason = QCoreApplication::translate("StatusDocument", "%1 (line %2, column %3)")
                         .arg(message)
                         .arg(line)
                         .arg(column);
    m_error.line = line;
    m_error.linepos = column;
    // The position counts characters of the answer read as UTF-8, lines split at LF.
    const QString text = QString::fromUtf8(body);
    qsizetype lineStart = 0;
    for (int i = 1; i < line && lineStart >= 0; ++i) {
        lineStart = text.indexOf(QLatin1Char('\n'), lineStart);
        if (lineStart >= 0)
            ++lineStart;
    }
    if (lineStart < 0)
        return;
    qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), lineStart);
    if (lineEnd < 0)
        lineEnd = text.size();
    m_error.filepos = qint32(lineStart + column);
    m_error.srcText = text.mid(lineStart, lineEnd - lineStart);
    if (m_error.srcText.endsWith(QLatin1Char('\r')))
        m_error.srcText.chop(1);
}

QString StatusDocument::xml() const
{
    return m_document.isNull() ? QString() : m_document.toString(-1);
}
