// The single routine through which every table is opened (ABRIR), with its
// alias check, share mode, retry on a table held by another process, index
// files and the INDICES bookkeeping; USADA and GETNEWALIAS.
//
//   std::string alias = GETNEWALIAS(s, "Clie");                 // "Clie0002"
//   if (!ABRIR(s, alias, s.rt.vars().get("ORVCLNT").text(), "S",
//              {s.rt.vars().get("ORVCLNTX").text()})) return;    // told the user
//   tables::WorkArea& clie = *s.ws.find(alias);                  // current, order 1
//
// Table and index paths are path texts of the system (paths.h). A file name
// without extension gets ".dbf". Work areas: the workspace holds up to
// tables::Workspace::kMaxAreas; INDICES starts with 15 entries and grows
// when a higher work area is used, so a 16th open table is an ordinary one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tables/status.h"

namespace orv::tables {
class WorkArea;
}

namespace orv::datastore {

struct Session;

struct OpenRequest {
  std::string alias;
  std::string file;                  // path text
  bool exclusive = false;
  std::vector<std::string> indexes;  // path texts, opened in order
  // On a table held by another process: true asks the retry question after
  // every two attempts (ABRIR); false gives up after two attempts (Busy).
  bool askOnBusy = true;
  // Reads only: every write through the area is refused.
  bool readOnly = false;
};

// The open routine without its messages: Busy when the user answered "No" to
// the retry question (or after two attempts without asking); Invalid "alias
// in use" after the alias alert; any other failure of the table or its index
// files as the engine reports it (naming the file).
tables::Result<tables::WorkArea*> openTable(Session& s, const OpenRequest& req);

// ABRIR(alias, file, mode [, indexes]): mode beginning with "E" (any case)
// asks for exclusive use. True when the table is open and current. A failure
// other than a held table or a used alias is shown as "Error.....".
bool ABRIR(Session& s, std::string_view alias, std::string_view file, std::string_view mode,
           const std::vector<std::string>& indexes = {});

// Whether an alias (case ignored) is open in any work area.
bool USADA(Session& s, std::string_view alias);

// A fresh alias: prefix + a four-digit number; the first of a run ends in
// 0002. Past 9999 the number simply grows longer, so no alias repeats.
std::string GETNEWALIAS(Session& s, std::string_view prefix);

// INDICES: declares it (15 blanks) when missing; the entry of a work area.
void initIndices(Session& s);
std::string indicesEntry(Session& s, int area);

// A path text with the default table extension when it has none.
std::string withTableExtension(std::string_view file);

}  // namespace orv::datastore
