/*
 * Splits a text file into lines of words and converts single words on request. Each line carries
 * its own place in the file, so a failure found much later, by whoever interprets the words, can
 * still name it.
 */
#include "source_file.h"

#include <fstream>
#include <sstream>

namespace zelk::datagen {

const std::string& SourceLine::Word(size_t i) const {
  if (i >= words.size()) Fail("expected more words");
  return words[i];
}

int SourceLine::Int(size_t i) const {
  const std::string& w = Word(i);
  size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(w, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // The whole word must be used up: "12px" stops after 2 of 4 characters and fails. A conversion
  // that throws, also for a number out of range, ends here too, with used at 0.
  if (used != w.size()) Fail("'" + w + "' is not a whole number");
  return value;
}

double SourceLine::Real(size_t i) const {
  const std::string& w = Word(i);
  size_t used = 0;
  double value = 0;
  try {
    value = std::stod(w, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != w.size()) Fail("'" + w + "' is not a number");
  return value;
}

std::string SourceLine::Rest(size_t i) const {
  std::string text;
  for (size_t k = i; k < words.size(); ++k) {
    if (k > i) text += ' ';
    text += words[k];
  }
  return text;
}

// The counts include the statement word, hence the minus one in the message. The line must hold at
// least one word, as the message quotes the first.
void SourceLine::Expect(size_t min, size_t max) const {
  if (words.size() < min || words.size() > max) {
    Fail("'" + words.front() + "' takes " + std::to_string(min - 1) +
         (max != min ? ".." + std::to_string(max - 1) : std::string()) + " values");
  }
}

void SourceLine::Fail(const std::string& message) const { throw DataError(where + ": " + message); }

SourceFile SourceFile::Read(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw DataError(path.string() + ": cannot be read");
  SourceFile file;
  file.path = path;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    SourceLine line;
    line.where = path.filename().string() + ":" + std::to_string(number);
    line.raw = text;
    std::istringstream words(text.substr(0, text.find('#')));
    for (std::string w; words >> w;) line.words.push_back(w);
    file.all.push_back(line);
    // The copy into all is made first, so the line can be moved from here.
    if (!line.words.empty()) file.lines.push_back(std::move(line));
  }
  return file;
}

}  // namespace zelk::datagen
