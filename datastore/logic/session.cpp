// The session: construction and the named values it reads.
#include "datastore/logic/session.h"

#include "datastore/logic/text_util.h"

namespace orv::datastore {

namespace {

// A name that is not set, or holds a non-text value, reads as "".
std::string textValue(expr::Runtime& rt, std::string_view name) {
  const expr::Value* v = rt.vars().find(name);
  return (v && v->isText()) ? v->text() : std::string();
}

std::filesystem::path absoluteDir(const std::filesystem::path& dir) {
  std::error_code ec;
  // Symbolic links of the part of the path that exists are resolved. On any error the plain
  // absolute path is used instead.
  std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(dir, ec), ec);
  return ec ? std::filesystem::absolute(dir) : p;
}

}  // namespace

Session::Session(expr::Runtime& runtime, tables::Workspace& workspace, ui::Ui& adapter,
                 std::filesystem::path programDirectory)
    : rt(runtime), ws(workspace), ui(adapter), programDir(absoluteDir(programDirectory)) {
  // This runs after `programDir` is set, so the log goes to "Orvanex.log" in the resolved program
  // directory.
  log.setFile(programDir / "Orvanex.log");
}

std::string Session::companyFolder() const { return textValue(rt, "G_CAMINO"); }

std::string Session::terminalText() const { return textValue(rt, "USERTERMIN"); }

std::string Session::terminalId() const {
  std::string t = terminalText();
  while (!t.empty() && (t.back() == '\\' || t.back() == '/' || t.back() == ' ')) t.pop_back();
  if (t.size() > 12) t.resize(12);
  return upperAscii(t);
}

}  // namespace orv::datastore
