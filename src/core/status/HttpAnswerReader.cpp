/*
 * Parses an HTTP/1.x answer as a state machine that resumes wherever the bytes ran out. feed()
 * appends to the buffer and step() moves from phase to phase until it needs more input or the
 * answer ends; takeLine() hands it whole lines, while the body phases copy straight from the
 * buffer. m_at marks what is consumed, and feed() drops that part only after step() returns, so
 * the line views used in between stay valid. Done and Failed are final: a later feed() or finish()
 * just returns the state.
 */
#include "core/status/HttpAnswerReader.h"

#include <algorithm>
#include <optional>

namespace
{

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

// Strips blanks and tabs only. The result still points into the caller's bytes, so it must not
// outlive them.
QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && isSpace(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isSpace(text.back()))
        text.chop(1);
    return text;
}

// True while the bytes so far can still begin "HTTP/1.0 " or "HTTP/1.1 ".
bool canBeStatusLine(QByteArrayView start)
{
    static constexpr char kPrefix[] = "HTTP/1.x ";
    // Compares only what has arrived, so "HT" passes and so does an empty buffer. Index 7 is the
    // minor version, the one place with two allowed characters.
    const qsizetype n = std::min<qsizetype>(start.size(), 9);
    for (qsizetype i = 0; i < n; ++i) {
        const bool ok = i == 7 ? (start[i] == '0' || start[i] == '1') : start[i] == kPrefix[i];
        if (!ok)
            return false;
    }
    return true;
}

