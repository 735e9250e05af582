// The data store test fixture and worker processes.
#include "datastore_fixture.h"

#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "datastore/logic/area_keeper.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/structures.h"
#include "sample_accounts.h"
#include "tables/table_ops.h"

// The parent's environment is copied from here into each worker, minus the ORV_CRASH_ variables.
extern char** environ;

namespace orv::datastore::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp fills in the six trailing X's in place, so the template must be a writable buffer that
  // ends in exactly "XXXXXX".
  std::string tmpl = (fs::temp_directory_path() / "orvds-XXXXXX").string();
  char* made = ::mkdtemp(tmpl.data());
  if (!made) throw std::runtime_error("mkdtemp");
  // Canonicalized so that paths built from it compare equal to paths the session resolves later,
  // even when the temporary folder is reached through a symbolic link.
  path_ = fs::canonical(made);
}

TempDir::~TempDir() {
  std::error_code ec;
  // Uses the error_code overload so the destructor never throws; anything that cannot be removed
  // is left behind.
  fs::remove_all(path_, ec);
}

// Sets the session's openRetryWait to 20 ms, so the wait between retries is short when tests open
// tables that other processes hold.
DatastoreTest::DatastoreTest() { s.openRetryWait = std::chrono::milliseconds(20); }

void DatastoreTest::makeTable(const std::string& text, const std::vector<FieldDef>& fields,
                              const std::vector<std::vector<std::pair<std::string, expr::Value>>>& rows) {
  // The path text is resolved against the session's program directory, and its parent folder is
  // created before the table is.
  auto path = resolvePath(s, text);
  ASSERT_TRUE(path.isOk()) << path.status().toString();
  fs::create_directories(path->parent_path());
  ASSERT_TRUE(tables::createTable(path->string(), toDescriptors(fields)).isOk());
  // Opened exclusively in the lowest free work area under the alias MAKE; AreaCloser closes it on
  // every return, including the early return of a failed ASSERT.
  auto a = ws.open(path->string(), "MAKE", {tables::ShareMode::Exclusive, false, {}}, ws.lowestFree());
  ASSERT_TRUE(a.isOk()) << a.status().toString();
  AreaCloser close(ws, (*a)->number());
  // Each row appends a blank record and then puts its named values; one commit at the end writes
  // them all.
  for (const auto& row : rows) {
    ASSERT_TRUE((*a)->appendBlank().isOk());
    for (const auto& [field, value] : row) ASSERT_TRUE((*a)->put(field, value).isOk()) << field;
  }
  ASSERT_TRUE((*a)->commit().isOk());
}

tables::WorkArea& DatastoreTest::area(const std::string& alias) {
  tables::WorkArea* a = ws.find(alias);
  if (!a) throw std::runtime_error("no area " + alias);
  return *a;
}

// Both statics make the books get built only on the first call, and the folder lives until the
// test process ends; tests copy it with copyTree rather than write into it.
const fs::path& sampleBooks() {
  static TempDir books;
  static bool built = false;
  if (!built) {
    expr::Runtime rt;
    tables::Workspace ws(rt);
    ui::ScriptedUi ui;
    Session s{rt, ws, ui, books.path()};
    sample::createBooks(s);
    built = true;
  }
  return books.path();
}

void copyTree(const fs::path& from, const fs::path& to) {
  // With overwrite_existing, files that already exist in the target are replaced rather than
  // making the copy fail.
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

Worker::Worker(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  int toChild[2], fromChild[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the child; only the copies that the file actions
  // dup2 onto descriptors 0 and 1 survive the exec.
  if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&fa, fromChild[1], 1);
  // argv[0] is the worker executable's path, which posix_spawn uses as given without searching
  // PATH.
  std::vector<std::string> all = {ORV_DATASTORE_WORKER};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    // Drops inherited ORV_CRASH_ settings, so a crash point reaches a worker only when the caller
    // passes it in env.
    if (v.rfind("ORV_CRASH_", 0) != 0) envStrings.push_back(v);
  }
  envStrings.insert(envStrings.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  // The parent closes the child's pipe ends, so readLine sees end of output once the child exits
  // and the child sees end of input once in_ is closed.
  posix_spawn_file_actions_destroy(&fa);
  ::close(toChild[0]);
  ::close(fromChild[1]);
  if (rc != 0) throw std::runtime_error("posix_spawn");
  pid_ = pid;
  in_ = toChild[1];
  out_ = fromChild[0];
}

Worker::~Worker() {
  // A still-running child is killed and reaped, so a failing test leaves no process behind.
  if (pid_ > 0) kill();
  if (in_ >= 0) ::close(in_);
  if (out_ >= 0) ::close(out_);
}

std::string Worker::readLine() {
  std::string line;
  char c;
  // Reads one byte at a time so that nothing past the newline is consumed; on end of output or a
  // read error it returns what it has, which is "" when nothing is left.
  while (::read(out_, &c, 1) == 1) {
    if (c == '\n') return line;
    line += c;
  }
  return line;
}

int Worker::wait() {
  if (pid_ > 0) {
    int st = 0;
    ::waitpid(pid_, &st, 0);
    pid_ = -1;
    // A normal exit gives its code; a signal gives 128 plus its number, so SIGKILL (9) gives 137.
    // Later calls return the cached status_.
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  return status_;
}

int Worker::finish() {
  // Closing the worker's standard input tells it there are no more commands.
  if (in_ >= 0) {
    ::close(in_);
    in_ = -1;
  }
  return wait();
}

void Worker::kill() {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
  // wait reaps the child and records 128 + SIGKILL as its status.
  wait();
}

int runWorker(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  // The worker gets no commands: finish closes its input at once and waits for it to exit.
  Worker w(args, env);
  return w.finish();
}

}  // namespace orv::datastore::testing
