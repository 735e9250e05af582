// Evaluation state shared by the evaluator, the runtime and the standard
// library: the per-runtime state (area override, nesting, step budget,
// argument buffers, tracked arrays and frames), code blocks and their
// frames, and the evaluation context passed down the tree.
#pragma once

#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "expr/ast.h"
#include "expr/runtime.h"

namespace orv::expr {

// The parameters of one running code block; nested blocks keep it alive.
struct Frame {
  std::vector<Value> slots;
  std::shared_ptr<Frame> parent;
  bool tracked = false;  // captured by a block and known to collectCycles()
};

class CodeBlock {
 public:
  CodeBlock(std::shared_ptr<const ast::Program> p, const ast::BlockLiteral* n, std::shared_ptr<Frame> e)
      : program(std::move(p)), node(n), env(std::move(e)) {}
  std::shared_ptr<const ast::Program> program;  // owns `node`
  const ast::BlockLiteral* node;
  std::shared_ptr<Frame> env;  // frame of the enclosing block, or null
};

namespace detail {

struct RuntimeState {
  FieldSource* areaOverride = nullptr;
  int depth = 0;
  const char* stackBase = nullptr;
  std::uint64_t steps = 0;
  std::uint64_t stepLimit = 0;
  std::deque<std::vector<Value>> argPool;  // one argument vector per call depth
  std::size_t argDepth = 0;
  std::vector<std::weak_ptr<Array>> arrays;  // for collectCycles()
  std::vector<std::weak_ptr<Frame>> frames;
  std::vector<std::weak_ptr<const CodeBlock>> blocks;
  std::size_t trackedAtLastCollect = 0;
  std::unordered_map<std::string, std::shared_ptr<const ast::Program>> compiled;  // macro texts

  // Counts one call, block evaluation or loop turn against the step limit.
  void step() {
    if (stepLimit != 0 && ++steps > stepLimit) raiseStepLimit();
  }
  [[noreturn]] static void raiseStepLimit();
};

// Bounds the nesting of evaluations (macros, code blocks, EVALUA, nested
// Expression::eval) by count and by stack used.
class DepthGuard {
 public:
  DepthGuard(RuntimeState& st, int pos);
  ~DepthGuard() { --st_.depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  RuntimeState& st_;
};

// Sets the work area field names resolve against while it lives.
class AreaOverride {
 public:
  AreaOverride(RuntimeState& st, FieldSource* area) : st_(st), saved_(st.areaOverride) {
    st.areaOverride = area;
  }
  ~AreaOverride() { st_.areaOverride = saved_; }
  AreaOverride(const AreaOverride&) = delete;
  AreaOverride& operator=(const AreaOverride&) = delete;

 private:
  RuntimeState& st_;
  FieldSource* saved_;
};

// The program compiled from a text, cached per runtime (macros, EVALUA).
std::shared_ptr<const ast::Program> compileCached(RuntimeState& st, std::string_view text);

// Frees arrays and frames that only tracked objects keep alive (cycles).
void collectCycles(RuntimeState& st);
// Collects when the tracked objects have doubled since the last collection.
void maybeCollect(RuntimeState& st);

}  // namespace detail

namespace ast {

struct EvalCtx {
  Runtime& rt;
  detail::RuntimeState& st;
  std::shared_ptr<Frame> frame;                  // innermost block parameters, or null
  const std::shared_ptr<const Program>* program;  // owner of the nodes being evaluated
};

// Evaluates a whole program (its root) in a fresh context.
Value evalProgram(Runtime& rt, const std::shared_ptr<const Program>& prog);

}  // namespace ast

// Runs a code block with arguments (missing parameters are nil).
Value callBlock(Runtime& rt, const CodeBlock& block, std::vector<Value>& args, int pos);

}  // namespace orv::expr
