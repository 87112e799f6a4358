#include <algorithm>
#include <cstdint>

#include <zlib.h>

#include "MeterCore/MeterError.h"
#include "WeatherCore/DWDProbabilityParser.h"

// The ZIP reader of the KMZ file. Every size and offset comes from outside: each is checked in
// 64-bit arithmetic against the body before it is used as a position.
namespace tallyvane::DWDProbabilityParser {

namespace {
constexpr std::uint64_t kEndRecordBytes = 22;
constexpr std::uint64_t kEndRecordSearch = 65'557; // the record plus the longest comment
constexpr std::uint64_t kMaxEntries = 8;
constexpr std::uint64_t kDirectoryEntryBytes = 46;
constexpr std::uint64_t kLocalHeaderBytes = 30;
constexpr std::uint64_t kMaxCompressedBytes = 2'097'152;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;

[[noreturn]] void fail(const char* detail)
{
    throw MeterError::invalid(detail);
}

// Little-endian reads; the caller has checked that offset + count lies inside the body.
std::uint64_t little(std::string_view body, std::uint64_t offset, int count)
{
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(body[offset + static_cast<std::uint64_t>(i)]);
    return value;
}

bool hasSignature(std::string_view body, std::uint64_t offset, std::string_view signature)
{
    return offset + signature.size() <= body.size() && body.substr(offset, signature.size()) == signature;
}

struct Entry {
    std::uint64_t directory = 0; // where the central directory starts
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t localHeader = 0;
};

bool endsWithKML(std::string_view name)
{
    if (name.size() < 4)
        return false;
    std::string suffix(name.substr(name.size() - 4));
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return suffix == ".kml";
}

// The central directory entry of the first KML, from the end record found nearest the end.
Entry findKMLEntry(std::string_view body)
{
    const std::uint64_t n = body.size();
    if (n < kEndRecordBytes || n > kMaxArchiveBytes)
        fail("DWD ZIP directory");
    const std::uint64_t lowest = n > kEndRecordSearch ? n - kEndRecordSearch : 0;
    std::uint64_t p = n - kEndRecordBytes;
    while (!hasSignature(body, p, "PK\x05\x06")) {
        if (p == lowest)
            fail("DWD ZIP directory");
        --p;
    }
    const std::uint64_t total = little(body, p + 10, 2);
    if (little(body, p + 4, 2) != 0 || little(body, p + 6, 2) != 0 || total < 1 || total > kMaxEntries)
        fail("DWD ZIP directory");

    const std::uint64_t directory = little(body, p + 16, 4);
    std::uint64_t q = directory;
    for (std::uint64_t index = 0; index < total; ++index) {
        if (q + kDirectoryEntryBytes > n || !hasSignature(body, q, "PK\x01\x02") || (little(body, q + 8, 2) & 1) != 0)
            fail("DWD ZIP entry");
        const std::uint64_t nameLength = little(body, q + 28, 2);
        const std::uint64_t next
            = q + kDirectoryEntryBytes + nameLength + little(body, q + 30, 2) + little(body, q + 32, 2);
        if (next > n)
            fail("DWD ZIP entry");
        // Only the last four bytes decide, and ".kml" is ASCII: invalid UTF-8 before it cannot match.
        if (endsWithKML(body.substr(q + kDirectoryEntryBytes, nameLength)))
            return Entry { directory, static_cast<std::uint16_t>(little(body, q + 10, 2)),
                static_cast<std::uint32_t>(little(body, q + 16, 4)), little(body, q + 20, 4), little(body, q + 24, 4),
                little(body, q + 42, 4) };
        q = next;
    }
    fail("DWD KML missing");
}

std::string inflateRaw(std::string_view data, std::uint64_t size)
{
    std::string output(size, '\0');
    z_stream stream {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        fail("DWD decompression");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = static_cast<uInt>(output.size());
    // One call: the whole input is in memory and the buffer is the declared size, so a longer
    // stream stops when the buffer is full.
    const int status = inflate(&stream, Z_FINISH);
    const bool filled = stream.avail_out == 0;
    inflateEnd(&stream);
    if (!filled || (status != Z_STREAM_END && status != Z_OK && status != Z_BUF_ERROR))
        fail("DWD decompression");
    return output;
}
} // namespace

std::string extractKML(std::string_view kmz)
{
    const Entry entry = findKMLEntry(kmz);
    const std::uint64_t n = kmz.size();
    const std::uint64_t l = entry.localHeader;
    if (entry.size < 1 || entry.size > kMaxKMLBytes || entry.compressedSize < 1
        || entry.compressedSize > kMaxCompressedBytes || l + kLocalHeaderBytes > n
        || !hasSignature(kmz, l, "PK\x03\x04") || little(kmz, l + 8, 2) != entry.method)
        fail("DWD ZIP limits");
    const std::uint64_t start = l + kLocalHeaderBytes + little(kmz, l + 26, 2) + little(kmz, l + 28, 2);
    // The directory was read inside the body, so data ending before it lie inside the body too.
    if (start + entry.compressedSize > entry.directory)
        fail("DWD ZIP bounds");
    const std::string_view data = kmz.substr(start, entry.compressedSize);

    std::string result;
    if (entry.method == kDeflated) {
        result = inflateRaw(data, entry.size);
    } else if (entry.method == kStored) {
        if (entry.compressedSize != entry.size)
            fail("DWD stored size");
        result = std::string(data);
    } else {
        fail("DWD compression");
    }
    const uLong crc
        = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(result.data()), static_cast<uInt>(result.size()));
    if (crc != entry.crc)
        fail("DWD checksum");
    return result;
}

} // namespace tallyvane::DWDProbabilityParser
