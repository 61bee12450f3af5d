#pragma once
// How deep a sheet's TOML nests, told before the TOML parser sees it: the
// parser recurses once a level, so a few kilobytes of dotted keys
// ("a.a.a....b = 1") or of table headers would overflow the stack.
#include <cstddef>
#include <string_view>

namespace gpmap {

// More than any sheet needs (its keys are all at the top level), far less
// than the parser's stack allows.
inline constexpr int max_sheet_nesting = 16;

struct nesting_fault {
    std::size_t line = 0, column = 0;  // where the limit is passed, counted from 1
    explicit operator bool() const { return line != 0; }
};

// Where the text first nests tables or arrays more than limit deep: a dotted
// key or table header counts a level a part, an inline table or array one
// more, and dots and brackets inside strings and comments none. Text that is
// not TOML is still scanned to its end, never less deep than the parser
// would take it.
nesting_fault first_too_deep(std::string_view text, int limit = max_sheet_nesting);

}  // namespace gpmap
