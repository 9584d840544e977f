#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>

// What went wrong with a load; all zero and empty after a good one.
struct LoadError {
    qint32 errorCode = 0;
    QString reason;
    qint32 filepos = 0;
    qint32 line = 0;
    qint32 linepos = 0;
    QString srcText;
};

// The status page's answer read as XML, or the reason why it could not be read. Each check
// makes its own and drops it when done.
class StatusDocument final
{
public:
    // The error codes, one per kind of failure. The first says "the object at the URL cannot be
    // found" and is what callers treat as "the server cannot be reached".
    static constexpr qint32 kObjectNotFound = qint32(0x800C0006); // no host, refused, HTTP 404
    static constexpr qint32 kHttpError = qint32(0x800C0007);      // any other non-2xx status
    static constexpr qint32 kTransferFailed = qint32(0x800C0008); // dropped, broken, redirect loop
    static constexpr qint32 kTimedOut = qint32(0x800C000B);       // connect or transfer time-out
    static constexpr qint32 kTooLarge = qint32(0x8007000E);       // answer over the size cap
    static constexpr qint32 kSyntaxError = qint32(0xC00CE500);    // not well-formed XML

    // Characters one entity reference may expand to: enough for any honest answer, far too
    // few for an entity bomb.
    static constexpr int kEntityExpansionLimit = 4096;
    // What a status answer can hold: a root, its records and their fields, a few attributes.
    // Deeper or wider shapes are refused before any tree is built, so that reading stays
    // linear in time and small in memory whatever the bytes.
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxAttributes = 64;

    // Parses an answer; the outcome is in parseError(). An answer over the size cap, one whose
    // document type declares markup of its own (the service never sends that: it is how entity
    // bombs come; a bare "<!DOCTYPE mailinfo>" is read), one
    // nested deeper than kMaxDepth or with an element of more than kMaxAttributes attributes is
    // refused as a syntax error with a reason of its own.
    void loadXml(const QByteArray& body);

    const LoadError& parseError() const { return m_error; }
    QDomElement documentElement() const { return m_document.documentElement(); }
    // The document written out as XML; empty when nothing was loaded.
    QString xml() const;

private:
    void fail(qint32 code, const QString& reason, const QByteArray& body, qsizetype at);
    void fail(const QString& message, const QByteArray& body, int line, int column);

    QDomDocument m_document;
    LoadError m_error;
};
