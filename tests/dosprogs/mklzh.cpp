// mklzh OUT.lzh NAME FILE [NAME FILE ...] — a stored LHA archive for tests (names as given,
// contents from the host files).
#include <fstream>
#include <iostream>
#include <sstream>

#include "lzh_writer.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc % 2 != 0) {
        std::cerr << "usage: mklzh OUT.lzh NAME FILE [NAME FILE ...]\n";
        return 2;
    }
    std::vector<testsupport::LzhMember> members;
    for (int i = 2; i + 1 < argc; i += 2) {
        std::ifstream in(argv[i + 1], std::ios::binary);
        if (!in) {
            std::cerr << "mklzh: cannot read " << argv[i + 1] << "\n";
            return 1;
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        members.push_back({argv[i], ss.str()});
    }
    return testsupport::writeLzh(argv[1], members) ? 0 : 1;
}
