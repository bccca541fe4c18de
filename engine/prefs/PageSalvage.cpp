#include "engine/prefs/PageSalvage.h"
#include "engine/core/Compat.h"

#include <bit>
#include <fstream>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Engine {
namespace {

namespace fs = std::filesystem;

// SQLite's file format, as far as a store file uses it: a 100-byte file header, then pages
// of one size (a power of two from 512 to 65536) with no reserved bytes at their ends.
constexpr size_t FileHeaderSize = 100;
constexpr size_t MinPageSize = 512;
constexpr size_t MaxPageSize = 65536;
constexpr uint8_t IndexInterior = 0x02;
constexpr uint8_t TableInterior = 0x05;
constexpr uint8_t IndexLeaf = 0x0a;
constexpr uint8_t TableLeaf = 0x0d;
constexpr size_t WalHeaderSize = 32;
constexpr size_t WalFrameHeaderSize = 24;
constexpr uint32_t WalMagicLittleEndian = 0x377f0682;  // the low bit picks the checksums' byte order
// A store holds kilobytes; a damaged file is read up to this size.
constexpr uintmax_t MaxFileBytes = uintmax_t{64} << 20;

using Byte = unsigned char;

uint32_t Be16(const Byte* at) { return uint32_t{at[0]} << 8 | at[1]; }
uint32_t Be32(const Byte* at) { return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3]; }
uint32_t Le32(const Byte* at) { return uint32_t{at[3]} << 24 | uint32_t{at[2]} << 16 | uint32_t{at[1]} << 8 | at[0]; }

std::string ReadFile(const fs::path& path) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec || size == 0) return {};
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<size_t>(std::min(size, MaxFileBytes)), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

bool IsPageSize(size_t size) { return size >= MinPageSize && size <= MaxPageSize && std::has_single_bit(size); }

// SQLite's variable-length integer (1 to 9 bytes, big-endian, 7 bits a byte but the ninth's 8).
std::optional<uint64_t> ReadVarint(const Byte*& at, const Byte* end) {
    uint64_t value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= end) return std::nullopt;
        const Byte byte = *at++;
        if (i == 8) return value << 8 | byte;
        value = value << 7 | (byte & 0x7f);
        if ((byte & 0x80) == 0) return value;
    }
    return std::nullopt;
}

// The committed pages of a write-ahead log: each page's latest frame up to the last commit.
struct WalPages {
    size_t PageSize = 0;  // 0: no valid log
    uint32_t DatabasePages = 0;  // the database's size after the last commit; 0 when none
    std::unordered_map<uint32_t, size_t> Frames;  // page number -> offset of its bytes in the log
};

void WalChecksum(const Byte* data, size_t bytes, bool bigEndian, uint32_t& s0, uint32_t& s1) {
    for (size_t i = 0; i + 8 <= bytes; i += 8) {
        s0 += (bigEndian ? Be32(data + i) : Le32(data + i)) + s1;
        s1 += (bigEndian ? Be32(data + i + 4) : Le32(data + i + 4)) + s0;
    }
}

