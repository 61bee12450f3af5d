#pragma once
// Text files as the PC stored them: "\n" is CR LF on disk, and a Ctrl-Z
// (0x1a) ends a file for its reader.
#include <cstddef>

namespace con {

struct FILE;

// Modes "r" (read) and "a" (append, creating the file). Null when the file
// cannot be opened.
FILE* fopen(const char* name, const char* mode);

// Reading: each CR is dropped wherever it stands, and 0x1a ends the file.
int fgetc(FILE* f);  // -1 at the end
// Up to size - 1 characters, through the next "\n"; null at the end.
char* fgets(char* buf, int size, FILE* f);

// Appending: what is written reaches the file when it is closed, in one
// write, so that a record is stored whole or not at all.
void fprintf(FILE* f, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// 0 when everything written is stored and flushed to disk; otherwise -1,
// and what of it reached the file is taken back unless another program has
// appended after it since.
int fclose(FILE* f);

}  // namespace con
