// The floor for a report on raw scores: a program that does only what no report can skip.
// It reads a file of `status,score` lines (a header first) whole, parses both columns with
// std::from_chars, sorts each group's scores and prints the two counts and the area by one
// merge. No checks, no questions, no report: `dalvira --report --scores` on the same file is
// timed beside it by bench/scores_bench.sh.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: scores_floor FILE\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    // Left uninitialised: the read fills it.
    std::unique_ptr<char[]> bytes(new char[size]);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, bytes.get() + got, size - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);

    std::vector<double> normal, abnormal;
    normal.reserve(got / 12);
    abnormal.reserve(got / 12);
    const char* p = bytes.get();
    const char* end = p + got;
    while (p < end && *p != '\n')
        ++p; // the header
    while (p < end) {
        ++p;
        if (p >= end) break;
        int status = 0;
        double score = 0;
        auto [afterStatus, e1] = std::from_chars(p, end, status);
        if (afterStatus >= end) break;
        auto [afterScore, e2] = std::from_chars(afterStatus + 1, end, score);
        if (e1 == std::errc() && e2 == std::errc()) (status ? abnormal : normal).push_back(score);
        p = afterScore;
        while (p < end && *p != '\n')
            ++p;
    }
    std::sort(normal.begin(), normal.end());
    std::sort(abnormal.begin(), abnormal.end());

    // Twice the Mann-Whitney U by one merge, ties counting one half.
    std::int64_t twiceU = 0;
    std::size_t below = 0, atOrBelow = 0;
    for (double a : abnormal) {
        while (below < normal.size() && normal[below] < a)
            ++below;
        atOrBelow = std::max(atOrBelow, below);
        while (atOrBelow < normal.size() && normal[atOrBelow] <= a)
            ++atOrBelow;
        twiceU += static_cast<std::int64_t>(below + atOrBelow);
    }
    const double area =
        normal.empty() || abnormal.empty()
            ? 0.0
            : static_cast<double>(twiceU) /
                  (2.0 * static_cast<double>(normal.size()) * static_cast<double>(abnormal.size()));
    std::printf("%zu %zu %.4f\n", normal.size(), abnormal.size(), area);
    return 0;
}
