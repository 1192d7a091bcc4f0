/*
 * Builds the byte image of an update file and writes it to disk. SerializeUpdateFile lays out the
 * fields of UpdateFileContent in a fixed order, padding the text and area fields with zeros to
 * their widths. WriteUpdateFile saves that image to a path. PatternBytes makes the repeatable
 * filler bytes, and OffsetsFor gives each field's start for a BIN of a given size, following the
 * same order and widths.
 */
#include <keysim/tools/UpdateFileWriter.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace keysim::tools {

namespace {

// Writes exactly width bytes: the text's bytes, cut if too long, then zeros; a 32-byte text in the
// 33-byte chip ID field gets one zero.
void AppendText(std::vector<uint8_t>& out, const std::string& text, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

void AppendField(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        out.push_back(i < bytes.size() ? bytes[i] : 0);
}

}  // namespace

std::vector<uint8_t> PatternBytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    // The seed is mixed before the xorshift steps, because a zero state would only yield zeros;
    // seed 0 starts the state at 0x9E3779B9.
    uint32_t x = seed * 2654435761u + 0x9E3779B9u;
    for (auto& byte : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Each byte is the top eight bits of the state after one xorshift round.
        byte = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

std::vector<uint8_t> SerializeUpdateFile(const UpdateFileContent& content)
{
    std::vector<uint8_t> out;
    // 32868 is the size of a file that carries no BIN bytes, as OffsetsFor's end shows.
    out.reserve(32868 + content.binData.size());
    out.insert(out.end(), content.magic.begin(), content.magic.end());
    AppendText(out, content.chipIdText, 33);
    AppendText(out, content.verfCodeText, 17);
    out.insert(out.end(), content.newKeyData.begin(), content.newKeyData.end());
    // The length is little-endian: 100 gives 0x64 0x00, and 0x8000 gives 0x00 0x80.
    out.push_back(static_cast<uint8_t>(content.binLength & 0xFF));
    out.push_back(static_cast<uint8_t>(content.binLength >> 8));
    // A length of 0x8000 means no BIN, so idData follows the length directly.
    if (content.binLength < 0x8000)
        out.insert(out.end(), content.binData.begin(), content.binData.end());
    out.insert(out.end(), content.idData.begin(), content.idData.end());
    AppendField(out, content.area0, 2048);
    AppendField(out, content.area3, 28672);
    AppendField(out, content.area2, 2048);
    return out;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream state after the write reports a failed open and a failed write alike.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void WriteUpdateFile(const std::string& path, const UpdateFileContent& content)
{
    WriteBytes(path, SerializeUpdateFile(content));
}

// With binBytes 100, idData starts at 184, area0 at 200, and the file ends at 32968.
FieldOffsets OffsetsFor(size_t binBytes)
{
    FieldOffsets o{};
    o.magic = 0;
    o.chipIdText = 16;
    o.verfCodeText = 49;
    o.newKeyData = 66;
    o.binLength = 82;
    o.binData = 84;
    o.idData = 84 + binBytes;
    o.area0 = 100 + binBytes;
    o.area3 = 2148 + binBytes;
    o.area2 = 30820 + binBytes;
    o.end = 32868 + binBytes;
    return o;
}

}  // namespace keysim::tools
