// Runs geolark-cli and captures what it prints.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace geolark::test {

struct CliResult {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// `arguments` is passed to the shell as written; quote what needs quoting.
inline CliResult RunCli(const std::string& arguments) {
  CliResult r;
  const std::string errFile = std::string(GEOLARK_BUILD_DIR) + "/cli_test_stderr.txt";
  const std::string command = std::string(GEOLARK_CLI) + " " + arguments + " 2>'" + errFile + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
  const int raw = ::pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  if (FILE* f = std::fopen(errFile.c_str(), "rb")) {
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) r.err.append(buf.data(), n);
    std::fclose(f);
  }
  return r;
}

inline std::string DataFile(const std::string& name) {
  return std::string(GEOLARK_TEST_DATA) + "/" + name;
}

}  // namespace geolark::test
