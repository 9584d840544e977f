/*
 * Builds HTTP answers in memory and checks what HttpAnswerReader makes of them, with no connection
 * involved. Small builders frame a body by length, as a chunk or by the close of the connection;
 * cases() pairs answers with the Reading they must end in, and read() runs a reader over a list of
 * pieces to get the Reading to compare. The later tests drive a reader by hand to look at its
 * header fields, at the moment it reaches a verdict and at limits passed in by the caller. A
 * reader keeps its outcome once it has one, so each run makes a new one.
 */
#include "core/status/HttpAnswerReader.h"

#include <gtest/gtest.h>

// The reader of an HTTP answer, fed bytes as a connection would hand them over: whole, one byte
// at a time, and cut in two at every point. Each way must read the same.

namespace
{

using State = HttpAnswerReader::State;
using Fault = HttpAnswerReader::Fault;

// 102400 bytes, counted without the line end: the cases at the limit pass with CRLF and with a
// bare LF alike.
constexpr qsizetype kLine = qsizetype(100) * 1024;
// Follows the getter's cap. The case that adds up sixteen chunks of 0x1000 bytes has 65536 written
// into it, so a change of the cap means changing that case too.
constexpr qint64 kMax = HttpGetter::kMaxAnswerBytes;

// The outcome of one run. The status stays 0 until a status line has been accepted, and a failed
// run is expected to hold no body.
struct Reading {
    State state;
    Fault fault;
    int status;
    QByteArray body;
};

// GoogleTest finds this through the namespace of Reading, so the two must stay together. The body
// is cut to 40 bytes because some cases carry one as large as the cap.
void PrintTo(const Reading& r, std::ostream* out)
{
    *out << "state " << int(r.state) << ", fault " << int(r.fault) << ", status " << r.status
         << ", body " << r.body.size() << " bytes \"" << r.body.left(40).toStdString() << "\"";
}

// Used by EXPECT_EQ and directly by the loop over the cuts. A null and an empty QByteArray compare
// equal, so the {} in failed() matches either.
bool operator==(const Reading& a, const Reading& b)
{
    return a.state == b.state && a.fault == b.fault && a.status == b.status && a.body == b.body;
}

// Feeds the pieces, then ends the connection if the reader still wants more.
Reading read(const QList<QByteArrayView>& pieces)
{
    HttpAnswerReader reader;
    // Feeding goes on even after the reader is done or has failed, so the later pieces also check
    // that the outcome stays.
    for (const QByteArrayView piece : pieces)
        reader.feed(piece);
    // The close decides what an open answer was: a body without a length is complete, while a head
    // or a counted body cut short is a fault.
    if (reader.state() == State::Reading)
        reader.finish();
    return {reader.state(), reader.fault(), reader.status(), reader.body()};
}

Reading ok(int status, const QByteArray& body)
{
    return {State::Done, Fault::None, status, body};
}

// The status is left at 0 for a fault found before the status line was complete and accepted;
// later faults keep the status that was read.
Reading failed(Fault fault, int status = 0)
{
    return {State::Failed, fault, status, {}};
}

QByteArray withLength(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
           body;
}

// Puts the whole body in one chunk, its size in hexadecimal: 65536 bytes are announced as 10000.
// The body must not be empty, as a size of 0 would already be the last chunk.
QByteArray chunked(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
           QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
}

// With neither a length nor chunks, nothing in the bytes marks the end. The reader stays in
// State::Reading until read() calls finish().
QByteArray toClose(const QByteArray& body)
{
    return "HTTP/1.0 200 OK\r\n\r\n" + body;
}

// A header line whose text (without its end) is exactly so many bytes.
QByteArray headerLine(qsizetype bytes)
{
    // "X-Padding: " takes 11 bytes, so bytes must be at least 11. headerLine(1000) holds 989
    // letters and comes to 1002 bytes with its line end.
    return "X-Padding: " + QByteArray(bytes - 11, 'p') + "\r\n";
}

// Owns the bytes of the answer; the views that the test cuts from it point into this array.
struct Case {
    const char* name;
    QByteArray answer;
    Reading expected;
};

const QByteArray kHello = "hello";

// Pairs of a wire answer and its outcome. They pin down which rule wins: chunks over a length,
// equal lengths over a complaint, and a final answer over the interim ones before it. An end of
// the connection among the trailers is accepted, since the last chunk has come, but an end before
// that chunk is Truncated.
QList<Case> cases()
{
    // The largest body accepted and the smallest one refused, used with all three framings.
    const QByteArray full(kMax, 'x');
    const QByteArray over(kMax + 1, 'x');
    // The head limit is reached in two ways. 310 lines of 1002 bytes make 310620 bytes, over 300
    // KiB (307200), though no single line is too long. Three interim heads with a line of 102400
    // bytes each pass it only together, so the limit spans the interim answers, and the status
    // reported is still 100. The chunks of 0x1000 bytes make 16 * 4096 + 1 = 65537 bytes, so the
    // cap applies to the sum of the chunks and not to each one.
    return {
        {"length", withLength(kHello), ok(200, kHello)},
        {"bare LF lines", "HTTP/1.1 200 OK\nContent-Length: 5\n\nhello", ok(200, kHello)},
        {"no reason phrase", "HTTP/1.1 200\r\nContent-Length: 5\r\n\r\nhello", ok(200, kHello)},
        {"to the close", toClose(kHello), ok(200, kHello)},
        {"length shorter than what follows", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nhello",
         ok(200, "hel")},
        {"length longer than what came", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello",
         failed(Fault::Truncated, 200)},
        {"the same length twice",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\ncontent-length: 5\r\n\r\nhello", ok(200, kHello)},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 4\r\n\r\nhello",
         failed(Fault::NotHttp, 200)},
        {"unreadable length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nhello",
         failed(Fault::NotHttp, 200)},
        {"chunks with extensions",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
         "3;name=value\r\nhel\r\n2 ; x ; y=\"a;b\"\r\nlo\r\n0;last\r\n\r\n",
         ok(200, kHello)},
        {"chunks win over a length",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n"
         "5\r\nhello\r\n0\r\nTrailer: x\r\n\r\n",
         ok(200, kHello)},
        {"chunks, bare LF", "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\nA\n0123456789\n0\n\n",
         ok(200, "0123456789")},
        {"chunks, the connection ends in the trailers",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\nX-A: 1\r\n",
         ok(200, kHello)},
        {"chunks cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
         failed(Fault::Truncated, 200)},
        {"chunk size not hexadecimal",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n",
         failed(Fault::BadChunk, 200)},
        {"chunk longer than its size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nhello\r\n0\r\n\r\n",
         failed(Fault::BadChunk, 200)},
        {"interim answers first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX-A: 1\r\n\r\n" +
             withLength(kHello),
         ok(200, kHello)},
        {"only an interim answer", "HTTP/1.1 100 Continue\r\n\r\n", failed(Fault::Truncated, 100)},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", ok(204, {})},
        {"an error with its page", "HTTP/1.1 500 Oops\r\nContent-Length: 5\r\n\r\nhello",
         ok(500, kHello)},
        {"folded field", "HTTP/1.1 200 OK\r\nX-A: one\r\n two\r\nContent-Length: 5\r\n\r\nhello",
         ok(200, kHello)},
        {"nothing at all", "", failed(Fault::Empty)},
        {"head cut short", "HTTP/1.1 200 OK\r\nContent-Le", failed(Fault::Truncated, 200)},
        {"status line cut short", "HTTP/1.1 20", failed(Fault::Truncated)},
        {"garbage", "garbage garbage\r\n\r\nmore", failed(Fault::NotHttp)},
        {"no status line", "<?xml version=\"1.0\"?><mailinfo/>", failed(Fault::NotHttp)},
        {"unknown version", "HTTP/7 200 OK\r\nContent-Length: 0\r\n\r\n", failed(Fault::NotHttp)},
        {"version 2", "HTTP/2 200\r\nContent-Length: 0\r\n\r\n", failed(Fault::NotHttp)},
        {"version 1.2", "HTTP/1.2 200 OK\r\n\r\n", failed(Fault::NotHttp)},
        {"lower case", "http/1.1 200 OK\r\n\r\n", failed(Fault::NotHttp)},
        {"two-digit status", "HTTP/1.1 20 OK\r\n\r\n", failed(Fault::NotHttp)},
        {"four-digit status", "HTTP/1.1 2000 OK\r\n\r\n", failed(Fault::NotHttp)},
        {"status below 100", "HTTP/1.1 099 Low\r\n\r\n", failed(Fault::NotHttp)},
        {"header line at the limit",
         "HTTP/1.1 200 OK\r\n" + headerLine(kLine) + "Content-Length: 5\r\n\r\nhello",
         ok(200, kHello)},
        {"header line at the limit, bare LF",
         "HTTP/1.1 200 OK\n" + headerLine(kLine).chopped(2) + "\nContent-Length: 5\n\nhello",
         ok(200, kHello)},
        {"header line one over",
         "HTTP/1.1 200 OK\r\n" + headerLine(kLine + 1) + "Content-Length: 5\r\n\r\nhello",
         failed(Fault::HeadTooLong, 200)},
        {"header line over, unended", "HTTP/1.1 200 OK\r\n" + headerLine(kLine + 10).chopped(2),
         failed(Fault::HeadTooLong, 200)},
        {"head over 300 KiB in short lines",
         "HTTP/1.1 200 OK\r\n" + headerLine(1000).repeated(310) + "\r\n",
         failed(Fault::HeadTooLong, 200)},
        {"interim answers over 300 KiB",
         ("HTTP/1.1 100 Continue\r\n" + headerLine(kLine) + "\r\n").repeated(3) +
             withLength(kHello),
         failed(Fault::HeadTooLong, 100)},
        {"length at the cap", withLength(full), ok(200, full)},
        {"length one over the cap", withLength(over), failed(Fault::BodyTooLarge, 200)},
        {"chunks at the cap", chunked(full), ok(200, full)},
        {"chunks one over the cap", chunked(over), failed(Fault::BodyTooLarge, 200)},
        {"chunks adding up to one over the cap",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
             ("1000\r\n" + QByteArray(0x1000, 'y') + "\r\n").repeated(16) + "1\r\nz\r\n0\r\n\r\n",
         failed(Fault::BodyTooLarge, 200)},
        {"to the close at the cap", toClose(full), ok(200, full)},
        {"to the close one over the cap", toClose(over), failed(Fault::BodyTooLarge, 200)},
    };
}

TEST(AnswerReader, ReadsEachAnswerTheSameHoweverItArrives)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const QByteArrayView answer(c.answer);
        EXPECT_EQ(read({answer}), c.expected);

