// make-tree DIR FILES TOTAL_BYTES BIG_FILE_BYTES SEED
// Writes a deterministic tree: FILES files spread over nested folders (about 50 per folder),
// sizes drawn from the seed so that all but the big file share TOTAL_BYTES - BIG_FILE_BYTES.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: make-tree DIR FILES TOTAL_BYTES BIG_FILE_BYTES SEED\n");
        return 64;
    }
    const std::string root = argv[1];
    const std::uint64_t files = std::stoull(argv[2]);
    const std::uint64_t total = std::stoull(argv[3]);
    const std::uint64_t big = std::stoull(argv[4]);
    std::mt19937_64 random(std::stoull(argv[5]));
    ::mkdir(root.c_str(), 0755);
    const std::uint64_t rest = total > big ? total - big : 0;
    const std::uint64_t mean = files > 1 ? rest / (files - 1) : 0;
    std::exponential_distribution<double> sizes(mean > 0 ? 1.0 / static_cast<double>(mean) : 1.0);
    const std::size_t chunk = 1 << 20;
    std::vector<char> buffer(chunk + 4096);
    for (auto& c : buffer) c = static_cast<char>(random());
    for (std::uint64_t i = 0; i < files; ++i) {
        const std::string folder = root + "/d" + std::to_string(i / 2500) + "/e" + std::to_string(i / 50 % 50);
        ::mkdir((root + "/d" + std::to_string(i / 2500)).c_str(), 0755);
        ::mkdir(folder.c_str(), 0755);
        std::uint64_t size = i == 0 && big > 0 ? big : static_cast<std::uint64_t>(sizes(random));
        FILE* f = std::fopen((folder + "/file" + std::to_string(i) + ".dat").c_str(), "wb");
        if (!f) return 1;
        while (size > 0) {
            // A varying offset keeps files from being identical copies of each other.
            const std::size_t n = size < chunk ? static_cast<std::size_t>(size) : chunk;
            std::fwrite(buffer.data() + random() % 4096, 1, n, f);
            size -= n;
        }
        std::fclose(f);
    }
    return 0;
}
