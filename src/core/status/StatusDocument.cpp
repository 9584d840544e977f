#include "core/status/StatusDocument.h"

#include <QXmlStreamReader>

void StatusDocument::loadXml(const QByteArray& body)
{
    m_document.clear();
    m_error = LoadError();

    QXmlStreamReader reader(body);
    reader.setEntityExpansionLimit(kEntityExpansionLimit);
    QString message;
    int line = 0;
    int column = 0;
    if (m_document.setContent(&reader, false, &message, &line, &column))
        return;

    m_document.clear();
    m_error.errorCode = kSyntaxError;
    m_error.reason = QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column);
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
