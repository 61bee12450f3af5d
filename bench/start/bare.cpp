// A C++ program that does nothing: the yardstick for what loading PROJ adds
// to every start of gridpin-map.
int main() { return 0; }
