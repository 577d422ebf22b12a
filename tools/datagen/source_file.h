// The text files under data/: one statement a line, words separated by
// blanks, "#" starts a comment. Errors name the file and the line.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelk::datagen {

class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SourceLine {
  std::string where;  // "file:line"
  std::vector<std::string> words;
  std::string raw;  // the line as written, comment and all (for art grids)

  const std::string& Word(size_t i) const;
  int Int(size_t i) const;
  double Real(size_t i) const;
  // Everything from word i to the end, joined by single blanks.
  std::string Rest(size_t i) const;
  // Fails unless the line has between min and max words.
  void Expect(size_t min, size_t max) const;
  [[noreturn]] void Fail(const std::string& message) const;
};

struct SourceFile {
  std::filesystem::path path;
  std::vector<SourceLine> lines;  // only the lines that hold words
  std::vector<SourceLine> all;    // every line, for picture grids

  static SourceFile Read(const std::filesystem::path& path);
};

}  // namespace zelk::datagen
