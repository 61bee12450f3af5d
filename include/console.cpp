#include "console.h"

#include <cstdlib>

#include "output.h"
#include "terminal.h"
#include "window.h"

namespace con {

void set_program_name(const char* name);  // input.cpp: names the program in its messages

void init(const char* program_name) {
    set_program_name(program_name);
    term::init(program_name);
    win::make_room(program_name);
}

void exit(int status) {
    term::restore();  // the screen's last output with it
    std::exit(status);
}

}  // namespace con
