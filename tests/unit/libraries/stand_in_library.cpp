// A shared library with none of the functions the program looks for.
extern "C" int orvik_stand_in_library() { return 0; }
