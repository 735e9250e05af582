// "Tutorial": the manual of the program, opened with the desktop's viewer
// for its kind of file. It is looked for in the program directory (a PDF or
// HTML manual, the "Manual" folder's index page, or the original compiled
// help file); without one the user is told so.
#pragma once

#include <QString>

#include <filesystem>

namespace orv::ui {
class Ui;
}

namespace orv::shell {

inline constexpr const char* kNoManualText =
    "No se encontró el manual del programa (ManuOrvD) en la carpeta del programa.";

// The manual file, or an empty string when there is none.
QString findManual(const std::filesystem::path& programDir);

// Opens the manual; tells the user when it is missing or cannot be opened.
void openManual(const std::filesystem::path& programDir, ui::Ui& ui);

}  // namespace orv::shell
