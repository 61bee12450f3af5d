#pragma once
// The map file "demo-map" in the current folder.

// Opens the map file for reading; false when it cannot be read.
bool open_map();
// Reads up to one record from the opened file into map: a short file
// replaces only the first bytes of the record, a long one gives its first 118.
void load();
void close_map();

// Writes map back to the map file. The old file stays whole until the new
// one is safely on disk; false when it cannot be written.
bool save();
