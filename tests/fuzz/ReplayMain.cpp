// Runs a fuzz target's LLVMFuzzerTestOneInput once on every file named or found in the folders
// named (sorted, not recursive): the corpus replay of the normal build. A crash or a broken
// property aborts the process, which fails the test. "--skip NAME" leaves out the files of that
// name found in the folders (inputs whose mend is still pending).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

int main(int argc, char **argv)
{
    namespace fs = std::filesystem;
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<fs::path> inputs;
    std::vector<std::string> skipped;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--skip" && i + 1 < argc) {
            skipped.push_back(argv[++i]);
            continue;
        }
        const fs::path arg(argv[i]);
        if (fs::is_directory(arg)) {
            for (const auto &entry : fs::directory_iterator(arg)) {
                if (!entry.is_regular_file())
                    continue;
                if (std::find(skipped.begin(), skipped.end(), entry.path().filename()) != skipped.end())
                    std::printf("left out (mend pending): %s\n", entry.path().filename().c_str());
                else
                    inputs.push_back(entry.path());
            }
        } else {
            inputs.push_back(arg);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "no input files\n");
        return 1;
    }
    for (const fs::path &input : inputs) {
        std::ifstream in(input, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 1;
        }
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::printf("%s\n", input.filename().c_str());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return 0;
}
