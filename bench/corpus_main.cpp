// make_corpus [short|long] LINES OUTFILE: writes a benchmark corpus, so that
// other tools can be timed on the same bytes. Without a shape it is the
// realistic corpus of corpus.h; short and long are the records of records.h.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "corpus.h"
#include "records.h"

int main(int argc, char** argv)
{
    const std::string shape = argc == 4 ? argv[1] : "";
    const char* count = argv[argc - 2];
    char* end = nullptr;
    const unsigned long long lines = argc >= 3 ? std::strtoull(count, &end, 10) : 0;
    if ((argc != 3 && argc != 4) || (argc == 4 && shape != "short" && shape != "long") || end == count ||
        *end != '\0') {
        std::fprintf(stderr, "usage: make_corpus [short|long] LINES OUTFILE\n");
        return 2;
    }
    using hemlet::bench::RecordShape;
    const std::string corpus =
        shape.empty() ? hemlet::bench::makeCorpus(lines)
                      : hemlet::bench::makeRecords(shape == "short" ? RecordShape::Short : RecordShape::Long, lines);
    const char* path = argv[argc - 1];
    std::FILE* file = std::fopen(path, "wb");
    if (!file || std::fwrite(corpus.data(), 1, corpus.size(), file) != corpus.size() || std::fclose(file) != 0) {
        std::perror(path);
        return 1;
    }
    return 0;
}
