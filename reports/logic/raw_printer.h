// The raw-byte printer channel: bytes go to a receipt printer (or through
// it to the cash drawer) exactly as given, with no page drawing and no
// driver in between.
//
// A destination is a text:
//   "cola:NOMBRE" or a bare "NOMBRE"  a queue of the system's print service,
//                                     sent in raw mode (CUPS: lp -d NOMBRE -o raw)
//   "/dev/usb/lp0"                    a device file (a character device under /dev)
//   "tcp:host:9100" or "host:9100"    a network printer's raw port
//   "archivo:carpeta/recibos.txt"     a file under the program directory,
//                                     appended to (tests and diagnostics)
// Queue names are passed to lp as one argument (never through a shell)
// and may not begin with "-"; device paths must lie under /dev; files may
// not leave the program directory.
//
//   auto target = parseRawTarget(LPOSIMPRS, s.programDir);
//   if (target) status = sendRaw(*target, encodeForPrinter(text, "850") + kDrawerKick);
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "tables/status.h"

namespace orv::reports {

struct RawTarget {
  enum class Kind { Queue, Device, Network, File };
  Kind kind = Kind::Queue;
  std::string name;             // queue name, device path, host
  int port = 0;                 // network
  std::filesystem::path file;   // file target, resolved
  std::string text;             // the destination as given
};

// Invalid with a message when the text names no usable destination.
tables::Result<RawTarget> parseRawTarget(std::string_view text, const std::filesystem::path& programDir);

// Sends `bytes` in one piece; the queue gets one job. Errors name the
// destination ("No se pudo enviar a la impresora …"). Network and device
// writes give up after `timeout`.
tables::Status sendRaw(const RawTarget& target, std::string_view bytes,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Text for the printer: UTF-8 converted to a code page. "1252" (the
// default, also "") maps every character CHR() makes back to its byte, so
// CHR(27) + "p" + CHR(0) + CHR(25) + CHR(250) is the drawer kick's five
// bytes; "850" and "437" are the receipt printers' usual tables (characters
// they lack become "?"); "UTF8" passes the text as it is.
tables::Result<std::string> encodeForPrinter(std::string_view utf8, std::string_view codepage = "1252");

// ESC p 0 25 250: the usual pulse on the drawer's pin 2.
inline constexpr std::string_view kDrawerKick{"\x1B\x70\x00\x19\xFA", 5};

}  // namespace orv::reports
