/* The floor for start time and memory: a C program that writes the first
   screen of gridpin3demo (its title's first box) in one write and ends. */
#include <unistd.h>

static const char screen[] =
    "\033[H\033[2J\033[?25l\033[10;33H\342\225\224\342\225\220\342\225\220\342\225\220\342\225\220\342\225\220\342\225\220\342\225\220\342\225\220\342\225\220\342\225\220\342\225\220\342\225\220\342\225\220\342\225\227\n"
    "\033[32C\342\225\221             \342\225\221\n"
    "\033[32C\342\225\232\342\225\220\342\225\220\342\225\220\342\225\220\342\225\220\342\225\220\342\225\220\342\225\220\342\225\220\342\225\220\342\225\220\342\225\220\342\225\220\342\225\235\033[11;35H  \033[1m\033[5mGRIDPIN\033[0m  \n";

int main(void) {
    return write(1, screen, sizeof screen - 1) == (ssize_t)(sizeof screen - 1) ? 0 : 1;
}
