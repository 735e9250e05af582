// The backup screens through the Ui adapter.
#include "backup/logic/backup_screens.h"
#include "backup/logic/file_list.h"
#include "companies/logic/company_screens.h"
#include "ui/ui.h"

namespace orv::backup {

namespace {

// The whole meter as the progress dialog's bar, in thousandths.
class ProgressMeter final : public BackupMeter {
 public:
  explicit ProgressMeter(ui::Progress& p) : p_(p) { p_.setTotal(1000); }
  void setStatus(const std::string& text) override { p_.setText(text); }
  void setFile(std::uint64_t, std::uint64_t) override {}
  void setTotal(std::uint64_t done, std::uint64_t total) override {
    p_.setValue(total == 0 ? 1000 : static_cast<long>(done * 1000 / total));
  }

 private:
  ui::Progress& p_;
};

}  // namespace

std::string pickerTitle(char mode) {
  return std::string("ZIP Orvanex  -  Seleccione Empresa ") + (mode == 'R' ? "a Restaurar" : "a Respaldar");
}

std::optional<BackupPick> HeadlessBackupScreens::pickCompany(const std::vector<companies::CompanyRow>& rows,
                                                             char mode) {
  auto list = companies::pickerRows(rows);
  if (mode == 'R') list.push_back({"Nueva Empresa", ""});
  const int i = ui_.choose(pickerTitle(mode), {"EMPRESA", "PATH"}, list, 0);
  if (i < 0 || i >= static_cast<int>(list.size())) return std::nullopt;
  if (i == static_cast<int>(rows.size())) return BackupPick{-1, true};
  return BackupPick{i, false};
}

std::optional<std::string> HeadlessBackupScreens::pickArchiveFile(const std::string& initial) {
  return ui_.askText("Archivo (*.pk1):", "Selecciona el archivo", initial, "");
}

bool HeadlessBackupScreens::confirmBackup(const BackupSummary& summary) {
  const std::string text = "Empresa: " + summary.company + ";" + withThousands(summary.files) + " Archivos;" +
                           withThousands(summary.bytes) + " bytes";
  return ui_.ask(text, kBackupTitle, {"&Aceptar", "&Cancelar"}, ui::Icon::Question) == 0;
}

bool HeadlessBackupScreens::compressDialog(const BackupSummary&, const std::function<bool(BackupMeter&)>& work) {
  bool ok = false;
  ui_.runWithProgress("Comprimiendo archivos...", std::string(kBackupTitle) + "  -  Comprimiendo Archivos",
                      [&](ui::Progress& p) {
                        ProgressMeter meter(p);
                        ok = work(meter);
                      });
  return ok;
}

void HeadlessBackupScreens::saveDialog(const BackupSummary&, std::uint64_t, const SaveChoice& initial,
                                       const std::function<bool(const SaveChoice&, BackupMeter&)>& save) {
  const std::string title = std::string(kBackupTitle) + "  -  Guardar Copia de Seguridad";
  auto dest = ui_.askText("Destino:", title, initial.destination, "");
  if (!dest) return;
  auto pieces = ui_.askText("Tamaño de cada parte en bytes (0: un solo archivo):", title,
                            std::to_string(initial.pieceSize), "");
  if (!pieces) return;
  SaveChoice choice{*dest, 0};
  try {
    choice.pieceSize = pieces->empty() ? 0 : std::stoull(*pieces);
  } catch (const std::exception&) {
    ui_.message("Tamaño de parte no válido: " + *pieces, "Atención", ui::Icon::Stop);
    return;
  }
  ui_.runWithProgress("Guardando copia...", title, [&](ui::Progress& p) {
    ProgressMeter meter(p);
    save(choice, meter);
  });
}

std::optional<std::string> HeadlessBackupScreens::pickOrigin(const std::string& initial) {
  return ui_.askText("Origen:", "Seleccione origen", initial, "");
}

void HeadlessBackupScreens::restoreDialog(const std::string& programDir,
                                          const std::function<void(BackupMeter&)>& work) {
  ui_.runWithProgress("Carpeta de destino: " + programDir, kRestoreTitle, [&](ui::Progress& p) {
    ProgressMeter meter(p);
    work(meter);
  });
}

}  // namespace orv::backup
