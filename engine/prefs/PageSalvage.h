#pragma once
// Reads the rows of the preference store's one table straight from the pages of a damaged
// store file, without SQLite, for the damage that keeps SQLite from opening the file at all: a
// damaged file header (its first 16 bytes, the page size, the page count), a damaged b-tree
// header of the first page, a damaged root or interior page. The table is a WITHOUT ROWID
// table, so it is the file's only index b-tree: every index page of the file holds its rows,
// interior pages as well as leaves, and each page is read on its own. The page size is the one
// under which most pages read as b-tree pages; free pages (listed by the header) are skipped,
// long values are followed into their overflow pages, and the committed frames of a
// write-ahead log beside the file replace the pages they hold. A page that does not read
// cleanly is skipped, so only the rows on damaged pages are lost.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Engine {

// One column of a row as SQLite's record format stores it.
struct StoredColumn {
    enum class Type : uint8_t { Null, Integer, Real, Text, Blob };
    Type Kind = Type::Null;
    int64_t Integer = 0;
    double Real = 0.0;
    std::string Bytes;  // text or blob
};

// A row of the store's table: key, kind, ivalue, fvalue, svalue.
using StoredRow = std::array<StoredColumn, 5>;

// The rows found in `file` (and `wal`, when it exists and is valid), in page order; none when
// the file cannot be read. A key may appear twice only on a damaged file.
std::vector<StoredRow> ReadRowsFromPages(const std::filesystem::path& file, const std::filesystem::path& wal);

}  // namespace Engine
