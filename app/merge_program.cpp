// "Twee posten samenvoegen": the merge window of two stations as a program
// of its own, for Windows, where a volunteer starts it from the unpacked
// folder by its name or by dropping C's finish.txt on it. Its arguments are
// those that follow tavrel --samenvoegen.

#include "app/merge_main.h"

int main(int argc, char* argv[]) { return tavrel::RunMerge(argc, argv, 1); }
