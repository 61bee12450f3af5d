#include "lineedit.h"

#include <cstring>

#include "output.h"

namespace edit {
namespace {

constexpr int columns = 80, rows = 25;

// The screen cell of the text's character i (or of the cursor after it):
// the text runs on across rows as the terminal wraps it.
out::position cell(const line& l, std::size_t i) {
    int n = l.col - 1 + static_cast<int>(i);
    return {n % columns + 1, l.row + n / columns};
}

void go(const line& l, std::size_t i) {
    out::position p = cell(l, i);
    out::position now = out::cursor();
    if (now.col != p.col || now.row != p.row) out::move_to(p.col, p.row);
}

// The cells of characters from up to to: the text's, blanks past its end.
// Each row's part is put on its row, so that a window wider than the screen,
// which does not wrap at column 80, shows the same.
void show(const line& l, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to;) {
        std::size_t n = static_cast<std::size_t>(columns - cell(l, i).col + 1);
        if (n > to - i) n = to - i;
        go(l, i);
        std::size_t shown = i < l.len ? (l.len - i < n ? l.len - i : n) : 0;
        out::glyphs(reinterpret_cast<const char*>(l.text + i), shown);
        for (std::size_t k = shown; k < n; ++k) out::raw(" ", 1);
        i += n;
    }
}

// Redraws the text from i on, blanks the cells of `gone` characters that
// were after it, and puts the cursor back.
void redraw(line& l, std::size_t i, std::size_t gone) {
    show(l, i, l.len + gone);
    go(l, l.cur);
}

void remove(line& l, std::size_t from, std::size_t to) {
    std::memmove(l.text + from, l.text + to, l.len - to);
    l.len -= to - from;
    l.cur = from;
    redraw(l, from, to - from);
}

}  // namespace

void start(line& l, std::size_t width) {
    out::position p = out::cursor();
    if (p.col > columns) {  // the prompt filled its row: the text starts on the next
        p.col = 1;
        if (p.row < rows) ++p.row;
    }
    l.col = p.col;
    l.row = p.row;
    l.len = l.cur = 0;
    // The cursor after the last character must still be on the screen, or
    // the terminal would scroll the prompt away under the text.
    std::size_t room = static_cast<std::size_t>((rows - p.row + 1) * columns - p.col);
    if (width > most) width = most;
    l.width = width < room ? width : room;
}

void insert(line& l, unsigned char c) {
    if (l.len == l.width) {
        out::bell();
        return;
    }
    std::memmove(l.text + l.cur + 1, l.text + l.cur, l.len - l.cur);
    l.text[l.cur] = c;
    ++l.len;
    if (++l.cur == l.len) {
        show(l, l.cur - 1, l.cur);
    } else {
        redraw(l, l.cur - 1, 0);
    }
}

void erase_before(line& l) {
    if (l.cur > 0) remove(l, l.cur - 1, l.cur);
}

void erase_at(line& l) {
    if (l.cur < l.len) remove(l, l.cur, l.cur + 1);
}

void erase_all(line& l) {
    std::size_t gone = l.len;
    l.len = l.cur = 0;
    redraw(l, 0, gone);
}

void erase_word(line& l) {
    std::size_t i = l.cur;
    while (i > 0 && l.text[i - 1] == ' ') --i;
    while (i > 0 && l.text[i - 1] != ' ') --i;
    if (i < l.cur) remove(l, i, l.cur);
}

void left(line& l) {
    if (l.cur > 0) go(l, --l.cur);
}

void right(line& l) {
    if (l.cur < l.len) go(l, ++l.cur);
}

void home(line& l) {
    l.cur = 0;
    go(l, 0);
}

void end(line& l) {
    l.cur = l.len;
    go(l, l.len);
}

void finish(line& l) {
    // The row of the last character, whether the cursor stands after it
    // (perhaps waiting to wrap) or somewhere before.
    int last = l.len > 0 ? cell(l, l.len - 1).row : l.row;
    out::position now = out::cursor();
    if (now.row != last) out::move_to(1, last);
    out::raw("\n", 1);
}

}  // namespace edit
