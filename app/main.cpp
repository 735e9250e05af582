// Entry point: a headless command when the first argument names one,
// otherwise the GUI.
#include <cstring>
#include <iostream>

#include "app/commands.h"

namespace orv::app {

static std::vector<HeadlessCommand>& registry() {
  static std::vector<HeadlessCommand> cmds;
  return cmds;
}

bool registerCommand(const HeadlessCommand& cmd) {
  registry().push_back(cmd);
  return true;
}

const std::vector<HeadlessCommand>& commands() { return registry(); }

}  // namespace orv::app

int main(int argc, char** argv) {
  using namespace orv::app;
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << "orvanex [--install CARPETA]  inicia el programa\n";
    for (const auto& c : commands()) std::cout << "orvanex " << c.usage << '\n';
    std::cout << "Los comandos que trabajan en una instalación (--run con CARPETA, --new-company, --new-user)\n"
                 "lo hacen sin ingreso de usuario, con todos los derechos, y con un código de terminal propio:\n"
                 "el de ORVANEX_TERMINAL, o el nombre del equipo terminado en CMD.\n";
    return 0;
  }
  if (argc > 1) {
    for (const auto& c : commands()) {
      if (std::strcmp(argv[1], c.flag) == 0) {
        std::vector<std::string> args(argv + 2, argv + argc);
        try {
          return c.run(args);
        } catch (const std::exception& e) {
          std::cerr << "orvanex: " << e.what() << '\n';
          return 2;
        }
      }
    }
  }
  return runGui(argc, argv);
}
