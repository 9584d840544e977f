#pragma once

#include "core/status/HttpGetter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <utility>

// Reads one HTTP/1.x answer from the bytes of a connection, fed as they arrive: the status line,
// the header fields (skipping interim 1xx answers), then the body by its Content-Length, in
// chunks, or up to the end of the connection. It holds no socket, so any split of the bytes
// reads the same, and every limit is checked before the bytes that pass it are kept.
class HttpAnswerReader
{
public:
    struct Limits {
        qint64 maxBodyBytes = HttpGetter::kMaxAnswerBytes;
        qsizetype maxLineBytes = qsizetype(100) * 1024; // one line, without its end
        qsizetype maxHeadBytes = qsizetype(300) * 1024; // all head lines, interim answers too
    };

    enum class State { Reading, Done, Failed };
    enum class Fault {
        None,
        NotHttp,      // no HTTP/1.0 or HTTP/1.1 status line, or a head that makes no sense
        HeadTooLong,  // a line over maxLineBytes, or a head over maxHeadBytes
        BodyTooLarge, // the body passes maxBodyBytes
        BadChunk,     // chunked framing that cannot be read
        Truncated,    // the connection ended before the answer did
        Empty,        // the connection ended before a single byte
    };

    HttpAnswerReader();
    explicit HttpAnswerReader(const Limits& limits);

    // More bytes of the connection. Bytes after a complete answer are ignored.
    State feed(QByteArrayView bytes);
    // The connection ended: ends a body read up to the close, or fails an unfinished answer.
    State finish();

    State state() const { return m_state; }
    Fault fault() const { return m_fault; }
    // True once the head of the final (non-1xx) answer is read.
    bool headRead() const { return m_phase > Phase::Fields; }
    int status() const { return m_status; }
    // The first field of that name (case-insensitive), trimmed; empty when absent.
    QByteArray field(QByteArrayView name) const;
    const QByteArray& body() const { return m_body; }

private:
    enum class Phase {
        StatusLine,
        Fields,
        LengthBody,
        CloseBody,
        ChunkSize,
        ChunkData,
        ChunkDataEnd,
        Trailers,
        Finished,
    };

    // The next whole line from the buffer, without its end; false when none is complete yet.
    bool takeLine(QByteArrayView* line);
    bool readStatusLine(QByteArrayView line);
    bool startBody();
    bool readChunkSize(QByteArrayView line);
    State fail(Fault fault);
    State done();
    void step();

    Limits m_limits;
    State m_state = State::Reading;
    Fault m_fault = Fault::None;
    Phase m_phase = Phase::StatusLine;
    QByteArray m_buffer; // bytes not read yet, from m_at
    qsizetype m_at = 0;
    qsizetype m_scanned = 0; // of the unfinished line, bytes already searched for its end
    qsizetype m_headBytes = 0;
    bool m_anyBytes = false;
    int m_status = 0;
    QList<std::pair<QByteArray, QByteArray>> m_fields;
    qint64 m_left = 0; // of the body or the current chunk
    QByteArray m_body;
};
