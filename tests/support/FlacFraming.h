#pragma once

#include <cstddef>
#include <cstdint>

// What a FLAC frame's header and end are written with: the checksum of the header (8 bits), the
// checksum of the whole frame (16 bits) and the frame's number as the header codes it.
namespace flac_framing
{
inline std::uint8_t crc8 (const std::uint8_t* p, std::size_t n)
{
    std::uint8_t crc = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        crc ^= p[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (std::uint8_t) ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

inline std::uint16_t crc16 (const std::uint8_t* p, std::size_t n)
{
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        crc = (std::uint16_t) (crc ^ (p[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = (std::uint16_t) ((crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

// Appends a number (up to 36 bits) coded as UTF-8 codes a character, in one to seven bytes, to a
// container of bytes (a std::string or a vector of them).
template <typename Bytes>
void appendCodedNumber (Bytes& out, std::uint64_t n)
{
    using Byte = typename Bytes::value_type;
    if (n < 0x80)
    {
        out.push_back ((Byte) n);
        return;
    }
    int more = 1;
    while (more < 6 && n >= ((std::uint64_t) 1 << (5 * more + 6)))
        ++more;
    out.push_back ((Byte) ((0xff00 >> (more + 1)) | (n >> (6 * more))));
    for (int k = more; --k >= 0;)
        out.push_back ((Byte) (0x80 | ((n >> (6 * k)) & 0x3f)));
}
} // namespace flac_framing
