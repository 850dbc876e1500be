// The main of the benchmarks that register themselves statically and paint or build widgets.
#include "bench/common/qtmain.h"

int main(int argc, char** argv) {
    return wachstum::qtMain(argc, argv, [] {});
}
