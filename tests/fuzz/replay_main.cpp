// Replays a fuzz target's corpus once, without libFuzzer: each file named
// on the command line, or found in a folder named there, goes through the
// target as libFuzzer would hand it over. Used by builds without libFuzzer
// (gcc, the Windows build) to keep the seeds and past findings passing.
// A target that traps or crashes ends the program; a clean run prints how
// many inputs it replayed and exits with 0.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
#ifdef QZ_FUZZ_HAS_INITIALIZE
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
#endif

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Inputs(const std::vector<std::string>& arguments) {
  std::vector<fs::path> inputs;
  for (const std::string& argument : arguments) {
    fs::path path(std::u8string(argument.begin(), argument.end()));
    if (fs::is_directory(path)) {
      for (const auto& entry : fs::recursive_directory_iterator(path))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    } else {
      inputs.push_back(path);
    }
  }
  return inputs;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef QZ_FUZZ_HAS_INITIALIZE
  LLVMFuzzerInitialize(&argc, &argv);
#endif
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--", 0) != 0) arguments.emplace_back(argv[i]);
#ifdef QZ_FUZZ_CORPUS
  if (arguments.empty()) arguments.emplace_back(QZ_FUZZ_CORPUS);
#endif
  std::vector<fs::path> inputs = Inputs(arguments);
  if (inputs.empty()) {
    std::fprintf(stderr, "no inputs to replay\n");
    return 2;
  }
  for (const fs::path& input : inputs) {
    std::ifstream in(input, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", input.string().c_str());
      return 2;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("[==========] %zu inputs replayed\n", inputs.size());
  return 0;
}