// Frames count while their salts match the header's and their checksums chain; a log whose
// own header fails its checksum holds nothing SQLite would read either.
WalPages ReadWal(const std::string& log) {
    WalPages wal;
    if (log.size() < WalHeaderSize) return wal;
    const auto* data = reinterpret_cast<const Byte*>(log.data());
    const uint32_t magic = Be32(data);
    if ((magic & ~1u) != WalMagicLittleEndian) return wal;
    const bool bigEndian = (magic & 1) != 0;
    const size_t pageSize = Be32(data + 8);
    if (!IsPageSize(pageSize)) return wal;
    uint32_t s0 = 0, s1 = 0;
    WalChecksum(data, 24, bigEndian, s0, s1);
    if (s0 != Be32(data + 24) || s1 != Be32(data + 28)) return wal;
    wal.PageSize = pageSize;

    std::unordered_map<uint32_t, size_t> uncommitted;
    for (size_t at = WalHeaderSize; at + WalFrameHeaderSize + pageSize <= log.size();
         at += WalFrameHeaderSize + pageSize) {
        const Byte* frame = data + at;
        if (Be32(frame + 8) != Be32(data + 16) || Be32(frame + 12) != Be32(data + 20)) break;
        WalChecksum(frame, 8, bigEndian, s0, s1);
        WalChecksum(frame + WalFrameHeaderSize, pageSize, bigEndian, s0, s1);
        if (s0 != Be32(frame + 16) || s1 != Be32(frame + 20)) break;
        const uint32_t page = Be32(frame);
        if (page == 0) break;
        uncommitted[page] = at + WalFrameHeaderSize;
        if (const uint32_t commitSize = Be32(frame + 4); commitSize != 0) {
            for (const auto& [number, offset] : uncommitted) wal.Frames[number] = offset;
            uncommitted.clear();
            wal.DatabasePages = commitSize;
        }
    }
    return wal;
}

// The pages of the store: the log's committed frames over the main file's pages.
class PageSource {
public:
    PageSource(std::string main, std::string log, WalPages wal, size_t pageSize)
        : _main(std::move(main)), _log(std::move(log)), _wal(std::move(wal)), _pageSize(pageSize) {
        _count = _wal.DatabasePages != 0 ? _wal.DatabasePages : static_cast<uint32_t>(_main.size() / _pageSize);
    }
    [[nodiscard]] uint32_t Count() const { return _count; }
    [[nodiscard]] size_t Size() const { return _pageSize; }
    // Page `number` (from 1), or none beyond the store.
    [[nodiscard]] const Byte* Page(uint32_t number) const {
        if (number == 0 || number > _count) return nullptr;
        if (const auto it = _wal.Frames.find(number); it != _wal.Frames.end())
            return reinterpret_cast<const Byte*>(_log.data()) + it->second;
        const size_t start = (number - 1) * _pageSize;
        if (start + _pageSize > _main.size()) return nullptr;
        return reinterpret_cast<const Byte*>(_main.data()) + start;
    }

private:
    std::string _main;
    std::string _log;
    WalPages _wal;
    size_t _pageSize;
    uint32_t _count = 0;
};

// Where a b-tree page's header starts: after the file header on page 1.
size_t BtreeHeaderAt(uint32_t page) { return page == 1 ? FileHeaderSize : 0; }

bool IsInterior(uint8_t type) { return type == IndexInterior || type == TableInterior; }

// A b-tree page with at least one cell, whose cell pointers all lie in its content area.
bool LooksLikeBtreePage(const Byte* page, size_t pageSize, size_t header) {
    if (header + 12 > pageSize) return false;
    const uint8_t type = page[header];
    if (type != IndexInterior && type != TableInterior && type != IndexLeaf && type != TableLeaf) return false;
    const uint32_t cells = Be16(page + header + 3);
    const uint32_t contentField = Be16(page + header + 5);
    const size_t content = contentField == 0 ? 65536 : contentField;
    const size_t pointers = header + (IsInterior(type) ? 12 : 8);
    if (cells == 0 || pointers + 2 * size_t{cells} > content || content > pageSize) return false;
    for (uint32_t i = 0; i < cells; ++i) {
        const size_t cell = Be16(page + pointers + 2 * size_t{i});
        if (cell < content || cell >= pageSize) return false;
    }
    return true;
}

