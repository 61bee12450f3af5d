// The same program linked with PROJ, as gridpin-map is: one call keeps the
// library among those the loader brings in at every start.
#include <proj.h>

int main() { return proj_info().major > 0 ? 0 : 1; }
