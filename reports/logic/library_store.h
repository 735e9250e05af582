// The script library's files in the program directory, shared by every
// workstation and company:
//
//   kbFuente.dbf   NOMBRE C12 (upper case, with extension), BEGIN N10, LENGTH N10
//   kbFuente.cdx   tag "Nombre" on NOMBRE (built when missing)
//   kbFuente.dbt   the texts one after another, each at BEGIN for LENGTH bytes
//
// Readers open the table shared; a rewrite (include, empty, adding the
// default scripts) holds it exclusively and never changes a file in place:
// it writes the three new files beside the old ones ("….nuevo"), writes the
// marker "kbFuente.cambio", renames the index, the text store and last the
// table over the old ones, and removes the marker. A writer that dies
// before the marker leaves only "….nuevo" files, which the next writer
// discards; one that dies after it leaves the marker, and the next process
// that holds the table exclusively finishes the renames. So the library is
// always one consistent generation, old or new.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tables/status.h"

namespace orv::tables {
class Workspace;
class WorkArea;
}  // namespace orv::tables

namespace orv::reports {

struct LibraryEntry {
  std::string name;  // trimmed, as stored
  std::uint64_t begin = 0;
  std::uint64_t length = 0;
};

struct LibraryScript {
  std::string name;
  std::string text;  // bytes as stored (scripts are CR LF lines)
};

// Answers whether to try again after the library was found in use by
// another workstation (shows the message); unset gives up at once.
using BusyWait = std::function<bool(const std::string& message)>;

inline constexpr const char* kLibraryBusyText =
    "Sistema en uso en otra terminal. Por favor espere un momento y digite <Enter>";

class LibraryStore {
 public:
  LibraryStore(tables::Workspace& ws, std::filesystem::path programDir, BusyWait busy = {});

  std::filesystem::path tablePath() const;
  std::filesystem::path indexPath() const;
  std::filesystem::path storePath() const;

  bool exists() const;
  // Creates an empty library (table and text store) when it is missing.
  tables::Status ensureExists();
  // Builds the index when it is missing and nobody else has the library
  // open; otherwise readers look names up by reading the table through.
  void ensureIndex();

  // The entries in library order (the table's record order).
  tables::Result<std::vector<LibraryEntry>> entries();
  // The text of one entry (name compared upper case, trailing blanks
  // ignored); nullopt when it is not in the library.
  tables::Result<std::optional<std::string>> read(const std::string& name);
  // Every entry with its text, in library order.
  tables::Result<std::vector<LibraryScript>> readAll();

  // Under the exclusive hold: `change` receives the scripts in library
  // order and edits the list; the result becomes the new library. Nothing
  // changes when `change` answers an error or anything fails.
  tables::Status rewrite(const std::function<tables::Status(std::vector<LibraryScript>&)>& change);

  // Test hook: called after each step of a rewrite ("nuevo", "marca",
  // "indice", "textos", "tabla"); an error stops the rewrite there, as a
  // crash would.
  std::function<tables::Status(const std::string& step)> faultHook;

 private:
  tables::Result<tables::WorkArea*> open(bool exclusive);
  tables::Status finishInterruptedSwap();
  tables::Status writeNewGeneration(const std::vector<LibraryScript>& scripts);
  tables::Status swapIn();
  tables::Status step(const std::string& name);

  tables::Workspace& ws_;
  std::filesystem::path dir_;
  BusyWait busy_;
};

// Library order is kept by name: an entry whose name matches replaces the
// text in its place, a new name is appended. Names compare upper case.
void putScript(std::vector<LibraryScript>& scripts, const std::string& name, std::string text);

}  // namespace orv::reports
