// Where the data store records what went wrong without a dialog at that
// moment: the first error of a maintenance pass, a posting that could not be
// completed at once, a journal that could not be recovered. Entries are kept
// in memory (the caller shows a summary) and appended, one line each, to the
// log file of the installation ("Orvanex.log" in the program directory).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orv::datastore {

class EventLog {
 public:
  void setFile(std::filesystem::path file) { file_ = std::move(file); }
  const std::filesystem::path& file() const { return file_; }

  // Records one line "<what>: <detail>", with the time and the process id in the file.
  void error(const std::string& what, const std::string& detail);
  void note(const std::string& what, const std::string& detail);

  const std::vector<std::string>& entries() const { return entries_; }
  void clear() { entries_.clear(); }

 private:
  void write(const char* level, const std::string& line);
  std::filesystem::path file_;
  std::vector<std::string> entries_;
};

}  // namespace orv::datastore
