/*
 * Reads and writes pack directories in memory. ParsePakDirectory walks the entries with a
 * ScrambledReader and gives each an offset relative to the data; once the end flag shows where the
 * data begins, a second pass turns these into file positions and checks them against the size. In
 * the other direction BuildPakDirectory writes header and entries and scrambles them, and BuildPak
 * appends the scrambled data. Offsets are not stored but summed from the sizes, so the data must
 * follow in directory order.
 */
#include "base/PakFormat.h"

#include <climits>

namespace {

// Descrambling reader over the mapped bytes; every read is bounds-checked.
class ScrambledReader {
public:
    ScrambledReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    size_t Position() const { return mPos; }

    bool Byte(uint8_t& value) {
        if (mPos >= mSize) return false;
        value = mData[mPos++] ^ kPakScrambleByte;
        return true;
    }

    bool U32(uint32_t& value) {
        // mPos never exceeds mSize, so the subtraction cannot wrap, whereas mPos + 4 might.
        if (mSize - mPos < 4) return false;
        value = 0;
        // The lowest byte comes first: C0 4A C0 BA, once descrambled, reads as 0xBAC04AC0.
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(mData[mPos + i] ^ kPakScrambleByte) << (8 * i);
        mPos += 4;
        return true;
    }

    bool Text(size_t length, std::string& value) {
        if (mSize - mPos < length) return false;
        value.resize(length);
        for (size_t i = 0; i < length; ++i)
            value[i] = static_cast<char>(mData[mPos + i] ^ kPakScrambleByte);
        mPos += length;
        return true;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

} // namespace

bool ParsePakDirectory(const uint8_t* data, size_t size, std::vector<PakDirectoryEntry>& entries,
                       std::string& error) {
    entries.clear();
    ScrambledReader reader(data, size);
    uint32_t magic = 0, version = 0;
    if (!reader.U32(magic) || magic != kPakMagic) {
        error = "not a pack (bad magic)";
        return false;
    }
    if (!reader.U32(version) || version != kPakVersion) {
        error = "unsupported pack version";
        return false;
    }

    // Entries are gathered here and handed over only at the end, so a failure halfway leaves the
    // caller's list empty.
    std::vector<PakDirectoryEntry> found;
    uint64_t running = 0;
    for (;;) {
        uint8_t flags = 0;
        if (!reader.Byte(flags)) {
            error = "directory runs past the end of the file";
            return false;
        }
        if (flags & kPakEndFlag) break;
        uint8_t length = 0;
        PakDirectoryEntry entry;
        // The reads run from left to right and stop at the first failure, so their order here is
        // the field order of the format.
        if (!reader.Byte(length) || !reader.Text(length, entry.name) || !reader.U32(entry.size) ||
            !reader.U32(entry.fileTime.dwLowDateTime) || !reader.U32(entry.fileTime.dwHighDateTime)) {
            error = "directory runs past the end of the file";
            return false;
        }
        if (entry.size > static_cast<uint32_t>(INT_MAX)) {
            error = "entry '" + entry.name + "' is too large";
            return false;
        }
        entry.offset = static_cast<uint32_t>(running); // relative until the data start is known
        running += entry.size;
        // Checked after each entry, which keeps the next relative offset within 32 bits and its
        // cast lossless.
        if (running > UINT32_MAX) {
            error = "entry offsets overflow";
            return false;
        }
        found.push_back(std::move(entry));
    }

    // The end flag has just been read, so the data starts here. With one entry and a 5-byte name
    // that is 8 + 19 + 1 = 28.
    const uint64_t dataStart = reader.Position();
    for (PakDirectoryEntry& entry : found) {
        // Added in 64 bits, so that a sum above 4 GB is caught below rather than wrapping to a
        // small offset.
        uint64_t start = dataStart + entry.offset;
        if (start + entry.size > UINT32_MAX) {
            error = "entry offsets overflow";
            return false;
        }
        if (start + entry.size > size) {
            error = "entry '" + entry.name + "' runs past the end of the file";
            return false;
        }
        entry.offset = static_cast<uint32_t>(start);
    }
    entries = std::move(found);
    return true;
}

namespace {
void PutU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
} // namespace

bool BuildPakDirectory(const std::vector<PakWriteEntry>& entries, std::string& bytes, std::string& error) {
    std::string out;
    PutU32(out, kPakMagic);
    PutU32(out, kPakVersion);
    uint64_t dataSize = 0;
    for (const PakWriteEntry& entry : entries) {
        if (entry.name.empty() || entry.name.size() > kPakMaxNameLength) {
            error = "name '" + entry.name + "' must be 1 to 255 bytes long";
            return false;
        }
        if (entry.size > static_cast<uint64_t>(INT_MAX)) {
            error = "'" + entry.name + "' is too large for a pack";
            return false;
        }
        // Flags of 0 leave kPakEndFlag clear, so the parser reads on into this entry.
        out += static_cast<char>(0);
        out += static_cast<char>(entry.name.size());
        out += entry.name;
        PutU32(out, static_cast<uint32_t>(entry.size));
        PutU32(out, entry.fileTime.dwLowDateTime);
        PutU32(out, entry.fileTime.dwHighDateTime);
        dataSize += entry.size;
    }
    out += static_cast<char>(kPakEndFlag);
    // By now out holds the whole directory with its end flag, so the sum is the size of the
    // finished pack.
    if (out.size() + dataSize > UINT32_MAX) {
        error = "the files are too large for one pack (4 GB)";
        return false;
    }
    // Scrambling waits until all fields are in place, so each byte is XORed exactly once.
    ScramblePakBytes(out.data(), out.size());
    bytes = std::move(out);
    return true;
}

void ScramblePakBytes(char* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ kPakScrambleByte);
}

bool BuildPak(const std::vector<std::pair<std::string, std::string>>& files, const FILETIME& fileTime,
              std::string& bytes, std::string& error) {
    std::vector<PakWriteEntry> entries;
    for (const auto& [name, data] : files)
        entries.push_back(PakWriteEntry{name, data.size(), fileTime});
    std::string out;
    if (!BuildPakDirectory(entries, out, error)) return false;
    for (const auto& file : files) {
        // A copy is scrambled, since the caller's data is const and must stay readable.
        std::string data = file.second;
        ScramblePakBytes(data.data(), data.size());
        out += data;
    }
    bytes = std::move(out);
    return true;
}
