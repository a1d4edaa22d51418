// Copies the front end's seed corpus (tests' inputs and bench programs, kept in
// tests/fuzz/seeds/frontend) into the folder given.
#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(FRONTEND_SEEDS, ec))
    fs::copy_file(entry.path(), fs::path(argv[1]) / ("seed-" + entry.path().filename().string()),
                  fs::copy_options::skip_existing, ec);
  return ec ? 1 : 0;
}
