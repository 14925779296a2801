// Reads one file with Coin's SoDB::readAll and exits: the reference side of
// read-vs-coin.sh. Prints the seconds spent in readAll.
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/nodes/SoSeparator.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    SoDB::init();
    SoInput input;
    if (!input.openFile(argv[1])) return 1;
    const auto start = std::chrono::steady_clock::now();
    SoSeparator* root = SoDB::readAll(&input);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.4f\n", seconds);
    if (!root) return 1;
    root->ref();
    root->unref();
    return 0;
}
