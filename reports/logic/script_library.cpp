// INCLUIR, EXTRAER and VACIAR over the library store.
#include "reports/logic/script_library.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "datastore/logic/durable_file.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "reports/logic/script_names.h"
#include "reports/logic/script_runner.h"
#include "ui/ui.h"

namespace orv::reports {

namespace fs = std::filesystem;
using tables::Status;

namespace {

const char* const kAttention = "Atención.....";

std::string notFoundText(const std::string& name) { return "El formato " + name + " no existe"; }

// The parsed library name, or a message to the user and nullopt.
std::optional<ScriptName> libraryName(datastore::Session& s, const std::string& raw) {
  auto name = parseScriptName(raw);
  if (!name) {
    s.ui.message(name.status().message(), kAttention, ui::Icon::Stop);
    return std::nullopt;
  }
  if (name->base.empty()) {
    s.ui.message("Debe indicar el nombre del informe", kAttention, ui::Icon::Warning);
    return std::nullopt;
  }
  if (name->base.size() > kLibraryNameWidth) {
    s.ui.message("El nombre " + name->base + " tiene más de 12 caracteres", kAttention, ui::Icon::Stop);
    return std::nullopt;
  }
  return *name;
}

// A whole file, written beside its place and renamed over it.
Status writeFileSafely(const fs::path& path, const std::string& bytes) {
  const fs::path temp = path.string() + ".tmp";
  ORV_RETURN_IF_ERROR(datastore::writeDurably(temp, bytes));
  return datastore::renameDurably(temp, path);
}

void showFailure(datastore::Session& s, const Status& st) {
  s.ui.message(st.message().empty() ? st.toString() : st.message(), "Error.....", ui::Icon::Stop);
}

}  // namespace

fs::path testFolder(datastore::Session& s) {
  const expr::Value* g = s.rt.vars().find("G_PRUEBA");
  std::string text = g && g->isText() ? g->text() : std::string();
  if (text.find_first_not_of(' ') == std::string::npos) text = "Prueba";
  auto resolved = datastore::resolvePath(s, text);
  fs::path dir = resolved ? *resolved : findPath(s.programDir, "Prueba");
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir;
}

LibraryStore sessionLibrary(datastore::Session& s) {
  datastore::Session* ss = &s;
  return LibraryStore(s.ws, s.programDir, [ss](const std::string& message) {
    if (ss->ui.ask(message, kAttention, {"&Aceptar", "&Cancelar"}, ui::Icon::Warning) != 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the other workstation is busy with it
    return true;
  });
}

bool INCLUIR(datastore::Session& s, const std::string& raw) {
  auto name = libraryName(s, raw);
  if (!name) return false;
  const fs::path file = findPath(testFolder(s), name->base);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    s.ui.message(notFoundText(name->base), kAttention, ui::Icon::Warning);
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in.good() && !in.eof()) {
    showFailure(s, Status::ioError("no se puede leer " + file.string()));
    return false;
  }
  LibraryStore lib = sessionLibrary(s);
  Status st = lib.rewrite([&](std::vector<LibraryScript>& scripts) {
    putScript(scripts, name->base, text.str());
    return Status::ok();
  });
  if (!st) {
    showFailure(s, st);
    return false;
  }
  // Last: the library holds the text now.
  datastore::removeDurably(file);
  return true;
}

bool EXTRAER(datastore::Session& s, const std::string& raw) {
  auto name = libraryName(s, raw);
  if (!name) return false;
  LibraryStore lib = sessionLibrary(s);
  auto text = lib.exists() ? lib.read(name->base) : tables::Result<std::optional<std::string>>(std::nullopt);
  if (!text) {
    showFailure(s, text.status());
    return false;
  }
  if (!*text) {
    s.ui.message(notFoundText(name->base), kAttention, ui::Icon::Warning);
    return false;
  }
  const fs::path dir = testFolder(s);
  Status st = writeFileSafely(findPath(dir, name->base), **text);
  if (!st) {
    showFailure(s, st);
    return false;
  }
  return true;
}

std::string tidyScriptText(std::string text) {
  const std::string three = "\r\n\r\n\r\n", two = "\r\n\r\n";
  for (std::size_t at = text.find(three); at != std::string::npos; at = text.find(three, at))
    text.replace(at, three.size(), two);
  while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
  const std::size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const std::size_t e = text.find_last_not_of(" \t\r\n");
  return text.substr(b, e - b + 1);
}

std::string groupedNumber(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::optional<std::uint64_t> VACIAR(datastore::Session& s, std::uint64_t minimumFree) {
  if (s.ui.ask("Desea continuar ?", kAttention, {"No", "Si"}, ui::Icon::Question) != 1) return std::nullopt;
  std::error_code ec;
  const fs::space_info space = fs::space(s.programDir, ec);
  if (!ec && space.available <= minimumFree) {
    s.ui.message("Espacio insuficiente " + groupedNumber(space.available), kAttention, ui::Icon::Stop);
    return std::nullopt;
  }
  const fs::path dir = testFolder(s);
  std::uint64_t written = 0;
  LibraryStore lib = sessionLibrary(s);
  Status st = lib.rewrite([&](std::vector<LibraryScript>& scripts) -> Status {
    for (const LibraryScript& script : scripts) {
      if (!isPlainFileName(script.name)) return Status::invalid(badNameMessage(script.name));
      const std::string text = tidyScriptText(script.text);
      ORV_RETURN_IF_ERROR(writeFileSafely(findPath(dir, script.name), text));
      written += text.size();
    }
    scripts.clear();
    return Status::ok();
  });
  if (!st) {
    showFailure(s, st);
    return std::nullopt;
  }
  s.ui.message("Espacio consumido=" + groupedNumber(written), kAttention, ui::Icon::Information);
  return written;
}

}  // namespace orv::reports