// The page size under which most of the file's pages read as b-tree pages: a wrong size puts
// page starts mid-page, or, when larger, sees fewer pages. On a tie the header's value wins.
size_t DetectPageSize(const std::string& main) {
    const auto* data = reinterpret_cast<const Byte*>(main.data());
    size_t declared = main.size() >= FileHeaderSize ? Be16(data + 16) : 0;
    if (declared == 1) declared = 65536;
    size_t best = 0, bestScore = 0;
    for (size_t size = MinPageSize; size <= MaxPageSize; size *= 2) {
        size_t score = 0;
        for (size_t start = 0, number = 1; start + size <= main.size(); start += size, ++number)
            if (LooksLikeBtreePage(data + start, size, BtreeHeaderAt(static_cast<uint32_t>(number)))) ++score;
        if (score > bestScore || (score == bestScore && score > 0 && size == declared)) {
            best = size;
            bestScore = score;
        }
    }
    return best;
}

// The free pages the header lists, when the list reads back whole (its trunk chain in range and
// as long as the header says); otherwise none, so that no page is skipped on a guess.
std::vector<bool> FreePages(const PageSource& pages) {
    std::vector<bool> free(size_t{pages.Count()} + 1, false);
    const Byte* first = pages.Page(1);
    if (!first) return free;
    const uint32_t expected = Be32(first + 36);
    uint32_t found = 0;
    const size_t perTrunk = pages.Size() / 4 - 2;
    for (uint32_t trunk = Be32(first + 32); trunk != 0;) {
        const Byte* page = pages.Page(trunk);
        if (!page || free[trunk] || found >= expected) return std::vector<bool>(free.size(), false);
        free[trunk] = true;
        ++found;
        const uint32_t leaves = Be32(page + 4);
        if (leaves > perTrunk) return std::vector<bool>(free.size(), false);
        for (uint32_t i = 0; i < leaves; ++i) {
            const uint32_t leaf = Be32(page + 8 + 4 * size_t{i});
            if (leaf == 0 || leaf > pages.Count() || free[leaf]) return std::vector<bool>(free.size(), false);
            free[leaf] = true;
            ++found;
        }
        trunk = Be32(page);
    }
    if (found != expected) return std::vector<bool>(free.size(), false);
    return free;
}

// The columns of one record (SQLite's record format); none when it does not read cleanly.
std::optional<StoredRow> DecodeRecord(const std::string& record) {
    const auto* at = reinterpret_cast<const Byte*>(record.data());
    const Byte* const end = at + record.size();
    const Byte* const start = at;
    const auto headerSize = ReadVarint(at, end);
    if (!headerSize || *headerSize > record.size() || start + *headerSize < at) return std::nullopt;
    const Byte* const headerEnd = start + *headerSize;
    std::vector<uint64_t> types;
    while (at < headerEnd) {
        const auto type = ReadVarint(at, headerEnd);
        if (!type) return std::nullopt;
        types.push_back(*type);
    }
    if (types.size() < 2) return std::nullopt;  // a row has at least its key and kind

    StoredRow row;
    const Byte* body = headerEnd;
    for (size_t column = 0; column < types.size() && column < row.size(); ++column) {
        const uint64_t type = types[column];
        StoredColumn& value = row[column];
        static constexpr size_t IntegerBytes[] = {0, 1, 2, 3, 4, 6, 8};
        if (type == 0) continue;
        if (type <= 6) {
            const size_t bytes = IntegerBytes[type];
            if (static_cast<size_t>(end - body) < bytes) return std::nullopt;
            uint64_t bits = 0;
            for (size_t i = 0; i < bytes; ++i) bits = bits << 8 | body[i];
            const unsigned shift = static_cast<unsigned>(64 - 8 * bytes);  // sign extension
            value.Kind = StoredColumn::Type::Integer;
            value.Integer = static_cast<int64_t>(bits << shift) >> shift;
            body += bytes;
        } else if (type == 7) {
            if (end - body < 8) return std::nullopt;
            uint64_t bits = 0;
            for (size_t i = 0; i < 8; ++i) bits = bits << 8 | body[i];
            value.Kind = StoredColumn::Type::Real;
            value.Real = Engine::BitCast<double>(bits);
            body += 8;
        } else if (type == 8 || type == 9) {
            value.Kind = StoredColumn::Type::Integer;
            value.Integer = type == 9 ? 1 : 0;
        } else if (type >= 12) {
            const uint64_t bytes = (type - 12) / 2;
            if (static_cast<uint64_t>(end - body) < bytes) return std::nullopt;
            value.Kind = type % 2 == 0 ? StoredColumn::Type::Blob : StoredColumn::Type::Text;
            value.Bytes.assign(reinterpret_cast<const char*>(body), static_cast<size_t>(bytes));
            body += bytes;
        } else {
            return std::nullopt;  // 10 and 11 are reserved
        }
    }
    return row;
}