// A whole number of at most 18 decimal digits, or -1.
qint64 decimal(QByteArrayView text)
{
    // 18 digits stay below 10^18 and fit a qint64, so the loop needs no overflow check. A sign or
    // a blank gives -1 too.
    if (text.isEmpty() || text.size() > 18)
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

HttpAnswerReader::HttpAnswerReader() : HttpAnswerReader(Limits{}) {}

HttpAnswerReader::HttpAnswerReader(const Limits& limits) : m_limits(limits) {}

QByteArray HttpAnswerReader::field(QByteArrayView name) const
{
    for (const auto& [key, value] : m_fields)
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

HttpAnswerReader::State HttpAnswerReader::feed(QByteArrayView bytes)
{
    // Empty input must not set m_anyBytes, by which finish() tells Empty from Truncated.
    if (m_state != State::Reading || bytes.isEmpty())
        return m_state;
    m_anyBytes = true;
    m_buffer.append(bytes);
    step();
    if (m_state != State::Reading) {
        m_buffer.clear();
        m_at = 0;
    } else if (m_at > 0) {
        // m_scanned counts from m_at, so it still holds after this shift.
        m_buffer.remove(0, m_at);
        m_at = 0;
    }
    return m_state;
}

HttpAnswerReader::State HttpAnswerReader::finish()
{
    if (m_state != State::Reading)
        return m_state;
    // A LengthBody still short of its count falls to the default and is Truncated; one that got
    // all its bytes is already Done.
    switch (m_phase) {
    case Phase::CloseBody:
    case Phase::Trailers: // the body is whole; trailers carry nothing the check reads
        return done();
    case Phase::StatusLine:
        return fail(m_anyBytes ? Fault::Truncated : Fault::Empty);
    default:
        return fail(Fault::Truncated);
    }
}

// Drops the partial body, so a failed answer never offers one; the status and fields read so far
// stay.
HttpAnswerReader::State HttpAnswerReader::fail(Fault fault)
{
    m_state = State::Failed;
    m_fault = fault;
    m_body.clear();
    return m_state;
}

HttpAnswerReader::State HttpAnswerReader::done()
{
    m_phase = Phase::Finished;
    m_state = State::Done;
    return m_state;
}

// False means either that the line is unfinished or that it broke a limit, so callers return at
// once and m_state tells which. A bare "\n" ends a line as well as "\r\n" does.
bool HttpAnswerReader::takeLine(QByteArrayView* line)
{
    const QByteArrayView rest = QByteArrayView(m_buffer).sliced(m_at);
    // Resumes after the bytes already searched, so a line arriving in many small pieces is not
    // scanned from its start each time.
    const qsizetype end = rest.indexOf('\n', m_scanned);
    const bool inHead =
        m_phase == Phase::StatusLine || m_phase == Phase::Fields || m_phase == Phase::Trailers;
    const Fault tooLong = inHead ? Fault::HeadTooLong : Fault::BadChunk;
    if (end < 0) {
        m_scanned = rest.size();
        // One byte more than the limit may be the "\r" of a line end still on its way.
        if (rest.size() > m_limits.maxLineBytes + 1)
            fail(tooLong);
        return false;
    }
    m_scanned = 0;
    m_at += end + 1;
    QByteArrayView text = rest.first(end);
    if (text.endsWith('\r'))
        text.chop(1);
    if (text.size() > m_limits.maxLineBytes) {
        fail(tooLong);
        return false;
    }
    if (inHead) {
        // Line ends count too, and nothing resets the sum between interim answers, so a run of
        // them cannot go on without bound.
        m_headBytes += end + 1;
        if (m_headBytes > m_limits.maxHeadBytes) {
            fail(Fault::HeadTooLong);
            return false;
        }
    }
    *line = text;
    return true;
}

bool HttpAnswerReader::readStatusLine(QByteArrayView line)
{
    // "HTTP/1.1 200 OK"; the reason phrase may be empty or absent.
    if (line.size() < 12 || !canBeStatusLine(line) || (line.size() > 12 && line[12] != ' '))
        return false;
    // The digits sit at indexes 9 to 11, after "HTTP/1.1 ". decimal() gives -1 for a non-digit,
    // which the next check refuses along with "099".
    const int status = int(decimal(line.sliced(9, 3)));
    if (status < 100)
        return false;
    m_status = status;
    return true;
}

// Decides how the body ends: a status without a body comes first, then chunked coding, then
// Content-Length, then the close of the connection. Returns false only for unusable lengths, which
// step() reports as NotHttp; a body over the cap returns true because its own fault is already set
// and must not be overwritten.
bool HttpAnswerReader::startBody()
{
    if (m_status == 204 || m_status == 304) {
        done();
        return true;
    }
    const QByteArray coding = field("Transfer-Encoding");
    const qsizetype comma = coding.lastIndexOf(',');
    // Only the last coding counts, so "gzip, chunked" is chunked. Without a comma lastIndexOf()
    // gives -1 and the slice starts at 0.
    if (trimmed(QByteArrayView(coding).sliced(comma + 1)).compare("chunked", Qt::CaseInsensitive) ==
        0) {
        m_phase = Phase::ChunkSize;
        return true;
    }
    std::optional<qint64> length;
    for (const auto& [key, value] : m_fields) {
        if (key.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        const qint64 n = decimal(value);
        if (n < 0 || (length && *length != n))
            return false; // unreadable or two different lengths: no way to know where it ends
        length = n;
    }
    if (!length) {
        m_phase = Phase::CloseBody;
        return true;
    }
    if (*length > m_limits.maxBodyBytes) {
        fail(Fault::BodyTooLarge);
        return true;
    }
    m_left = *length;
    m_phase = Phase::LengthBody;
    // An empty body has to end here: in step() LengthBody returns when no bytes are available,
    // before it could call done().
    if (m_left == 0)
        done();
    return true;
}

bool HttpAnswerReader::readChunkSize(QByteArrayView line)
{
    // "1a" or "1a;name=value": hexadecimal digits, then extensions that carry nothing for us.
    if (const qsizetype semicolon = line.indexOf(';'); semicolon >= 0)
        line.truncate(semicolon);
    line = trimmed(line);
    // 15 hexadecimal digits fill 60 bits, so the size stays positive in a qint64. "1a" gives 1 *
    // 16 + 10 = 26.
    if (line.isEmpty() || line.size() > 15)
        return false;
    qint64 size = 0;
    for (const char c : line) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return false;
        size = size * 16 + digit;
    }
    m_left = size;
    return true;
}

// Each pass consumes bytes, changes the phase or returns, so the loop cannot spin without input.
void HttpAnswerReader::step()
{
    QByteArrayView line;
    while (m_state == State::Reading) {
        const qsizetype available = m_buffer.size() - m_at;
        switch (m_phase) {
        case Phase::StatusLine:
            // Garbage and HTTP/0.9 show in the first bytes: no need to wait for a line end.
            if (!canBeStatusLine(QByteArrayView(m_buffer).sliced(m_at))) {
                fail(Fault::NotHttp);
                return;
            }
            if (!takeLine(&line))
                return;
            if (!readStatusLine(line)) {
                fail(Fault::NotHttp);
                return;
            }
            // Drops the fields of an interim answer before those of the next one are read.
            m_fields.clear();
            m_phase = Phase::Fields;
            break;
        case Phase::Fields:
            if (!takeLine(&line))
                return;
            if (line.isEmpty()) {
                if (m_status < 200)
                    m_phase = Phase::StatusLine; // an interim answer; the real one follows
                else if (!startBody())
                    fail(Fault::NotHttp);
            } else if (isSpace(line.front())) {
                // A folded line continues the field before it.
                if (!m_fields.isEmpty())
                    m_fields.last().second += ' ' + trimmed(line).toByteArray();
            } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
                m_fields.append({trimmed(line.first(colon)).toByteArray(),
                                 trimmed(line.sliced(colon + 1)).toByteArray()});
            }
            break;
        case Phase::LengthBody:
        case Phase::ChunkData: {
            if (available == 0)
                return;
            // Takes no more than m_left, so what follows a chunk stays in the buffer for the next
            // phase.
            const qsizetype take = qsizetype(std::min<qint64>(m_left, available));
            m_body.append(m_buffer.constData() + m_at, take);
            m_at += take;
            m_left -= take;
            if (m_left == 0) {
                if (m_phase == Phase::LengthBody)
                    done();
                else
                    m_phase = Phase::ChunkDataEnd;
            }
            break;
        }
        case Phase::CloseBody:
            if (available == 0)
                return;
            if (m_body.size() + available > m_limits.maxBodyBytes) {
                fail(Fault::BodyTooLarge);
                return;
            }
            m_body.append(m_buffer.constData() + m_at, available);
            m_at += available;
            break;
        case Phase::ChunkSize:
            if (!takeLine(&line))
                return;
            if (!readChunkSize(line)) {
                fail(Fault::BadChunk);
                return;
            }
            // Size 0 marks the last chunk. Any other is added to the body so far: with a cap of 64
            // KiB, chunks of 40 and 30 KiB fail at the second size line, before its data is read.
            if (m_left == 0) {
                m_phase = Phase::Trailers;
            } else if (m_body.size() + m_left > m_limits.maxBodyBytes) {
                fail(Fault::BodyTooLarge);
                return;
            } else {
                m_phase = Phase::ChunkData;
            }
            break;
        case Phase::ChunkDataEnd:
            if (!takeLine(&line))
                return;
            // The line end after a chunk's data is not counted in its size; anything else here
            // means the framing is off.
            if (!line.isEmpty()) {
                fail(Fault::BadChunk);
                return;
            }
            m_phase = Phase::ChunkSize;
            break;
        case Phase::Trailers:
            if (!takeLine(&line))
                return;
            if (line.isEmpty())
                done();
            break;
        case Phase::Finished:
            return;
        }
    }
}
