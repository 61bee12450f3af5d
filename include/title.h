#pragma once
// The title screen both programs open with: the product name, the credit
// line and the version line, each in its box, each followed by a pause.
void title(const char* version_line, unsigned first_pause, unsigned last_pause);
