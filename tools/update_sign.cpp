// The maintainers' signing tool for releases (not part of the program).
//
//   tessmar-update-sign keygen SECRET-KEY-FILE
//       makes a key pair, writes the secret key (mode 0600, never overwritten)
//       and prints the public key for TESSMAR_UPDATER_PUBLIC_KEY.
//   tessmar-update-sign sign SECRET-KEY-FILE VERSION PLATFORM PROGRAM-FILE
//       prints the manifest entry of PROGRAM-FILE for PLATFORM ("linux-x86_64")
//       without its "url": {"size": ..., "signature": "..."}.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "infra/fs/read_file.hpp"
#include "infra/updater/manifest.hpp"
#include "infra/updater/signature.hpp"
#include "infra/updater/version.hpp"

namespace {

using namespace tessmar::infra;

int usage() {
  std::fputs(
      "usage: tessmar-update-sign keygen SECRET-KEY-FILE\n"
      "       tessmar-update-sign sign SECRET-KEY-FILE VERSION PLATFORM PROGRAM-FILE\n",
      stderr);
  return 2;
}

int failed(std::string_view what) {
  std::fprintf(stderr, "tessmar-update-sign: %.*s\n", static_cast<int>(what.size()), what.data());
  return 1;
}

int keygen(const char* path) {
  auto pair = updater::generate_key_pair();
  int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return failed(std::string("cannot create ") + path + ": " + std::strerror(errno));
  std::string line = pair.secret_key + "\n";
  bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok) return failed(std::string("cannot write ") + path);
  std::printf("%s\n", pair.public_key.c_str());
  return 0;
}

int sign(const char* key_path, std::string_view version, std::string_view platform, const char* program) {
  if (auto v = updater::parse_version(version); !v) return failed(v.error());
  auto key = fs::read_file(key_path, 4096);
  if (!key) return failed(key.error().text);
  while (!key->empty() && (key->back() == '\n' || key->back() == '\r')) key->pop_back();
  auto file = fs::read_file(program, updater::kMaxUpdateBytes);
  if (!file) return failed(file.error().text);
  auto signature = updater::sign_update(*key, {version, platform}, *file);
  if (!signature) return failed(signature.error());
  nlohmann::ordered_json entry = {{"size", file->size()}, {"signature", *signature}};
  std::printf("%s\n", entry.dump(2).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "keygen") return keygen(argv[2]);
  if (argc == 6 && std::string_view(argv[1]) == "sign") return sign(argv[2], argv[3], argv[4], argv[5]);
  return usage();
}
