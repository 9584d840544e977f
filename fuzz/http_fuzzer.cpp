// The HTTP answer reader over any bytes: no crash, no leak, no runaway, its limits kept, and the
// same reading however the bytes are cut into reads. The first byte picks the limits (the
// program's, or small ones that short inputs reach) and the size of the reads.
#include "core/status/HttpAnswerReader.h"

#include <cstddef>
#include <cstdint>

namespace
{

struct Reading {
    HttpAnswerReader::State state;
    HttpAnswerReader::Fault fault;
    int status;
    QByteArray body;
    QByteArray location;

    bool operator==(const Reading&) const = default;
};

Reading read(const HttpAnswerReader::Limits& limits, QByteArrayView answer, qsizetype piece)
{
    HttpAnswerReader reader(limits);
    // Reads of growing size, from the given one: short reads and long ones in one pass.
    for (qsizetype at = 0; at < answer.size() && reader.state() == HttpAnswerReader::State::Reading;
         at += piece, piece = piece * 2 + 1)
        reader.feed(answer.sliced(at, std::min(piece, answer.size() - at)));
    if (reader.state() == HttpAnswerReader::State::Reading)
        reader.finish();
    return {reader.state(), reader.fault(), reader.status(), reader.body(),
            reader.field("Location")};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    const QByteArrayView answer(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    HttpAnswerReader::Limits limits;
    if (control & 1) {
        limits.maxBodyBytes = 64;
        limits.maxLineBytes = 32;
        limits.maxHeadBytes = 128;
    }
    const Reading whole = read(limits, answer, answer.size() + 1);
    const Reading cut = read(limits, answer, 1 + (control >> 1) % 16);
    if (!(whole == cut))
        __builtin_trap(); // the reading depends on how the bytes arrived
    if (whole.body.size() > limits.maxBodyBytes)
        __builtin_trap();
    if (whole.state == HttpAnswerReader::State::Failed && !whole.body.isEmpty())
        __builtin_trap(); // a failed reading keeps no body
    if (whole.state == HttpAnswerReader::State::Done && (whole.status < 200 || whole.status > 999))
        __builtin_trap(); // done means a final answer, never an interim one
    return 0;
}
