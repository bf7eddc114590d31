// A DLL of a name no system DLL has, built beside the tests: one that a user could have put next
// to a program.
extern "C" __declspec(dllexport) int rt_planted() { return 1; }