// The payload of the cell at `cell` of an index page: its local part and the overflow chain.
std::optional<std::string> ReadIndexPayload(const PageSource& pages, const Byte* page, size_t cell, bool interior) {
    const size_t usable = pages.Size();
    const Byte* at = page + cell + (interior ? 4 : 0);  // an interior cell starts with its left child
    const Byte* const end = page + usable;
    if (at >= end) return std::nullopt;
    const auto payload = ReadVarint(at, end);
    if (!payload || *payload > MaxFileBytes) return std::nullopt;
    // How much of the payload the page holds itself, as SQLite computes it for index b-trees.
    const size_t maxLocal = (usable - 12) * 64 / 255 - 23;
    const size_t minLocal = (usable - 12) * 32 / 255 - 23;
    size_t local = static_cast<size_t>(*payload);
    if (local > maxLocal) {
        const size_t spill = minLocal + (static_cast<size_t>(*payload) - minLocal) % (usable - 4);
        local = spill <= maxLocal ? spill : minLocal;
    }
    if (static_cast<size_t>(end - at) < local) return std::nullopt;
    std::string bytes(reinterpret_cast<const char*>(at), local);
    if (local == *payload) return bytes;

    if (static_cast<size_t>(end - at) < local + 4) return std::nullopt;
    uint32_t next = Be32(at + local);
    for (uint32_t hops = 0; bytes.size() < *payload; ++hops) {
        const Byte* overflow = pages.Page(next);
        if (!overflow || hops >= pages.Count()) return std::nullopt;
        const size_t take = std::min(usable - 4, static_cast<size_t>(*payload) - bytes.size());
        bytes.append(reinterpret_cast<const char*>(overflow + 4), take);
        next = Be32(overflow);
    }
    return bytes;
}

}  // namespace

std::vector<StoredRow> ReadRowsFromPages(const fs::path& file, const fs::path& wal) {
    std::vector<StoredRow> rows;
    std::string main = ReadFile(file);
    std::string log = ReadFile(wal);
    WalPages walPages = ReadWal(log);
    // The log's page size is checksummed; the file's is found from the pages themselves.
    const size_t pageSize = walPages.PageSize != 0 ? walPages.PageSize : DetectPageSize(main);
    if (pageSize == 0) return rows;
    const PageSource pages(std::move(main), std::move(log), std::move(walPages), pageSize);
    const std::vector<bool> free = FreePages(pages);

    for (uint32_t number = 1; number <= pages.Count(); ++number) {
        const Byte* page = pages.Page(number);
        const size_t header = BtreeHeaderAt(number);
        if (!page || free[number] || !LooksLikeBtreePage(page, pageSize, header)) continue;
        const uint8_t type = page[header];
        if (type != IndexLeaf && type != IndexInterior) continue;  // the schema's table, not ours
        const bool interior = type == IndexInterior;
        const size_t pointers = header + (interior ? 12 : 8);
        for (uint32_t i = 0, cells = Be16(page + header + 3); i < cells; ++i) {
            const auto payload = ReadIndexPayload(pages, page, Be16(page + pointers + 2 * size_t{i}), interior);
            if (!payload) continue;
            if (auto row = DecodeRecord(*payload)) rows.push_back(std::move(*row));
        }
    }
    return rows;
}

}  // namespace Engine