        // Byte by byte shows every place a line or a chunk can be cut.
        QList<QByteArrayView> bytes;
        // For the empty answer this leaves no pieces at all, so only finish() runs, and the result
        // must still be Fault::Empty.
        for (qsizetype i = 0; i < answer.size(); ++i)
            bytes.append(answer.sliced(i, 1));
        EXPECT_EQ(read(bytes), c.expected);

        // Two pieces, cut at every point of the short answers and at a stride in the long ones.
        const qsizetype stride = answer.size() < 400 ? 1 : 997;
        // Starts at 1 so that neither part is empty. An answer with a body at the cap, some 65580
        // bytes long, gets 66 cuts at the stride of 997.
        for (qsizetype cut = 1; cut < answer.size(); cut += stride) {
            const Reading twoPieces = read({answer.first(cut), answer.sliced(cut)});
            // Compared by hand rather than with EXPECT_EQ, so that the message names the cut and
            // the first wrong one ends the loop.
            if (!(twoPieces == c.expected)) {
                ADD_FAILURE() << "cut at " << cut << ": " << testing::PrintToString(twoPieces);
                break;
            }
        }
    }
}

// A Location in the interim answer must not survive into the final one, and the head counts as
// read only at its blank line, because a further line could still continue the last field.
TEST(AnswerReader, GivesTheFieldsOfTheFinalAnswer)
{
    HttpAnswerReader reader;
    reader.feed("HTTP/1.1 100 Continue\r\nLocation: /interim\r\n\r\n"
                "HTTP/1.1 302 Found\r\nlocation:  /next?a=1 \r\nX-Folded: a\r\n\tb\r\n");
    EXPECT_FALSE(reader.headRead()); // the blank line has not come
    reader.feed("\r\n");
    EXPECT_TRUE(reader.headRead());
    EXPECT_EQ(reader.status(), 302);
    // The name is matched without regard to case, and the blanks around the value are dropped.
    EXPECT_EQ(reader.field("LOCATION"), "/next?a=1");
    // The line end and the tab of the folded line become a single space.
    EXPECT_EQ(reader.field("X-Folded"), "a b");
    // A field that did not come gives a null value.
    EXPECT_TRUE(reader.field("Content-Length").isNull());
    EXPECT_EQ(reader.state(), State::Reading); // the body runs to the close
}

