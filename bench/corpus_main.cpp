// make_corpus LINES OUTFILE: writes the benchmark corpus, so that other tools can be timed on the same bytes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "corpus.h"

int main(int argc, char** argv)
{
    char* end = nullptr;
    const unsigned long long lines = argc == 3 ? std::strtoull(argv[1], &end, 10) : 0;
    if (argc != 3 || end == argv[1] || *end != '\0') {
        std::fprintf(stderr, "usage: make_corpus LINES OUTFILE\n");
        return 2;
    }
    const std::string corpus = hemlet::bench::makeCorpus(lines);
    std::FILE* file = std::fopen(argv[2], "wb");
    if (!file || std::fwrite(corpus.data(), 1, corpus.size(), file) != corpus.size() || std::fclose(file) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
