#pragma once
// The map file "demo-map" in the current folder.

// Opens the map file for reading; false when it cannot be read or is not a
// file on disk.
bool open_map();
// Reads up to one record from the opened file into map: a short file
// replaces only the first bytes of the record, a long one gives its first 118.
void load();
void close_map();

// Writes map back to the map file, which stays the same file with the same
// owner, mode and links; the old contents stay whole until the new ones are
// safely on disk. Whether it could not be opened for writing at all, or was
// opened and then failed to take the record (a full disk, a size limit):
// either way it keeps what it held.
enum class saved { whole, not_opened, not_written };
saved save();
