// The raw printer channel: destinations as texts (and the ones refused),
// exact bytes to a file and to a network port, code pages, and IMPCRUDO
// from a script sending the drawer kick.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "report_books.h"
#include "reports/logic/raw_printer.h"

namespace orv::reports::testing {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(RawTarget, Forms) {
  const fs::path dir = fs::temp_directory_path();
  struct Case {
    const char* text;
    RawTarget::Kind kind;
    const char* name;
    int port;
  };
  for (const Case& c : {Case{"TM-T20", RawTarget::Kind::Queue, "TM-T20", 0},
                        Case{"cola:Caja_1", RawTarget::Kind::Queue, "Caja_1", 0},
                        Case{"/dev/usb/lp0", RawTarget::Kind::Device, "/dev/usb/lp0", 0},
                        Case{"192.168.1.50:9100", RawTarget::Kind::Network, "192.168.1.50", 9100},
                        Case{"tcp:impresora.local:9100", RawTarget::Kind::Network, "impresora.local", 9100},
                        Case{"tcp:[::1]:9100", RawTarget::Kind::Network, "::1", 9100}}) {
    auto t = parseRawTarget(c.text, dir);
    ASSERT_TRUE(t) << c.text << ": " << t.status().message();
    EXPECT_EQ(t->kind, c.kind) << c.text;
    EXPECT_EQ(t->name, c.name) << c.text;
    EXPECT_EQ(t->port, c.port) << c.text;
  }
  for (const char* bad : {"", "-o raw", "cola:a b", "/etc/passwd", "/dev/../etc/passwd", "host:", "host:99999",
                          "archivo:../fuera.txt", "archivo:/tmp/x", "archivo:"}) {
    EXPECT_FALSE(parseRawTarget(bad, dir)) << bad;
  }
}

TEST(RawTarget, CodePages) {
  auto kick = encodeForPrinter("\x1B" "p\xC2\xA0", "1252");  // CHR(160) is U+00A0 in the language
  ASSERT_TRUE(kick);
  EXPECT_EQ(*kick, std::string("\x1Bp\xA0", 3));
  auto spanish = encodeForPrinter("Año Ñu €", "850");
  ASSERT_TRUE(spanish);
  EXPECT_EQ(*spanish, std::string("A\xA4o \xA5u ?"));
  EXPECT_EQ(*encodeForPrinter("\xE2\x82\xAC", "437"), "?");
  EXPECT_EQ(*encodeForPrinter("ü", "UTF8"), "ü");
  EXPECT_FALSE(encodeForPrinter("x", "9999"));
}

TEST(RawTarget, NetworkPortGetsTheBytes) {
  const int server = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(server, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  ASSERT_EQ(::listen(server, 1), 0);
  std::string received;
  std::thread printer([&] {
    const int c = ::accept(server, nullptr, nullptr);
    char buf[256];
    ssize_t n;
    while ((n = ::read(c, buf, sizeof buf)) > 0) received.append(buf, static_cast<std::size_t>(n));
    ::close(c);
  });
  auto t = parseRawTarget("127.0.0.1:" + std::to_string(ntohs(addr.sin_port)), fs::temp_directory_path());
  ASSERT_TRUE(t);
  const std::string payload = std::string("RECIBO\n") + std::string(kDrawerKick);
  EXPECT_TRUE(sendRaw(*t, payload));
  printer.join();
  ::close(server);
  EXPECT_EQ(received, payload);

  // Nobody listening: a clear failure, not a hang.
  auto closed = parseRawTarget("127.0.0.1:" + std::to_string(ntohs(addr.sin_port)), fs::temp_directory_path());
  tables::Status st = sendRaw(*closed, "x", std::chrono::milliseconds(500));
  EXPECT_FALSE(st);
  EXPECT_NE(st.message().find("No se pudo enviar a la impresora"), std::string::npos);
}

class RawFromScripts : public ReportsTest {};

TEST_F(RawFromScripts, TheDrawerKickAndAReceiptReachTheFileTarget) {
  ASSERT_TRUE(rt.evaluate("IMPCRUDO('archivo:caja/recibo.bin', 'Total 1.500' + CHR(10))").logical());
  ASSERT_TRUE(rt.evaluate("IMPCRUDO('archivo:caja/recibo.bin', CHR(27) + 'p' + CHR(0) + CHR(25) + CHR(250))").logical());
  ASSERT_TRUE(rt.evaluate("IMPCRUDO('archivo:caja/recibo.bin', {'Añadido ', 27, 64}, '850')").logical());
  EXPECT_EQ(bytesOf(dir_ / "caja" / "recibo.bin"),
            std::string("Total 1.500\n") + std::string(kDrawerKick) + std::string("A\xA4" "adido \x1B@"));
  ui.clearLog();
  EXPECT_FALSE(rt.evaluate("IMPCRUDO('archivo:../fuera.bin', 'x')").logical());
  EXPECT_TRUE(ui.logContains("dentro de la carpeta del programa"));
  EXPECT_FALSE(fs::exists(dir_.parent_path() / "fuera.bin"));
  if (::access("/usr/bin/lp", X_OK) != 0) {
    ui.clearLog();
    EXPECT_FALSE(rt.evaluate("IMPCRUDO('cola:NOEXISTE', 'x')").logical());
    EXPECT_TRUE(ui.logContains("No se pudo enviar a la impresora cola:NOEXISTE"));
  }
}

}  // namespace
}  // namespace orv::reports::testing