TEST(AnswerReader, RefusesGarbageAtTheFirstWrongByteAndIgnoresBytesAfterTheEnd)
{
    HttpAnswerReader prefix;
    EXPECT_EQ(prefix.feed("HTTP/1.1 200 OK"), State::Reading);
    HttpAnswerReader early;
    // The fourth byte already rules out "HTTP", so the reader fails without waiting for a line
    // end. A correct beginning, as above, leaves it reading.
    EXPECT_EQ(early.feed("HTTX"), State::Failed);
    EXPECT_EQ(early.fault(), Fault::NotHttp);

    HttpAnswerReader reader;
    // The length ends the answer at "hello"; the second answer in the same piece must change
    // neither the body nor the status.
    EXPECT_EQ(reader.feed(withLength(kHello) + "HTTP/1.1 500 Later\r\n\r\n"), State::Done);
    EXPECT_EQ(reader.feed("more"), State::Done);
    EXPECT_EQ(reader.finish(), State::Done);
    EXPECT_EQ(reader.body(), kHello);
    EXPECT_EQ(reader.status(), 200);
}

TEST(AnswerReader, TakesItsLimitsFromTheCaller)
{
    HttpAnswerReader::Limits limits;
    limits.maxBodyBytes = 4;
    limits.maxLineBytes = 30;
    limits.maxHeadBytes = 60;
    // Worked against the limits above: "X: " and 27 letters make a line of 30 bytes, which passes,
    // and 28 letters make 31. The lines A, B and C have 54 bytes of text together with the status
    // line but more than 60 with their line ends, so line ends count towards the head. The 31
    // zeros break the line limit in a chunk size, which is reported as BadChunk.
    const struct {
        QByteArray answer;
        Reading expected;
    } cases[] = {
        {withLength("1234"), ok(200, "1234")},
        {withLength(kHello), failed(Fault::BodyTooLarge, 200)},
        {"HTTP/1.1 200 OK\r\nX: " + QByteArray(27, 'a') + "\r\n\r\n", ok(200, {})},
        {"HTTP/1.1 200 OK\r\nX: " + QByteArray(28, 'a') + "\r\n\r\n",
         failed(Fault::HeadTooLong, 200)},
        {"HTTP/1.1 200 OK\r\nA: 1234567890\r\nB: 1234567890\r\nC: 1234567890\r\n\r\n",
         failed(Fault::HeadTooLong, 200)},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray(31, '0') + "\r\n\r\n",
         failed(Fault::BadChunk, 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        HttpAnswerReader reader(limits);
        reader.feed(c.answer);
        if (reader.state() == State::Reading)
            reader.finish();
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((Reading{reader.state(), reader.fault(), reader.status(), reader.body()}),
                  c.expected);
    }
}

} // namespace
